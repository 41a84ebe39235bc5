// The login components against a demo account set: the dialog (driven by the
// test through the interaction service), the straight login, the login
// without a dialog, the property string they make, and a refused login that
// publishes nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>

#include "cmake/testenv/eventwait.h"
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "outside/common/shared.h"
#include "outside/tests/acctfixture.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "outside/login/session.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

using com::Variant;
using outside::test::Demo;
using outside::test::Find;
namespace script = ui::script;

namespace {

Variant NewLogin(const char* cls = "clsLogin") { return Variant(com::CreateObject(std::string("QELLogin.") + cls)); }

// Picks the demo account set in the login dialog.
void PickDemo(ui::Form& f) {
    auto& cbo = Find<ui::ComboBox>(f, "cboAcct");
    for (int i = 0; i < cbo.ListCount(); ++i)
        if (cbo.ItemData(i) == Demo().id) cbo.ListIndex(i);
}

// Fills the login dialog and presses OK.
void Enter(ui::Form& f, const std::string& user, const std::string& password) {
    Find<ui::TextBox>(f, "txtUser").Text("");
    ui::test::Type(Find<ui::TextBox>(f, "txtUser"), user);
    ui::test::Type(Find<ui::TextBox>(f, "txtPwd"), password);
    ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
}

// Every item of a login property string, in order.
std::vector<std::string> Keys(const std::string& props) {
    std::vector<std::string> keys;
    for (auto& [k, v] : outside::ParseProps(props)) keys.push_back(k);
    return keys;
}

class Login : public ::testing::Test {
protected:
    void SetUp() override {
        Demo();
        outside::test::NoContext();
    }
    static com::Ptr<outside::AppContext> Context() { return outside::AppContextHolder::Instance()->Current(); }
};

TEST_F(Login, DialogListsTheAccountSetsAndLogsIn) {
    ui::test::Script s;
    Variant login = NewLogin();
    std::vector<std::string> offered;
    script::OnModal("frmLogin", [&](ui::Form& f) {
        auto& cbo = Find<ui::ComboBox>(f, "cboAcct");
        for (int i = 0; i < cbo.ListCount(); ++i) offered.push_back(cbo.List(i));
        EXPECT_EQ(Find<ui::TextBox>(f, "txtPwd").PasswordChar(), "*");
        PickDemo(f);
        ui::test::Screenshot(f, "login");
        Enter(f, "Administrator", outside::test::kAdminPassword);
    });
    Variant show = true;
    EXPECT_EQ(com::Call(login, "Login", "super", "主控台", com::ByRef(show)).ToLong(), -1);
    // Each line says where its set lives; the session keeps the name alone.
    const std::string demoLine = Demo().name + "（" + std::filesystem::path(Demo().file).filename().string() + "）";
    EXPECT_NE(std::find(offered.begin(), offered.end(), demoLine), offered.end());

    // The stored spelling of the user, the account set and the session's values.
    EXPECT_EQ(com::Get(login, "UserName").ToString(), "administrator");
    EXPECT_EQ(com::Get(login, "AcctID").ToLong(), Demo().id);
    EXPECT_EQ(com::Get(login, "AcctName").ToString(), Demo().name);
    EXPECT_EQ(com::Get(login, "LogStatus").ToLong(), 1);
    EXPECT_EQ(com::Get(login, "SetupType").ToString(), "0");
    EXPECT_FALSE(com::Get(login, "UUID").ToString().empty());
    EXPECT_FALSE(com::Get(login, "IP").ToString().empty());
    EXPECT_FALSE(com::Get(login, "MachineName").ToString().empty());

    const std::string props = com::Get(login, "PropsString").ToString();
    EXPECT_EQ(Keys(props), (std::vector<std::string>{"ConnectString", "UserName", "UserID", "DBMS Name", "AcctType",
                                                     "SetupType", "SubID", "UUID", "ProductID"}));
    EXPECT_EQ(props.rfind("ConnectString={" + Demo().Connection() + "};UserName=administrator;UserID=16394;DBMS Name=",
                          0),
              0u);
    EXPECT_EQ(outside::PropItem(props, "AcctType"), com::Get(login, "AcctType").ToString());
    EXPECT_EQ(outside::PropItem(props, "SubID"), "super");
    EXPECT_EQ(outside::PropItem(props, "UUID"), com::Get(login, "UUID").ToString());
    EXPECT_EQ(outside::PropItem(props, "ProductID"), "R7R008R001");

    // The session is the process's application context.
    auto ctx = Context();
    ASSERT_TRUE(ctx->Initialised());
    EXPECT_EQ(ctx->User()->UserID, 16394);
    EXPECT_EQ(ctx->Text(), outside::ContextText(props));
    EXPECT_EQ(ctx->Connection()->State(), ado::adStateOpen);
    // The closing state reaches the process's shared properties: the demo
    // account set has its start period set.
    EXPECT_EQ(outside::SharedProperties::Get(int64_t(::getpid()), "AcctClosed").ToLong(), 1);
}

// Two registered account sets of one name (a copy listed with `acctset
// register`) are told apart in the list by their files: the file's name
// beside the name, the whole path where two such files share a name. A set
// whose name is its own is listed by its name alone; the entry the user
// picks is the set the login opens.
TEST_F(Login, TwoSetsOfOneNameAreListedWithTheirFiles) {
    ui::test::Script s;
    const std::filesystem::path dir = std::filesystem::path(Demo().file).parent_path();
    const std::string copy = (dir / "copy.db").string(), other = (dir / "other" / "demo.db").string();
    std::filesystem::create_directories(dir / "other");
    for (const std::string& target : {copy, other}) {
        std::filesystem::remove(target);
        auto cn = Demo().Open();
        ASSERT_EQ(sqlite3_exec(cn->Db(), ("VACUUM INTO " + ado::Quote(target)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    std::string listedAs;
    const int copyID = accountset::ReregisterAccountSet(Demo().name, copy, listedAs);
    ASSERT_EQ(listedAs, Demo().name);
    const int renamedID = accountset::RegisterAccountSet("门店账套", (dir / "shop.db").string());
    Variant login = NewLogin();
    std::vector<std::string> offered;
    script::OnModal("frmLogin", [&](ui::Form& f) {
        auto& cbo = Find<ui::ComboBox>(f, "cboAcct");
        for (int i = 0; i < cbo.ListCount(); ++i) offered.push_back(cbo.List(i));
        for (int i = 0; i < cbo.ListCount(); ++i)
            if (cbo.ItemData(i) == copyID) cbo.ListIndex(i);
        ui::test::Screenshot(f, "two-sets-of-one-name");
        Enter(f, "administrator", outside::test::kAdminPassword);
    });
    Variant show = true;
    EXPECT_EQ(com::Call(login, "Login", "super", "主控台", com::ByRef(show)).ToLong(), -1);
    EXPECT_EQ(com::Get(login, "AcctID").ToLong(), copyID);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"惠民连锁演示账套（copy.db）", "惠民连锁演示账套（demo.db）", "门店账套（shop.db）"}));

    // A third of that name whose file is called as the first's: the paths.
    const int otherID = accountset::RegisterAccountSet(Demo().name, other);
    offered.clear();
    script::OnModal("frmLogin", [&](ui::Form& f) {
        auto& cbo = Find<ui::ComboBox>(f, "cboAcct");
        for (int i = 0; i < cbo.ListCount(); ++i) offered.push_back(cbo.List(i));
        ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel"));
    });
    com::Call(NewLogin(), "Login", "super", "主控台", com::ByRef(show));
    std::vector<std::string> paths = {"惠民连锁演示账套（" + other + "）", "惠民连锁演示账套（" + Demo().file + "）",
                                      "惠民连锁演示账套（copy.db）", "门店账套（shop.db）"};
    std::sort(offered.begin(), offered.end());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(offered, paths);
    for (int id : {copyID, renamedID, otherID}) accountset::UnregisterAccountSet(id);
    outside::test::NoContext();
}

TEST_F(Login, WrongPasswordOrUnknownUserGetTheSameMessage) {
    ui::test::Script s;
    std::string pwdAfterTry = "?";
    script::OnMsgBox(outside::login::kRefused, ui::vbOK, 2);
    script::OnModal("frmLogin", [&](ui::Form& f) {
        PickDemo(f);
        Enter(f, "administrator", "wrong");
        pwdAfterTry = Find<ui::TextBox>(f, "txtPwd").Text();
        Enter(f, "nobody", outside::test::kAdminPassword);
        ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel"));
    });
    Variant login = NewLogin();
    Variant show = true;
    EXPECT_EQ(com::Call(login, "Login", "super", "主控台", com::ByRef(show)).ToLong(), 0);
    // The typed password is gone after each try; nothing was published.
    EXPECT_EQ(pwdAfterTry, "");
    EXPECT_TRUE(com::Get(login, "PropsString").IsEmpty());
    EXPECT_TRUE(com::Get(login, "UserName").IsEmpty());
    EXPECT_FALSE(Context()->Initialised());
    int refusals = 0;
    for (const auto& m : script::Messages())
        if (m.kind == "MsgBox") {
            EXPECT_EQ(m.text, outside::login::kRefused);
            ++refusals;
        }
    EXPECT_EQ(refusals, 2);
}

TEST_F(Login, StraightIntoTheAccountSetOfTheNumber) {
    ui::test::Script s;
    script::OnModal("frmLogin", [&](ui::Form& f) {
        auto& cbo = Find<ui::ComboBox>(f, "cboAcct");
        EXPECT_EQ(cbo.ListCount(), 1);
        EXPECT_EQ(cbo.Text(), Demo().name + "（" + std::filesystem::path(Demo().file).filename().string() + "）");
        EXPECT_FALSE(cbo.Enabled());
        Enter(f, "收银员01", outside::test::kCashierPassword);
    });
    Variant login = NewLogin();
    Variant number = Demo().id;
    EXPECT_TRUE(com::Call(login, "LoginStraight", "super", "主控台", com::ByRef(number)).ToBool());
    EXPECT_EQ(outside::PropsUserID(com::Get(login, "PropsString").ToString()), 16395);

    // An account set that is not registered: a message, no dialog, False.
    script::OnMsgBox("没有编号为 9999 的账套", ui::vbOK);
    Variant other = NewLogin();
    EXPECT_FALSE(com::Call(other, "LoginStraight", "super", "主控台", 9999).ToBool());
    EXPECT_TRUE(com::Get(other, "PropsString").IsEmpty());
}

TEST_F(Login, WithoutDialog) {
    Variant login = NewLogin("NoUILogin");
    EXPECT_EQ(com::Call(login, "Login", "super", "", Demo().id, "ADMINISTRATOR", outside::test::kAdminPassword).ToLong(),
              1);
    EXPECT_EQ(com::Get(login, "AcctName").ToString(), Demo().name);
    EXPECT_EQ(outside::PropItem(com::Get(login, "PropsString").ToString(), "UserName"), "administrator");
    // The demo account set has its periods, so it is not "closed".
    EXPECT_EQ(com::Get(login, "AcctClosed").ToLong(), 1);
    EXPECT_TRUE(Context()->Initialised());
}

TEST_F(Login, WithoutDialogRefusedAlikeAndNothingPublished) {
    std::vector<std::string> descriptions;
    for (auto [user, pwd] : {std::pair<const char*, const char*>{"administrator", "wrong"},
                             {"nobody", outside::test::kAdminPassword},
                             {"", ""}}) {
        Variant login = NewLogin("NoUILogin");
        Raised r = RaisedBy([&] { com::Call(login, "Login", "super", "", Demo().id, user, pwd); });
        EXPECT_EQ(r.number, 5) << user;
        EXPECT_EQ(r.source, "QELLogin.NoUILogin");
        descriptions.push_back(r.description);
        EXPECT_TRUE(com::Get(login, "PropsString").IsEmpty());
        EXPECT_FALSE(Context()->Initialised());
    }
    EXPECT_EQ(descriptions[0], descriptions[1]);
    EXPECT_EQ(descriptions[0], descriptions[2]);
    EXPECT_NE(descriptions[0].find(outside::login::kRefused), std::string::npos);
    // The password never shows in what the caller sees.
    EXPECT_EQ(descriptions[0].find("wrong"), std::string::npos);

    Raised r = RaisedBy([&] { com::Call(NewLogin("NoUILogin"), "Login", "super", "", 9999, "administrator", "x"); });
    EXPECT_EQ(r.number, 5);
    EXPECT_NE(r.description.find("9999"), std::string::npos);
}

TEST_F(Login, ForbiddenUserIsRefused) {
    auto cn = Demo().Open();
    cn->Execute("UPDATE t_User SET FForbidden = 1 WHERE FUserID = 16395");
    Raised r = RaisedBy([&] {
        com::Call(NewLogin("NoUILogin"), "Login", "super", "", Demo().id, "收银员01", outside::test::kCashierPassword);
    });
    cn->Execute("UPDATE t_User SET FForbidden = 0 WHERE FUserID = 16395");
    EXPECT_EQ(r.number, 5);
    EXPECT_FALSE(Context()->Initialised());
}

TEST_F(Login, BranchStartsOnlyWithItsInitialData) {
    Variant login = NewLogin();
    EXPECT_TRUE(com::Call(login, "InitBranch", Demo().AdminProps()).ToBool());   // head office
    auto cn = Demo().Open();
    cn->Execute("UPDATE t_SystemProfile SET FValue = '1' WHERE FCategory = 'IC' AND FKey = 'is_branch'");
    cn->Execute("DELETE FROM t_SystemProfile WHERE FCategory = 'IC' AND FKey = 'TransferInitFlag'");
    {
        ui::test::Script s;
        script::OnMsgBox("初始数据尚未从总部传入", ui::vbOK);
        EXPECT_FALSE(com::Call(login, "InitBranch", Demo().AdminProps()).ToBool());
    }
    cn->Execute("INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ('IC', 'TransferInitFlag', '1')");
    EXPECT_TRUE(com::Call(login, "InitBranch", Demo().AdminProps()).ToBool());
    cn->Execute("UPDATE t_SystemProfile SET FValue = '0' WHERE FCategory = 'IC' AND FKey = 'is_branch'");
    cn->Execute("DELETE FROM t_SystemProfile WHERE FCategory = 'IC' AND FKey = 'TransferInitFlag'");
}

}  // namespace

// With the account set chosen, the user name has the focus when the dialog opens.
TEST_F(Login, TheUserNameHasTheFocusWhenTheAccountSetIsChosen) {
    ui::test::Script s;
    bool userFocused = false;
    script::OnModal("frmLogin", [&](ui::Form& f) {
        ui::test::Process();
        userFocused = f.ActiveControl() == &Find<ui::TextBox>(f, "txtUser");
        ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel"));
    });
    Variant login = NewLogin();
    Variant number = Demo().id;
    EXPECT_FALSE(com::Call(login, "LoginStraight", "super", "主控台", com::ByRef(number)).ToBool());
    EXPECT_TRUE(userFocused);
}

// Account sets that are no account sets, or files that cannot serve as one:
// the user reads what is wrong with the file, never a statement.
TEST_F(Login, ABrokenAccountSetIsNamedWithoutSql) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(Demo().file).parent_path();
    const std::string empty = (dir / "empty.db").string();
    std::ofstream(empty).close();
    const std::string foreign = (dir / "foreign.db").string();
    {
        auto cn = com::New<ado::Connection>();
        std::ofstream(foreign).close();
        cn->Open(accountset::ConnectionText(foreign));
        cn->Execute("CREATE TABLE Notes (Id int, Text nvarchar(40))");
    }
    // Another program's database with users of its own.
    const std::string otherUsers = (dir / "other-users.db").string();
    {
        auto cn = com::New<ado::Connection>();
        std::ofstream(otherUsers).close();
        cn->Open(accountset::ConnectionText(otherUsers));
        cn->Execute("CREATE TABLE t_User (FUserID int, FName nvarchar(40), FPassword nvarchar(40))");
        cn->Execute("INSERT t_User VALUES (1, N'administrator', N'admin123')");
    }
    const std::string fifo = (dir / "fifo.db").string();
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string text = (dir / "text.db").string();
    std::ofstream(text) << std::string(4096, 'x');
    const std::string damaged = (dir / "damaged.db").string();
    fs::copy_file(Demo().file, damaged, fs::copy_options::overwrite_existing);
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        const std::string garbage(3900, '\x5A');
        f.write(garbage.data(), std::streamsize(garbage.size()));
    }
    struct Case {
        std::string name, file, says;
    } cases[] = {
        {"空账套", empty, "账套文件是空的（0 字节），不是有效的账套：" + empty},
        {"其他数据库", foreign, "文件不是账套（其中没有账套的用户表 t_User）：" + foreign},
        {"其他程序的用户表", otherUsers, "文件不是有效的账套（用户表 t_User 缺少登录所需的列）：" + otherUsers},
        {"管道", fifo, "“" + fifo + "”不是普通文件，不是账套文件"},
        {"空设备", "/dev/null", "“/dev/null”不是普通文件，不是账套文件"},
        {"文件夹", dir.string(), "“" + dir.string() + "”是一个文件夹，不是账套文件"},
        {"文本文件", text, "文件不是数据库文件，或已损坏：" + text},
        {"损坏的账套", damaged, "数据库文件已损坏：" + damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::test::Script s;
        const int id = accountset::RegisterAccountSet(c.name, c.file);
        script::OnMsgBox(c.says, ui::vbOK);
        script::OnModal("frmLogin", [&](ui::Form& f) {
            Enter(f, "administrator", outside::test::kAdminPassword);
            ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel"));
        });
        Variant login = NewLogin();
        Variant number = id;
        EXPECT_FALSE(com::Call(login, "LoginStraight", "super", "主控台", com::ByRef(number)).ToBool());
        std::string shown = "(no message)";
        for (const auto& m : script::Messages())
            if (m.kind == "MsgBox") shown = m.text;
        EXPECT_EQ(shown, "无法登录账套“" + c.name + "”：" + c.says);
        // Where the check of account sets names the file's fault, the login names it alike.
        if (c.says.find("账套") != std::string::npos) EXPECT_EQ(accountset::CheckAccountSet(c.file), c.says);
        for (const char* sql : {"SELECT", "select", "SQL", "FPwdHash"})
            EXPECT_EQ(shown.find(sql), std::string::npos) << shown;
        accountset::UnregisterAccountSet(id);
    }
    std::filesystem::remove(fifo);
}

// An account set on a read-only file is read as it is: the login, which
// only reads, goes through, and says once that nothing can be saved.
TEST_F(Login, AReadOnlyAccountSetLogsIn) {
    namespace fs = std::filesystem;
    ui::test::Script s;
    const std::string readOnly = (fs::path(Demo().file).parent_path() / "readonly.db").string();
    fs::copy_file(Demo().file, readOnly, fs::copy_options::overwrite_existing);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const int id = accountset::RegisterAccountSet("只读账套", readOnly);
    script::OnMsgBox("账套文件只读，只能查询，不能保存", ui::vbOK);
    script::OnModal("frmLogin", [&](ui::Form& f) { Enter(f, "administrator", outside::test::kAdminPassword); });
    Variant login = NewLogin();
    Variant number = id;
    EXPECT_TRUE(com::Call(login, "LoginStraight", "super", "主控台", com::ByRef(number)).ToBool());
    // Said once: the set can only be read.
    std::vector<std::string> said;
    for (const auto& m : script::Messages())
        if (m.kind == "MsgBox") said.push_back(m.text);
    EXPECT_EQ(said, std::vector<std::string>{"账套文件只读，只能查询，不能保存"});
    accountset::UnregisterAccountSet(id);
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
    outside::test::NoContext();
}

namespace {

// Whether a window with that caption is up.
bool WindowShown(const QString& caption) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == caption) return true;
    return false;
}

}  // namespace

// A copy of the demo set as sets were made before their collation had a
// name: text columns naming NOCASE, no mark; then: SQL run on it afterwards.
std::string OlderCopyOfDemo(const std::string& name, const char* then = nullptr) {
    namespace fs = std::filesystem;
    const std::string older = (fs::path(Demo().file).parent_path() / name).string();
    fs::copy_file(Demo().file, older, fs::copy_options::overwrite_existing);
    for (const char* sql : {"PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = "
                            "replace(sql, 'COLLATE Chinese_PRC_CI_AS', 'COLLATE NOCASE'); "
                            "PRAGMA writable_schema = OFF; PRAGMA user_version = 0;",
                            then}) {
        if (!sql) continue;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(older.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    return older;
}

// An older set whose unique keys the new rule would make equal keeps its
// rule: the login says once which keys clash and how to resolve them, and
// compares the users' names by the kept rule, as every other connection does.
TEST_F(Login, AnOlderSetThatKeepsItsRuleSaysWhyOnceAndComparesByIt) {
    namespace fs = std::filesystem;
    ui::test::Script s;
    // Its indexes filed by SQLite's NOCASE, a user and two keys that differ only in case.
    const std::string older = OlderCopyOfDemo(
        "kept.db", "REINDEX; UPDATE t_User SET FName = 'administratör' WHERE FUserID = 16395; "
                   "INSERT INTO ICReportKeywords (FKeyword, FCaption, FValueType) VALUES "
                   "('#CAFÉ#', 'a', 1), ('#café#', 'b', 1);");
    const int id = accountset::RegisterAccountSet("保留旧规则的账套", older);
    auto logIn = [&](const std::string& user, const std::string& password) {
        script::OnModal("frmLogin", [&](ui::Form& f) {
            Enter(f, user, password);
            ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel"));
        });
        Variant login = NewLogin();
        Variant number = id;
        return com::Call(login, "LoginStraight", "super", "主控台", com::ByRef(number)).ToBool();
    };
    auto boxes = [] {
        std::vector<std::string> said;
        for (const auto& m : script::Messages())
            if (m.kind == "MsgBox") said.push_back(m.text);
        return said;
    };
    script::OnMsgBox("ICReportKeywords.FKeyword：“#CAFÉ#”与“#café#”", ui::vbOK);
    EXPECT_TRUE(logIn("administrator", outside::test::kAdminPassword));
    std::vector<std::string> said = boxes();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("修改或删除其中重复的键值后，再次登录该账套时即改用新规则"), std::string::npos) << said[0];
    // The user's name compared as the file compares it: 'Ö' is not 'ö' there.
    script::OnMsgBox(outside::login::kRefused, ui::vbOK);
    EXPECT_FALSE(logIn("ADMINISTRATÖR", outside::test::kCashierPassword));
    EXPECT_TRUE(logIn("administratör", outside::test::kCashierPassword));
    // Said once.
    said = boxes();
    EXPECT_EQ(said.size(), 2u);
    auto cn = com::New<ado::Connection>();
    cn->Open(accountset::ConnectionText(older));
    EXPECT_EQ(cn->Execute("select count(*) as n from t_User where FName = N'ADMINISTRATÖR'")->Value("n").Lng(), 0);
    EXPECT_EQ(cn->Execute("select count(*) as n from ICReportKeywords where FKeyword = N'#café#'")->Value("n").Lng(), 1);
    // Resolved, the next login brings the set to the rule.
    cn->Execute("delete from ICReportKeywords where FKeyword = N'#CAFÉ#'");
    cn->Close();
    EXPECT_TRUE(logIn("administrator", outside::test::kAdminPassword));
    EXPECT_EQ(boxes().size(), 2u);
    cn->Open(accountset::ConnectionText(older));
    EXPECT_EQ(cn->Execute("select count(*) as n from t_User where FName = N'ADMINISTRATÖR'")->Value("n").Lng(), 1);
    cn->Close();
    EXPECT_EQ(accountset::CheckAccountSet(older), "");
    accountset::UnregisterAccountSet(id);
    outside::test::NoContext();
}

// The progress window of the first login to an older set is on the screen,
// painted, from the first moment the login lets events through after OK,
// and painted again while the work goes on (here: while another program
// holds the set for a moment before it can be prepared).
TEST_F(Login, ThePreparingWindowIsPaintedBeforeTheWorkAndAsItGoes) {
    namespace fs = std::filesystem;
    ui::test::Script s;
    const std::string older = OlderCopyOfDemo("older-painted.db");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(older.c_str(), &holder), SQLITE_OK);
    const int id = accountset::RegisterAccountSet("较早的账套（画面）", older);
    struct Sighting {
        qint64 ms;
        std::string caption;
        int colours;
        QImage shown;
    };
    std::vector<Sighting> seen;
    std::atomic<bool> sighted{false};
    QElapsedTimer sinceOK;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowTitle() != "正在准备账套") continue;
            std::string caption;
            if (auto* label = w->findChild<QLabel*>()) caption = label->text().toStdString();
            Sighting one{sinceOK.elapsed(), caption, 0, {}};
            one.colours = ui::test::ColoursOnScreen(w, &one.shown);
            seen.push_back(std::move(one));
            sighted = true;
        }
    });
    look.start(0);
    // Another program writes for a moment: the preparing waits for it. The
    // moment is counted from the window's first sighting, so that a busy
    // machine's slow start of the login does not use it up.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([&] {
        qel::test::WaitUntil([&] { return sighted.load(); },
                             [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    });
    script::OnModal("frmLogin", [&](ui::Form& f) {
        sinceOK.start();
        Enter(f, "administrator", outside::test::kAdminPassword);
    });
    Variant login = NewLogin();
    Variant number = id;
    const bool in = com::Call(login, "LoginStraight", "super", "主控台", com::ByRef(number)).ToBool();
    release.join();
    look.stop();
    sqlite3_close(holder);
    EXPECT_TRUE(in);
    ASSERT_FALSE(seen.empty());
    // Painted at the first look and at every look after it.
    for (const Sighting& one : seen) EXPECT_GT(one.colours, 1) << "unpainted at " << one.ms << " ms";
    EXPECT_NE(seen.front().caption.find("较早的账套（画面）"), std::string::npos) << seen.front().caption;
    {
        const char* out = std::getenv("QEL_TEST_OUTPUT");
        const fs::path dir = out ? fs::path(out) : fs::temp_directory_path() / "qel-test-output";
        fs::create_directories(dir);
        seen.front().shown.save(QString::fromStdString((dir / "Login.PreparingWindow-first.png").string()));
    }
    ::testing::Test::RecordProperty("first_painted_ms", std::to_string(seen.front().ms));
    // Told as it goes: the seconds it has taken.
    EXPECT_NE(seen.back().caption, seen.front().caption);
    // (a second at least: the other program wrote for 1.5 s; more on a busy machine)
    const size_t used = seen.back().caption.find("已用 ");
    ASSERT_NE(used, std::string::npos) << seen.back().caption;
    EXPECT_GE(std::atoi(seen.back().caption.c_str() + used + std::strlen("已用 ")), 1) << seen.back().caption;
    EXPECT_NE(seen.back().caption.find(" 秒", used), std::string::npos) << seen.back().caption;
    accountset::UnregisterAccountSet(id);
    outside::test::NoContext();
}

// The first open of an account set made before its collation had a name
// prepares it (every index filed again under the rule): the login shows its
// progress window meanwhile, and afterwards the set names its rule.
TEST_F(Login, AnOlderSetIsPreparedWithItsProgressShown) {
    namespace fs = std::filesystem;
    ui::test::Script s;
    const std::string older = OlderCopyOfDemo("older.db");
    const int id = accountset::RegisterAccountSet("较早的账套", older);
    bool shown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { shown = shown || WindowShown("正在准备账套"); });
    look.start(0);
    script::OnModal("frmLogin", [&](ui::Form& f) { Enter(f, "administrator", outside::test::kAdminPassword); });
    Variant login = NewLogin();
    Variant number = id;
    EXPECT_TRUE(com::Call(login, "LoginStraight", "super", "主控台", com::ByRef(number)).ToBool());
    look.stop();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(WindowShown("正在准备账套"));
    for (const auto& m : script::Messages()) EXPECT_NE(m.kind, "MsgBox") << m.text;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(older.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%COLLATE NOCASE%'", -1,
                                     &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    EXPECT_EQ(accountset::CheckAccountSet(older), "");
    accountset::UnregisterAccountSet(id);
    outside::test::NoContext();
}
