// From the console to the report window: the function row of 库存查询表 run
// as the console's menus run it, its filter form answered, its rows shown in
// the report window.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QProcess>
#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <dlfcn.h>
#include <unistd.h>

#include "accountset/accountset.h"
#include "console/callfunc.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/tests/demo_acctset.h"
#include "console/tevpublic.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/comctl.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_util.h"
#include "platform/ui/small/common.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/interaction.h"
#include "platform/com/factory.h"
#include "platform/com/library.h"
#include "platform/win/registry.h"
#include "platform/trellis/vector.h"
#include "platform/vb/convert.h"
#include "platform/vb/strings.h"
#include "platform/ui/tests/harness.h"
#include "viewer/window/tests/settle.h"
#include "viewer/window/tests/zipentry.h"

namespace {

using viewertest::ZipEntry;

using com::Variant;
using console::test::Demo;

// The function row as the console's menus hand it to the runner.
com::Ptr<trellis::Dictionary> FunctionRow(const char* param) {
    auto cn = com::New<ado::Connection>();
    cn->Open(Demo().connection);
    auto rs = ado::Query(*cn,
                         "SELECT FClassName, FClassParam, FDetailFuncID, FFuncName, FFuncType, FCanRunInInit, "
                         "FHelpTitle FROM t_MF_FuncInfo WHERE FClassParam = ?",
                         {std::string(param)});
    auto item = trellis::Dictionary::New();
    for (int i = 0; !rs->Eof() && i < rs->FieldCount(); ++i) item->Set(rs->Fields()->Item(i)->Name(), rs->Value(i));
    return item;
}

// The report window as the component made it (reached by its controls).
ui::Form* ReportWindow() {
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == "frmReportData") return f.get();
    return nullptr;
}
using ui::test::ControlNamed;

class ConsoleToViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Demo(); }
    void SetUp() override {
        console::MMTS::ResetSession();
        console::MdlMain::ResetStart();
        console::TEVPublic::InitAppEnvironment(0);
        auto info = trellis::Dictionary::New();
        info->Set("AcctID", Demo().id);
        info->Set("Username", console::test::kAdmin);
        info->Set("Password", console::test::kAdminPassword);
        console::MdlMain::LoginWithoutDialog(info);
    }
    void TearDown() override {
        for (const ui::FormPtr& f : ui::Forms()) f->Unload();
    }
    ui::test::Script script;
};

TEST_F(ConsoleToViewer, StockQueryOpensInTheReportWindow) {
    auto item = FunctionRow("Rpt302");
    ASSERT_EQ(item->Item("FFuncName").Str(), "库存查询表");
    ui::script::OnModal("frmFilter302", [](ui::Form& f) {
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));

    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr) << "no report window";
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(ControlNamed<ui::Label>(*w, "lblTitle").Caption(), "库存查询表");
    EXPECT_EQ(w->Caption(), "库存查询表");
    viewertest::Settle(*w);

    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    const auto& s = grid.State();
    ASSERT_GT(s.rows, 3) << "rows shown";
    EXPECT_GT(s.cols, 3);
    EXPECT_EQ(s.fixedRows, 2);
    // The first header row names the columns; its markers are gone.
    std::string header;
    for (int c = 1; c <= s.cols; ++c) header += grid.CellText(1, c).toStdString() + "|";
    EXPECT_EQ(header.find('$'), std::string::npos) << header;
    EXPECT_NE(header.find("商品"), std::string::npos) << header;
    EXPECT_FALSE(s.merges.empty()) << "header merges";
    // The total row has its own colour.
    int total = 0;
    for (int r = 3; r <= s.rows && !total; ++r)
        for (int c = 1; c <= s.cols && !total; ++c)
            if (grid.CellText(r, c).contains(QStringLiteral("合计"))) total = r;
    ASSERT_GT(total, 0) << "a 合计 row";
    EXPECT_NE(s.cache.value(total).color, s.cache.value(3 == total ? 4 : 3).color);
    // Title lines and tools.
    int captions = 0;
    for (int i = 0; i <= 10; ++i) captions += ControlNamed<ui::Label>(*w, "lblCpt", i).Visible() ? 1 : 0;
    EXPECT_GT(captions, 0);
    EXPECT_GT(ControlNamed<ui::PictureBox>(*w, "PicTop").Height(), 675);
    auto& bar = ControlNamed<ui::bars::ActiveBar>(*w, "BarList");
    auto* tools = bar.GetTools();
    for (const char* key : {"iFilter", "iRefresh", "iExport", "iPrint", "iExit"})
        EXPECT_TRUE(tools->Item(key)->Visible()) << key;
    for (const char* key : {"iFirst", "iFindItem", "iOutBill"}) EXPECT_FALSE(tools->Item(key)->Visible()) << key;
    ui::test::Screenshot(*w, "库存查询表");

    // Filtered again: the same window shows the new run.
    ui::script::OnModal("frmFilter302", [](ui::Form& f) {
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    EXPECT_TRUE(bar.ClickTool(tools->Item("iFilter")));
    EXPECT_EQ(ReportWindow(), w);
    EXPECT_GT(grid.State().rows, 3);
}

// Opening a report (302, the stock query) from the console writes nothing
// to the account set: its layout is only read.
TEST_F(ConsoleToViewer, OpeningAReportWritesNothing) {
    // A format deleted and written again has a new row id.
    auto formats = [] {
#ifdef QEL_TEST_SERVER_SET
        // A server's rows have no row id to show: every row as it stands.
        auto cn = com::New<ado::Connection>();
        cn->Open(Demo().connection);
        std::string rows;
        for (auto rs = cn->Execute("SELECT FRptID, FSection, FUserID, FProfile FROM ICReportFormat "
                                   "ORDER BY FRptID, FUserID, FSection");
             !rs->Eof(); rs->MoveNext())
            for (int i = 0; i < 4; ++i) rows += rs->Value(i).Str("<null>") + "|";
        return rows;
#endif
        sqlite3* db = nullptr;
        std::string v;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_open_v2(Demo().file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT count(*) || '/' || ifnull(max(rowid), '-') FROM ICReportFormat", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return v;
    };
    const std::string before = formats();
    ui::script::OnModal("frmFilter302", [](ui::Form& f) {
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(FunctionRow("Rpt302").get()));
    ASSERT_NE(ReportWindow(), nullptr);
    viewertest::Settle(*ReportWindow());
    EXPECT_EQ(formats(), before);
    for (const auto& m : ui::script::Messages()) EXPECT_NE(m.kind, "MsgBox") << m.text;
}

// The navigation tools' enabled states: iFirst, iPrevious, iNext, iLast.
std::string NavStates(ui::bars::ActiveBar& bar) {
    std::string r;
    for (const char* key : {"iFirst", "iPrevious", "iNext", "iLast"}) r += bar.GetTools()->Item(key)->Enabled() ? "1" : "0";
    return r;
}

TEST_F(ConsoleToViewer, SummaryReportStepsThroughItsBranches) {
    auto item = FunctionRow("Rpt10412");
    ASSERT_EQ(item->Item("FFuncName").Str(), "商品收发汇总表");
    const std::string from = vb::Format(Variant(vb::DateAdd("d", -30, vb::Date())), "YYYY-MM-DD");
    ui::script::OnModal("frmFilter10412", [from](ui::Form& f) {
        ControlNamed<ui::DTPicker>(f, "DtpBDate").Value(from);
        ui::test::Type(ControlNamed<ui::TextBox>(f, "txtItem", 0), "02");
        ui::test::Type(ControlNamed<ui::TextBox>(f, "txtItem", 1), "04");
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));
    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr);
    auto& bar = ControlNamed<ui::bars::ActiveBar>(*w, "BarList");
    // The report's rules hide the tools; the menu information of a report may show them.
    for (const char* key : {"iFirst", "iPrevious", "iNext", "iLast"}) bar.GetTools()->Item(key)->Visible(true);
    auto click = [&](const char* key) { EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item(key))) << key; };
    // The items: 所含店综合, 02, 03, 04.
    click("iFirst");
    EXPECT_EQ(NavStates(bar), "0011");   // 1: at the first
    click("iNext");
    EXPECT_EQ(NavStates(bar), "1111");   // 2: between
    click("iLast");
    EXPECT_EQ(NavStates(bar), "1100");   // 1: at the last
    click("iPrevious");
    EXPECT_EQ(NavStates(bar), "1111");
    EXPECT_GT(ControlNamed<ui::Gridmere>(*w, "ldgMain").State().rows, 2);
}

TEST_F(ConsoleToViewer, ReportWithoutItemsDisablesNavigation) {
    auto item = FunctionRow("Rpt302");
    ui::script::OnModal("frmFilter302", [](ui::Form& f) {
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));
    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr);
    auto& bar = ControlNamed<ui::bars::ActiveBar>(*w, "BarList");
    auto* first = bar.GetTools()->Item("iFirst");
    first->Visible(true);
    EXPECT_TRUE(bar.ClickTool(first));
    EXPECT_EQ(NavStates(bar), "0000");   // -1: no item
}

// ---------------------------------------------------------------- printing, export, drill-down

std::string RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput().toStdString();
}

// The text of a PDF (of one page of it) laid out as printed.
std::string PdfText(const std::string& pdf, int page = 0) {
    QStringList args{"-layout"};
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << QString::fromStdString(pdf) << "-";
    return RunTool("pdftotext", args);
}

// The cells of a row text ("a|b|").
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
        cells.push_back(line.substr(start, bar - start));
    return cells;
}


// A grid row's texts, joined.
std::string RowText(ui::Gridmere& grid, int row) {
    std::string text;
    for (int c = 1; c <= grid.State().cols; ++c) text += grid.CellText(row, c).toStdString() + "|";
    return text;
}

class ConsolePrintExport : public ConsoleToViewer {
protected:
    ui::Form* OpenStockQuery() {
        ui::script::OnModal("frmFilter302", [](ui::Form& f) {
            ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
        });
        console::CallFunc::RunFuncItem(Variant(FunctionRow("Rpt302").get()));
        return ReportWindow();
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qel-v3-" + std::to_string(::getpid()));
    void SetUp() override {
        ConsoleToViewer::SetUp();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        ConsoleToViewer::TearDown();
        if (!HasFailure()) std::filesystem::remove_all(dir);
    }
};

TEST_F(ConsolePrintExport, PreviewAndPrintToPdf) {
    ui::Form* w = OpenStockQuery();
    ASSERT_NE(w, nullptr);
    auto& bar = ControlNamed<ui::bars::ActiveBar>(*w, "BarList");
    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    grid.Printer().pageMode = ui::grid::kPageNatural;   // as a run before this one may have left it
    ui::script::OnDialog("PrintPreview", "", 0);
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iPrintPreView")));
    EXPECT_GT(grid.Printer().pages.size(), 0u);
    const std::string pdf = (dir / "库存查询表.pdf").string();
    ui::script::OnFileDialog("打印到PDF文件", pdf);
    grid.Printer().SetSwitch(ui::grid::kPrintCarryLines, true);   // brought-forward and carried-forward lines
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iPrint")));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    const int pages = std::stoi(info.substr(at + 6));
    EXPECT_EQ(size_t(pages), grid.Printer().pages.size());
    EXPECT_GE(pages, 2);
    const std::string title = ControlNamed<ui::Label>(*w, "lblCpt", 0).Caption();
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string text = PdfText(pdf, page);
        EXPECT_NE(text.find("库存查询表"), std::string::npos);
        // Sheets that continue a page's columns carry that page's number.
        const auto& printed = grid.Printer().pages[size_t(page) - 1];
        EXPECT_NE(text.find("第" + std::to_string(printed.number) + "页/共" + std::to_string(grid.Printer().pageTotal) +
                            "页"),
                  std::string::npos);
        if (!title.empty()) EXPECT_NE(text.find(title.substr(0, title.find("["))), std::string::npos);
    }

    // Shrunk to the page width, each sheet holds whole rows: its carried-forward
    // line sums the amounts up to its last row, the next sheet brings them forward.
    grid.Printer().pageMode = ui::grid::kPageFitWidth;
    grid.SetRowFlag((grid.State().fixedRows + grid.State().rows) / 2, true, true);   // two sheets at least
    const std::string fit = (dir / "库存查询表-整宽.pdf").string();
    ui::script::OnFileDialog("打印到PDF文件", fit);
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iPrint")));
    const auto& sheets = grid.Printer().pages;
    ASSERT_GE(sheets.size(), 2u);
    for (size_t page = 1; page <= sheets.size(); ++page) {
        SCOPED_TRACE(page);
        const std::string text = RunTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page),
                                                       QString::fromStdString(fit), "-"});
        const auto& printed = sheets[page - 1];
        const std::string carried = grid.RaiseNotify(5, "Next", int(page), 0).ToString();
        const std::vector<std::string> cells = Cells(carried);
        ASSERT_FALSE(cells.empty());
        EXPECT_NE(text.find("过次页"), std::string::npos);
        int amounts = 0;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (cells[c].empty() || cells[c] == "过次页") continue;
            ++amounts;
            // A total row starts the running amount again.
            double sum = 0;
            for (int r = grid.State().fixedRows + 1; r <= printed.vTo; ++r) {
                const std::string row = RowText(grid, r);
                bool total = false;
                for (const char* word : {"小计", "合计", "总计", "累计"}) total = total || row.find(word) != std::string::npos;
                if (total) sum = 0;
                else sum += vb::Val(std::string_view(grid.CellText(r, int(c) + 1).remove(',').toStdString()));
            }
            EXPECT_NEAR(vb::Val(std::string_view(cells[c])), sum, 0.01 * printed.vTo) << "column " << c + 1;
            EXPECT_NE(text.find(cells[c]), std::string::npos) << cells[c];
        }
        EXPECT_GT(amounts, 0) << carried;
        if (page > 1) {
            const std::string brought = grid.RaiseNotify(5, "Prev", int(page), 0).ToString();
            EXPECT_EQ(brought, vb::Replace(grid.RaiseNotify(5, "Next", int(page) - 1, 0).ToString(), "过次页", "承前页"));
            EXPECT_NE(text.find("承前页"), std::string::npos);
            for (const std::string& cell : Cells(brought))
                if (!cell.empty()) EXPECT_NE(text.find(cell), std::string::npos) << cell;
        } else {
            EXPECT_EQ(text.find("承前页"), std::string::npos);
        }
    }
}

TEST_F(ConsolePrintExport, ExportToCsvAndXlsx) {
    ui::Form* w = OpenStockQuery();
    ASSERT_NE(w, nullptr);
    auto& bar = ControlNamed<ui::bars::ActiveBar>(*w, "BarList");
    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    // The second column hidden through the column dialog: it stays out of the files.
    const std::string hidden = grid.CellText(1, 2).toStdString();
    ui::script::OnModal("frmSetColume", [](ui::Form& d) {
        auto& list = ControlNamed<ui::ListBox>(d, "ColList");
        for (int i = 0; i < list.ListCount(); ++i)
            if (list.ItemData(i) == 2) list.Selected(i, false);
        ControlNamed<ui::CommandButton>(d, "Command", 0).Value(true);
    });
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iHideCol")));
    viewertest::Settle(*w);   // the layout is saved
    ASSERT_TRUE(grid.State().Column(2).Hidden());
    const std::string csv = (dir / "库存.csv").string();
    ui::script::OnFileDialog("引出报表", csv);
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iExport")));
    std::ifstream in(csv);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
    const int rows = grid.State().rows - grid.State().fixedRows;
    ASSERT_EQ(int(lines.size()), rows + 1);
    EXPECT_EQ(lines[0].find(hidden), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind(grid.CellText(3, 1).toStdString(), 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].find(grid.CellText(3, 2).toStdString()), std::string::npos);

    const std::string xlsx = (dir / "库存.xlsx").string();
    ui::script::OnFileDialog("引出报表", xlsx);
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iExport")));
    const std::string sheet = ZipEntry(xlsx, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.empty());
    EXPECT_NE(sheet.find(grid.CellText(3, 1).toStdString()), std::string::npos);
    EXPECT_NE(sheet.find("<v>"), std::string::npos);   // numbers written as numbers
    // The file is whole: no temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().extension(), e.path().extension() == ".part" ? ".none" : e.path().extension());
}

TEST_F(ConsolePrintExport, ChartFromSelectedRowsThroughANewPlan) {
    ui::Form* w = OpenStockQuery();
    ASSERT_NE(w, nullptr);
    auto& bar = ControlNamed<ui::bars::ActiveBar>(*w, "BarList");
    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    // Rows 3 to 8 picked by the mouse: a click, then a click with Shift.
    ::ui::test::ClickRow(grid, 3);
    ::ui::test::ClickRow(grid, 8, Qt::ShiftModifier);
    ASSERT_EQ(grid.SelectedRows(), (std::vector<int>{3, 4, 5, 6, 7, 8}));
    // The plan dialog: a new plan made through the wizard's own controls
    // (a bar chart of the first data column), then opened; the dialog comes
    // back after the chart and is closed.
    std::string column;
    ui::script::OnModal("frmCustomChart", [&](ui::Form& d) {
        ui::script::OnModal("frmWizard", [&](ui::Form& wz) {
            ControlNamed<ui::TextBox>(wz, "txtPlan").Text("库存图");
            ControlNamed<ui::ListBox>(wz, "lstChart").ListIndex(2);   // 柱形图
            ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 3));
            ControlNamed<ui::OptionButton>(wz, "OptSerial", 0).Value(true);
            ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 3));
            auto& source = ControlNamed<ui::ListBox>(wz, "lstSource");
            ASSERT_GT(source.ListCount(), 0);
            source.ListIndex(0);
            column = source.List(0);
            ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdSelect", 0));
            ui::test::Screenshot(wz, "库存图-向导");
            ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 4));
        });
        ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 2));
        auto& plans = ControlNamed<ui::ListView>(d, "lvwProject");
        ASSERT_TRUE(plans.SelectedItem());
        EXPECT_EQ(plans.SelectedItem()->Text(), "库存图");
        ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 0));
    });
    ui::script::OnModal("frmCustomChart", [](ui::Form& d) { ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 4)); });
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iShowChart")));
    ASSERT_FALSE(column.empty());

    ui::Form* shown = nullptr;
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == "frmChart") shown = f.get();
    ASSERT_NE(shown, nullptr);
    ui::test::Process(100);
    auto* view = shown->widget()->findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->chart()->title().toStdString(), "库存图");
    // The bars are the selected rows' values of the plan's column.
    int col = 0;
    for (int c = 1; c <= grid.State().cols && !col; ++c)
        if (grid.CellText(2, c).toStdString() == column || grid.CellText(1, c).toStdString() == column) col = c;
    ASSERT_GT(col, 0) << column;
    std::vector<double> expected, drawn;
    for (int r = 3; r < 9; ++r) expected.push_back(vb::Val(std::string_view(grid.CellText(r, col).remove(',').toStdString())));
    auto* bars = qobject_cast<QAbstractBarSeries*>(view->chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    for (const QBarSet* set : bars->barSets())
        for (int i = 0; i < set->count(); ++i) drawn.push_back(set->at(i));
    EXPECT_EQ(drawn, expected);
    ui::test::Screenshot(*shown, "库存数量图表");
}

// Makes the objects of a class through its registered component library, as
// CreateObject does, and keeps each one made so the test can read it.
std::shared_ptr<std::vector<Variant>> RecordCreations(const std::string& progid) {
    using Create = com::Object* (*)(const char*, char*, size_t);
    const std::string clsid = com::ClassIdOf(progid);
    const auto library = win::RegQueryValue(win::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", "");
    if (!library) throw std::runtime_error("no library for " + progid);
    std::string why;
    void* handle = com::OpenLibrary(library->ToString(), why);
    auto create = handle ? reinterpret_cast<Create>(::dlsym(handle, "QelCreateObject")) : nullptr;
    if (!create) throw std::runtime_error(why);
    auto made = std::make_shared<std::vector<Variant>>();
    com::RegisterClass(progid, [create, clsid, made] {
        char err[512] = {};
        com::Ptr<com::Object> o(create(clsid.c_str(), err, sizeof err));
        if (!o) vb::Raise(429, "test", err);
        made->push_back(Variant(o.get()));
        return o;
    });
    return made;
}

TEST_F(ConsolePrintExport, SummaryDrillsDownToItsDetail) {
    const auto made = RecordCreations("QELStockRpt.Application");
    auto item = FunctionRow("Rpt10412");
    const std::string from = vb::Format(Variant(vb::DateAdd("d", -30, vb::Date())), "YYYY-MM-DD");
    ui::script::OnModal("frmFilter10412", [from](ui::Form& f) {
        ControlNamed<ui::DTPicker>(f, "DtpBDate").Value(from);
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));
    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr);
    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    ASSERT_GT(grid.State().rows, 3);
    grid.SetCurrentRow(3);
    grid.Fire(grid.DblClick, "DblClick");
    ui::Form* detail = nullptr;
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == "frmReportData" && f.get() != w) detail = f.get();
    ASSERT_NE(detail, nullptr) << "no detail window";
    EXPECT_EQ(detail->Caption(), "商品收发明细表");
    auto& rows = ControlNamed<ui::Gridmere>(*detail, "ldgMain");
    EXPECT_GT(rows.State().rows, 2);
    // The detail report was asked for the summary row's item, from the summary.
    ASSERT_EQ(made->size(), 2u);   // the summary's report, then the detail's
    const Variant filter = com::Get(made->back(), "Filter");
    EXPECT_EQ(com::Get(made->back(), "RptID").ToLong(), 10413);
    EXPECT_EQ(filter("FromSummary").Type(), vb::vbInteger);
    EXPECT_EQ(filter("FromSummary").ToLong(), 1);
    const std::string number = filter("BItemNumber").ToString();
    EXPECT_EQ(filter("EItemNumber").ToString(), number);
    EXPECT_NE(RowText(grid, 3).find(number), std::string::npos) << RowText(grid, 3);
    EXPECT_NE(filter("FItemID").ToLong(), 0);
    ui::test::Screenshot(*detail, "商品收发明细表");
    made->clear();
}

// ---------------------------------------------------------------- figures shown whole

class ReportFigures : public ConsolePrintExport {
protected:
    // The negative stock amounts of the stock query's lines on its defaults
    // (one line per goods in use over every warehouse), as the grid writes
    // them.
    static std::vector<std::string> NegativeAmounts() {
        auto cn = com::New<ado::Connection>();
        cn->Open(Demo().connection);
        auto rs = ado::Query(*cn,
                             "SELECT SUM(s.FAmount) FROM t_cc_stock s JOIN t_ICItem i ON i.FItemID = s.FItemID "
                             "WHERE i.FSaleFlag <> 3 AND ISNULL(i.FSaleWay, '') <> 'D' GROUP BY i.FNumber "
                             "HAVING SUM(s.FQty) <> 0 AND SUM(s.FAmount) < 0",
                             {});
        std::vector<std::string> amounts;
        for (; !rs->Eof(); rs->MoveNext()) amounts.push_back(vb::Format(rs->Value(0), "#,##0.0000"));
        return amounts;
    }
    ui::Form* OpenGoodsMove() {
        // The last thirty days: moves on any day and at any hour, whatever
        // range an earlier run left saved.
        ui::script::OnModal("FrmCondition", [](ui::Form& f) {
            ControlNamed<ui::DTPicker>(f, "DtpBDate", 0).Value(Variant(vb::DateAdd("d", -30, vb::Date())));
            ControlNamed<ui::DTPicker>(f, "DtpEDate", 0).Value(Variant(vb::Date()));
            ui::test::Click(*f.FindControl("cmdOK"));
        });
        console::CallFunc::RunFuncItem(Variant(FunctionRow("VOSKReportLyr.Rpt/QEL_GOODSMOVE").get()));
        ui::Form* w = ReportWindow();
        if (w) viewertest::Settle(*w);
        return w;
    }
    std::string Print(ui::Form& w, const std::string& name) {
        auto& bar = ControlNamed<ui::bars::ActiveBar>(w, "BarList");
        const std::string pdf = (dir / (name + ".pdf")).string();
        ui::script::OnFileDialog("打印到PDF文件", pdf);
        EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iPrint")));
        EXPECT_TRUE(std::filesystem::exists(pdf));
        return pdf;
    }
    // The numbers of the shown cells, each as the grid shows it; every one
    // fits its column on screen and stands whole in the printed text.
    std::vector<std::string> ExpectWholeNumbers(ui::Form& w, const std::string& name) {
        auto& grid = ControlNamed<ui::Gridmere>(w, "ldgMain");
        const auto& s = grid.State();
        const QFontMetricsF fm(grid.Font().ToQFont());
        std::vector<std::string> numbers;
        for (int c = 1; c <= s.cols; ++c) {
            if (s.Column(c).Hidden()) continue;
            const double inner = ui::TwipsToPixelsX(s.Column(c).widthTwips) - 5;
            for (int r = s.fixedRows + 1; r <= s.rows; ++r) {
                const QString text = grid.CellText(r, c);
                if (!ui::grid::LooksNumeric(text)) continue;
                numbers.push_back(text.toStdString());
                EXPECT_LE(fm.horizontalAdvance(text), inner) << "row " << r << " column " << c << ": " << text.toStdString();
            }
        }
        EXPECT_FALSE(numbers.empty());
        ui::test::Screenshot(w, name);
        const std::string text = PdfText(Print(w, name));
        EXPECT_EQ(text.find("###"), std::string::npos);
        for (const std::string& n : numbers) EXPECT_NE(text.find(n), std::string::npos) << n;
        return numbers;
    }
    // A column narrowed by the user, by dragging its border in the header.
    void Narrow(ui::Gridmere& grid, int col, int pixels) {
        QTableView* top = grid.Widget()->findChild<QTableView*>("fixedRows");
        ASSERT_NE(top, nullptr);
        const int border = top->columnViewportPosition(col) + top->columnWidth(col) - 1;
        const int y = grid.RowHeightPixels() + grid.RowHeightPixels() / 2;   // the second header line
        auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
            const QPoint at(x, y);
            QMouseEvent e(type, at, top->viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(top->viewport(), &e);
        };
        send(QEvent::MouseButtonPress, border, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, border - pixels, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, border - pixels, Qt::LeftButton, Qt::NoButton);
        if (ui::Form* w = ReportWindow()) viewertest::Settle(*w);   // the layout is saved
    }
};

TEST_F(ReportFigures, TheStockQueryShowsEveryAmountWholeAndANarrowedOneAsHashes) {
    ui::Form* w = OpenStockQuery();
    ASSERT_NE(w, nullptr);
    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    const std::vector<std::string> numbers = ExpectWholeNumbers(*w, "库存查询表-默认列宽");
    // The goods that the demo chain sold below nothing show their negative
    // amounts whole, with the sign and the thousands separator.
    const std::vector<std::string> negative = NegativeAmounts();
    ASSERT_FALSE(negative.empty());
    for (const std::string& amount : negative)
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), amount), numbers.end()) << amount;

    // The column of the widest number narrowed below it: "#" on screen and on paper.
    const auto& s = grid.State();
    int col = 0, row = 0;
    size_t widest = 0;
    for (int c = 1; c <= s.cols; ++c)
        for (int r = s.fixedRows + 1; r <= s.rows && !s.Column(c).Hidden(); ++r) {
            const QString t = grid.CellText(r, c);
            if (ui::grid::LooksNumeric(t) && size_t(t.size()) > widest) {
                widest = size_t(t.size());
                col = c;
                row = r;
            }
        }
    ASSERT_GT(col, 0);
    const std::string number = grid.CellText(row, col).toStdString();
    Narrow(grid, col, ui::TwipsToPixelsX(s.Column(col).widthTwips) / 2);
    ASSERT_LT(ui::TwipsToPixelsX(s.Column(col).widthTwips) - 5,
              QFontMetricsF(grid.Font().ToQFont()).horizontalAdvance(QString::fromStdString(number)));
    EXPECT_EQ(grid.CellText(row, col).toStdString(), number);   // the text is kept, only its look changes
    ui::test::Screenshot(*w, "库存查询表-列变窄");
    const std::string text = PdfText(Print(*w, "库存查询表-列变窄"));
    EXPECT_NE(text.find("###"), std::string::npos);
    // No part of the number: its last six characters are nowhere.
    EXPECT_EQ(text.find(number.substr(number.size() - 6)), std::string::npos) << number;
}

// 应付账款查询表 over the last thirty days, opened once with its documents
// (where 实付金额 holds one payment a row) and the user narrowing 实付金额 to
// "#", then with 按类汇总 (a supplier's payments summed a row): at the
// window's first size every figure of its rows stands whole, 实付金额's
// widest too; narrowed by the user again, that column shows "#".
TEST_F(ReportFigures, PayablesByClassOpenWithTheirWidestFigureWholeAfterANarrowerLayout) {
    const std::string from = vb::Format(Variant(vb::DateAdd("d", -30, vb::Date())), "YYYY-MM-DD");
    auto open = [&](bool byClass) -> ui::Form* {
        ui::script::OnModal("frmFilter10501", [&](ui::Form& f) {
            ControlNamed<ui::DTPicker>(f, "DtpBDate").Value(from);
            ControlNamed<ui::CheckBox>(f, "chkByLevel").Value(byClass ? 1 : 0);
            ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
        });
        console::CallFunc::RunFuncItem(Variant(FunctionRow("Rpt10501").get()));
        ui::Form* w = ReportWindow();
        if (w) viewertest::Settle(*w);   // the layout is saved
        return w;
    };
    // The grid column captioned 实付金额, and its widest number.
    auto paid = [](ui::Gridmere& grid, int& row) {
        const auto& s = grid.State();
        int col = 0;
        for (int c = 1; c <= s.cols && !col; ++c)
            if (!s.Column(c).Hidden() && (grid.CellText(1, c) == QStringLiteral("实付金额") ||
                                          grid.CellText(2, c) == QStringLiteral("实付金额")))
                col = c;
        row = 0;
        for (int r = s.fixedRows + 1; col && r <= s.rows; ++r)
            if (ui::grid::LooksNumeric(grid.CellText(r, col)) &&
                (!row || grid.CellText(r, col).size() > grid.CellText(row, col).size()))
                row = r;
        return col;
    };
    auto inner = [](ui::Gridmere& grid, int col) { return ui::TwipsToPixelsX(grid.State().Column(col).widthTwips) - 5; };

    ui::Form* detail = open(false);
    ASSERT_NE(detail, nullptr);
    auto& detailGrid = ControlNamed<ui::Gridmere>(*detail, "ldgMain");
    int row = 0;
    int col = paid(detailGrid, row);
    ASSERT_GT(col, 0);
    ASSERT_GT(row, 0) << "a payment among the documents";
    Narrow(detailGrid, col, inner(detailGrid, col) - 10);
    ASSERT_LT(inner(detailGrid, col), 20);
    detail->Unload();

    ui::Form* w = open(true);
    ASSERT_NE(w, nullptr);
    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    EXPECT_LT(grid.State().rows - grid.State().fixedRows, 60) << "the rows are the first screen's";
    col = paid(grid, row);
    ASSERT_GT(col, 0);
    ASSERT_GT(row, 0) << "a supplier's payments";
    const QFontMetricsF fm(grid.Font().ToQFont());
    const QString widest = grid.CellText(row, col);
    EXPECT_LE(fm.horizontalAdvance(widest), inner(grid, col)) << widest.toStdString();
    // On screen the cell shows its number, not "#".
    const double digit = ui::grid::WidestNumberChar(fm);
    EXPECT_EQ(ui::grid::FitCellText(widest, inner(grid, col), fm, digit).toStdString(), widest.toStdString());
    // And so does every other figure of the window.
    ExpectWholeNumbers(*w, "应付账款查询表-按类汇总");

    Narrow(grid, col, inner(grid, col) / 2);
    EXPECT_EQ(grid.CellText(row, col).toStdString(), widest.toStdString());   // the text is kept, only its look changes
    EXPECT_TRUE(ui::grid::FitCellText(widest, inner(grid, col), fm, digit).startsWith(u'#'));
    ui::test::Screenshot(*w, "应付账款查询表-实付金额变窄");
}

TEST_F(ReportFigures, ACustomReportShowsItsAmountsWholeAndCarriesItsRunningSums) {
    ui::Form* w = OpenGoodsMove();
    ASSERT_NE(w, nullptr);
    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    const auto& s = grid.State();
    ASSERT_GT(s.rows, s.fixedRows + 1);
    ExpectWholeNumbers(*w, "商品进销存查询-默认列宽");

    // Printed over several pages with brought-forward and carried-forward lines.
    grid.Printer().SetSwitch(ui::grid::kPrintCarryLines, true);
    for (int r = s.fixedRows + 4; r < s.rows; r += 4) grid.SetRowFlag(r, true, true);
    const std::string pdf = Print(*w, "商品进销存查询-过次页");
    const auto& pages = grid.Printer().pages;
    ASSERT_GE(pages.size(), 2u);
    // The amount columns, in order, and their running sums up to each page's
    // last row; a total row starts them again.
    std::vector<int> amountCols;
    for (int c = 1; c <= s.cols; ++c)
        if (grid.CellText(1, c).contains(QStringLiteral("成本"))) amountCols.push_back(c);
    ASSERT_FALSE(amountCols.empty());
    bool sawTotal = false;
    for (size_t page = 1; page <= pages.size(); ++page) {
        SCOPED_TRACE(page);
        std::vector<double> sums(amountCols.size(), 0);
        for (int r = s.fixedRows + 1; r <= pages[page - 1].vTo; ++r) {
            const bool total = RowText(grid, r).find("合计") != std::string::npos;
            sawTotal = sawTotal || total;
            for (size_t k = 0; k < amountCols.size(); ++k)
                sums[k] = total ? 0 : sums[k] + vb::Val(std::string_view(grid.CellText(r, amountCols[k]).remove(',').toStdString()));
        }
        // The carried-forward line as printed: the amounts after "过次页".
        const std::string text = PdfText(pdf, int(page));
        const auto at = text.find("过次页");
        ASSERT_NE(at, std::string::npos);
        std::istringstream line(text.substr(at + std::string("过次页").size(), text.find('\n', at) - at));
        std::vector<double> printed;
        for (std::string word; line >> word;) printed.push_back(vb::Val(std::string_view(word)));
        ASSERT_EQ(printed.size(), sums.size()) << text.substr(at, text.find('\n', at) - at);
        for (size_t k = 0; k < sums.size(); ++k) EXPECT_NEAR(printed[k], sums[k], 0.005) << "column " << amountCols[k];
        if (page > 1) EXPECT_NE(text.find("承前页"), std::string::npos);
    }
    EXPECT_TRUE(sawTotal) << "the report's 合计 row was printed";
}

TEST_F(ReportFigures, TheChartWizardOffersACustomReportsCaptionsWhole) {
    ui::Form* w = OpenGoodsMove();
    ASSERT_NE(w, nullptr);
    auto& bar = ControlNamed<ui::bars::ActiveBar>(*w, "BarList");
    ::ui::test::ClickRow(ControlNamed<ui::Gridmere>(*w, "ldgMain"), 3);
    std::vector<std::string> keys, columns;
    ui::script::OnModal("frmCustomChart", [&](ui::Form& d) {
        ui::script::OnModal("frmWizard", [&](ui::Form& wz) {
            auto& rowKey = ControlNamed<ui::ComboBox>(wz, "cboRowKey");
            for (int i = 0; i < rowKey.ListCount(); ++i) keys.push_back(rowKey.List(i));
            auto& source = ControlNamed<ui::ListBox>(wz, "lstSource");
            for (int i = 0; i < source.ListCount(); ++i) columns.push_back(source.List(i));
            ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 1));
        });
        ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 2));
        ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 4));
    });
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iShowChart")));
    EXPECT_EQ(keys, (std::vector<std::string>{"商品代码", "商品名称", "规格型号", "单位"}));
    EXPECT_EQ(columns, (std::vector<std::string>{"入库数量", "出库数量", "净增成本"}));
}

}  // namespace

namespace {

// A figure of hundredths as the grid shows it ("1,234.50", "-0.05").
int64_t Hundredths(const QString& shown) {
    std::string t = shown.toStdString();
    t.erase(std::remove(t.begin(), t.end(), ','), t.end());
    const bool neg = !t.empty() && t[0] == '-';
    if (neg) t.erase(0, 1);
    const size_t dot = t.find('.');
    std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
    frac.resize(2, '0');
    const int64_t v = std::stoll(whole.empty() ? "0" : whole) * 100 + std::stoll(frac);
    return neg ? -v : v;
}

// A custom report whose SQL orders its lines by the ratio of two amount
// columns (a decimal(38,20), past a double's 15 digits for most lines),
// from the console through the engine to the report window: the lines stand
// in the order of the ratios' values.
TEST_F(ReportFigures, ACustomReportOrderedByARatioOfTwoAmountsShowsItsLinesInThatOrder) {
    auto cn = com::New<ado::Connection>();
    cn->Open(Demo().connection);
    // The goods move report's SQL and columns, put back afterwards.
    const std::string key = "N'QEL_GOODSMOVE'";
    ado::Exec(*cn, "SELECT * INTO #sql FROM T_RepSql WHERE FRepKey = " + key, {});
    ado::Exec(*cn, "SELECT * INTO #head FROM T_RepHeadCaption WHERE FRepKey = " + key, {});
    struct Restore {
        ado::Connection& cn;
        std::string key;
        ~Restore() {
            vb::TryRun([&] {
                ado::Exec(cn, "DELETE T_RepSql WHERE FRepKey = " + key, {});
                ado::Exec(cn, "INSERT T_RepSql SELECT * FROM #sql", {});
                ado::Exec(cn, "DELETE T_RepHeadCaption WHERE FRepKey = " + key, {});
                ado::Exec(cn, "INSERT T_RepHeadCaption SELECT * FROM #head", {});
            });
        }
    } restore{*cn, key};
    ado::Exec(*cn, "UPDATE T_RepSql SET FRepSql = N'select i.FNumber as FNumber, e.FAmount as FAmount, "
                   "e.FCostAmt as FCost, e.FAmount / e.FCostAmt as FRatio from t_cc_stockbillentry e inner join "
                   "t_cc_stockbill b on e.FInterID=b.FInterID inner join t_ICItem i on e.FItemID=i.FItemID where "
                   "{FBDATE} and {FEDATE} and {FITEM} and {FITEM2} and e.FCostAmt <> 0 order by e.FAmount / e.FCostAmt' "
                   "WHERE FRepKey = " + key,
              {});
    ado::Exec(*cn, "DELETE T_RepHeadCaption WHERE FRepKey = " + key, {});
    const char* columns[][3] = {{"FNumber", "代码", "1"}, {"FAmount", "金额", "4"}, {"FCost", "成本", "4"}, {"FRatio", "比率", "-6"}};
    for (int i = 0; i < 4; ++i)
        ado::Exec(*cn, "INSERT T_RepHeadCaption (FIndex, FRepKey, FRepColName, FRepColCaption, FRepColType, FRepColSecond, "
                       "FRepColVisible, FSumCol, FRepSerial) VALUES (" + std::to_string(i + 1) + ", " + key + ", '" +
                           columns[i][0] + "', N'" + columns[i][1] + "', " + columns[i][2] + ", N'', 1, 0, N'')",
                  {});

    ui::Form* w = OpenGoodsMove();
    ASSERT_NE(w, nullptr);
    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    const auto& s = grid.State();
    int amountCol = 0, costCol = 0;
    for (int c = 1; c <= s.cols; ++c) {
        if (grid.CellText(1, c) == QStringLiteral("金额")) amountCol = c;
        if (grid.CellText(1, c) == QStringLiteral("成本")) costCol = c;
    }
    ASSERT_GT(amountCol, 0);
    ASSERT_GT(costCol, 0);
    ASSERT_GT(s.rows - s.fixedRows, 5) << "the last thirty days' lines";
    // Each line's ratio is no less than the one before: a/b <= c/d, the
    // costs made positive, as a*d <= c*b in whole hundredths.
    bool shortAndLong = false;
    for (int r = s.fixedRows + 2; r <= s.rows; ++r) {
        int64_t a = Hundredths(grid.CellText(r - 1, amountCol)), b = Hundredths(grid.CellText(r - 1, costCol));
        int64_t c = Hundredths(grid.CellText(r, amountCol)), d = Hundredths(grid.CellText(r, costCol));
        if (b < 0) a = -a, b = -b;
        if (d < 0) c = -c, d = -d;
        EXPECT_LE(__int128(a) * d, __int128(c) * b) << "line " << r << ": " << RowText(grid, r - 1) << " then " << RowText(grid, r);
        shortAndLong = shortAndLong || (a * 100000000 % b == 0) != (c * 100000000 % d == 0);
    }
    EXPECT_TRUE(shortAndLong) << "ratios of a few places and of many among the lines";
}

}  // namespace
