#pragma once
// Two pieces of work timed in turn in every iteration, the anchor first: on a
// shared machine whose load changes from second to second both then see the
// same load. Counters: ratio, the median of the iterations' subject time over
// anchor time, and each side's mean time in milliseconds under the names given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

template <class Anchor, class Subject>
void RunPaired(benchmark::State& state, const std::string& anchorName, Anchor&& anchor,
               const std::string& subjectName, Subject&& subject) {
    using Ms = std::chrono::duration<double, std::milli>;
    std::vector<double> ratios;
    double anchorMs = 0, subjectMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        anchor();
        const auto t1 = std::chrono::steady_clock::now();
        subject();
        const auto t2 = std::chrono::steady_clock::now();
        const double a = Ms(t1 - t0).count(), s = Ms(t2 - t1).count();
        anchorMs += a;
        subjectMs += s;
        ratios.push_back(s / a);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters[anchorName + "_ms"] = anchorMs / double(ratios.size());
    state.counters[subjectName + "_ms"] = subjectMs / double(ratios.size());
}

}  // namespace bench
