#pragma once
// One event of a form or control: the handler the form's code assigns, e.g.
//   cmdOK->Click = [this] { cmdOK_Click(); };
// Arguments a handler may change (KeyCode, Cancel ...) are passed by reference.
#include <functional>
#include <utility>

namespace ui {

template <class... A>
class Event {
public:
    Event() = default;
    template <class F>
    Event& operator=(F&& f) { fn_ = std::function<void(A...)>(std::forward<F>(f)); return *this; }
    Event& operator=(std::nullptr_t) { fn_ = nullptr; return *this; }
    // Runs the handler when one is assigned.
    void operator()(A... a) const { if (fn_) fn_(std::forward<A>(a)...); }
    explicit operator bool() const { return bool(fn_); }
private:
    std::function<void(A...)> fn_;
};

}  // namespace ui
