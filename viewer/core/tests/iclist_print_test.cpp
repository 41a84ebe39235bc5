// Export column names, the printer settings INI, page balances and column
// information of the report list object.
#include <gtest/gtest.h>

#include <map>

#include <QPrinter>
#include <QTemporaryDir>

#include "platform/com/names.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/vb/error.h"
#include "platform/win/profile.h"
#include "viewer/core/modpubfun.h"
#include "viewer/core/tests/viewerfixture.h"

namespace {

using namespace viewertest;
using com::Variant;

// The export object: records what the list declares and answers Export.
class RecordingExport : public com::Object {
public:
    int32_t cols = -1, rows = -1;
    std::map<int32_t, std::string> names;
    std::map<int32_t, int32_t> types, sizes;
    std::string exportedAs;
    bool refuse = false;
    Variant Invoke(std::string_view name, com::CallType type, com::Args& a) override {
        if (type == com::PropLet && com::SameName(name, "Cols")) cols = a.Value().ToLong();
        else if (type == com::PropLet && com::SameName(name, "Rows")) rows = a.Value().ToLong();
        else if (type == com::PropLet && com::SameName(name, "ColName")) names[a[0].ToLong()] = a.Value().ToString();
        else if (type == com::PropLet && com::SameName(name, "ColType")) types[a[0].ToLong()] = a.Value().ToLong();
        else if (type == com::PropLet && com::SameName(name, "ColSize")) sizes[a[0].ToLong()] = a.Value().ToLong();
        else if (type == com::Method && com::SameName(name, "Export")) {
            if (refuse) vb::Raise(vb::errInvalidProcedureCall, "Export", "磁盘已满");
            exportedAs = a[0].ToString();
            return 42;
        } else
            vb::Raise(vb::errNoSuchMember);
        return {};
    }
};

TEST(ICListExport, ColumnNamesForTheExport) {
    ListGrid g;
    // Header row 1 as the window shows it: merged markers removed.
    g.grid->GetRowText = [&](int row, std::string& text, int32_t& color) {
        text = row == 1 ? viewer::ModPubFun::MergeHeaderRow(*g.grid, 1, g.list->TRowData(1))
               : row == 2 ? g.list->TRowData(2)
                          : g.list->DRowData(row, color);
    };
    g.list->m_RptName = "库存查询";
    g.Show(VectorOf({Column("隐藏", "", 2, "G", 0), Column("期初+", "数量", 2, "A"), Column("期初+", "金额", 6, "B"),
                     Column("期末+", "数量", 4, "C"), Column("期末", "数量", 3, "D"), Column("2013", "", -2, "E"),
                     Column("a-b/c.d", "", 1, "F")}),
           Variant(VectorOf({Row({{"A", 1}}), Row({{"A", 2}})})));
    auto ex = com::New<RecordingExport>();
    EXPECT_EQ(g.list->ExportData(Variant(ex)), 42);
    EXPECT_EQ(ex->cols, 6);
    EXPECT_EQ(ex->rows, 2);
    EXPECT_EQ(ex->exportedAs, "库存查询");
    const std::map<int32_t, std::string> names = {{1, "期初数量"}, {2, "期初金额"}, {3, "期末数量"}, {4, "期末数量5"},
                                                  {5, "F2013"},    {6, "abc．d"}};
    EXPECT_EQ(ex->names, names);
    const std::map<int32_t, int32_t> types = {{1, 7}, {2, 7}, {3, 7}, {5, 7}};
    EXPECT_EQ(ex->types, types);
    EXPECT_EQ(ex->sizes.size(), 6u);
    EXPECT_EQ(ex->sizes[6], 255);

    // The export's own failure is passed over: nothing was exported.
    auto refusing = com::New<RecordingExport>();
    refusing->refuse = true;
    EXPECT_EQ(g.list->ExportData(Variant(refusing)), 0);
    EXPECT_EQ(refusing->cols, 6);
}

class ICListPrinter : public ::testing::Test {
protected:
    void SetUp() override { win::WritePrivateProfileString("ReportView", std::nullopt, std::nullopt, g.list->IniPath()); }
    ListGrid g;
};

TEST_F(ICListPrinter, SettingsGoToTheReportsIniInKeyOrderAndBack) {
    g.list->m_IniFileName = "滞销/呆滞商品分析.ini";
    EXPECT_EQ(g.list->IniPath(), "滞销_呆滞商品分析.ini");
    win::WritePrivateProfileString("ReportView", std::nullopt, std::nullopt, g.list->IniPath());
    auto& printer = g.grid->Printer();
    printer.Margin(2) = 12.5;
    printer.Margin(1) = 7;
    printer.pageMode = 1;
    printer.orientation = QPageLayout::Landscape;
    printer.switches = ui::grid::kPrintCenterHorz | ui::grid::kPrintCarryLines | ui::grid::kPrintNoVLines;
    g.list->SaveLdgPrinterSetting("ReportView", *g.grid);

    std::vector<std::string> keys;
    std::map<std::string, std::string> values;
    for (const auto& [k, v] : win::GetPrivateProfileSection("ReportView", g.list->IniPath())) {
        keys.push_back(k);
        values[k] = v;
    }
    const std::vector<std::string> order = {"PrintSetting", "PageTopMargin", "PageLeftMargin", "PageRightMargin",
                                            "PageBottomMargin", "PageMode", "CenterHorz", "CenterVert", "ColorPrint",
                                            "FooterAtPageBottom", "GridExtend", "NotPrtFrame", "NotPrtHLine",
                                            "NotPrtVLine", "PhysicPages", "PN", "SavingPaper", "WholeHeadFooterPerPage"};
    EXPECT_EQ(keys, order);
    EXPECT_EQ(values["PageTopMargin"], "12.5");
    EXPECT_EQ(values["CenterHorz"], "1");
    EXPECT_EQ(values["ColorPrint"], "0");
    EXPECT_EQ(values["PN"], "1");
    EXPECT_NE(values["PrintSetting"].find('|'), std::string::npos);

    ListGrid other;
    other.list->m_IniFileName = "滞销/呆滞商品分析.ini";
    auto& read = other.grid->Printer();
    other.list->GetLdgPrinterSetting("ReportView", *other.grid);
    EXPECT_DOUBLE_EQ(read.Margin(2), 12);   // whole numbers only
    EXPECT_DOUBLE_EQ(read.Margin(1), 7);
    EXPECT_EQ(read.pageMode, 1);
    EXPECT_EQ(read.switches, printer.switches);
    EXPECT_EQ(read.orientation, QPageLayout::Landscape);
}

TEST_F(ICListPrinter, MissingAndOddValuesLeaveThePrinterAlone) {
    g.list->m_IniFileName = "没有设置的报表.ini";
    win::WritePrivateProfileString("ReportView", std::nullopt, std::nullopt, g.list->IniPath());
    auto& printer = g.grid->Printer();
    printer.Margin(8) = 21.5;
    const int switches = printer.switches;
    g.list->GetLdgPrinterSetting("ReportView", *g.grid);
    EXPECT_DOUBLE_EQ(printer.Margin(8), 21.5);
    EXPECT_EQ(printer.switches, switches);

    // One value of page setup is ignored.
    printer.orientation = QPageLayout::Portrait;
    const QString before = printer.SettingsText();
    EXPECT_TRUE(g.list->SaveSet("ReportView", "PrintSetting", "76"));
    g.list->GetLdgPrinterSetting("ReportView", *g.grid);
    EXPECT_EQ(printer.SettingsText(), before);

    EXPECT_EQ(g.list->GetSet("ReportView", "PrintSetting", "").Str(), "76");
    EXPECT_EQ(g.list->GetSet("ReportView", "Missing", 3).ToLong(), 3);
    EXPECT_EQ(g.list->GetSet("ReportView", "Missing", "无").Str(), "无");
}

com::Ptr<trellis::Vector> BalanceColumns() {
    return VectorOf({Column("单号", "", 1, "FBill"), Column("数量", "", 2, "FQty"), Column("金额", "", 6, "FAmount"),
                     Column("税额", "", 6, "FTax")});
}

// Pages the grid for a PDF, with forced breaks after every third data row.
void Paginate(ListGrid& g, QTemporaryDir& dir) {
    for (int r = 5; r < g.grid->State().rows; r += 3) g.grid->SetRowFlag(r, true, true);
    QPrinter qp(QPrinter::HighResolution);
    qp.setOutputFormat(QPrinter::PdfFormat);
    qp.setOutputFileName(dir.filePath("pages.pdf"));
    g.grid->Printer().Configure(qp);
    g.grid->Printer().Paginate(qp);
}

TEST(ICListPageBalance, BroughtAndCarriedForwardLines) {
    QTemporaryDir dir;
    ListGrid g;
    auto rows = VectorOf({
        Row({{"FBill", "1"}, {"FAmount", 10}, {"FTax", 1}, {"FSumSort", 0}}),
        Row({{"FBill", "2"}, {"FAmount", 20.5}, {"FTax", 2}, {"FSumSort", 0}}),
        Row({{"FBill", "3"}, {"FAmount", "5abc"}, {"FTax", 3}}),
        Row({{"FBill", "小计"}, {"FAmount", 35.5}, {"FTax", 6}, {"FSumSort", 1}}),
        Row({{"FBill", "5"}, {"FAmount", 1}, {"FTax", 0.25}, {"FSumSort", 0}}),
        Row({{"FBill", "6"}, {"FAmount", 2}, {"FTax", 0.25}, {"FSumSort", 0}}),
        Row({{"FBill", "7"}, {"FAmount", 4}, {"FTax", Variant::Null()}, {"FSumSort", 0}}),
    });
    g.Show(BalanceColumns(), Variant(rows));
    Paginate(g, dir);
    ASSERT_EQ(g.grid->Printer().pages.size(), 3u);
    g.list->CalPageBal();
    auto& bal = *g.list->PageBal;
    EXPECT_EQ(bal.Item("1CQ").Str(), "");
    EXPECT_EQ(bal.Item("1GC").Str(), "过次页||35.50|6.00|");
    EXPECT_EQ(bal.Item("2CQ").Str(), "承前页||35.50|6.00|");
    EXPECT_EQ(bal.Item("2GC").Str(), "过次页||3.00|0.50|");   // restarted after the total row
    EXPECT_EQ(bal.Item("3CQ").Str(), "承前页||3.00|0.50|");
    EXPECT_EQ(bal.Item("3GC").Str(), "过次页||7.00|0.50|");
    EXPECT_EQ(bal.Count(), 6);
}

TEST(ICListPageBalance, ATotalRowWithoutSumSortRestartsTheAmounts) {
    // The custom reports' rows: texts, and a last "合计：" row of their own
    // with the sums and no FSumSort.
    QTemporaryDir dir;
    ListGrid g;
    auto rows = VectorOf({
        Row({{"FBill", "1"}, {"FAmount", "10"}, {"FTax", "1"}}),
        Row({{"FBill", "2"}, {"FAmount", "20"}, {"FTax", "2"}}),
        Row({{"FBill", "3"}, {"FAmount", "-1280"}, {"FTax", "3"}}),
        Row({{"FBill", "4"}, {"FAmount", "1"}, {"FTax", "0.5"}}),
        Row({{"FBill", "合计："}, {"FAmount", -1249.0}, {"FTax", 6.5}}),
    });
    g.Show(BalanceColumns(), Variant(rows));
    Paginate(g, dir);
    ASSERT_EQ(g.grid->Printer().pages.size(), 2u);
    g.list->CalPageBal();
    auto& bal = *g.list->PageBal;
    EXPECT_EQ(bal.Item("1GC").Str(), "过次页||-1250.00|6.00|");
    EXPECT_EQ(bal.Item("2CQ").Str(), "承前页||-1250.00|6.00|");
    EXPECT_EQ(bal.Item("2GC").Str(), "过次页||0.00|0.00|");   // not the total added in
}

TEST(ICListPageBalance, SideBySideSheetsAndNoAmountColumn) {
    QTemporaryDir dir;
    ListGrid g;
    auto rows = trellis::Vector::New();
    for (int i = 1; i <= 6; ++i) rows->Add(Variant(Row({{"FBill", std::to_string(i)}, {"FAmount", i}})));
    g.Show(BalanceColumns(), Variant(rows));
    for (int c = 1; c <= 4; ++c) g.grid->ChangeColumn(c, [](auto& s) { s.widthTwips = 6000; });
    Paginate(g, dir);
    const auto& pages = g.grid->Printer().pages;
    ASSERT_GE(pages.size(), 4u);
    ASSERT_EQ(pages[0].vFrom, pages[1].vFrom);   // the same rows on two sheets
    g.list->CalPageBal();
    auto& bal = *g.list->PageBal;
    EXPECT_EQ(bal.Item("1GC").Str(), "过次页||6.00|0.00|");
    EXPECT_EQ(bal.Item("2GC").Str(), bal.Item("1GC").Str());
    EXPECT_EQ(bal.Item("2CQ").Str(), bal.Item("1CQ").Str());
    const size_t last = pages.size();
    EXPECT_EQ(bal.Item(std::to_string(last) + "GC").Str(), "过次页||21.00|0.00|");

    ListGrid plain;
    plain.Show(VectorOf({Column("单号", "", 1, "FBill"), Column("数量", "", 2, "FQty")}), Variant(rows));
    Paginate(plain, dir);
    plain.list->CalPageBal();
    EXPECT_EQ(plain.list->PageBal->Item("1GC").Str(), "过次页||");
    EXPECT_EQ(plain.list->PageBal->Item("2CQ").Str(), "承前页||");
}

TEST(ICListColumns, ColumnInformationForCharts) {
    ListGrid g;
    // Only a marker or a separator is taken off a caption, never a character of it.
    g.Show(VectorOf({Column("编码$", "", 1, "A"), Column("期初+|", "数量", 2, "B"), Column("", "金额", 6, "C"),
                     Column("名称|", "", 1, "D"), Column("门店代码", "", 1, "E"), Column("销售金额", "", 6, "F"),
                     Column("本期+", "", 6, "G")}),
           Variant(VectorOf({})));
    auto info = g.list->GetColInfo();
    ASSERT_TRUE(info);
    std::vector<std::string> captions;
    for (int i = 1; i <= info->Count(); ++i) {
        auto d = com::QueryInterface<trellis::Dictionary>(info->Item(i));
        captions.push_back(d->Item("FColCaption").Str());
        EXPECT_EQ(d->Item("FColOrder").ToLong(), i);
    }
    EXPECT_EQ(captions,
              (std::vector<std::string>{"编码", "期初-数量", "期初-金额", "名称", "门店代码", "销售金额", "本期"}));
    EXPECT_EQ(com::QueryInterface<trellis::Dictionary>(info->Item(3))->Item("FColType").ToLong(), 6);

    ListGrid bad;
    bad.Show(VectorOf({Column("编码", "", 1, "A"), Column("", "", 1, "B")}), Variant(VectorOf({})));
    EXPECT_FALSE(bad.list->GetColInfo());
}

}  // namespace
