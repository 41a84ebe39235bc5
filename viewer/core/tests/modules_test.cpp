// The viewer's modules: text and property-string readers, header merging,
// the edition index and the login values.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/com/tests/raised.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/small/common.h"
#include "platform/ui/tests/harness.h"

#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/vb/error.h"
#include "viewer/core/modpubfun.h"
#include "viewer/core/modreportpublic.h"
#include "viewer/core/mparse.h"
#include "viewer/core/mrpt.h"
#include "viewer/core/viewerstate.h"

namespace {

using com::Variant;
using namespace viewer;

int ErrorOf(const std::function<void()>& f) { return RaisedBy(f).number; }

std::vector<std::array<int, 4>> Merges(const ui::Gridmere& g) {
    std::vector<std::array<int, 4>> r;
    for (const auto& m : g.State().merges) r.push_back({m.row1, m.col1, m.row2, m.col2});
    return r;
}

TEST(ModPubFun, MergeHeaderRowMarkers) {
    struct Case {
        const char* text;
        const char* result;
        std::vector<std::array<int, 4>> merges;
        int fixedRows;
    };
    const Case cases[] = {
        {"A+|B+|C|", "A|B|C|", {{1, 1, 1, 3}}, 2},
        {"A$|B|", "A|B|", {{1, 1, 2, 1}}, 2},
        {"A+|B+|", "A|B|", {}, 2},
        {"A+||", "A||", {{1, 1, 1, 2}}, 2},
        {"", "", {}, 2},
        {"甲+|乙|丙$|", "甲|乙|丙|", {{1, 1, 1, 2}, {1, 3, 2, 3}}, 2},
    };
    for (const auto& c : cases) {
        auto g = com::New<ui::Gridmere>();
        g->SetCols(4);
        g->SetRows(5);
        g->SetFixedRows(2);
        g->MergeCells(4, 1, 4, 2);   // an old merge goes first
        EXPECT_EQ(ModPubFun::MergeHeaderRow(*g, 1, c.text), c.result) << c.text;
        EXPECT_EQ(Merges(*g), c.merges) << c.text;
        EXPECT_EQ(g->State().fixedRows, c.fixedRows) << c.text;
    }
}

TEST(ModPubFun, MergeHeaderRowRaisesTheFixedRows) {
    auto g = com::New<ui::Gridmere>();
    g->SetCols(2);
    g->SetRows(5);
    g->SetFixedRows(1);
    EXPECT_EQ(ModPubFun::MergeHeaderRow(*g, 1, "A$|B|"), "A|B|");
    EXPECT_EQ(g->State().fixedRows, 2);
}

TEST(ModPubFun, AddBackslashAndFormatNumber) {
    EXPECT_EQ(ModPubFun::AddBackslash("C:\\a"), "C:\\a\\");
    EXPECT_EQ(ModPubFun::AddBackslash("C:\\a\\"), "C:\\a\\");
    EXPECT_EQ(ModPubFun::AddBackslash(""), "\\");
    const struct {
        const char* value;
        int16_t decimals;
        const char* text;
    } cases[] = {
        {"1234.5", 3, "1,234.5"}, {"1234", 2, "1,234"}, {"-0.50", 2, "-0.5"}, {"1234", 0, "1,234"},
        {"1234.56", 0, "1,235"},  {"0.125", 2, "0.13"}, {"1000000.10", 4, "1,000,000.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ModPubFun::FormatNumber(c.value, c.decimals), c.text) << c.value;
}

TEST(ModReportPublic, SplitItemAndNullToValue) {
    EXPECT_EQ(modReportPublic::SplitItem("a;b", ";", 1), "b");
    EXPECT_EQ(modReportPublic::SplitItem("a;b", ";", 2), "");
    EXPECT_EQ(modReportPublic::SplitItem("", ";", 0), "");
    EXPECT_EQ(modReportPublic::SplitItem("a;;c", ";", 2), "c");
    EXPECT_EQ(modReportPublic::SplitItem("aXbxc", "x", 1), "c");   // case-sensitive
    EXPECT_EQ(ErrorOf([] { modReportPublic::SplitItem("a;b", ";", -1); }), vb::errSubscript);

    EXPECT_EQ(modReportPublic::NullToValue(Variant::Null()).Str(), "");
    EXPECT_TRUE(modReportPublic::NullToValue(Variant::Null()).IsString());
    EXPECT_EQ(modReportPublic::NullToValue(Variant::Null(), 0).ToLong(), 0);
    EXPECT_TRUE(modReportPublic::NullToValue(Variant()).IsEmpty());
    EXPECT_EQ(modReportPublic::NullToValue(Variant(5), 0).ToLong(), 5);
}

TEST(ModReportPublic, ConnectPartsAndKeyValues) {
    const std::string props = "ConnectString={Provider=x;Data Source=y};UserName=u;UserID=7;";
    EXPECT_EQ(modReportPublic::GetConnectPart(props, 0), "Provider=x;Data Source=y");
    EXPECT_EQ(modReportPublic::GetConnectPart(props, 1), "u");
    EXPECT_EQ(modReportPublic::GetConnectPart(props, 2), "7");
    EXPECT_EQ(modReportPublic::GetConnectPart(props, 3), "");
    EXPECT_EQ(modReportPublic::GetConnectPart(props, -1), "");

    const std::string keys = "ProductID=5;AppID=7";
    EXPECT_EQ(modReportPublic::GetKeyValue(keys, "AppID"), "7");
    EXPECT_EQ(modReportPublic::GetKeyValue(keys, "ID"), "5");
    EXPECT_EQ(modReportPublic::GetKeyValue(keys, "X"), "");
    EXPECT_EQ(modReportPublic::GetKeyValue(keys, "appid"), "");
    EXPECT_EQ(modReportPublic::GetKeyValue("A= 1 ;B=2", "A"), "1");
}

TEST(ModReportConst, EditionIndexOfProductID) {
    const struct {
        const char* props;
        int16_t edition;
    } cases[] = {
        {"ProductID=R7R002R001;", 0}, {"ProductID=R7R005R001;", 1}, {"ProductID=R7R005R003", 1},
        {"ProductID=R7R005R005;", 1}, {"ProductID=R7R005R006;", -1}, {"ProductID=R7R005R00;", -1},
        {"ProductID=R7R008R001;", 2}, {"UserID=1;", -1},            {"", -1},
        {"ProductID= R7R008R001 ;UserID=3", 2}, {"productid=R7R008R001;", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(modReportConst::GetProductType(c.props), c.edition) << c.props;
    EXPECT_EQ(MRpt::EditionProgID(0, "GLData"), "TEVJOCGLView.GLData");
    EXPECT_EQ(MRpt::EditionProgID(1, "GLView"), "PAZJOCGLView.GLView");
    EXPECT_EQ(MRpt::EditionProgID(2, "GLView"), "QELJOCGLView.GLView");
    EXPECT_EQ(MRpt::EditionProgID(-1, "GLView"), "");
}

TEST(MParse, PropertyStringGrammar) {
    ASSERT_TRUE(MParse::ParseProps("UserName = 张三 ;ConnectString={Provider=SQLite;Data Source=a=b.db};UserID=16394"));
    EXPECT_EQ(MParse::GetPropValue("UserName"), "张三");
    EXPECT_EQ(MParse::GetPropValue("connectstring"), "Provider=SQLite;Data Source=a=b.db");
    EXPECT_EQ(MParse::GetPropValue("UserID"), "16394");
    EXPECT_EQ(MRpt::UserName(), "张三");
    EXPECT_EQ(MRpt::UserID(), 16394);
    EXPECT_EQ(ErrorOf([] { MParse::GetPropValue("ProductID"); }), vb::errInvalidProcedureCall);

    // A key twice: the first value holds. A new parse replaces the keys.
    MParse::ParseProps("A=1;B={x;y};C=3;A=9;");
    EXPECT_EQ(MParse::GetPropValue("A"), "1");
    EXPECT_EQ(MParse::GetPropValue("B"), "x;y");
    EXPECT_EQ(MParse::GetPropValue("C"), "3");
    EXPECT_EQ(ErrorOf([] { MParse::GetPropValue("UserName"); }), vb::errInvalidProcedureCall);

    MParse::ParseProps("");
    EXPECT_EQ(ErrorOf([] { MParse::GetPropValue("A"); }), vb::errInvalidProcedureCall);
}

TEST(MParse, ReadingTheViewerPropertyString) {
    SetPropsStr("ConnectString={Provider=SQLite;Data Source=x.db};UserName=u;UserID=7;Language=cht;AppID=12");
    EXPECT_EQ(MParse::GetPropsStringValue("language"), "chs");
    EXPECT_EQ(MParse::GetPropsStringValue("LANGUAGE"), "chs");
    EXPECT_EQ(MParse::GetPropsStringValue("userid"), "7");
    EXPECT_EQ(MParse::GetPropsStringValue("AppID"), "12");   // the last item has no ";"
    EXPECT_EQ(MParse::GetPropsStringValue("ConnectString"), "{Provider=SQLite");   // braces are not removed
    EXPECT_EQ(MParse::GetPropsStringValue("Missing"), "");
    EXPECT_EQ(modReportPublic::GetKeyValue(PropsStr(), "AppID"), "12");
    EXPECT_EQ(MParse::GetLocalText("报表"), "报表");
    SetPropsStr("");
}

TEST(MRpt, PlanValuesAndMissingObjects) {
    auto rs = com::New<ado::Recordset>();
    rs->Fields()->Append("FKey", ado::adVarWChar, 50);
    rs->Fields()->Append("FValue", ado::adVarWChar, 50);
    rs->Open();
    for (auto [k, v] : {std::pair{"Title", "销售"}, {"O'Key", "引号"}}) {
        rs->AddNew();
        rs->SetValue("FKey", k);
        rs->SetValue("FValue", v);
        rs->Update();
    }
    EXPECT_EQ(MRpt::GetPlanValue(rs, "Title", "无").Str(), "销售");
    EXPECT_EQ(MRpt::GetPlanValue(rs, "O'Key", "无").Str(), "引号");
    EXPECT_EQ(MRpt::GetPlanValue(rs, "Chart", "无").Str(), "无");
    EXPECT_EQ(MRpt::GetPlanValue(Variant::Nothing(), "Chart", 3).ToLong(), 3);

    SetEditionIndex(-1);
    MRpt::ReleaseObjects();
    EXPECT_TRUE(MRpt::GLData().IsNothing());
    EXPECT_TRUE(MRpt::GLView().IsNothing());
    // No plan store is served here: nothing, and no error.
    EXPECT_TRUE(MRpt::GetChartPlan(1, 2, "p").IsNothing());
    MRpt::DelChartPlan(1, 2, "p");
}

std::vector<std::string> g_logged;

TEST(ModDBFunc, AFailedConnectionIsLoggedWithoutItsTextAndGivesNothing) {
    g_logged.clear();
    SetErrorLogSink([](const std::string& text) { g_logged.push_back(text); });
    for (const char* text : {"Provider=SQLOLEDB;Data Source=far;Password=s3cret",
                             "Provider=SQLite;Data Source=/no/such/folder/s3cret.db"}) {
        SetPropsStr(std::string("ConnectString={") + text + "};UserName=u;UserID=7;");
        EXPECT_FALSE(modDBFunc::GetConnection()) << text;
    }
    EXPECT_EQ(modDBFunc::GetReportProfile("", 1001, "0__Ldg"), "");
    SetErrorLogSink(nullptr);
    SetPropsStr("");
    ASSERT_EQ(g_logged.size(), 3u);
    for (const auto& line : g_logged) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
}

}  // namespace

namespace {

// The chart-plan store: records its calls.
std::vector<std::string> g_storeCalls;
class PlanStore : public com::Object {
public:
    Variant Invoke(std::string_view name, com::CallType, com::Args& a) override {
        std::string call(name);
        for (size_t i = 0; i < a.size(); ++i) call += " " + a[i].ToString();
        g_storeCalls.push_back(call);
        if (com::SameName(name, "GetChartPlan")) return Variant(com::New<ado::Recordset>());
        return {};
    }
};

TEST(MRpt, ChartPlansGoToTheStoreWithTheViewerPropertyString) {
    com::RegisterClass("TEVMCaculateRpt.Profile", [] { return com::Ptr<com::Object>(new PlanStore()); });
    SetPropsStr("UserID=7;");
    g_storeCalls.clear();
    EXPECT_TRUE(MRpt::GetChartPlan(1302, 2, "月度").IsObject());
    MRpt::DelChartPlan(1302, 2, "月度");
    EXPECT_EQ(g_storeCalls,
              (std::vector<std::string>{"GetChartPlan UserID=7; 1302 2 月度", "DelChartPlan UserID=7; 1302 2 月度"}));
    SetPropsStr("");
}

TEST(MRpt, LocalSwitchDatabase) {
    ui::test::Script script;
    namespace fs = std::filesystem;
    const fs::path folder = ViewerFolder();
    const fs::path sub = folder / "erpSystem";
    fs::create_directories(sub);
    const std::string file = (sub / "ErpSwitch.sss").string();
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t(a int)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Found below the viewer's folder, made writable, opened by the first provider.
    const std::string text = MRpt::GetLocalConnectString();
    EXPECT_NE(text.find("Microsoft.Jet.OLEDB.3.51"), std::string::npos) << text;
    EXPECT_NE(text.find("ErpSwitch.sss"), std::string::npos) << text;
    EXPECT_TRUE((fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none);
    fs::remove_all(sub);
    EXPECT_EQ(MRpt::GetLocalConnectString(), "");

    // A file no provider opens: the message, and an empty text.
    const std::string bad = (folder / "not-a-database.sss").string();
    {
        std::ofstream f(bad);
        f << "this is no database file, only text that goes on for a while........";
    }
    ui::script::OnMsgBox("由于你的ODBC有误，系统不能与文件:'" + bad + "'建立连接。", ui::vbOK);
    EXPECT_EQ(MRpt::GetLocalConnectString(bad), "");
    ASSERT_FALSE(ui::script::Messages().empty());
    EXPECT_EQ(ui::script::Messages().back().title, "程序提示");
    fs::remove(bad);
}

TEST(MParse, PrinterSlotsTakeTheFontFace) {
    auto g = com::New<ui::Gridmere>();
    auto& printer = g->Printer();
    printer.headers[4]->font->Name("黑体");
    printer.footers[9]->font->Charset(0);
    MParse::SetPrinterFonts(*g);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(printer.headers[size_t(i)]->font->Name(), "宋体");
        EXPECT_EQ(printer.footers[size_t(i)]->font->Charset(), 134);
    }
    // Forms keep their captions: the language is always "chs".
    com::Ptr<trellis::Dictionary> options;
    MParse::LoadFormRes(Variant::Nothing(), options, "frmReportData");
    EXPECT_FALSE(options);
}

}  // namespace
