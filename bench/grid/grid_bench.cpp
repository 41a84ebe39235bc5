// Opening a 1,000,000-row report grid and painting its first screen, against
// a plain table view over a model that holds the same texts.
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/paired.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 10;
constexpr int kFixed = 2;
const QSize kScreen(1000, 700);

QString CellText(int row, int col) { return QStringLiteral("R%1C%2").arg(row).arg(col); }

class PlainModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : kCols; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return CellText(i.row() + kFixed + 1, i.column() + 1);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        return CellText(1, s + 1);
    }
};

// No row numbers, as the grid shows none; the column header stands for the
// grid's fixed rows.
void ShowIn(QTableView& view, PlainModel& model) {
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(19);
    view.setModel(&model);
    view.resize(kScreen);
}

void BM_PlainTableView(benchmark::State& state) {
    for (auto _ : state) {
        PlainModel model;
        QTableView view;
        ShowIn(view, model);
        QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PlainTableView)->Unit(benchmark::kMillisecond);

// The owner's answer: the row's cells, each ended by "|".
void AnswerRows(ui::Gridmere& grid, int64_t* asked = nullptr) {
    grid.Advise([asked](std::string_view ev, com::Args& a) {
        if (ev != ui::Gridmere::kRowTextEvent) return;
        const int r = a[0].ToLong();
        QString t;
        for (int c = 1; c <= kCols; ++c) t += CellText(r, c) + u'|';
        a[1] = com::Variant(t.toStdString());
        if (asked) ++*asked;
    });
}

// A grid of that many body rows, answered by the owner above, refreshed.
com::Ptr<ui::Gridmere> OpenGrid(int rows, int64_t* asked) {
    auto grid = com::New<ui::Gridmere>();
    AnswerRows(*grid, asked);
    grid->SetFixedRows(kFixed);
    grid->SetCols(kCols);
    grid->SetRows(kFixed + rows);
    grid->Widget()->resize(kScreen);
    grid->RefreshRows();
    return grid;
}

void BM_Gridmere(benchmark::State& state) {
    int64_t asked = 0;
    for (auto _ : state) {
        auto grid = OpenGrid(kRows, &asked);
        QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
        grid->Widget()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["rows_asked"] = benchmark::Counter(double(asked), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Gridmere)->Unit(benchmark::kMillisecond);

// A refresh of a grid small enough to be asked every row (the control's rule
// up to 50,000 rows), against a table view whose model is asked the same
// texts, row by row, and then paints its first screen.
constexpr int kEagerRows = ui::Gridmere::kEagerRowLimit - kFixed;

void EagerTableView() {
    PlainModel model;
    QTableView view;
    ShowIn(view, model);
    int64_t chars = 0;
    for (int r = 0; r < kEagerRows; ++r)
        for (int c = 0; c < kCols; ++c) chars += model.data(model.index(r, c), Qt::DisplayRole).toString().size();
    benchmark::DoNotOptimize(chars);
    QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

void EagerGrid() {
    auto grid = OpenGrid(kEagerRows, nullptr);
    QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    grid->Widget()->render(&image);
    benchmark::DoNotOptimize(image.bits());
}

void BM_EagerRefresh_PlainTableView(benchmark::State& state) {
    for (auto _ : state) EagerTableView();
}
BENCHMARK(BM_EagerRefresh_PlainTableView)->Unit(benchmark::kMillisecond);

void BM_EagerRefresh_Gridmere(benchmark::State& state) {
    for (auto _ : state) EagerGrid();
}
BENCHMARK(BM_EagerRefresh_Gridmere)->Unit(benchmark::kMillisecond);

// Both in turn, each iteration a table view and a grid. Counter ratio: the
// median of grid time over view time.
void BM_EagerRefresh_Paired(benchmark::State& state) {
    bench::RunPaired(state, "view", EagerTableView, "grid", EagerGrid);
}
BENCHMARK(BM_EagerRefresh_Paired)->Unit(benchmark::kMillisecond)->MinTime(10);

// Scrolling a million-row grid from top to end: the answers it keeps stay
// few (counter rows_kept, the most at any time).
void BM_ScrollMillionRows_Gridmere(benchmark::State& state) {
    int most = 0;
    for (auto _ : state) {
        auto grid = OpenGrid(kRows, nullptr);
        QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
        const int steps = 400;
        for (int i = 1; i <= steps; ++i) {
            QScrollBar* bar = grid->BodyView()->verticalScrollBar();
            bar->setValue(int(int64_t(bar->maximum()) * i / steps));
            grid->Widget()->render(&image);
            most = std::max(most, int(grid->State().cache.size()));
        }
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["rows_kept"] = most;
}
BENCHMARK(BM_ScrollMillionRows_Gridmere)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
