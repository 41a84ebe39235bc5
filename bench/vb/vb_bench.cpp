// Throughput of the runtime's hot paths: record sets format, convert and
// compare Variants row by row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "platform/vb/variant.h"

namespace {

void BM_FormatNumber(benchmark::State& state) {
    vb::Variant v(1234567.891);
    for (auto _ : state) benchmark::DoNotOptimize(vb::Format(v, "#,##0.00"));
}
BENCHMARK(BM_FormatNumber);

void BM_FormatDate(benchmark::State& state) {
    vb::Variant d(vb::DateTime{45356.4309});
    for (auto _ : state) benchmark::DoNotOptimize(vb::Format(d, "YYYY-MM-DD HH:MM:SS"));
}
BENCHMARK(BM_FormatDate);

void BM_CDateText(benchmark::State& state) {
    vb::Variant t("2024-03-05 10:20:30");
    for (auto _ : state) benchmark::DoNotOptimize(vb::CDate(t));
}
BENCHMARK(BM_CDateText);

void BM_CDblText(benchmark::State& state) {
    vb::Variant t("12345.678");
    for (auto _ : state) benchmark::DoNotOptimize(vb::CDbl(t));
}
BENCHMARK(BM_CDblText);

void BM_CStrDouble(benchmark::State& state) {
    vb::Variant v(0.1 + 0.2);
    for (auto _ : state) benchmark::DoNotOptimize(vb::CStr(v));
}
BENCHMARK(BM_CStrDouble);

// A column of a million numbers summed as Variants, as report totals do.
void BM_SumColumn(benchmark::State& state) {
    std::vector<vb::Variant> column;
    column.reserve(size_t(state.range(0)));
    for (int64_t i = 0; i < state.range(0); ++i) column.emplace_back(double(i) * 0.25);
    for (auto _ : state) {
        vb::Variant total(0);
        for (const auto& v : column) total = vb::Add(total, v);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SumColumn)->Arg(1 << 20);

void BM_CompareText(benchmark::State& state) {
    vb::Variant a("商品收发明细表A"), b("商品收发明细表B");
    for (auto _ : state) benchmark::DoNotOptimize(vb::Compare(a, b));
}
BENCHMARK(BM_CompareText);

void BM_MidChinese(benchmark::State& state) {
    std::string s = "商品收发明细表商品收发明细表";
    for (auto _ : state) benchmark::DoNotOptimize(vb::Mid(s, 5, 4));
}
BENCHMARK(BM_MidChinese);

}  // namespace

BENCHMARK_MAIN();
