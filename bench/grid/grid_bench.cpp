// Opening a 1,000,000-row report grid and painting its first screen, against
// a plain table view over a model that gives the same texts (the anchor: a
// QTableView whose model makes each cell's text when asked, with the same
// formatting routine as the grid's owner).
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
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

// A cell's text, "R<row>C<col>", written at out; returns its end. Both sides
// make their texts with it, so they do the same formatting work.
char* WriteCell(char* out, int row, int col) {
    *out++ = 'R';
    out = std::to_chars(out, out + 12, row).ptr;
    *out++ = 'C';
    return std::to_chars(out, out + 12, col).ptr;
}

// The anchor's text of a cell: one string, as a model's data() must give.
QString CellText(int row, int col) {
    char buf[32];
    return QString::fromLatin1(buf, WriteCell(buf, row, col) - buf);
}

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

// A view over the model, its first screen painted.
void OpenTableView() {
    PlainModel model;
    QTableView view;
    ShowIn(view, model);
    QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

// The owner's answer, as the report window gives it (the typed event): the
// row's cells, each ended by "|", written into the one text, its room made once.
void AnswerRows(ui::Gridmere& grid, int64_t* asked = nullptr) {
    grid.GetRowText = [asked](int r, std::string& text, int32_t&) {
        text.clear();
        text.reserve(kCols * 16);
        char buf[32];
        for (int c = 1; c <= kCols; ++c) {
            text.append(buf, size_t(WriteCell(buf, r, c) - buf));
            text += '|';
        }
        if (asked) ++*asked;
    };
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

// Such a grid opened and its first screen painted.
void OpenAndPaintGrid(int rows, int64_t* asked) {
    auto grid = OpenGrid(rows, asked);
    QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    grid->Widget()->render(&image);
    benchmark::DoNotOptimize(image.bits());
}

// Opening a million-row grid and painting its first screen, against the view.
void BM_Open_Paired(benchmark::State& state) {
    int64_t asked = 0;
    bench::RunPaired(state, "view", OpenTableView, "grid", [&] { OpenAndPaintGrid(kRows, &asked); });
    state.counters["rows_asked"] = benchmark::Counter(double(asked), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Open_Paired)->Unit(benchmark::kMillisecond)->MinTime(3);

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

// Both in turn, each iteration a table view and a grid. Counter ratio: the
// median of grid time over view time.
void BM_EagerRefresh_Paired(benchmark::State& state) {
    bench::RunPaired(state, "view", EagerTableView, "grid", [] { OpenAndPaintGrid(kEagerRows, nullptr); });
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
    state.SetLabel("no anchor: the rows the grid keeps");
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
