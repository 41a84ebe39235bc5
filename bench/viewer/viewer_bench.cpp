// The report window on a 1,000,000-row report whose rows sit in a record
// set (served to the window as a row list read on demand, as the area
// reports serve them): opening it and painting its first screen, against a
// plain table view over a model that formats the same record set's values
// into the same texts; and scrolling a screen further.
#include <sqlite3.h>

#include <filesystem>

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>

#include "outside/common/recordrows.h"
#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/com/factory.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/vb/format.h"
#include "viewer/window/frmreportdata.h"

namespace {

using com::Variant;

constexpr int kRows = 1000000;
const QSize kScreen(1000, 700);

// The report's columns: field, caption, column type (1 text, 4 two decimals).
struct Col {
    const char* field;
    const char* caption;
    int type;
};
constexpr Col kCols[] = {{"FNumber", "商品编码", 1}, {"FName", "商品名称", 1},   {"FModel", "规格型号", 1},
                         {"FUnit", "单位", 1},       {"FQty", "数量", 4},        {"FPrice", "单价", 4},
                         {"FAmount", "金额", 4},     {"FStock", "仓库", 1}};
constexpr int kColCount = int(std::size(kCols));

// The rows, made once for all runs.
com::Ptr<ado::Recordset> Rows() {
    static com::Ptr<ado::Recordset> rs = [] {
        auto r = com::New<ado::Recordset>();
        for (const Col& c : kCols) r->Fields()->Append(c.field, c.type == 1 ? ado::adVarWChar : ado::adDouble, 50);
        r->Open();
        for (int i = 0; i < kRows; ++i) {
            r->AddNew();
            r->SetValue(0, Variant("0" + std::to_string(100000 + i)));
            r->SetValue(1, Variant("商品" + std::to_string(i % 977)));
            r->SetValue(2, Variant("500ml"));
            r->SetValue(3, Variant("瓶"));
            r->SetValue(4, Variant(double(i % 431) + 0.5));
            r->SetValue(5, Variant(3.25 + i % 7));
            r->SetValue(6, Variant((double(i % 431) + 0.5) * (3.25 + i % 7)));
            r->SetValue(7, Variant("总仓"));
            r->Update();
        }
        r->MoveFirst();
        return r;
    }();
    return rs;
}

// The report object the window is given.
class BenchReport : public com::Object {
public:
    BenchReport() {
        property_->Set("Name", "百万行报表");
        property_->Set("RptProperty", 1);
        for (const Col& c : kCols) {
            auto d = trellis::Dictionary::New();
            d->Set("FColCaption", c.caption);
            d->Set("FHeadSecond", "");
            d->Set("FColType", c.type);
            d->Set("FColName", c.field);
            d->Set("FVisible", 1);
            header_->Add(Variant(d.get()));
        }
    }
    Variant Invoke(std::string_view name, com::CallType, com::Args& args) override {
        const std::string n(name);
        if (n == "Property") return args.size() ? property_->Item(args[0].ToString()) : Variant(property_.get());
        if (n == "Header") return Variant(header_.get());
        if (n == "rs") return Variant(Rows().get());
        if (n == "VectRs") return Variant(com::New<outside::RecordRows>(Rows()).get());
        if (n == "RptID") return 9001;
        vb::Raise(vb::errNoSuchMember);
    }

private:
    com::Ptr<trellis::Dictionary> property_ = trellis::Dictionary::New();
    com::Ptr<trellis::Vector> header_ = trellis::Vector::New();
};

// The anchor: the same record set's values, formatted into the same texts.
class PlainModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : kColCount; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // One row read at a time, as the window reads it.
        if (i.row() != lastRow_) {
            row_ = rows_->Item(i.row() + 1);
            lastRow_ = i.row();
        }
        const Col& c = kCols[i.column()];
        const Variant v = row_->Item(c.field);
        return QString::fromStdString(c.type == 1 ? v.Str() : vb::Format(v, "#,##0.00"));
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        return QString::fromUtf8(kCols[s].caption);
    }

private:
    com::Ptr<outside::RecordRows> rows_ = com::New<outside::RecordRows>(Rows());
    mutable com::Ptr<trellis::Dictionary> row_;
    mutable int lastRow_ = -1;
};

// The anchor's view: no row numbers, as the grid shows none; the column
// header stands for the grid's fixed rows.
std::unique_ptr<QTableView> NewPlainView() {
    auto view = std::make_unique<QTableView>();
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(19);
    view->resize(kScreen);
    return view;
}

void Render(QWidget* w) {
    QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    w->render(&image);
    benchmark::DoNotOptimize(image.bits());
}

// Opening: the window (or view) exists, as the entry class makes it before
// it hands over the report; the report is set and the first screen painted.
void BM_PlainTableView_Open(benchmark::State& state) {
    Rows();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = NewPlainView();
        state.ResumeTiming();
        PlainModel model;
        view->setModel(&model);
        Render(view.get());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainTableView_Open)->Unit(benchmark::kMillisecond);

void BM_ReportWindow_Open(benchmark::State& state) {
    Rows();
    auto report = com::New<BenchReport>();
    for (auto _ : state) {
        state.PauseTiming();
        auto f = com::New<viewer::frmReportData>();
        f->Load();
        f->ldgMain->Widget()->resize(kScreen);
        state.ResumeTiming();
        f->ShowReport(Variant(report.get()));
        Render(f->ldgMain->Widget());
        state.PauseTiming();
        f->Unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReportWindow_Open)->Unit(benchmark::kMillisecond);

void BM_ReportWindow_ScrollScreen(benchmark::State& state) {
    auto report = com::New<BenchReport>();
    auto f = com::New<viewer::frmReportData>();
    f->Load();
    f->ldgMain->Widget()->resize(kScreen);
    f->ShowReport(Variant(report.get()));
    Render(f->ldgMain->Widget());
    QScrollBar* bar = f->ldgMain->BodyView()->verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        Render(f->ldgMain->Widget());
    }
    f->Unload();
}
BENCHMARK(BM_ReportWindow_ScrollScreen)->Unit(benchmark::kMillisecond);

void BM_PlainTableView_ScrollScreen(benchmark::State& state) {
    PlainModel model;
    auto view = NewPlainView();
    view->setModel(&model);
    Render(view.get());
    QScrollBar* bar = view->verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        Render(view.get());
    }
}
BENCHMARK(BM_PlainTableView_ScrollScreen)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- export and print

// The same rows in a SQLite file, for the sqlite3 program: the texts the
// export writes (the columns named by their captions, the numbers as the
// grid shows them, to two places).
const std::string& RowsFile() {
    static const std::string file = [] {
        const std::string path = QDir::temp().filePath(QStringLiteral("qel-bench-rows-%1.db")
                                                           .arg(QCoreApplication::applicationPid())).toStdString();
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        std::string create = "CREATE TABLE rows (";
        for (int c = 0; c < kColCount; ++c)
            create += std::string(c ? ", " : "") + "\"" + kCols[c].caption + "\" " + (kCols[c].type == 1 ? "TEXT" : "REAL");
        sqlite3_exec(db, (create + "); BEGIN").c_str(), nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO rows VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
        auto rs = Rows();
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            for (int c = 0; c < kColCount; ++c) {
                const Variant& v = rs->Value(c);
                if (kCols[c].type == 1) {
                    const std::string t = v.Str();
                    sqlite3_bind_text(st, c + 1, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_double(st, c + 1, vb::RoundAsShown(v.ToDouble(), 2));
                }
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        rs->MoveFirst();
        return path;
    }();
    return file;
}

std::string OutFile(const char* ext) {
    return QDir::temp().filePath(QStringLiteral("qel-bench-out-%1.%2").arg(QCoreApplication::applicationPid()).arg(ext))
        .toStdString();
}

// The anchor: the sqlite3 program writing the same rows as CSV.
void BM_Sqlite3Csv(benchmark::State& state) {
    const std::string db = RowsFile(), out = OutFile("csv");
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QString::fromStdString(out));
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-header"), QString::fromStdString(db),
                                            QStringLiteral("SELECT * FROM rows")});
        p.waitForFinished(-1);
    }
    state.counters["bytes"] = double(std::filesystem::file_size(out));
    std::filesystem::remove(out);
    std::filesystem::remove(db);
}
BENCHMARK(BM_Sqlite3Csv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The report window's export of the same rows to CSV.
void BM_ReportWindow_ExportCsv(benchmark::State& state) {
    const std::string out = OutFile("csv");
    auto report = com::New<BenchReport>();
    auto f = com::New<viewer::frmReportData>();
    f->Load();
    f->ShowReport(Variant(report.get()));
    for (auto _ : state) {
        ui::script::OnFileDialog("引出报表", out);
        Variant exporter = com::CreateObject("VOSKExpImp80.Export");
        const auto hook = f->HookExport(exporter);
        const int32_t written = com::Call(f->List(), "ExportData", exporter).ToLong();
        if (written != kRows) state.SkipWithError("not every row was written");
    }
    state.counters["bytes"] = double(std::filesystem::file_size(out));
    std::filesystem::remove(out);
    f->Unload();
}
BENCHMARK(BM_ReportWindow_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A hundred printed pages of the report to PDF.
void BM_ReportWindow_Pdf100Pages(benchmark::State& state) {
    const std::string out = OutFile("pdf");
    auto report = com::New<BenchReport>();
    auto f = com::New<viewer::frmReportData>();
    f->Load();
    f->ShowReport(Variant(report.get()));
    auto& printer = f->ldgMain->Printer();
    printer.pageMode = ui::grid::kPageFitWidth;
    // The rows of 100 pages: a page's rows are measured on a short grid first.
    f->ldgMain->SetRows(2 + 200);
    printer.Print(QString::fromStdString(out));
    const int perPage = printer.pages.empty() ? 50 : printer.pages.front().vTo - printer.pages.front().vFrom + 1;
    f->ldgMain->SetRows(2 + perPage * 100);
    for (auto _ : state) printer.Print(QString::fromStdString(out));
    state.counters["pages"] = double(printer.pages.size());
    std::filesystem::remove(out);
    f->Unload();
}
BENCHMARK(BM_ReportWindow_Pdf100Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Interaction::SetMode(ui::InteractionMode::Scripted);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::ReleaseForms();   // the windows go before the application object
    return 0;
}
