#pragma once
// Reference-counted objects with identity, late binding by member name,
// and events. Interfaces are abstract classes that derive virtually from
// com::Object; QueryInterface asks whether an object implements one.
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/variant.h"

namespace com {

using vb::Variant;
using vb::ObjectRef;

// How a member is called; a member entry may accept several kinds.
// NoArgs marks a property get that takes no arguments: arguments given to it
// go to the default member of the value it returns, as in obj.Property("Name").
enum CallType : int { Method = 1, PropGet = 2, PropLet = 4, PropSet = 8, Default = 16, NoArgs = 32 };

// Marks an argument passed by reference: the callee's writes reach the caller.
struct ByRef {
    explicit ByRef(Variant& v) : target(&v) {}
    Variant* target;
};

// The arguments of one late-bound call, in order. For Let and Set the value
// to assign is the last argument.
class Args {
public:
    Args() = default;
    Args(std::initializer_list<Variant> values);
    template <class... A>
    static Args Of(A&&... a) { Args r; (r.Push(std::forward<A>(a)), ...); return r; }

    void Add(Variant v);          // by value
    void AddRef(Variant& v);      // by reference
    void Push(ByRef r) { AddRef(*r.target); }
    template <class T> void Push(T&& v) { Add(Variant(std::forward<T>(v))); }

    size_t size() const { return slots_.size(); }
    // The argument; raises 449 (argument not optional) past the end.
    Variant& operator[](size_t i);
    const Variant& operator[](size_t i) const;
    // True when the argument was omitted (past the end or Missing).
    bool IsMissing(size_t i) const;
    // The argument, or def when it was omitted.
    Variant Opt(size_t i, Variant def = Variant()) const;
    bool IsByRef(size_t i) const { return i < slots_.size() && slots_[i].ref; }
    // The value of a Let/Set call.
    Variant& Value() { return (*this)[size() - 1]; }

private:
    struct Slot { Variant own; Variant* ref = nullptr; };
    std::vector<Slot> slots_;
};

class Object;

// One entry of a class's member table.
struct Member {
    std::string name;
    int kinds;   // CallType bits; Default marks the default member
    std::function<Variant(Object& self, Args& args)> fn;
    int dispid = 0;   // the member's dispatch id, for callers that call by id; 0 for none
};

// A class's member table: names match without regard to case; a table may
// extend its base class's table (the base is searched after this one).
class Members {
public:
    explicit Members(std::vector<Member> entries, const Members* base = nullptr);
    Members(Members&&) noexcept;
    ~Members();
    const Member* Find(std::string_view name, CallType type) const;
    const Member* FindDefault(CallType type) const;
    bool Has(std::string_view name) const;
    const Member* FindId(int dispid, CallType type) const;
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Typed entry: the member receives the object as its own class.
template <class T>
struct TypedMember {
    std::string_view name;
    int kinds;
    Variant (*fn)(T& self, Args& args);
    int dispid = 0;
};

// Builds the member table of class T:
//   static const com::Members m = com::MakeMembers<Dictionary>({
//       {"Item", com::PropGet | com::Default, [](Dictionary& d, com::Args& a) -> com::Variant { ... }},
//   });
template <class T>
Members MakeMembers(std::initializer_list<TypedMember<T>> entries, const Members* base = nullptr) {
    std::vector<Member> v;
    v.reserve(entries.size());
    for (const auto& e : entries) {
        auto fn = e.fn;
        v.push_back({std::string(e.name), e.kinds,
                     [fn](Object& o, Args& a) { return fn(dynamic_cast<T&>(o), a); }, e.dispid});
    }
    return Members(std::move(v), base);
}

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept;
    long RefCount() const noexcept { return refs_.load(); }

    // Late-bound call by member name (any case). An empty name calls the
    // default member. A name the object lacks raises 438.
    virtual Variant Invoke(std::string_view name, CallType type, Args& args);
    // The same by dispatch id (a member the object lacks raises 438).
    virtual Variant InvokeId(int dispid, CallType type, Args& args);
    // The class name, as VB's TypeName shows it.
    virtual std::string TypeName() const;
    // For Each over the object; raises 438 where the object is no collection.
    virtual std::vector<Variant> Enumerate();
    // Whether a late-bound call of this name would find a member.
    bool HasMember(std::string_view name) const;

    // Events: a sink receives every event the object raises, by name, with
    // its arguments (by-reference arguments such as Cancel write back).
    using EventSink = std::function<void(std::string_view event, Args& args)>;
    int Advise(EventSink sink);
    void Unadvise(int cookie);
    void RaiseEvent(std::string_view event, Args& args);
    // Whether any sink is advised: a source raising an event many times
    // over may skip making its arguments when none listens.
    bool HasEventSinks() const;
    template <class... A>
    void RaiseEvent(std::string_view event, A&&... a) { Args args = Args::Of(std::forward<A>(a)...); RaiseEvent(event, args); }

protected:
    // The member table of the object's class; nullptr when it has none.
    virtual const Members* GetMembers() const { return nullptr; }

private:
    mutable std::atomic<long> refs_{0};
    struct Sinks;
    std::unique_ptr<Sinks> sinks_;
};

// Typed intrusive pointer to an object or an interface of one.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* p) : p_(p) { if (p_) static_cast<const Object*>(p_)->AddRef(); }
    Ptr(const Ptr& o) : Ptr(o.p_) {}
    template <class U> Ptr(const Ptr<U>& o) : Ptr(static_cast<T*>(o.get())) {}
    Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ptr& operator=(Ptr o) noexcept { std::swap(p_, o.p_); return *this; }
    ~Ptr() { if (p_) static_cast<const Object*>(p_)->Release(); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    operator ObjectRef() const { return ObjectRef(static_cast<Object*>(p_)); }
    operator Variant() const { return Variant(static_cast<Object*>(p_)); }
    friend bool operator==(const Ptr& a, const Ptr& b) { return a.p_ == b.p_; }
private:
    T* p_ = nullptr;
};

template <class T, class... A>
Ptr<T> New(A&&... a) { return Ptr<T>(new T(std::forward<A>(a)...)); }

// QueryInterface: the object as interface I, or null when it does not implement it.
template <class I>
Ptr<I> QueryInterface(Object* o) { return Ptr<I>(o ? dynamic_cast<I*>(o) : nullptr); }
template <class I>
Ptr<I> QueryInterface(const Variant& v) { return v.IsObject() ? QueryInterface<I>(v.RawObject().get()) : Ptr<I>(); }

// Late-bound calls on a Variant holding an object (91 for Nothing, 424 for a non-object).
Variant Invoke(const Variant& obj, std::string_view name, CallType type, Args& args);
Variant InvokeId(const Variant& obj, int dispid, CallType type, Args& args);
template <class... A>
Variant Call(const Variant& obj, std::string_view name, A&&... a) {
    Args args = Args::Of(std::forward<A>(a)...);
    return Invoke(obj, name, Method, args);
}
template <class... A>
Variant Get(const Variant& obj, std::string_view name, A&&... a) {
    Args args = Args::Of(std::forward<A>(a)...);
    return Invoke(obj, name, PropGet, args);
}
void Let(const Variant& obj, std::string_view name, Variant value);
void Set(const Variant& obj, std::string_view name, Variant value);

}  // namespace com

// Declares a class's member table and its TypeName; define the table in the
// .cpp with MakeMembers.
#define COM_DECLARE_MEMBERS(Class)                                    \
public:                                                               \
    std::string TypeName() const override { return #Class; }          \
protected:                                                            \
    const ::com::Members* GetMembers() const override;                \
public:
