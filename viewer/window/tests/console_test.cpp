// From the console to the report window: the function row of 库存查询表 run
// as the console's menus run it, its filter form answered, its rows shown in
// the report window.
#include <gtest/gtest.h>

#include <QProcess>
#include <QPushButton>
#include <zip.h>

#include <filesystem>
#include <fstream>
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
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/interaction.h"
#include "platform/com/factory.h"
#include "platform/trellis/vector.h"
#include "platform/vb/convert.h"
#include "platform/ui/tests/harness.h"

namespace {

using com::Variant;
using console::test::Demo;

// The function row as the console's menus hand it to the runner.
com::Ptr<trellis::Dictionary> FunctionRow(const char* param) {
    auto cn = com::New<ado::Connection>();
    cn->Open(accountset::ConnectionText(Demo().file));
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
template <class T>
T& Control(ui::Form& f, const char* name, int index = -1) {
    auto* c = dynamic_cast<T*>(f.FindControl(name, index));
    if (!c) throw std::runtime_error(std::string("no control ") + name);
    return *c;
}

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
    EXPECT_EQ(Control<ui::Label>(*w, "lblTitle").Caption(), "库存查询表");
    EXPECT_EQ(w->Caption(), "库存查询表");
    ui::test::Process(200);

    auto& grid = Control<ui::Gridmere>(*w, "ldgMain");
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
    for (int i = 0; i <= 10; ++i) captions += Control<ui::Label>(*w, "lblCpt", i).Visible() ? 1 : 0;
    EXPECT_GT(captions, 0);
    EXPECT_GT(Control<ui::PictureBox>(*w, "PicTop").Height(), 675);
    auto& bar = Control<ui::bars::ActiveBar>(*w, "BarList");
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
        Control<ui::DTPicker>(f, "DtpBDate").Value(from);
        ui::test::Type(Control<ui::TextBox>(f, "txtItem", 0), "02");
        ui::test::Type(Control<ui::TextBox>(f, "txtItem", 1), "04");
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));
    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr);
    auto& bar = Control<ui::bars::ActiveBar>(*w, "BarList");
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
    EXPECT_GT(Control<ui::Gridmere>(*w, "ldgMain").State().rows, 2);
}

TEST_F(ConsoleToViewer, ReportWithoutItemsDisablesNavigation) {
    auto item = FunctionRow("Rpt302");
    ui::script::OnModal("frmFilter302", [](ui::Form& f) {
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));
    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr);
    auto& bar = Control<ui::bars::ActiveBar>(*w, "BarList");
    auto* first = bar.GetTools()->Item("iFirst");
    first->Visible(true);
    EXPECT_TRUE(bar.ClickTool(first));
    EXPECT_EQ(NavStates(bar), "0000");   // -1: no item
}

// ---------------------------------------------------------------- printing, export, drill-down

std::string RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

std::string ZipEntry(const std::string& file, const char* entry) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) return {};
    std::string text;
    if (zip_file_t* f = zip_fopen(z, entry, 0)) {
        char buf[65536];
        for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        zip_fclose(f);
    }
    zip_close(z);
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
    auto& bar = Control<ui::bars::ActiveBar>(*w, "BarList");
    auto& grid = Control<ui::Gridmere>(*w, "ldgMain");
    ui::script::OnDialog("PrintPreview", "", 0);
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iPrintPreView")));
    EXPECT_GT(grid.Printer().pages.size(), 0u);
    const std::string pdf = (dir / "库存查询表.pdf").string();
    ui::script::OnFileDialog("打印到PDF文件", pdf);
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iPrint")));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    const int pages = std::stoi(info.substr(at + 6));
    EXPECT_EQ(size_t(pages), grid.Printer().pages.size());
    EXPECT_GE(pages, 2);
    const std::string title = Control<ui::Label>(*w, "lblCpt", 0).Caption();
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string text = RunTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout",
                                                   QString::fromStdString(pdf), "-"});
        EXPECT_NE(text.find("库存查询表"), std::string::npos);
        // Sheets that continue a page's columns carry that page's number.
        const auto& printed = grid.Printer().pages[size_t(page) - 1];
        EXPECT_NE(text.find("第" + std::to_string(printed.number) + "页/共" + std::to_string(grid.Printer().pageTotal) +
                            "页"),
                  std::string::npos);
        if (!title.empty()) EXPECT_NE(text.find(title.substr(0, title.find("["))), std::string::npos);
    }
}

TEST_F(ConsolePrintExport, ExportToCsvAndXlsx) {
    ui::Form* w = OpenStockQuery();
    ASSERT_NE(w, nullptr);
    auto& bar = Control<ui::bars::ActiveBar>(*w, "BarList");
    auto& grid = Control<ui::Gridmere>(*w, "ldgMain");
    // The second column hidden through the column dialog: it stays out of the files.
    const std::string hidden = grid.CellText(1, 2).toStdString();
    ui::script::OnModal("frmSetColume", [](ui::Form& d) {
        auto& list = Control<ui::ListBox>(d, "ColList");
        for (int i = 0; i < list.ListCount(); ++i)
            if (list.ItemData(i) == 2) list.Selected(i, false);
        Control<ui::CommandButton>(d, "Command", 0).Value(true);
    });
    EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item("iHideCol")));
    ui::test::Process(300);   // the layout is saved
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

TEST_F(ConsolePrintExport, ChartFromSelectedRows) {
    ui::Form* w = OpenStockQuery();
    ASSERT_NE(w, nullptr);
    auto& grid = Control<ui::Gridmere>(*w, "ldgMain");
    grid.SetSelectionMode(2);
    for (int r = 3; r < 9; ++r) grid.SetCurrentRow(r);
    // The chart component draws what the window hands it: names and numbers of the rows.
    Variant chart = com::CreateObject("ReportChart.PublicFunction");
    vb::Array values({{0, 5}, {0, 0}});
    auto names = trellis::Vector::New();
    auto cols = trellis::Vector::New();
    cols->Add(Variant(trellis::Dictionary::New().get()));
    for (int i = 0; i < 6; ++i) {
        values.At({i, 0}) = vb::Val(std::string_view(grid.CellText(3 + i, 6).remove(',').toStdString()));
        auto d = trellis::Dictionary::New();
        d->Set("FTitle", grid.CellText(3 + i, 3).toStdString());
        names->Add(Variant(d.get()));
    }
    Variant v(values), c(names.get());
    com::Call(chart, "DrawView", "库存数量", com::ByRef(v), com::ByRef(c), Variant(cols.get()), 2, false);
    ui::Form* shown = nullptr;
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == "frmChart") shown = f.get();
    ASSERT_NE(shown, nullptr);
    ui::test::Process(100);
    ui::test::Screenshot(*shown, "库存数量图表");
}

TEST_F(ConsolePrintExport, SummaryDrillsDownToItsDetail) {
    auto item = FunctionRow("Rpt10412");
    const std::string from = vb::Format(Variant(vb::DateAdd("d", -30, vb::Date())), "YYYY-MM-DD");
    ui::script::OnModal("frmFilter10412", [from](ui::Form& f) {
        Control<ui::DTPicker>(f, "DtpBDate").Value(from);
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));
    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr);
    auto& grid = Control<ui::Gridmere>(*w, "ldgMain");
    ASSERT_GT(grid.State().rows, 3);
    grid.SetCurrentRow(3);
    grid.Fire(grid.DblClick, "DblClick");
    ui::Form* detail = nullptr;
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == "frmReportData" && f.get() != w) detail = f.get();
    ASSERT_NE(detail, nullptr) << "no detail window";
    EXPECT_EQ(detail->Caption(), "商品收发明细表");
    EXPECT_GT(Control<ui::Gridmere>(*detail, "ldgMain").State().rows, 2);
    ui::test::Screenshot(*detail, "商品收发明细表");
}

}  // namespace
