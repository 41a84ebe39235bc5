#pragma once
// An object of each thread, reached without a call: its place is kept in the
// thread's first block (the library is loaded with the program, so its
// thread storage is there). Made on first use, it goes when the thread ends;
// after that (while the thread's other objects go) Get and Find give null.
namespace ado::detail {

template <class T>
class ThreadObject {
public:
    // The thread's object, made now if there is none yet.
    static T* Get() { return p_ ? p_ : Make(); }
    // The thread's object if it has been made.
    static T* Find() { return p_; }

private:
    struct Owner {
        T value;
        ~Owner() {
            p_ = nullptr;
            gone_ = true;
        }
    };
    static T* Make() {
        if (gone_) return nullptr;
        thread_local Owner owner;
        p_ = &owner.value;
        return p_;
    }
    [[gnu::tls_model("initial-exec")]] static inline thread_local T* p_ = nullptr;
    [[gnu::tls_model("initial-exec")]] static inline thread_local bool gone_ = false;
};

}  // namespace ado::detail
