#pragma once
// A test's wait for the event it needs, however loaded the machine: the
// condition is looked at again and again, `between` running in between (a
// nap, or this thread's events served), until it holds. The one bound, ten
// minutes, is one that no load reaches: it only turns a hang into a failure
// rather than a wait for the test command's own limit.
#include <chrono>

namespace qel::test {

inline constexpr std::chrono::minutes kHangLimit{10};
// The same in milliseconds, for Qt's waits (QProcess::waitForFinished, ...).
inline constexpr int kHangLimitMs = int(std::chrono::milliseconds(kHangLimit).count());

// True once cond() holds; false if it still does not after kHangLimit.
template <class Cond, class Between>
bool WaitUntil(Cond&& cond, Between&& between) {
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return cond();
        between();
    }
    return true;
}

}  // namespace qel::test
