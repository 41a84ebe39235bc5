// Each user's layouts, print header and footer and decimals, stored in the
// account set's ICReportFormat.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFontMetricsF>

#include "platform/ado/sqlsafe.h"
#include "platform/com/names.h"
#include "platform/vb/error.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/app.h"
#include "platform/ui/small/common.h"
#include "viewer/core/tests/viewerfixture.h"
#include "viewer/core/viewerstate.h"

namespace {

using namespace viewertest;
using com::Variant;

constexpr int kUserA = 16394;
constexpr int kUserB = 16395;

class ICListProfile : public ::testing::Test {
protected:
    void SetUp() override {
        viewer::SetPropsStr(Props(kUserA));
        ado::Exec(*Db(), "DELETE FROM ICReportFormat", {});
    }
    void TearDown() override { viewer::SetPropsStr(""); }

    static com::Ptr<trellis::Vector> Columns() {
        return VectorOf({Column("编码", "", 1, "FNumber"), Column("数量", "", 2, "FQty"), Column("金额", "", 6, "FAmount")});
    }
    static std::string Stored(int rptID, int user, const std::string& section) {
        auto rs = ado::Query(*Db(), "SELECT FProfile FROM ICReportFormat WHERE FRptID=? AND FUserID=? AND FSection=?",
                             {rptID, user, section});
        return rs->Eof() ? std::string("<none>") : rs->Value(0).Str();
    }
    static void Store(int rptID, int user, const std::string& section, const std::string& profile) {
        ado::Exec(*Db(), "INSERT INTO ICReportFormat(FRptID,FSection,FUserID,FProfile) VALUES(?,?,?,?)",
                  {rptID, section, user, profile});
    }
};

TEST_F(ICListProfile, ALayoutIsKeptPerUserAndReport) {
    {
        ListGrid g;
        g.list->m_RptID = 1302;
        g.Show(Columns(), Variant(VectorOf({})));
        g.grid->Font().Name("黑体");
        g.grid->Font().Size(10.5);
        g.grid->Font().Bold(true);
        g.grid->ChangeColumn(2, [](auto& c) { c.widthTwips = 2222; });
        g.grid->ChangeColumn(3, [](auto& c) { c.switches[ui::grid::kColHidden] = true; });
        g.list->m_FrozenColumn = 1;
        g.list->mintLockCols = 1;
        g.list->Save("库存查询");
    }
    EXPECT_EQ(Stored(1302, kUserA, "0__Ldg"),
              "LdgFontName=黑体|LdgFontSize=10.5|LdgFontBold=1|LdgFontItalic=0|FNumber_With=1000|FNumber_Hide=0|"
              "FQty_With=2222|FQty_Hide=0|FAmount_With=1000|FAmount_Hide=1|LdgFixedCol=1|LockGridCols=1|"
              "GridLineWidth=1|GridLineColor=13160660|");

    ListGrid again;
    again.list->m_RptID = 1302;
    again.Show(Columns(), Variant(VectorOf({})), false);
    const auto& s = again.grid->State();
    EXPECT_EQ(again.grid->Font().Name(), "黑体");
    EXPECT_DOUBLE_EQ(again.grid->Font().Size(), 10.5);
    EXPECT_TRUE(again.grid->Font().Bold());
    EXPECT_EQ(s.Column(2).widthTwips, 2222);
    EXPECT_TRUE(s.Column(3).Hidden());
    EXPECT_TRUE(s.Column(1).Locked());
    EXPECT_EQ(again.list->m_FrozenColumn, 1);

    // Another user, and another report of the same user, get the defaults.
    for (auto [user, rpt] : {std::pair{kUserB, 1302}, {kUserA, 1303}}) {
        viewer::SetPropsStr(Props(user));
        ListGrid other;
        other.list->m_RptID = rpt;
        other.Show(Columns(), Variant(VectorOf({})), false);
        EXPECT_EQ(other.grid->State().Column(2).widthTwips, 1000) << user << " " << rpt;
        EXPECT_FALSE(other.grid->State().Column(3).Hidden());
        EXPECT_FALSE(other.grid->Font().Bold());
    }
}

TEST_F(ICListProfile, StoredKeysMeetTheColumnRecords) {
    auto batch = Column("批号", "", 1, "FBatchNo", 0);
    auto other = Column("备注", "", 1, "FNote");
    auto forced = Column("成本", "", 4, "FCost");
    forced->Set("FForceHide", true);
    auto fresh = Column("新列", "", 1, "FNew", 0);
    Store(1302, kUserA, "0__Ldg",
          "ldgfontsize=9.5|FQty_With=1500|Qty_With=abc|fbatchno_With=800|FBatchNo_Hide=0|fnote_hide=1|"
          "FCost_Hide=0|FGone_With=3000|FGone_Hide=1|");
    ListGrid g;
    g.list->m_RptID = 1302;
    g.Show(VectorOf({Column("数量", "", 2, "FQty"), Column("数量2", "", 2, "Qty"), batch, other, forced, fresh}),
           Variant(VectorOf({})), false);
    const auto& s = g.grid->State();
    EXPECT_DOUBLE_EQ(g.grid->Font().Size(), 9.5);
    EXPECT_EQ(s.Column(1).widthTwips, 1500);
    EXPECT_EQ(s.Column(2).widthTwips, 0);          // its own item, not FQty's; not a number gives 0
    EXPECT_EQ(s.Column(3).widthTwips, 800);
    EXPECT_TRUE(s.Column(3).Hidden());             // FBatchNo not visible keeps its record's state
    EXPECT_TRUE(s.Column(4).Hidden());             // a key stored in lower case is found
    EXPECT_TRUE(s.Column(5).Hidden());             // forced hidden whatever was stored
    EXPECT_TRUE(s.Column(6).Hidden());             // not stored: its record's state
    EXPECT_EQ(s.Column(6).widthTwips, 1000);
    EXPECT_FALSE(s.Column(1).Hidden());

    // Restore: the default layout, nothing read or written.
    g.list->Restore();
    EXPECT_EQ(s.Column(1).widthTwips, 1000);
    EXPECT_EQ(s.Column(2).widthTwips, 1000);
    EXPECT_TRUE(s.Column(3).Hidden());
    EXPECT_FALSE(s.Column(4).Hidden());
    EXPECT_TRUE(s.Column(5).Hidden());
    EXPECT_EQ(g.grid->Font().Name(), "宋体");
    EXPECT_DOUBLE_EQ(g.grid->Font().Size(), 9);
    EXPECT_FALSE(g.grid->Font().Bold());

    // A visible batch column follows the stored layout.
    Store(1304, kUserA, "0__Ldg", "FBatchNo_Hide=1|");
    ListGrid shown;
    shown.list->m_RptID = 1304;
    shown.Show(VectorOf({Column("批号", "", 1, "FBatchNo", 1)}), Variant(VectorOf({})), false);
    EXPECT_TRUE(shown.grid->State().Column(1).Hidden());
}

TEST_F(ICListProfile, TheDefaultLayoutShowsCaptionsAndWholeNumbers) {
    // 150 rows; the widest amount stands only in the last (total) row, the
    // longest name in the first.
    auto rows = trellis::Vector::New();
    for (int i = 1; i <= 149; ++i)
        rows->Add(Variant(Row({{"FNumber", "0" + std::to_string(i)},
                               {"FName", i == 1 ? "一个名称很长很长很长很长很长很长很长很长很长很长很长的商品" : "水"},
                               {"FAmount", i == 50 ? -1280.0 : 3142.4},
                               {"FQty", i},
                               {"FBegin", 1},
                               {"FEnd", 2}})));
    rows->Add(Variant(Row({{"FNumber", "合计"}, {"FAmount", 186531.9}, {"FQty", 11175}, {"FSumSort", 101}})));
    auto columns = [] {
        return VectorOf({Column("编码", "", 1, "FNumber"), Column("名称", "", 1, "FName"),
                         Column("金额", "", 6, "FAmount"), Column("本期销售数量合计", "", 2, "FQty"),
                         Column("期初库存成本金额合计数值汇总+|", "数量", 2, "FBegin"), Column("", "金额", 2, "FEnd")});
    };
    ListGrid g;
    g.list->m_RptID = 1310;
    g.Show(columns(), Variant(rows));
    const auto& s = g.grid->State();
    const QFontMetricsF fm(g.grid->Font().ToQFont());
    auto pixels = [&](int col) { return double(ui::TwipsToPixelsX(s.Column(col).widthTwips)); };
    auto fits = [&](const std::string& text, int col) {
        return fm.horizontalAdvance(QString::fromStdString(text)) + 5 <= pixels(col);   // the cell's inner margins
    };

    EXPECT_EQ(s.Column(1).widthTwips, 1000);   // the least, short codes need no more
    EXPECT_EQ(s.Column(2).widthTwips, 3000);   // a long name up to the cap
    for (int r = 3; r <= s.rows; ++r) {
        const std::vector<std::string> cells = g.Cells(r);
        for (int c : {3, 4}) EXPECT_TRUE(fits(cells[size_t(c) - 1], c)) << cells[size_t(c) - 1];
    }
    EXPECT_EQ(g.Cells(52)[2], "-1,280.0000");
    EXPECT_EQ(g.Cells(s.rows)[2], "186,531.9000");
    EXPECT_TRUE(fits("本期销售数量合计", 4));
    EXPECT_GE(pixels(5) + pixels(6), fm.horizontalAdvance(QStringLiteral("期初库存成本金额合计数值汇总")) + 5);
    EXPECT_EQ(s.Column(5).widthTwips, s.Column(6).widthTwips);   // a joined caption widens its columns alike

    // A user without a stored layout gets the same widths; a stored width is the user's.
    std::vector<int> restored;
    for (int c = 1; c <= 6; ++c) restored.push_back(s.Column(c).widthTwips);
    ListGrid first;
    first.list->m_RptID = 1310;
    first.Show(columns(), Variant(rows), false);
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(first.grid->State().Column(c).widthTwips, restored[size_t(c) - 1]) << c;
    Store(1310, kUserA, "0__Ldg", "FAmount_With=600|");
    ListGrid narrowed;
    narrowed.list->m_RptID = 1310;
    narrowed.Show(columns(), Variant(rows), false);
    EXPECT_EQ(narrowed.grid->State().Column(3).widthTwips, 600);
    EXPECT_EQ(narrowed.grid->State().Column(4).widthTwips, restored[3]);
}

TEST_F(ICListProfile, FewerGridColumnsThanTheListWriteNothing) {
    ListGrid g;
    g.list->m_RptID = 1302;
    g.Show(Columns(), Variant(VectorOf({})));
    g.grid->SetCols(2);
    g.list->Save();
    EXPECT_EQ(Stored(1302, kUserA, "0__Ldg"), "<none>");
}

TEST_F(ICListProfile, SectionsCarryCategoryAndMiddlePart) {
    ListGrid g;
    g.list->m_RptID = 1302;
    g.list->m_CateGroy = 5;
    g.list->m_PreSection = "P";
    g.Show(Columns(), Variant(VectorOf({})));
    g.list->Save();
    g.list->SaveDecimal(1, 2);
    EXPECT_NE(Stored(1302, kUserA, "5_P_Ldg"), "<none>");
    EXPECT_NE(Stored(1302, kUserA, "5_P_SumDecimal"), "<none>");
    EXPECT_EQ(g.list->SectionName("HeadFoot"), "5_P_HeadFoot");
}

// The window's title label: its caption and font.
class TitleLabel : public com::Object {
public:
    com::Ptr<ui::small::StdFont> font = com::New<ui::small::StdFont>("楷体", 16);
    Variant Invoke(std::string_view name, com::CallType, com::Args&) override {
        if (com::SameName(name, "Caption")) return "库存查询";
        if (com::SameName(name, "Font")) return Variant(font);
        vb::Raise(vb::errNoSuchMember);
    }
};

TEST_F(ICListProfile, HeaderAndFooterRoundTrip) {
    const std::string text = "左边|右边 O'Brien's";
    {
        ListGrid g;
        g.list->m_RptID = 1302;
        g.Show(Columns(), Variant(VectorOf({})));
        auto& printer = g.grid->Printer();
        printer.headers[2]->text = QString::fromStdString(text);
        printer.headers[2]->font->Italic(true);
        printer.headers[2]->font->Size(12);
        printer.headers[2]->foreColor = 255;
        printer.footers[3]->text = "页脚|第二段";
        printer.footers[3]->font->Bold(true);
        printer.note = "备注'";
        g.list->SaveHeadFoot();
    }
    const std::string stored = Stored(1302, kUserA, "0__HeadFoot");
    EXPECT_NE(stored.find("Head2=" + text + "л"), std::string::npos);
    EXPECT_NE(stored.find("HeadFontBoldd0=0л"), std::string::npos);
    EXPECT_NE(stored.find("FootFontBold3=-1л"), std::string::npos);

    ListGrid g;
    g.list->m_RptID = 1302;
    g.Show(Columns(), Variant(VectorOf({})));
    auto label = com::New<TitleLabel>();
    g.list->LoadHeadFoot(Variant(label), 0);
    auto& printer = g.grid->Printer();
    EXPECT_EQ(printer.headers[2]->text.toStdString(), text);
    EXPECT_TRUE(printer.headers[2]->font->Italic());
    EXPECT_DOUBLE_EQ(printer.headers[2]->font->Size(), 12);
    EXPECT_EQ(printer.headers[2]->foreColor, 255);
    EXPECT_EQ(printer.footers[3]->text.toStdString(), "页脚|第二段");
    EXPECT_TRUE(printer.footers[3]->font->Bold());
    EXPECT_EQ(printer.note.toStdString(), "备注'");
    EXPECT_EQ(printer.headers[1]->text.toStdString(), "库存查询");
    // Stored header font names do not survive.
    EXPECT_EQ(printer.headers[1]->font->Name(), "宋体");
    EXPECT_EQ(printer.headers[3]->text.toStdString(), "");   // stored empty
}

TEST_F(ICListProfile, HeaderDefaultsFollowTheTitleLines) {
    const std::vector<std::vector<std::string>> expected = {
        {"", "库存查询", "", "", "", "", "", "", "", ""},
        {"", "库存查询", "", "&[FTitle1]|&[FTitle2]", "", "", "", "", "", ""},
        {"", "库存查询", "", "&[FTitle1]|&[FTitle2]", "&[FTitle3]|&[FTitle4]", "&[FTitle5]|&[FTitle6]", "", "", "", ""},
        {"", "库存查询", "", "&[FTitle1]|&[FTitle2]", "&[FTitle3]|&[FTitle4]", "&[FTitle5]|&[FTitle6]",
         "&[FTitle7]|&[FTitle8]", "", "", ""},
        {"", "库存查询", "", "&[FTitle1]|&[FTitle2]", "&[FTitle3]|&[FTitle4]", "&[FTitle5]|&[FTitle6]",
         "&[FTitle7]|&[FTitle8]", "&[FTitle9]|&[FTitle10]", "&[FTitle11]", ""},
    };
    for (int lines = 0; lines <= 4; ++lines) {
        ListGrid g;
        g.list->m_RptID = 1302;
        g.Show(Columns(), Variant(VectorOf({})));
        auto& printer = g.grid->Printer();
        printer.headers[0]->text = "旧的";
        g.list->LoadHeadFoot(Variant(com::New<TitleLabel>()), lines);
        std::vector<std::string> heads;
        for (const auto& slot : printer.headers) heads.push_back(slot->text.toStdString());
        EXPECT_EQ(heads, expected[size_t(lines)]) << lines;
        EXPECT_EQ(printer.footers[1]->text.toStdString(), "第&[页]页/共&[总页]页");
        EXPECT_EQ(printer.footers[0]->text.toStdString(), "");
        EXPECT_EQ(printer.headers[1]->font->Name(), "宋体");
        EXPECT_DOUBLE_EQ(printer.headers[1]->font->Size(), 16);   // the title label's, nothing stored
        EXPECT_TRUE(printer.note.isEmpty());
    }
}

TEST_F(ICListProfile, DecimalsAndAFailedWriteKeepsTheOldRow) {
    ListGrid g;
    g.list->m_RptID = 1302;
    g.list->LoadDecimal();
    EXPECT_EQ(g.list->m_QtyDecimal, -1);
    EXPECT_EQ(g.list->m_PriceDecimal, -1);
    EXPECT_EQ(g.list->m_ZeroShowNull, 1);
    EXPECT_TRUE(g.list->UnShowZero);
    EXPECT_EQ(g.list->m_NumWarnBound, 0);

    g.list->m_ZeroShowNull = 0;
    g.list->UnShowZero = false;
    g.list->m_NumWarnBound = 1;
    g.list->SaveDecimal(3, 2);
    const std::string saved = "PriceDecimal=3|QtyDecimal=2|ZeroShowNull=0|UnShowZero=False|NumWarnBound=1|";
    EXPECT_EQ(Stored(1302, kUserA, "0__SumDecimal"), saved);

    ListGrid other;
    other.list->m_RptID = 1302;
    other.list->LoadDecimal();
    EXPECT_EQ(other.list->m_PriceDecimal, 3);
    EXPECT_EQ(other.list->m_QtyDecimal, 2);
    EXPECT_EQ(other.list->m_ZeroShowNull, 0);
    EXPECT_FALSE(other.list->UnShowZero);
    EXPECT_EQ(other.list->m_NumWarnBound, 1);

#ifndef QEL_TEST_SERVER_SET   // (a trigger in the file's own SQL)
    // The database refuses the insert: the delete goes back with it.
    auto cn = Db();
    ASSERT_EQ(sqlite3_exec(cn->Db(),
                           "CREATE TRIGGER refuse_nine BEFORE INSERT ON ICReportFormat "
                           "WHEN NEW.FProfile LIKE '%NumWarnBound=9%' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    other.list->m_NumWarnBound = 9;
    other.list->SaveDecimal(5, 5);
    EXPECT_EQ(Stored(1302, kUserA, "0__SumDecimal"), saved);
    sqlite3_exec(cn->Db(), "DROP TRIGGER refuse_nine;", nullptr, nullptr, nullptr);
#endif
}

TEST(ICListProfileReader, KeysMatchOnlyWhereAnItemStarts) {
    using viewer::ICList;
    const struct {
        const char* profile;
        const char* key;
        Variant def;
        const char* value;
    } cases[] = {
        {"FQty_With=1|Qty_With=2|", "Qty_With", 0, "2"},
        {"FQty_With=1|", "Qty_With", 7, "7"},
        {"a=1|B=x2|", "b", "", "x2"},
        {"a=1|B=x2", "B", 0, "0"},
        {"a=1|B=9.5abc|", "B", 0, "9.5"},
        {"", "a", "d", "d"},
        {"Head1=左|右лHead2=xл", "Head2", "", "x"},
        {"Head1=左|右лHead2=xл", "Head1", "", "左|右"},
    };
    for (const auto& c : cases) {
        const std::string sep = std::string(c.profile).find("л") != std::string::npos ? "л" : "|";
        EXPECT_EQ(ICList::ProfileValue(c.profile, c.key, c.def, sep), c.value) << c.profile << " " << c.key;
    }
}

}  // namespace
