// The report object's roads and failures, with test plug-ins served by
// ProgID: which checks come first, what the plug-ins receive and hand back,
// the engine's connections, cancelling and rerunning.
#include <gtest/gtest.h>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/error.h"
#include "report_engine/frmcondition.h"
#include "report_engine/modglobal.h"
#include "report_engine/rptx.h"
#include "report_engine/tests/fixture.h"

namespace {

using namespace enginetest;
using com::Args;
using com::Variant;
namespace script = ui::script;
namespace test = ui::test;

// Drives eng::rptX through its full run and its rerun, with scripted plug-ins standing behind the
// ProgIDs that the report definitions name. A run checks the definition, asks for conditions
// through FrmCondition or a filter plug-in, fetches rows from the report plug-in and leaves
// VectRs, Header, Title and Result on the object. The fixture writes the definitions once and
// gives each test its own connection, plug-ins and report object. Tests set their handlers before
// running and then compare the recorded calls, written as name/argument count. Rows builds the
// one-column row sets that the plug-ins answer with.
Variant Rows(std::initializer_list<const char*> names) {
    auto v = trellis::Vector::New();
    for (const char* n : names) {
        auto d = trellis::Dictionary::New();
        d->Set("FName", n);
        v->Add(Variant(d));
    }
    return v;
}

// Run starts a full run for a report key, Rerun repeats the last one. Plug-ins are made anew in
// SetUp, so handlers and call lists do not pass from one test to the next.
struct RoadsTest : ::testing::Test {
    void SetUp() override {
        // Static, so the definitions are inserted once per process; each test then opens its own
        // connection to the same file. A test that changed these rows would change them for the
        // tests after it.
        static const std::string file = [] {
            const std::string f = SmallFile("roads");
            auto c = Open(f);
            // Adds a report with one visible column and one text filter. sub goes into the SQL as
            // it stands, so it must bring its own quotes or be NULL; the other strings are quoted
            // here.
            auto list = [&](const char* key, const char* sub, int defFilter, const char* plugin, const char* filter) {
                Exec(*c, std::string("INSERT T_RepList (Findex, FRepKey, FRepName, FRepSub, FDefaultFilter, "
                                     "FRepPluginSvr, FFilterPlugName, FMulti) VALUES (1, '") +
                             key + "', N'插件报表', " + sub + ", " + std::to_string(defFilter) + ", '" + plugin +
                             "', '" + filter + "', 0)");
                Exec(*c, std::string("INSERT T_RepHeadCaption (FIndex, FRepKey, FRepColName, FRepColCaption, "
                                     "FRepColType, FRepColVisible, FSumCol) VALUES (1, '") +
                             key + "', 'FName', N'名称', 1, 1, 0)");
                Exec(*c, std::string("INSERT T_RepFilter (FRepKey, FCaption, FMarkNameFrom, FFilterFrom, FCtrlType, "
                                     "FCtrlSel, FIndex) VALUES ('") +
                             key + "', N'名称', 'FNAME', 'FName=''?''', 'CDTXT', '', 1)");
            };
            // With defFilter 0 the PV runs show FrmCondition and call GetRptVect; with 1 the FP
            // runs ask the filter plug-in and call GetReportData. EngTest.Missing is left unserved
            // on purpose, so that making it fails.
            list("PV", "'0'", 0, "EngTest.Report", "");
            list("PN", "NULL", 0, "", "");
            list("PX", "'0'", 0, "EngTest.Missing", "");
            list("FP", "'0'", 1, "EngTest.Report", "EngTest.Filter");
            list("FN", "'0'", 1, "EngTest.Missing", "EngTest.Filter");
            list("FE", "'7'", 1, "EngTest.Report", "");
            list("FX", "'7'", 1, "EngTest.Report", "EngTest.Missing");
            // Differs from FN in FRepSub. With '0' the missing report plug-in is refused before
            // the filter; with '7' the run goes on and fails when it needs the plug-in.
            list("FM", "'7'", 1, "EngTest.Missing", "EngTest.Filter");
            return f;
        }();
        cn = Open(file);
        report = com::New<Plugin>();
        filter = com::New<Plugin>();
        Serve("EngTest.Report", report);
        Serve("EngTest.Filter", filter);
        obj = com::New<eng::rptX>();
    }
    // getReportdata(key, connection, definition connection) as the bridge calls it.
    bool Run(const std::string& key, Variant& loc) {
        // loc goes in by reference, because the run replaces the caller's definition connection
        // and a test checks that.
        return RunReport(Variant(static_cast<com::Object*>(obj.get())), key, AsVariant(cn), loc).ToBool();
    }
    bool Run(const std::string& key) {
        Variant loc = Variant::Nothing();
        return Run(key, loc);
    }
    // GetReportData without arguments is the rerun: it works on what the last full run left in the
    // object.
    bool Rerun() { return com::Call(Variant(static_cast<com::Object*>(obj.get())), "GetReportData").ToBool(); }
    // Has to be called before a run that shows the condition form. It confirms the form untouched.
    static void AcceptConditions() {
        script::OnModalAs<eng::FrmCondition>("FrmCondition", [](eng::FrmCondition& f) { test::Click(*f.cmdOK); });
    }
    // Valid only after a run has started; until then Result is Nothing.
    bool ResultOK() { return com::Get(obj->Result, "Item", "OK").Bool(); }
    com::Ptr<ado::Connection> cn;
    com::Ptr<Plugin> report, filter;
    com::Ptr<eng::rptX> obj;
};

TEST_F(RoadsTest, PluginVectorRoadFallsBackToTwoArguments) {
    test::Script s;
    auto other = Open(SmallFile("other"));
    report->On("GetRptVect", [&](Args& a) -> Variant {
        // Error 450 is how a plug-in with the older two-argument method answers a three-argument
        // call. The engine must then try again with two.
        if (a.size() == 3) vb::Raise(450, "EngTest", "Wrong number of arguments");
        EXPECT_EQ(com::Get(a[0], "Item", "FRepSub").Str(), "0");
        // A connection written into this argument becomes the engine's data connection, as the
        // SqlConn check below shows.
        a[1] = AsVariant(other);
        return Rows({"x", "y"});
    });
    AcceptConditions();
    Variant loc = Variant::Nothing();
    EXPECT_TRUE(Run("PV", loc));
    // The caller's definition connection is the data connection now.
    EXPECT_TRUE(vb::Same(loc, AsVariant(cn)));
    EXPECT_EQ(report->calls, (std::vector<std::string>{"GetRptVect/3", "GetRptVect/2"}));
    EXPECT_EQ(com::Get(obj->VectRs, "Count").ToLong(), 2);
    EXPECT_TRUE(vb::Same(eng::SqlConn(), AsVariant(other)));
    EXPECT_TRUE(ResultOK());
    EXPECT_EQ(com::Get(obj->Header, "Count").ToLong(), 1);
    // The title is the filter's caption followed by 全部, since the filter was left empty.
    EXPECT_EQ(com::Get(com::Get(obj->Title, "Item", 1), "Item", "FCaption").Str(), "名称全部");

    // The rerun runs the data road again and returns False.
    report->calls.clear();
    // No condition form is scripted here: the rerun fetches the rows again with the conditions it
    // has. False does not mean that the data was not fetched, as the recorded calls show.
    EXPECT_FALSE(Rerun());
    EXPECT_EQ(report->calls, (std::vector<std::string>{"GetRptVect/3", "GetRptVect/2"}));
}

TEST_F(RoadsTest, ThreeArgumentsGiveBackConditionsConnectionAndColumns) {
    test::Script s;
    report->On("GetRptVect", [&](Args& a) -> Variant {
        auto cond = trellis::Dictionary::New();
        cond->Set("changed", true);
        // Replacing the first argument replaces the report's conditions; m_Cond must hold this
        // dictionary after the run.
        a[0] = Variant(cond);
        auto col = trellis::Dictionary::New();
        col->Set("FColName", "FPlug");
        // The third argument is a collection that the plug-in adds columns to. They join the
        // defined ones: FName and FPlug make 2.
        com::Call(a[2], "Add", Variant(col));
        return Rows({"z"});
    });
    AcceptConditions();
    EXPECT_TRUE(Run("PV"));
    EXPECT_TRUE(com::Get(obj->m_Cond, "Item", "changed").ToBool());
    EXPECT_EQ(com::Get(obj->Header, "Count").ToLong(), 2);
}

TEST_F(RoadsTest, FilterPluginRoad) {
    test::Script s;
    auto other = Open(SmallFile("other2"));
    filter->On("ShowCondition", [&](Args& a) -> Variant {
        EXPECT_TRUE(vb::Same(a[0], AsVariant(cn)));
        // Both arguments are replaced, and the run reads its definitions from the new connection
        // from here on.
        a[0] = AsVariant(other);
        a[1] = AsVariant(other);
        return {};
    });
    filter->On("Sure", [](Args&) { return Variant(true); });
    filter->On("ReturnCondition", [](Args&) { return Variant("cond"); });
    report->On("GetReportData", [](Args& a) {
        EXPECT_EQ(a[0].Str(), "cond");
        return Rows({"p"});
    });
    // rs answers Nothing and the run still succeeds: VectRs holds the one row that GetReportData
    // returned.
    report->On("rs", [](Args&) { return Variant::Nothing(); });
    auto title = trellis::Vector::New();
    report->On("ReturnFilterTitle", [&](Args&) { return Variant(title); });
    // The definition tables now come from the connection the plug-in gave:
    // give it the same report so the run goes on.
    Exec(*other, "INSERT T_RepList (Findex, FRepKey, FRepName) SELECT 1, 'FP', N'插件报表'");
    Exec(*other, "INSERT T_RepHeadCaption (FIndex, FRepKey, FRepColName, FRepColVisible) VALUES (1, 'FP', 'FName', 1)");
    EXPECT_TRUE(Run("FP"));
    EXPECT_EQ(filter->calls, (std::vector<std::string>{"ShowCondition/2", "Sure/0", "ReturnCondition/0"}));
    EXPECT_EQ(report->calls, (std::vector<std::string>{"GetReportData/2", "rs/0", "ReturnFilterTitle/0"}));
    EXPECT_TRUE(vb::Same(eng::LocDBConn(), AsVariant(other)));
    // The plug-in's own title collection must arrive as the same object, not as a copy.
    EXPECT_TRUE(vb::Same(obj->Title, Variant(title)));
    EXPECT_EQ(com::Get(obj->VectRs, "Count").ToLong(), 1);
}

TEST_F(RoadsTest, AFailingPluginEndsTheRunAndOldRowsDoNotPass) {
    test::Script s;
    filter->On("ShowCondition", [](Args&) { return Variant(); });
    filter->On("Sure", [](Args&) { return Variant(true); });
    // The return type is spelt out because the body only raises and has no value to deduce it
    // from.
    filter->On("ReturnCondition", [](Args&) -> Variant { vb::Raise(1001, "EngTest", "条件坏了"); });
    // Rows left from an earlier run. They must be gone after the failure, or a caller could take
    // them for the new result.
    obj->VectRs = Rows({"old"});
    script::OnMsgBox("条件坏了", ui::vbOK);
    EXPECT_FALSE(Run("FP"));
    EXPECT_FALSE(ResultOK());
    EXPECT_TRUE(obj->VectRs.IsNothing());
    EXPECT_TRUE(report->calls.empty());
}

TEST_F(RoadsTest, CancellingTheFilterPluginStopsRerunsUntilTheNextFullRun) {
    test::Script s;
    bool sure = false;
    filter->On("ShowCondition", [](Args&) { return Variant(); });
    // sure is captured by reference, so setting it to true later turns the same handler from
    // cancel to confirm.
    filter->On("Sure", [&](Args&) { return Variant(sure); });
    EXPECT_FALSE(Run("FP"));
    EXPECT_TRUE(obj->m_Cancelled);
    // After a cancel the rerun stops before the report plug-in; m_Cancelled stays set until a full
    // run is confirmed.
    EXPECT_FALSE(Rerun());
    EXPECT_TRUE(report->calls.empty());
    // A full run asks again.
    sure = true;
    filter->On("ReturnCondition", [](Args&) { return Variant("c"); });
    report->On("GetReportData", [](Args&) { return Rows({"a"}); });
    report->On("rs", [](Args&) { return Variant::Nothing(); });
    report->On("ReturnFilterTitle", [](Args&) { return Variant::Nothing(); });
    EXPECT_TRUE(Run("FP"));
    EXPECT_FALSE(obj->m_Cancelled);
}

TEST_F(RoadsTest, FailuresBeforeTheFilter) {
    test::Script s;
    struct Case { const char* key; const char* message; };
    // One key for each check, with the box it must bring. The key "nothing" has no row in
    // T_RepList, and PN shows that a NULL FRepSub still needs a plug-in name.
    const Case cases[] = {
        {"nothing", "报表不存在!"},
        {"PN", "报表插件名不可为空，请修改报表信息!"},
        {"PX", "插件类[EngTest.Missing]不存在或插件未被注册！"},
        // the report plug-in is tested before the filter plug-in
        {"FN", "插件类[EngTest.Missing]不存在或插件未被注册！"},
        {"FE", "报表过滤界面用到的插件名不可为空，请修改报表信息!"},
        {"FX", "报表过滤界面用到的插件类[EngTest.Missing]不存在或插件未被注册！"},
    };
    for (const Case& c : cases) {
        script::OnMsgBox(c.message, ui::vbOK);
        EXPECT_FALSE(Run(c.key)) << c.key;
        // Messages pile up over the loop, so the last one belongs to the current case.
        EXPECT_EQ(script::Messages().back().text, c.message);
        EXPECT_EQ(script::Messages().back().title, "Orvane提示");
    }
    // Holds for all six cases together: the filter plug-in was not called once.
    EXPECT_TRUE(filter->calls.empty());
    EXPECT_EQ(obj->RptID, 0);
}

TEST_F(RoadsTest, AReportPluginThatCannotBeMadeFailsTheDataRoad) {
    test::Script s;
    filter->On("ShowCondition", [](Args&) { return Variant(); });
    filter->On("Sure", [](Args&) { return Variant(true); });
    script::OnMsgBox("EngTest.Missing", ui::vbOK);
    EXPECT_FALSE(Run("FM"));
    EXPECT_FALSE(ResultOK());
    // 429 is the Visual Basic error for an object that cannot be created. The filter had been
    // confirmed, so the failure comes from the data road and not from the checks before it.
    EXPECT_NE(script::Messages().back().text.find("错误编号:429"), std::string::npos);
}

// A new object has no key, conditions or Result. Rerun and Refresh must return quietly without
// making any; no script is set up because no form or box is expected.
TEST_F(RoadsTest, ARerunBeforeAnyRunDoesNothing) {
    EXPECT_FALSE(Rerun());
    com::Call(Variant(static_cast<com::Object*>(obj.get())), "Refresh");
    EXPECT_TRUE(obj->Result.IsNothing());
    EXPECT_EQ(obj->ProgressBar(), nullptr);
}

}  // namespace
