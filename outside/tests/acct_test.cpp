// The account-set services against a demo account set: system profile,
// operation log, rights, ledger data, the query servers, the task lock and
// the application-context holder.
#include <gtest/gtest.h>

#include "outside/common/appcontext.h"
#include "outside/tests/acctfixture.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "platform/win/station.h"

using com::Args;
using com::Variant;
using outside::test::Demo;
using outside::test::Find;

namespace {

// Wraps the new object in a Variant, the form in which com::Call and com::Get are given it here.
Variant New(const char* progid) { return Variant(com::CreateObject(progid)); }

// Runs a query and returns the first column of its first row, so it suits a SELECT COUNT(*). The
// values fill the question marks of the statement in order.
int64_t Count(const std::string& sql, const std::vector<Variant>& values = {}) {
    auto cn = Demo().Open();
    auto rs = ado::Query(*cn, sql, values);
    return int64_t(rs->Value(0).Dbl());
}

// Logs the administrator in, as the console's login does.
void LogIn(const std::string& props) { outside::AppContextHolder::Instance()->NewContext(props); }

// Each test starts logged out, which the tests that expect an error before the login rely on. The
// account set itself is not reset between tests, so a test that changes rows compares against a
// count taken before, or puts the rows back at its end.
class Acct : public ::testing::Test {
protected:
    void SetUp() override {
        Demo();
        outside::test::NoContext();
    }
};

TEST_F(Acct, SystemProfileByPropertyString) {
    Variant p = New("QELJOSBase.SystemProfile");
    // Category and key are found without regard to letter case, as the next lookup shows, and an
    // unknown key gives an empty text instead of an error.
    EXPECT_EQ(com::Call(p, "GetProfile", Demo().AdminProps(), "IC", "is_branch").ToString(), "0");
    EXPECT_EQ(com::Call(p, "GetProfile", Demo().AdminProps(), "ic", "QUANTITYDIGITCOUNT").ToString(), "2");
    EXPECT_EQ(com::Call(p, "GetProfile", Demo().AdminProps(), "IC", "NoSuchKey").ToString(), "");
    // A property string that names no account set says so.
    Raised r = RaisedBy([&] { com::Call(p, "GetProfile", "UserName=x;UserID=1;", "IC", "is_branch"); });
    EXPECT_EQ(r.number, 5);
    EXPECT_NE(r.description.find("连接串"), std::string::npos);
}

TEST_F(Acct, OperationLogRowsAndTheirCount) {
    // The log may already hold rows, so the test checks the growth: one row from each of the two
    // writers makes before + 2.
    const int64_t before = Count("SELECT COUNT(*) FROM t_Log");
    // The two log writers order their arguments differently: TransLog takes the property string
    // last, LogServer takes it first and the machine name near the end.
    com::Call(New("QELMSystem.TransLog"), "WriteLog", "SYS005", 5, "操作", Demo().AdminProps());
    Variant caption = "科目";
    com::Call(New("QELJOSBase.LogServer"), "WriteLog", Demo().AdminProps(), "K810008", 1, com::ByRef(caption), "POS1",
              "APPSRV");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_Log"), before + 2);
    // TransLog was given no machine name, so its row must carry this computer's name. The user id
    // 16394 is the administrator's and comes from the property string.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_Log WHERE FFunctionID = 'SYS005' AND FStatement = 5 AND FUserID = 16394 "
                    "AND FDescription = '操作' AND FMachineName = ?",
                    {win::GetComputerName()}),
              1);
    // LogServer stores the machine name it was passed, not that of the computer it runs on.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_Log WHERE FFunctionID = 'K810008' AND FStatement = 1 AND "
                    "FDescription = '科目' AND FMachineName = 'POS1' AND FDate IS NOT NULL"),
              1);
    // A log of ordinary size asks for no clearing.
    EXPECT_EQ(com::Call(New("QELJOSBase.LogServer"), "GetLogCount", Demo().AdminProps()).ToLong(), 0);
}

TEST_F(Acct, RightsFromTheRightsTables) {
    Variant s = New("QELJOSBase.SecurityInfo");
    // One rights question: object type, object id and the bit asked for, with the expected answer.
    // The same cashier row grants bit 1 and refuses bit 32, so the mask has to be tested and not
    // just the row's presence.
    struct Case {
        std::string props;
        int type, id, mask;
        bool allowed;
    } cases[] = {
        {Demo().AdminProps(), 27, 100, 32, true},        // administrators hold every right
        {Demo().CashierProps(), 40, 1900, 1, true},       // the cashier's own row
        {Demo().CashierProps(), 40, 1900, 32, false},     // not that bit
        {Demo().CashierProps(), 40, 1600, 1, false},      // no row for the object
        {Demo().CashierProps(), 81, 1, 0x100000, true},
    };
    // The cases run twice, first silently and then with telling on. The answers must be the same
    // both times; the second round adds a message for each of the two refusals.
    for (bool tell : {false, true}) {
        ui::test::Script script;
        for (auto& c : cases) {
            // Asked to tell, a refusal is told to the user.
            if (tell && !c.allowed) ui::script::OnMsgBox("对不起，您没有相应的权限！", ui::vbOK);
            // The component takes these four by reference, so it gets fresh copies and the table
            // of cases stays as written for the second round.
            Variant props = c.props, type = c.type, id = c.id, mask = c.mask;
            EXPECT_EQ(com::Call(s, "AccessCheck", com::ByRef(props), com::ByRef(type), com::ByRef(id),
                                com::ByRef(mask), tell, "QELMain.MDIMain")
                          .ToBool(),
                      c.allowed)
                << c.type << "/" << c.id << "/" << c.mask;
        }
    }
}

TEST_F(Acct, LedgerDataNeedsALogin) {
    Variant g = New("QELJOCGLView.GLData");
    // Error 91 is the "object variable not set" error. The same object works after the login
    // below, so it looks for the context when it is called and not when it is created.
    EXPECT_EQ(ErrorOf([&] { com::Get(g, "SystemProfile"); }), 91);
    LogIn(Demo().CashierProps());
    // No property string is passed here, so the rights are those of the logged-in user. The second
    // question is one that the administrator passes in the rights test and the cashier must fail.
    EXPECT_TRUE(com::Call(g, "AccessCheck", 40, 1900, 1).ToBool());
    EXPECT_FALSE(com::Call(g, "AccessCheck", 27, 100, 32).ToBool());
    Variant p = com::Get(g, "SystemProfile");
    // Both reads must give the same object, not two equal ones.
    EXPECT_TRUE(vb::Same(p, com::Get(g, "SystemProfile")));
    // The last argument is the default. QuantityDigitCount is stored, so its 2 wins over the 4;
    // the missing key on the next line gives the 4 back.
    EXPECT_EQ(com::Call(p, "GetSystemProfile", "IC", "QuantityDigitCount", Variant::Integer(4)).ToString(), "2");
    EXPECT_EQ(com::Call(p, "GetSystemProfile", "IC", "NoSuchKey", Variant::Integer(4)).ToLong(), 4);
    EXPECT_EQ(com::Get(p, "CompanyName").ToString(), "惠民连锁超市有限公司");
    // The current year and period are those of the demo's day.
    EXPECT_EQ(com::Call(p, "glGetCurrentYear").ToLong(), Demo().day.year());
    EXPECT_EQ(com::Call(p, "glGetCurrentPeriod").ToLong(), Demo().day.month());
    // A fiscal period's first day: the periods are the calendar months.
    Variant year = 2024, month = 3;
    EXPECT_EQ(vb::DateText(com::Call(p, "GLGetPeriodDate", com::ByRef(year), com::ByRef(month)).ToDate()), "2024/3/1");
    // month was passed by reference, so changing it in place is enough. Period 13 must raise error
    // 5 and not roll over into January 2025.
    month = 13;
    EXPECT_EQ(ErrorOf([&] { com::Call(p, "GLGetPeriodDate", com::ByRef(year), com::ByRef(month)); }), 5);
    // The demo account set authorises branch shops and cashiers per user.
    EXPECT_TRUE(com::Call(g, "GetNeedAuthority").ToBool());
    EXPECT_EQ(com::Call(g, "GetAuthItemClassList").ToString(), "46,49");

    // The profile is kept until it is refreshed.
    auto cn = Demo().Open();
    // These updates go straight to the table, past the profile object. The old answer must
    // therefore still come back until Refresh is called.
    cn->Execute("UPDATE t_SystemProfile SET FValue = '0' WHERE FCategory = 'IC' AND FKey = 'NeedAuthority'");
    cn->Execute("UPDATE t_SystemProfile SET FValue = '4,46' WHERE FCategory = 'IC' AND FKey = 'AuthItemClassList'");
    EXPECT_TRUE(com::Call(g, "GetNeedAuthority").ToBool());
    Variant yes = true;
    com::Call(g, "Refresh", com::ByRef(yes));
    EXPECT_FALSE(com::Call(g, "GetNeedAuthority").ToBool());
    EXPECT_EQ(com::Call(g, "GetAuthItemClassList").ToString(), "4,46");
    // Puts the stored values back, because the other tests work on the same account set.
    cn->Execute("UPDATE t_SystemProfile SET FValue = '1' WHERE FCategory = 'IC' AND FKey = 'NeedAuthority'");
    cn->Execute("UPDATE t_SystemProfile SET FValue = '46,49' WHERE FCategory = 'IC' AND FKey = 'AuthItemClassList'");
}

TEST_F(Acct, LookUpsShowTheAccountSetsRows) {
    Variant v = New("QELJOCGLView.GLView");
    EXPECT_EQ(ErrorOf([&] { com::Call(v, "UnitShowList", 7); }), 91);
    LogIn(Demo().AdminProps());
    ui::test::Script script;

    // An item look-up of goods (class 4): the user picks the second row.
    std::string first, title;
    // The handler fills these variables while the look-up call below is running, so they can be
    // checked once that call has returned.
    int rows = 0;
    ui::script::OnModal("frmDataList", [&](ui::Form& f) {
        auto& list = Find<ui::ListView>(f, "lvwRows");
        rows = list.ItemCount();
        title = f.Caption();
        // Guards the use of the second row below. A failed ASSERT inside the handler leaves the
        // handler alone, not the whole test.
        ASSERT_GE(rows, 2);
        first = list.Item(2)->Text();
        list.SelectedItem(list.Item(2));
        ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
    });
    Variant opts = Variant(com::CreateObject("Trellis.Dictionary"));
    // The two arguments in the middle are left out on purpose, and the options dictionary goes by
    // reference.
    Variant picked = com::Call(v, "itemlookup", Variant::Integer(4), Variant::Missing(), Variant::Missing(),
                               com::ByRef(opts));
    EXPECT_TRUE(com::Get(picked, "ReturnOK").ToBool());
    // The number returned must be the text of the second row, which shows that the selection made
    // in the dialog is what comes back.
    EXPECT_EQ(com::Get(com::Get(picked, "ReturnObject"), "Number").ToString(), first);
    // The list must have as many rows as there are goods not marked deleted.
    EXPECT_EQ(rows, Count("SELECT COUNT(*) FROM t_Item WHERE FItemClassID = 4 AND FDeleted = 0"));

    // A list to view: the units; closing it picks nothing.
    ui::script::OnModal("frmDataList", [&](ui::Form& f) {
        EXPECT_EQ(f.Caption(), "计量单位");
        EXPECT_EQ(Find<ui::ListView>(f, "lvwRows").ItemCount(), Count("SELECT COUNT(*) FROM t_MeasureUnit"));
        ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
    });
    // The handler clicks cmdOK just as in the look-up, yet a list that is for viewing returns
    // Empty.
    EXPECT_TRUE(com::Call(v, "UnitShowList", 7).IsEmpty());

    // Data the account set does not keep is said to be missing.
    ui::script::OnModal("frmDataList", [&](ui::Form& f) {
        EXPECT_EQ(Find<ui::Label>(f, "lblInfo").Caption(), "本账套没有凭证字资料。");
        EXPECT_EQ(Find<ui::ListView>(f, "lvwRows").ItemCount(), 0);
        ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
    });
    com::Call(v, "VoucherGroupShowList");

    // The answer is queued first, because the message comes up during the call; after telling the
    // user, the call returns False.
    ui::script::OnMsgBox("无法生成助记码", ui::vbOK);
    EXPECT_FALSE(com::Call(v, "HelpCodeUpdate").ToBool());
}

TEST_F(Acct, QueryServersGiveDisconnectedRecordSets) {
    // Both servers must behave alike, so the same checks run on each pair of program id and member
    // name.
    for (auto [progid, member] : {std::pair<const char*, const char*>{"QELMAppConnection.AppConnection", "Execute"},
                                  {"QELMClass.ClassInfo", "GetData"}}) {
        // The order by user id puts the administrator, 16394, in the first of the two rows, which
        // the check of FName after MoveFirst depends on.
        Variant rs = com::Call(New(progid), member, Demo().AdminProps(),
                               "select FUserID, FName from t_User where FUserID >= 16394 order by FUserID");
        EXPECT_EQ(com::Get(rs, "RecordCount").ToLong(), 2) << progid;
        // The record set has no connection left, so moving to the last row and back must work on
        // the rows it holds itself.
        EXPECT_TRUE(com::Get(rs, "ActiveConnection").IsNothing()) << progid;
        com::Call(rs, "MoveLast");
        com::Call(rs, "MoveFirst");
        EXPECT_EQ(com::Get(com::Get(rs, "Fields", "FName"), "Value").ToString(), "administrator");
    }
    // The database's failure must reach the caller as a raised error; which number it has is left
    // open.
    Raised r = RaisedBy([&] { com::Call(New("QELMClass.ClassInfo"), "Getdata", Demo().AdminProps(), "select * from t_Nothing"); });
    EXPECT_NE(r.number, 0);
}

TEST_F(Acct, TaskLockOneHolderAtATime) {
    Variant m = New("QELNetControl.Mutex");
    Variant admin = Demo().AdminProps(), cashier = Demo().CashierProps();
    // Asks for one fixed task, so every call competes for the same lock, and only user, station
    // and lock type vary. Type 1 takes the lock and returns a task id above 0, or 0 when another
    // holder has it. Type 0 just asks, and returns 1 when the lock is free and 0 when it is held.
    auto exec = [&](Variant& props, const char* station, int lockType) {
        Variant sub = 2, func = "CG_Order", st = station, type = Variant::Integer(int16_t(lockType)),
                year = Variant::Integer(2024), period = Variant::Integer(3);
        return com::Call(m, "TaskExec", com::ByRef(props), com::ByRef(sub), com::ByRef(func), com::ByRef(st),
                         com::ByRef(type), com::ByRef(year), com::ByRef(period))
            .ToLong();
    };
    const int32_t task = exec(admin, "POS1", 1);
    ASSERT_GT(task, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_TaskLock WHERE FUserID = 16394 AND FMachineName = 'POS1'"), 1);
    // Another user (or station) cannot take it, nor even finds it free.
    EXPECT_EQ(exec(cashier, "POS2", 1), 0);
    EXPECT_EQ(exec(cashier, "POS2", 0), 0);
    // The same user at another station is refused too: the holder is the user and the station
    // together.
    EXPECT_EQ(exec(admin, "POS2", 1), 0);
    // The holder may take it again.
    EXPECT_GT(exec(admin, "POS1", 1), 0);
    Variant t = task;
    // The holder took the lock twice, but one commit frees it, so the takes are not counted. The
    // second commit finds nothing to release and returns False.
    EXPECT_TRUE(com::Call(m, "CommitTask", com::ByRef(admin), com::ByRef(t)).ToBool());
    EXPECT_FALSE(com::Call(m, "CommitTask", com::ByRef(admin), com::ByRef(t)).ToBool());
    EXPECT_EQ(exec(cashier, "POS2", 0), 1);
    const int32_t second = exec(cashier, "POS2", 1);
    EXPECT_GT(second, 0);
    // Clearing the cashier's tasks at POS2 (also its remote sessions) frees it.
    Variant computer = "POS2";
    EXPECT_TRUE(com::Call(m, "KillTaskByUserID", com::ByRef(cashier), com::ByRef(computer)).ToBool());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_TaskLock"), 0);
    // The administrator can take the lock only because the cashier's was cleared. It is cleared
    // again below, which leaves the lock table empty for other tests.
    EXPECT_GT(exec(admin, "POS1", 1), 0);
    computer = "POS1";
    com::Call(m, "KillTaskByUserID", com::ByRef(admin), com::ByRef(computer));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_TaskLock"), 0);
}

TEST_F(Acct, ContextHolderOperationsByPosition) {
    Variant h = New("QELAppContext.Holder");
    EXPECT_TRUE(vb::Same(h, New("QELAppContext.Holder")));   // one holder per process
    // Calls the holder by member id, without names. Id 1 reads the current context as a property;
    // ids 3, 4 and 5 are methods without arguments that begin a re-login, end the session and
    // cancel a re-login. Id 2 needs a property string, so it is invoked separately.
    auto call = [&](int id) {
        Args none;
        return com::InvokeId(h, id, id == 1 ? com::PropGet : com::Method, none);
    };
    Args props = Args::Of(Demo().AdminProps());
    // Id 2 logs in and returns the new context, which must be the very object that id 1 then
    // gives.
    Variant admin = com::InvokeId(h, 2, com::Method, props);
    EXPECT_TRUE(vb::Same(call(1), admin));
    EXPECT_EQ(com::Get(com::Get(admin, "User"), "UserID").ToLong(), 16394);
    EXPECT_EQ(com::Get(com::Get(admin, "Connection"), "State").ToLong(), ado::adStateOpen);

    // A re-login that is cancelled goes back to the context it had.
    call(3);
    call(5);
    EXPECT_TRUE(vb::Same(call(1), admin));
    // A re-login that succeeds replaces it, and a later cancel changes nothing.
    call(3);
    Args cashier = Args::Of(Demo().CashierProps());
    Variant c = com::InvokeId(h, 2, com::Method, cashier);
    call(5);
    EXPECT_TRUE(vb::Same(call(1), c));
    EXPECT_EQ(com::Get(c, "ContextText").ToString(), outside::ContextText(Demo().CashierProps()));
    // The end of the session.
    call(4);
    // After the end of the session id 1 still gives an object that can be read, but its Connection
    // is Nothing.
    EXPECT_TRUE(com::Get(call(1), "Connection").IsNothing());
}

}  // namespace

namespace {

TEST_F(Acct, CardServerQueriesTheCurrentContextsAccountSet) {
    // ExecQuery takes no property string, so the account set can only come from the current login.
    // The server is created before that login and must still find it afterwards.
    Variant server = New("QELMCardManage.MCMaintain");
    // No login yet: nothing to query.
    EXPECT_EQ(RaisedBy([&] { com::Call(server, "ExecQuery", "SELECT 1"); }).number, 5);

    LogIn(Demo().AdminProps());
    Variant sql = "SELECT FValue FROM t_SystemProfile WHERE FCategory = 'IC' AND FKey = 'is_branch'";
    Variant rs = com::Call(server, "ExecQuery", com::ByRef(sql));
    EXPECT_EQ(com::Get(com::Get(rs, "Fields", "FValue"), "Value").ToString(), "0");
    // The rows stay readable without the connection.
    EXPECT_TRUE(com::Get(rs, "ActiveConnection").IsNothing() || com::Get(rs, "ActiveConnection").IsEmpty());
}

TEST_F(Acct, ClassUpdateRunsTheBatchAllOrNothing) {
    Variant updater = New("QELMClass.ClassUpdate");
    // The category QELTEST marks the rows of this test, so they can be counted and deleted without
    // touching real settings.
    const std::string insert = "INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ('QELTEST', 'K1', '1')";
    // A batch is an array of SQL statements, wrapped in a Variant and passed by reference.
    vb::Array good(std::vector<Variant>{Variant(insert)});
    Variant batch(good);
    com::Call(updater, "UpdateBatch", Demo().AdminProps(), com::ByRef(batch));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_SystemProfile WHERE FCategory = 'QELTEST'"), 1);

    // A failing statement undoes the ones before it.
    vb::Array bad(std::vector<Variant>{
        Variant("INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ('QELTEST', 'K2', '2')"),
        Variant("INSERT INTO t_NoSuchTable VALUES (1)")});
    Variant badBatch(bad);
    EXPECT_NE(RaisedBy([&] { com::Call(updater, "UpdateBatch", Demo().AdminProps(), com::ByRef(badBatch)); }).number, 0);
    // The count stays at 1, the K1 row of the first batch. The K2 insert is valid in itself, so
    // without the rollback the count would be 2.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_SystemProfile WHERE FCategory = 'QELTEST'"), 1);
    // Removes the committed K1 row, since the account set is shared with the other tests.
    auto cn = Demo().Open();
    cn->Execute("DELETE FROM t_SystemProfile WHERE FCategory = 'QELTEST'");
}

}  // namespace
