// The report window on a 1,000,000-row report whose rows sit in a record
// set (served to the window as a row list read on demand, as the area
// reports serve them), each against an anchor doing the same work, the two
// timed in turn in every iteration (bench/paired.h):
// - opening, from making the window to painting its first screen and closing
//   it, against a plain QTableView made, shown and closed the same way over a
//   model that reads the same record set by position and formats its values
//   into the same texts;
// - opening, against that view painting each cell's text itself in place of
//   the style's item painting (the leanest view found; printed beside);
// - opening a report small enough for the grid to ask every row's text
//   (through the report list, as the window answers), against that view
//   whose model is asked every cell's text;
// - scrolling a screen further, against that view;
// - exporting every row to CSV, against the sqlite3 program writing the same
//   rows and texts, quoting what the export quotes (here: nothing, as no
//   text holds a comma, quote or line break) and ending lines alike;
// - and, with no anchor (the goal is under half a second), printing the
//   first 100 pages of the whole report to PDF as the window prints it,
//   with its head and foot lines;
// - with PostgreSQL at hand, the window opened, every row exported and 100
//   pages printed from the rows of a server account set, against the same
//   rows of a file.
#include <sqlite3.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>

#include "bench/accountsetfile.h"
#include "bench/paired.h"
#ifdef QEL_PGCLUSTER
#include <QDate>

#include "accountset/accountset.h"
#include "bench/pgcluster.h"
#include "platform/ado/sqlsafe.h"
#endif
#include "outside/common/recordrows.h"
#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/com/factory.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/vb/format.h"
#include "viewer/core/iclist.h"
#include "viewer/core/viewerstate.h"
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

// A report's rows.
com::Ptr<ado::Recordset> MakeRows(int count) {
    auto r = com::New<ado::Recordset>();
    for (const Col& c : kCols) r->Fields()->Append(c.field, c.type == 1 ? ado::adVarWChar : ado::adDouble, 50);
    r->Open();
    for (int i = 0; i < count; ++i) {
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
}

// The million rows, made once for all runs.
com::Ptr<ado::Recordset> Rows() {
    static com::Ptr<ado::Recordset> rs = MakeRows(kRows);
    return rs;
}

// A report small enough for the grid to ask every row when it is shown.
constexpr int kEagerRows = ui::Gridmere::kEagerRowLimit - 2;
com::Ptr<ado::Recordset> EagerRows() {
    static com::Ptr<ado::Recordset> rs = MakeRows(kEagerRows);
    return rs;
}

// The report object the window is given.
class BenchReport : public com::Object {
public:
    explicit BenchReport(com::Ptr<ado::Recordset> rows = Rows()) : rows_(std::move(rows)) {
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
        if (n == "rs") return Variant(rows_.get());
        if (n == "VectRs") return Variant(com::New<outside::RecordRows>(rows_).get());
        if (n == "RptID") return 9001;
        vb::Raise(vb::errNoSuchMember);
    }

private:
    com::Ptr<ado::Recordset> rows_;
    com::Ptr<trellis::Dictionary> property_ = trellis::Dictionary::New();
    com::Ptr<trellis::Vector> header_ = trellis::Vector::New();
};

// The anchor: the same record set read by position, its values formatted
// into the same texts by the routine the window writes its number cells
// with.
class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(com::Ptr<ado::Recordset> rows = Rows()) : rs_(std::move(rows)), count_(rs_->RecordCount()) {}
    int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : count_; }
    int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : kColCount; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (i.row() != lastRow_) {
            rs_->SetAbsolutePosition(i.row() + 1);
            lastRow_ = i.row();
        }
        const Col& c = kCols[i.column()];
        const Variant& v = rs_->Value(i.column());
        if (c.type == 1) return QString::fromStdString(v.Str());
        // As the window writes a number cell: its own routine, two places.
        std::string text;
        viewer::AppendShownNumber(text, v.ToDouble(), 2);
        return QString::fromStdString(text);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        return QString::fromUtf8(kCols[s].caption);
    }

private:
    com::Ptr<ado::Recordset> rs_;
    int count_;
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

// Opening, both sides from nothing to a painted first screen and closed again.
void OpenPlainView() {
    auto view = NewPlainView();
    PlainModel model;
    view->setModel(&model);
    Render(view.get());
    view.reset();
}

void OpenReportWindow(const com::Ptr<BenchReport>& report) {
    auto f = com::New<viewer::frmReportData>();
    f->Load();
    f->ldgMain->Widget()->resize(kScreen);
    f->ShowReport(Variant(report.get()));
    Render(f->ldgMain->Widget());
    f->Unload();
}

void BM_ReportWindow_Open_Paired(benchmark::State& state) {
    Rows();
    auto report = com::New<BenchReport>();
    bench::RunPaired(state, "view", OpenPlainView, "window", [&] { OpenReportWindow(report); });
}
BENCHMARK(BM_ReportWindow_Open_Paired)->Unit(benchmark::kMillisecond)->MinTime(5);

// The leaner view: each cell's text drawn straight into the cell, aligned as
// the grid aligns it and cut short with "…" where it does not fit, in place
// of the style's item painting (focus, selection, icons, check marks);
// the view draws the grid lines.
class TextOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& i) const override {
        const QString text = i.data(Qt::DisplayRole).toString();
        const QRect r = opt.rect.adjusted(2, 0, -3, 0);
        const QFontMetrics fm(opt.font);
        const int align = Qt::AlignVCenter | (kCols[i.column()].type == 1 ? Qt::AlignLeft : Qt::AlignRight);
        p->drawText(r, align, fm.horizontalAdvance(text) > r.width() ? fm.elidedText(text, Qt::ElideRight, r.width()) : text);
    }
};

void OpenTextOnlyView() {
    auto view = NewPlainView();
    TextOnlyDelegate delegate;
    view->setItemDelegate(&delegate);
    PlainModel model;
    view->setModel(&model);
    Render(view.get());
    view.reset();
}

void BM_ReportWindow_Open_TextOnlyView_Paired(benchmark::State& state) {
    Rows();
    auto report = com::New<BenchReport>();
    bench::RunPaired(state, "textview", OpenTextOnlyView, "window", [&] { OpenReportWindow(report); });
}
BENCHMARK(BM_ReportWindow_Open_TextOnlyView_Paired)->Unit(benchmark::kMillisecond)->MinTime(5);

// A report of 49,998 rows, which the grid asks row by row as it opens,
// through the report list's row texts: the window opened and painted
// against a view over the same rows whose model is asked every cell's text
// and then paints.
void BM_ReportWindow_EagerOpen_Paired(benchmark::State& state) {
    EagerRows();
    auto report = com::New<BenchReport>(EagerRows());
    bench::RunPaired(
        state, "view",
        [] {
            auto view = NewPlainView();
            PlainModel model(EagerRows());
            view->setModel(&model);
            int64_t chars = 0;
            for (int r = 0; r < kEagerRows; ++r)
                for (int c = 0; c < kColCount; ++c)
                    chars += model.data(model.index(r, c), Qt::DisplayRole).toString().size();
            benchmark::DoNotOptimize(chars);
            Render(view.get());
        },
        "window", [&] { OpenReportWindow(report); });
}
BENCHMARK(BM_ReportWindow_EagerOpen_Paired)->Unit(benchmark::kMillisecond)->MinTime(5);

// A screen further down (back to the top at the end), then painted.
void ScrollScreen(QAbstractScrollArea& area, QWidget* painted) {
    QScrollBar* bar = area.verticalScrollBar();
    int next = bar->value() + bar->pageStep();
    if (next > bar->maximum()) next = 0;
    bar->setValue(next);
    Render(painted);
}

void BM_ReportWindow_ScrollScreen_Paired(benchmark::State& state) {
    auto report = com::New<BenchReport>();
    auto f = com::New<viewer::frmReportData>();
    f->Load();
    f->ldgMain->Widget()->resize(kScreen);
    f->ShowReport(Variant(report.get()));
    Render(f->ldgMain->Widget());
    PlainModel model;
    auto view = NewPlainView();
    view->setModel(&model);
    Render(view.get());
    bench::RunPaired(state, "view", [&] { ScrollScreen(*view, view.get()); }, "window",
                     [&] { ScrollScreen(*f->ldgMain->BodyView(), f->ldgMain->Widget()); });
    f->Unload();
}
BENCHMARK(BM_ReportWindow_ScrollScreen_Paired)->Unit(benchmark::kMillisecond)->MinTime(3);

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

// The anchor: the sqlite3 program writing the same rows, comma-separated,
// lines ended by CR LF as the export ends them, quoting nothing (the export
// quotes a text only for a comma, quote or line break, which none holds).
void Sqlite3Csv(const std::string& db, const std::string& out) {
    QProcess p;
    p.setStandardOutputFile(QString::fromStdString(out));
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-list"), QStringLiteral("-separator"), QStringLiteral(","),
                                        QStringLiteral("-newline"), QStringLiteral("\r\n"), QStringLiteral("-header"),
                                        QString::fromStdString(db), QStringLiteral("SELECT * FROM rows")});
    p.waitForFinished(-1);
}

void BM_ReportWindow_ExportCsv_Paired(benchmark::State& state) {
    const std::string db = RowsFile(), anchorOut = OutFile("sqlite3.csv"), out = OutFile("csv");
    auto report = com::New<BenchReport>();
    auto f = com::New<viewer::frmReportData>();
    f->Load();
    f->ShowReport(Variant(report.get()));
    bench::RunPaired(state, "sqlite3", [&] { Sqlite3Csv(db, anchorOut); }, "export", [&] {
        std::filesystem::remove(out);   // else the dialog asks whether to replace it
        ui::script::OnFileDialog("引出报表", out);
        Variant exporter = com::CreateObject("VOSKExpImp80.Export");
        const auto hook = f->HookExport(exporter);
        const int32_t written = com::Call(f->List(), "ExportData", exporter).ToLong();
        if (written != kRows) state.SkipWithError("not every row was written");
    });
    state.counters["sqlite3_bytes"] = double(std::filesystem::file_size(anchorOut));
    state.counters["export_bytes"] = double(std::filesystem::file_size(out));
    std::filesystem::remove(anchorOut);
    std::filesystem::remove(out);
    std::filesystem::remove(db);
    f->Unload();
}
BENCHMARK(BM_ReportWindow_ExportCsv_Paired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The exported workbook's sheet, as its XML, into a file: the anchor's input.
void SheetXmlTo(const std::string& workbook, const std::string& out) {
    int err = 0;
    zip_t* z = zip_open(workbook.c_str(), ZIP_RDONLY, &err);
    zip_file_t* f = z ? zip_fopen(z, "xl/worksheets/sheet1.xml", 0) : nullptr;
    std::FILE* o = std::fopen(out.c_str(), "wb");
    static char buf[1 << 16];
    for (zip_int64_t n; f && o && (n = zip_fread(f, buf, sizeof buf)) > 0;) std::fwrite(buf, 1, size_t(n), o);
    if (o) std::fclose(o);
    if (f) zip_fclose(f);
    if (z) zip_close(z);
}

// The anchor: the sheet's XML deflated by zlib at level 6 (gzip -6's level)
// from its file to another, with its CRC counted as gzip counts it, in
// 64 KiB steps.
void DeflateFile(const std::string& in, const std::string& out) {
    std::FILE* i = std::fopen(in.c_str(), "rb");
    std::FILE* o = std::fopen(out.c_str(), "wb");
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    static unsigned char src[1 << 16], dst[1 << 16];
    uLong crc = crc32(0, nullptr, 0);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const size_t n = std::fread(src, 1, sizeof src, i);
        crc = crc32_z(crc, src, n);
        flush = n < sizeof src ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = src;
        z.avail_in = uInt(n);
        do {
            z.next_out = dst;
            z.avail_out = sizeof dst;
            deflate(&z, flush);
            std::fwrite(dst, 1, sizeof dst - z.avail_out, o);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    benchmark::DoNotOptimize(crc);
    std::fclose(o);
    std::fclose(i);
}

// Every row exported to an Excel workbook, against zlib deflating the same
// sheet's XML at level 6 (the XML taken once from a first export).
void BM_ReportWindow_ExportXlsx_Paired(benchmark::State& state) {
    const std::string out = OutFile("xlsx"), xml = OutFile("sheet.xml"), anchorOut = OutFile("sheet.deflated");
    auto report = com::New<BenchReport>();
    auto f = com::New<viewer::frmReportData>();
    f->Load();
    f->ShowReport(Variant(report.get()));
    auto exportRows = [&] {
        std::filesystem::remove(out);
        ui::script::OnFileDialog("引出报表", out);
        Variant exporter = com::CreateObject("VOSKExpImp80.Export");
        const auto hook = f->HookExport(exporter);
        const int32_t written = com::Call(f->List(), "ExportData", exporter).ToLong();
        if (written != kRows) state.SkipWithError("not every row was written");
    };
    exportRows();
    SheetXmlTo(out, xml);
    bench::RunPaired(state, "zlib6", [&] { DeflateFile(xml, anchorOut); }, "export", exportRows);
    state.counters["sheet_bytes"] = double(std::filesystem::file_size(xml));
    state.counters["zlib6_bytes"] = double(std::filesystem::file_size(anchorOut));
    state.counters["export_bytes"] = double(std::filesystem::file_size(out));
    for (const std::string& file : {out, xml, anchorOut}) std::filesystem::remove(file);
    f->Unload();
}
BENCHMARK(BM_ReportWindow_ExportXlsx_Paired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The report as it is printed: with the title lines a report's filter
// gives (shown in the window's title panel and printed under the title on
// every page).
class TitledBenchReport : public BenchReport {
public:
    TitledBenchReport() {
        const char* captions[] = {"日期：2026-01-01 至 2026-01-31", "仓库：总仓"};
        for (int i = 0; i < 2; ++i) {
            auto d = trellis::Dictionary::New();
            d->Set("FIndex", i);
            d->Set("FCaption", captions[i]);
            title_->Add(Variant(d.get()));
        }
    }
    Variant Invoke(std::string_view name, com::CallType type, com::Args& args) override {
        if (name == "Title") return Variant(title_.get());
        return BenchReport::Invoke(name, type, args);
    }

private:
    com::Ptr<trellis::Vector> title_ = trellis::Vector::New();
};

// The first 100 pages of the whole report printed to PDF (the goal: under
// half a second; no anchor). Each print does what the window's print does
// before its pages: it loads the head and foot lines (the user's stored ones
// from the account set, here the defaults: the title, the title lines, the
// page numbers); the pages are those the print dialog's range names.
void BM_ReportWindow_Pdf100Pages(benchmark::State& state) {
    const std::string out = OutFile("pdf");
    const std::string props = viewer::PropsStr();
    viewer::SetPropsStr("ConnectString={Provider=SQLite;Data Source=" +
                        bench::AccountSetFile(QEL_BENCH_DATA_DIR, 1) + "};UserName=administrator;UserID=1");
    auto report = com::New<TitledBenchReport>();
    auto f = com::New<viewer::frmReportData>();
    f->Load();
    f->ShowReport(Variant(report.get()));
    auto& printer = f->ldgMain->Printer();
    printer.pageMode = ui::grid::kPageFitWidth;
    for (auto _ : state) {
        f->ApplyHeadFoot();
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(QString::fromStdString(out));
        pdf.setPrintRange(QPrinter::PageRange);
        pdf.setFromTo(1, 100);
        printer.Render(pdf);
    }
    state.counters["report_rows"] = double(f->ldgMain->State().rows - 2);
    state.counters["report_pages"] = double(printer.pages.size());
    state.counters["pdf_bytes"] = double(std::filesystem::file_size(out));
    state.SetLabel("goal < 0.5 s for 100 pages; no anchor");
    std::filesystem::remove(out);
    f->Unload();
    viewer::SetPropsStr(props);
}
BENCHMARK(BM_ReportWindow_Pdf100Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QEL_PGCLUSTER
// ---------------------------------------------------------------- a server set's rows
// The same rows read from an account set on a PostgreSQL server (`acctset
// create --server ... --scale 100`) and from a file made for the same day and
// scale: 30 days of till lines, in the report's columns. The window is
// opened, every row exported to CSV and the first 100 pages printed to PDF
// from each; the file's rows are the anchor (bench/pgcluster.h gives the
// cluster).
const char* kTillLines =
    "SELECT sl.FFlowNo AS FNumber, i.FName AS FName, i.FModel AS FModel, u.FName AS FUnit, sl.FQty AS FQty, "
    "sl.FPrice AS FPrice, sl.FAmount AS FAmount, bs.FName AS FStock FROM t_POS_Salelist sl "
    "INNER JOIN t_ICItem i ON i.FItemID = sl.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
    "INNER JOIN t_ls_branchshop bs ON bs.FItemID = sl.FBranchShopID WHERE sl.FOperDate >= ? "
    "ORDER BY sl.FOperDate, sl.FFlowNo, sl.FLineNo";

struct SetRows {
    com::Ptr<ado::Recordset> file, server;
};

com::Ptr<ado::Recordset> ReadLines(const std::string& connection) {
    auto cn = com::New<ado::Connection>();
    cn->Open(connection);
    const std::string from =
        QDate::currentDate().addDays(-29).toString("yyyy-MM-dd").toStdString() + " 00:00:00";
    com::Ptr<ado::Recordset> rs = ado::Query(*cn, kTillLines, {Variant(from)});
    rs->SetActiveConnection(Variant::Nothing());
    return rs;
}

const SetRows& TillRows() {
    static const SetRows rows = [] {
        accountset::CreateOptions options;
        options.scale = 100;
        options.today = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd").toStdString();
        const std::filesystem::path folder = QEL_BENCH_DATA_DIR;
        const std::string file = (folder / ("scale100-" + options.today + ".db")).string();
        if (!std::filesystem::exists(file)) {
            std::filesystem::create_directories(folder);
            accountset::Create(file + ".making", options);
            std::filesystem::rename(file + ".making", file);
        }
        static qel::test::PgDatabase db(bench::PgServer(), "bench_viewer");
        accountset::CreateInDatabase(db.ConnectionText(), options);
        SetRows r;
        r.file = ReadLines(accountset::ConnectionText(file) + ";Mode=Read");
        r.server = ReadLines(db.ConnectionText());
        return r;
    }();
    return rows;
}

// A report window showing a record set's rows.
com::Ptr<viewer::frmReportData> ShownWindow(const com::Ptr<ado::Recordset>& rs) {
    auto f = com::New<viewer::frmReportData>();
    f->Load();
    f->ShowReport(Variant(com::New<BenchReport>(rs).get()));
    return f;
}

void BM_ServerRows_Open_Paired(benchmark::State& state) {
    const SetRows& rows = TillRows();
    if (rows.file->RecordCount() != rows.server->RecordCount()) return state.SkipWithError("the sets' rows differ");
    auto file = com::New<BenchReport>(rows.file), server = com::New<BenchReport>(rows.server);
    bench::RunPaired(state, "file", [&] { OpenReportWindow(file); }, "server", [&] { OpenReportWindow(server); });
    state.counters["rows"] = double(rows.server->RecordCount());
}
BENCHMARK(BM_ServerRows_Open_Paired)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ServerRows_ExportCsv_Paired(benchmark::State& state) {
    const SetRows& rows = TillRows();
    const int32_t count = rows.server->RecordCount();
    if (rows.file->RecordCount() != count) return state.SkipWithError("the sets' rows differ");
    auto fileWindow = ShownWindow(rows.file), serverWindow = ShownWindow(rows.server);
    const std::string fileOut = OutFile("file.csv"), serverOut = OutFile("server.csv");
    auto exportRows = [&](const com::Ptr<viewer::frmReportData>& f, const std::string& out) {
        std::filesystem::remove(out);
        ui::script::OnFileDialog("引出报表", out);
        Variant exporter = com::CreateObject("VOSKExpImp80.Export");
        const auto hook = f->HookExport(exporter);
        if (com::Call(f->List(), "ExportData", exporter).ToLong() != count) state.SkipWithError("rows not written");
    };
    bench::RunPaired(state, "file", [&] { exportRows(fileWindow, fileOut); }, "server",
                     [&] { exportRows(serverWindow, serverOut); });
    state.counters["rows"] = double(count);
    state.counters["file_bytes"] = double(std::filesystem::file_size(fileOut));
    state.counters["server_bytes"] = double(std::filesystem::file_size(serverOut));
    std::filesystem::remove(fileOut);
    std::filesystem::remove(serverOut);
    fileWindow->Unload();
    serverWindow->Unload();
}
BENCHMARK(BM_ServerRows_ExportCsv_Paired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The first 100 pages of each to PDF, as the window prints them.
void BM_ServerRows_Pdf100Pages_Paired(benchmark::State& state) {
    const SetRows& rows = TillRows();
    if (rows.file->RecordCount() != rows.server->RecordCount()) return state.SkipWithError("the sets' rows differ");
    auto fileWindow = ShownWindow(rows.file), serverWindow = ShownWindow(rows.server);
    for (auto* f : {&fileWindow, &serverWindow}) (*f)->ldgMain->Printer().pageMode = ui::grid::kPageFitWidth;
    const std::string fileOut = OutFile("file.pdf"), serverOut = OutFile("server.pdf");
    auto print = [](const com::Ptr<viewer::frmReportData>& f, const std::string& out) {
        f->ApplyHeadFoot();
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(QString::fromStdString(out));
        pdf.setPrintRange(QPrinter::PageRange);
        pdf.setFromTo(1, 100);
        f->ldgMain->Printer().Render(pdf);
    };
    bench::RunPaired(state, "file", [&] { print(fileWindow, fileOut); }, "server",
                     [&] { print(serverWindow, serverOut); });
    state.counters["file_pdf_bytes"] = double(std::filesystem::file_size(fileOut));
    state.counters["server_pdf_bytes"] = double(std::filesystem::file_size(serverOut));
    std::filesystem::remove(fileOut);
    std::filesystem::remove(serverOut);
    fileWindow->Unload();
    serverWindow->Unload();
}
BENCHMARK(BM_ServerRows_Pdf100Pages_Paired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#endif

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Interaction::SetMode(ui::InteractionMode::Scripted);
    // The window keeps the user's layout of a report in the account set.
    viewer::SetPropsStr("ConnectString={Provider=SQLite;Data Source=" + bench::AccountSetFile(QEL_BENCH_DATA_DIR, 1) +
                        "};UserName=administrator;UserID=1");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::ReleaseForms();   // the windows go before the application object
    return 0;
}
