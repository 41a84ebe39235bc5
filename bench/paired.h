#pragma once
// Two pieces of work timed in turn in every iteration, the anchor first
// (unless told to alternate): on a shared machine whose load changes from
// second to second both then see the same load. Counters: ratio, the median of the iterations' subject time over
// anchor time, and each side's median time in milliseconds under the names
// given; the label names the anchor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

namespace detail {

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace detail

// As RunPaired, with each side measuring itself: anchor() and subject()
// return the milliseconds their work took (for work timed in another process).
// With alternate, every other iteration runs the subject first: where what
// one side leaves behind (memory just given back, say) makes the side after
// it faster or slower, each side then comes second as often as first.
template <class Anchor, class Subject>
void RunPairedMeasured(benchmark::State& state, const std::string& anchorName, Anchor&& anchor,
                       const std::string& subjectName, Subject&& subject, bool alternate = false) {
    std::vector<double> ratios, anchorMs, subjectMs;
    bool subjectFirst = false;
    for (auto _ : state) {
        double a, s;
        if (subjectFirst) {
            s = subject();
            a = anchor();
        } else {
            a = anchor();
            s = subject();
        }
        if (alternate) subjectFirst = !subjectFirst;
        anchorMs.push_back(a);
        subjectMs.push_back(s);
        ratios.push_back(s / a);
    }
    if (ratios.empty()) return;
    state.counters["ratio"] = detail::Median(ratios);
    state.counters[anchorName + "_ms"] = detail::Median(anchorMs);
    state.counters[subjectName + "_ms"] = detail::Median(subjectMs);
    state.SetLabel("ratio = " + subjectName + " / " + anchorName + " (anchor: " + anchorName + ")");
}

template <class Anchor, class Subject>
void RunPaired(benchmark::State& state, const std::string& anchorName, Anchor&& anchor,
               const std::string& subjectName, Subject&& subject) {
    using Ms = std::chrono::duration<double, std::milli>;
    auto timed = [](auto& work) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        return Ms(std::chrono::steady_clock::now() - t0).count();
    };
    RunPairedMeasured(state, anchorName, [&] { return timed(anchor); }, subjectName, [&] { return timed(subject); });
}

}  // namespace bench
