// The report bridges on a demo account set, with a recording engine and
// viewer where the test needs to see what they were handed.
#include <gtest/gtest.h>

#include "bridges/client.h"
#include "bridges/modreportlyr.h"
#include "bridges/rpt.h"
#include "console/tests/fakes.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using console::test::FakeObject;
using console::test::Serve;
namespace M = bridge::modReportLyr;

namespace {

int32_t LineOf(const std::string& props) {
    M::Module().propsString = props;
    return M::GetProductLine();
}

TEST(ClientBridge, TheProductLineComesFromTheProductIdItem) {
    const std::pair<const char*, int32_t> cases[] = {
        {"ProductID=R7R002R001;", 0},
        {"UserID=1;ProductID=R7R005R001;", 1},
        {"ProductID=R7R005R003;", 1},
        {"ProductID=R7R005R005;", 1},
        {"ProductID=R7R005R004X;", 1},   // sorts between the ends
        {"ProductID=R7R005R006;", -1},
        {"ProductID=R7R005R0055;", -1},
        {"ProductID=R7R008R001;", 2},
        {"ProductID=R7R008R001", -1},    // no ";" after it
        {"productid=R7R008R001;", -1},   // the item's name is matched with its case
        {"", -1},
        {"a", -1},
    };
    for (const auto& [props, line] : cases) EXPECT_EQ(LineOf(props), line) << props;
}

TEST(ClientBridge, PropertyValuesByKeyWithBracesOrUpToAnAmpersand) {
    const std::string s = "connectstring=  {Provider=SQLite;Data Source=a.db};ProductID=R7R008R001;X=1;2&Y=3";
    EXPECT_EQ(M::GetPropValue(s, "ConnectString"), "Provider=SQLite;Data Source=a.db");
    EXPECT_EQ(M::GetPropValue(s, "x"), "1;2");   // a ";" does not end a plain value
    EXPECT_EQ(M::GetPropValue(s, "Y"), "3");
    EXPECT_EQ(M::GetPropValue(s, "Missing"), "");
    EXPECT_EQ(M::GetPropValue("K={open", "K"), "open");
}

// The error reporter of the test program: the bridge keeps the first one it
// creates for the process, so every test shares one recording fake.
com::Ptr<FakeObject> Reporter() {
    static com::Ptr<FakeObject> fake = [] {
        auto f = Serve("QELErrReport.Reporter");
        f->On("ShowError", [](com::Args&) { return Variant(); });
        return f;
    }();
    return fake;
}

class Bridges : public ::testing::Test {
protected:
    void SetUp() override { Reporter()->Clear(); }
    stocktest::Session session;
    ui::test::Script script;

    com::Ptr<trellis::Dictionary> Params(const std::string& param, const std::string& props = "",
                                         const std::string& connect = "") {
        auto d = trellis::Dictionary::New();
        d->Set("OTHERPARAM", param);
        d->Set("PropsString", props);
        if (!connect.empty()) d->Set("ConnectString", connect);
        return d;
    }
};

TEST_F(Bridges, ThePropertyStringFallsBackToTheLoginsAndNamesTheReport) {
    // Its own string first; an AppID it names stays.
    auto d = Params("VOSKReportLyr.Rpt/K1", "ProductID=R7R005R001;AppID=7;");
    EXPECT_EQ(M::CallPropsString(*d, "K1"), "ProductID=R7R005R001;AppID=7;");
    // Then the call's ConnectString, with the report as its AppID.
    d = Params("VOSKReportLyr.Rpt/K1", "", "ProductID=R7R005R001");
    EXPECT_EQ(M::CallPropsString(*d, "K1"), "ProductID=R7R005R001;AppID=K1;");
    // Then the process's shared login property string.
    d = Params("VOSKReportLyr.Rpt/K1");
    const std::string props = M::CallPropsString(*d, "K1");
    EXPECT_EQ(props, session.PropsString() + "AppID=K1;");
    M::Module().propsString = props;
    EXPECT_EQ(M::GetProductLine(), 2);
}

TEST_F(Bridges, ParametersWithoutASlashPlugInsAndTheOlderRoad) {
    auto bridgeFake = Serve("Test.Bridge");
    bridgeFake->On("GetRptByID", [](com::Args&) { return Variant(); }).Returns("OK", false);
    bridge::ClientApplication app;
    M::Module().propsString = "before";
    app.CallFunc(Params("NoSlash", "ProductID=R7R008R001;"), nullptr);
    EXPECT_EQ(M::Module().propsString, "before");   // the state of the last call stays

    // "plug..." in any case runs nothing.
    app.CallFunc(Params("Test.Bridge/PlugIn1", "ProductID=R7R008R001;"), nullptr);
    app.CallFunc(Params("Test.Bridge/plugx", "ProductID=R7R008R001;"), nullptr);
    EXPECT_TRUE(bridgeFake->CallsOf("GetRptByID").empty());
    // Braces holding no connection: the open fails and is reported.
    app.CallFunc(Params("Test.Bridge/K", "ProductID=R7R008R001;{x}"), nullptr);
    EXPECT_EQ(bridgeFake->CallsOf("GetRptByID").size(), 0u);
    EXPECT_EQ(Reporter()->CallsOf("ShowError").size(), 1u);

    // An unknown product says so.
    ui::script::OnMsgBox("无法识别的客户端产品", ui::vbOK);
    app.CallFunc(Params("VOSKReportLyr.Rpt/K", "ProductID=R7R005R006;"), nullptr);
    // The older road says it is not available, naming the report; its
    // local database is not there either.
    ui::script::OnMsgBox("TEVLYRReport.mdb", ui::vbOK);
    ui::script::OnMsgBox("报表42", ui::vbOK);
    app.CallFunc(Params("RPT/Folder/42", session.PropsString()), nullptr);
    bool named = false;
    for (const auto& m : ui::script::Messages()) named = named || m.text.find("报表42") != std::string::npos;
    EXPECT_TRUE(named);
}

// The platform bridge with a recording engine.
class PlatformBridge : public Bridges {
protected:
    void SetUp() override {
        Bridges::SetUp();
        engine_ = Serve("VOSKReportEngine.rptX");
        engine_->On("getReportdata", [](com::Args&) { return Variant(true); });
    }
    bool Run(const std::string& key, int16_t line) {
        auto r = com::New<bridge::rpt>();
        Variant cn(session.Db()), loc = Variant::Nothing();
        r->GetRptByID(key, cn, loc, line);
        return r->OK();
    }
    com::Ptr<FakeObject> engine_;
};

TEST_F(PlatformBridge, RightsByEditionAndTheFirstRowOfTheKey) {
    // Administrator: allowed without a rights row (product lines 1 and 2).
    EXPECT_TRUE(Run("QEL_GOODSMOVE", 2));
    EXPECT_TRUE(Run("QEL_GOODSMOVE", 1));
    ASSERT_FALSE(engine_->CallsOf("getReportdata").empty());
    EXPECT_EQ(engine_->CallsOf("getReportdata").back().args[0].Str(), "QEL_GOODSMOVE");

    // 收银员01: the store sales report only.
    session.SwitchUser(false);
    EXPECT_TRUE(Run("QEL_STORESALES", 2));
    ui::script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK);
    EXPECT_FALSE(Run("QEL_GOODSMOVE", 2));
    // A rights row with mask 0 refuses.
    ado::Exec(*session.Db(), "UPDATE t_AccessControl SET FAccessMask = 0 WHERE FUserID = 16395 AND FObjectType = 81",
              {});
    ui::script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK);
    EXPECT_FALSE(Run("QEL_STORESALES", 2));
    ado::Exec(*session.Db(),
              "UPDATE t_AccessControl SET FAccessMask = 1048577 WHERE FUserID = 16395 AND FObjectType = 81", {});

    // A key without an ICReport row.
    ui::script::OnMsgBox("指定的报表不存在！", ui::vbOK);
    EXPECT_FALSE(Run("NO_SUCH_KEY", 2));
}

TEST_F(PlatformBridge, TheProfessionalLineAsksTheLedgerObject) {
    auto gl = Serve("TEVJOCGLView.GLData");
    bool allow = true;
    gl->On("AccessCheck", [&](com::Args&) { return Variant(allow); });
    EXPECT_TRUE(Run("QEL_STORESALES", 0));
    ASSERT_EQ(gl->CallsOf("AccessCheck").size(), 1u);
    const std::vector<Variant> args = gl->CallsOf("AccessCheck")[0].args;
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0].Str("<null>"), "81");
    EXPECT_EQ(args[1].Str("<null>"), "1");
    EXPECT_EQ(args[2].Str("<null>"), std::to_string(0x100000));
    allow = false;
    ui::script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK);
    EXPECT_FALSE(Run("QEL_STORESALES", 0));
}

TEST_F(PlatformBridge, AUserIdThatIsNoNumberOrNoDbmsNameIsRefused) {
    auto props = Serve("QELPropsMgr.ShareProps");
    std::string text = "UserID=5 or 1=1;DBMS Name=SQLite;ProductID=R7R008R001;";
    props->On("GetProperty", [&](com::Args&) { return Variant(text); });
    ui::script::OnMsgBox("用户编号无效", ui::vbOK);
    EXPECT_FALSE(Run("QEL_STORESALES", 2));
    text = "UserID=16394;ProductID=R7R008R001;";
    ui::script::OnMsgBox("DBMS Name", ui::vbOK);
    EXPECT_FALSE(Run("QEL_STORESALES", 2));
    EXPECT_TRUE(engine_->CallsOf("getReportdata").empty());
}

TEST_F(PlatformBridge, TheReportCentreCallSkipsTheLookUpAndOkIsResetEachCall) {
    auto r = com::New<bridge::rpt>();
    Variant cn(session.Db()), loc = Variant::Nothing();
    r->GetRptByID("NO_SUCH_KEY", cn, loc, 2, Variant::Long(-1), true);
    EXPECT_TRUE(r->OK());
    EXPECT_TRUE(r->Report().IsObject());
    ui::script::OnMsgBox("指定的报表不存在！", ui::vbOK);
    r->GetRptByID("NO_SUCH_KEY", cn, loc, 2);
    EXPECT_FALSE(r->OK());
    EXPECT_TRUE(r->Report().IsNothing());
    EXPECT_EQ(com::Get(Variant(com::Ptr<com::Object>(r)), "RptID").ToLong(), 0);
}

TEST_F(Bridges, AConnectionThatFailsToOpenReachesTheErrorReporter) {
    auto reporter = Reporter();
    bridge::ClientApplication app;
    app.CallFunc(Params("VOSKReportLyr.Rpt/QEL_STORESALES",
                        "ProductID=R7R008R001;ConnectString={Provider=SQLite;Data Source=/no/such/file.db};"),
                 nullptr);
    ASSERT_EQ(reporter->CallsOf("ShowError").size(), 1u);
    EXPECT_FALSE(reporter->CallsOf("ShowError")[0].args[2].Str().empty());
}

}  // namespace
