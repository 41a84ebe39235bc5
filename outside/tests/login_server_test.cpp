// The login components against an account set in a database of the suite's
// PostgreSQL cluster, listed for the login as an administrator lists it
// (`acctset register`): the users and passwords of the account set, as on a
// file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDate>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "accountset/accountset.h"
#include "cmake/testenv/pgtest.h"
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "outside/login/session.h"
#include "outside/tests/acctfixture.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"

using com::Variant;
using outside::test::Find;
namespace script = ui::script;

namespace {

constexpr const char* kName = "惠民连锁服务器账套";

Variant NewLogin(const char* cls) { return Variant(com::CreateObject(std::string("QELLogin.") + cls)); }

// The login dialog's lines, the one of set id chosen.
std::vector<std::string> OfferedPicking(ui::Form& f, int id) {
    std::vector<std::string> offered;
    auto& cbo = Find<ui::ComboBox>(f, "cboAcct");
    for (int i = 0; i < cbo.ListCount(); ++i) {
        offered.push_back(cbo.List(i));
        if (cbo.ItemData(i) == id) cbo.ListIndex(i);
    }
    return offered;
}

// The cashier's user and password typed into the login dialog, then OK.
void EnterCashier(ui::Form& f) {
    Find<ui::TextBox>(f, "txtUser").Text("");
    ui::test::Type(Find<ui::TextBox>(f, "txtUser"), "收银员01");
    ui::test::Type(Find<ui::TextBox>(f, "txtPwd"), "123456");
    ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
}

// The test program's server set, made once and listed as the only one.
class ServerLogin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        if (!qel::test::TestPgServer(server_, why)) return;
        if (!std::getenv("QEL_CONFIG_DIR")) {
            config_ = std::filesystem::temp_directory_path() / ("qel-srvlogin-" + std::to_string(::getpid()));
            ::setenv("QEL_CONFIG_DIR", config_.c_str(), 1);
        }
        db_ = std::make_unique<qel::test::PgDatabase>(server_, "login");
        accountset::CreateOptions options;
        options.today = QDate(1899, 12, 30).addDays(qint64(vb::Date().serial)).toString("yyyy-MM-dd").toStdString();
        accountset::CreateInDatabase(db_->ConnectionText(), options);
        for (const auto& e : accountset::RegisteredAccountSets()) accountset::UnregisterAccountSet(e.id);
        std::string listedAs, stored;
        id_ = accountset::RegisterServerAccountSet(kName, db_->ConnectionText(), false, listedAs, stored);
    }
    static void TearDownTestSuite() {
        db_.reset();
        if (!config_.empty()) std::filesystem::remove_all(config_);
    }
    void SetUp() override {
        if (!db_) GTEST_SKIP() << "no PostgreSQL cluster";
        outside::test::NoContext();
    }
    static com::Ptr<outside::AppContext> Context() { return outside::AppContextHolder::Instance()->Current(); }
    static com::Ptr<ado::Connection> Open() {
        auto cn = com::New<ado::Connection>();
        cn->Open(db_->ConnectionText());
        return cn;
    }

    static qel::test::PgServer server_;
    static std::unique_ptr<qel::test::PgDatabase> db_;
    static std::filesystem::path config_;
    static int id_;
};

qel::test::PgServer ServerLogin::server_;
std::unique_ptr<qel::test::PgDatabase> ServerLogin::db_;
std::filesystem::path ServerLogin::config_;
int ServerLogin::id_ = 0;

TEST_F(ServerLogin, TheUsersOfTheSetLogInWithTheirPasswords) {
    Variant login = NewLogin("NoUILogin");
    EXPECT_EQ(com::Call(login, "Login", "super", "", id_, "ADMINISTRATOR", "admin123").ToLong(), 1);
    EXPECT_EQ(com::Get(login, "AcctName").ToString(), kName);
    const std::string props = com::Get(login, "PropsString").ToString();
    EXPECT_EQ(outside::PropItem(props, "UserName"), "administrator");
    // The property string carries the connection text without a password.
    EXPECT_NE(outside::ConnectionText(props).find("Database=" + db_->Name()), std::string::npos);
    // The server's DBMS, right after the user id.
    EXPECT_EQ(outside::PropItem(props, "DBMS Name"), "PostgreSQL");
    EXPECT_NE(props.find(";UserID=16394;DBMS Name=PostgreSQL;"), std::string::npos) << props;
    EXPECT_EQ(com::Get(login, "AcctClosed").ToLong(), 1);
    ASSERT_TRUE(Context()->Initialised());
    // The published context works on the server's database.
    auto rs = ado::Query(*Context()->Connection(), "SELECT FName FROM t_User WHERE FUserID = ?",
                         {Variant(accountset::kCashierUserId)});
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Value(0).Str(), "收银员01");
}

TEST_F(ServerLogin, AWrongPasswordAnUnknownUserAndAForbiddenOneAreRefusedAlike) {
    auto cn = Open();
    cn->Execute("UPDATE t_User SET FForbidden = 1 WHERE FUserID = 16395");
    std::vector<std::string> descriptions;
    for (auto [user, pwd] : {std::pair<const char*, const char*>{"administrator", "wrong"},
                             {"nobody", "admin123"},
                             {"收银员01", "123456"}}) {
        Variant login = NewLogin("NoUILogin");
        Raised r = RaisedBy([&] { com::Call(login, "Login", "super", "", id_, user, pwd); });
        EXPECT_EQ(r.number, 5) << user;
        descriptions.push_back(r.description);
        EXPECT_TRUE(com::Get(login, "PropsString").IsEmpty());
        EXPECT_FALSE(Context()->Initialised());
    }
    cn->Execute("UPDATE t_User SET FForbidden = 0 WHERE FUserID = 16395");
    EXPECT_EQ(descriptions[0], descriptions[1]);
    EXPECT_EQ(descriptions[0], descriptions[2]);
    EXPECT_NE(descriptions[0].find(outside::login::kRefused), std::string::npos);
    // Allowed again, the cashier logs in.
    EXPECT_EQ(com::Call(NewLogin("NoUILogin"), "Login", "super", "", id_, "收银员01", "123456").ToLong(), 1);
}

TEST_F(ServerLogin, TheDialogListsTheServerSetAndLogsIn) {
    ui::test::Script s;
    std::vector<std::string> offered;
    script::OnModal("frmLogin", [&](ui::Form& f) {
        offered = OfferedPicking(f, id_);
        EnterCashier(f);
    });
    Variant login = NewLogin("clsLogin");
    Variant show = true;
    EXPECT_EQ(com::Call(login, "Login", "super", "主控台", com::ByRef(show)).ToLong(), -1);
    // The line says where the set lives, its name alone in the session.
    EXPECT_EQ(offered, std::vector<std::string>{std::string(kName) + "（" + db_->Name() + " @ " + server_.host + "," +
                                                server_.port + "）"});
    EXPECT_EQ(com::Get(login, "AcctName").ToString(), kName);
    EXPECT_EQ(outside::PropsUserID(com::Get(login, "PropsString").ToString()), accountset::kCashierUserId);
}

// A restored copy listed beside the live set under one name: each line of
// the login says where its set lives, the status bar's name is the line of
// the set logged in to, and listing a set again adds no line.
TEST_F(ServerLogin, TwoSetsOfOneNameShowWhereEachLives) {
    qel::test::PgDatabase copy(server_, "restored", db_->Name());
    std::string listedAs, stored;
    const int other = accountset::RegisterServerAccountSet(kName, copy.ConnectionText(), false, listedAs, stored);
    ASSERT_NE(other, id_);
    // The same database and role, its keys spelt otherwise.
    const std::string again = "provider=PostgreSQL;Host=" + server_.host + ";Port=" + server_.port +
                              ";Initial Catalog=" + copy.Name() + ";User ID=" + server_.user;
    EXPECT_EQ(accountset::ListedAccountSet(again), other);
    EXPECT_EQ(accountset::RegisterServerAccountSet(kName, again, true, listedAs, stored), other);
    EXPECT_EQ(accountset::RegisteredAccountSets().size(), 2u);

    ui::test::Script s;
    std::vector<std::string> offered;
    script::OnModal("frmLogin", [&](ui::Form& f) {
        offered = OfferedPicking(f, other);
        ui::test::Screenshot(f, "two-server-sets-of-one-name");
        EnterCashier(f);
    });
    Variant login = NewLogin("clsLogin");
    Variant show = true;
    EXPECT_EQ(com::Call(login, "Login", "super", "主控台", com::ByRef(show)).ToLong(), -1);
    const std::string where = " @ " + server_.host + "," + server_.port + "）";
    const std::string live = std::string(kName) + "（" + db_->Name() + where;
    const std::string restored = std::string(kName) + "（" + copy.Name() + where;
    std::sort(offered.begin(), offered.end());
    std::vector<std::string> expected{live, restored};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(com::Get(login, "AcctName").ToString(), restored);
    EXPECT_EQ(com::Get(login, "AcctID").ToLong(), other);
    accountset::UnregisterAccountSet(other);
    outside::test::NoContext();
}

// A set whose database is gone, or is no account set: the user reads why in
// the words of the check of account sets, never the statement or a password.
TEST_F(ServerLogin, ASetThatCannotBeOpenedIsNamedWithoutAPassword) {
    qel::test::PgDatabase copy(server_, "copy", db_->Name());
    std::string listedAs, stored;
    const int other = accountset::RegisterServerAccountSet("副本", copy.ConnectionText(), false, listedAs, stored);
    ASSERT_EQ(copy.Exec("DROP TABLE \"t_User\""), "");
    Raised r = RaisedBy([&] { com::Call(NewLogin("NoUILogin"), "Login", "super", "", other, "administrator", "x"); });
    EXPECT_NE(r.description.find("数据库不是账套"), std::string::npos) << r.description;
    EXPECT_EQ(r.description.find("SELECT"), std::string::npos) << r.description;
    accountset::UnregisterAccountSet(other);
    EXPECT_FALSE(Context()->Initialised());
}

// A console whose role logs in with a password from libpq's own places: the
// right one gets the user in; a wrong one is said in Chinese, never shown.
TEST_F(ServerLogin, AServerThatRefusesTheConsolesRoleIsSaidWithoutThePassword) {
    const std::string role = "refused_" + db_->Name();
    ASSERT_EQ(qel::test::PgAdminExec(server_, "CREATE ROLE " + role + " LOGIN PASSWORD 'Right-Pass-1'"), "");
    ASSERT_EQ(db_->Exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role + "; GRANT USAGE ON SCHEMA tsql TO " +
                        role + "; GRANT SELECT ON ALL TABLES IN SCHEMA tsql TO " + role),
              "");
    const std::string text = "Provider=PostgreSQL;Server=" + server_.host + "," + server_.port +
                             ";Database=" + db_->Name() + ";User ID=" + role;
    const char* saved = std::getenv("PGPASSWORD");
    const std::string before = saved ? saved : "";
    ::setenv("PGPASSWORD", "Right-Pass-1", 1);
    std::string listedAs, stored;
    const int id = accountset::RegisterServerAccountSet("职员账套", text, false, listedAs, stored);
    EXPECT_EQ(stored.find("Right-Pass"), std::string::npos);
    EXPECT_EQ(com::Call(NewLogin("NoUILogin"), "Login", "super", "", id, "收银员01", "123456").ToLong(), 1);
    outside::test::NoContext();

    ::setenv("PGPASSWORD", "Wrong-Pass-2", 1);
    Raised r = RaisedBy([&] { com::Call(NewLogin("NoUILogin"), "Login", "super", "", id, "收银员01", "123456"); });
    EXPECT_NE(r.description.find("无法连接"), std::string::npos) << r.description;
    EXPECT_EQ(r.description.find("Wrong-Pass"), std::string::npos) << r.description;
    EXPECT_FALSE(Context()->Initialised());

    if (saved) ::setenv("PGPASSWORD", before.c_str(), 1);
    else ::unsetenv("PGPASSWORD");
    accountset::UnregisterAccountSet(id);
    EXPECT_EQ(db_->Exec("DROP OWNED BY " + role), "");
    EXPECT_EQ(qel::test::PgAdminExec(server_, "DROP ROLE " + role), "");
}

// The consoles' role, given only its rights on the set's tables (no
// superuser, no owner of anything): its users log in, and the console reads
// and writes the set through the published context.
TEST_F(ServerLogin, TheConsolesRoleWithItsRightsOnTheTablesLogsIn) {
    const std::string role = "console_" + db_->Name();
    ASSERT_EQ(qel::test::PgAdminExec(server_, "CREATE ROLE " + role + " LOGIN PASSWORD 'Console-Pass-1'"), "");
    ASSERT_EQ(db_->Exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role +
                        "; GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role),
              "");
    const std::string text = "Provider=PostgreSQL;Server=" + server_.host + "," + server_.port + ";Database=" +
                             db_->Name() + ";User ID=" + role;
    // Its password as libpq's programs take it, here from the environment.
    ::setenv("PGPASSWORD", "Console-Pass-1", 1);
    std::string listedAs, stored;
    const int console = accountset::RegisterServerAccountSet("门店终端", text, false, listedAs, stored);
    EXPECT_EQ(com::Call(NewLogin("NoUILogin"), "Login", "super", "", console, "administrator", "admin123").ToLong(), 1);
    ASSERT_TRUE(Context()->Initialised());
    ado::Connection& cn = *Context()->Connection();
    auto rs = ado::Query(cn, "SELECT COUNT(*) FROM t_User WHERE FName LIKE ?", {Variant(std::string("收银%"))});
    EXPECT_EQ(rs->Value(0).ToLong(), 1);
    cn.Execute("INSERT INTO t_Log (FUserID, FFunctionID, FStatement, FDescription) VALUES (16394, 'srv', 0, N'门店终端')");
    rs = ado::Query(cn, "SELECT COUNT(*) FROM t_Log WHERE FDescription = ?", {Variant(std::string("门店终端"))});
    EXPECT_EQ(rs->Value(0).ToLong(), 1);
    outside::test::NoContext();
    ::unsetenv("PGPASSWORD");
    accountset::UnregisterAccountSet(console);
    EXPECT_EQ(db_->Exec("DROP OWNED BY " + role), "");
    EXPECT_EQ(qel::test::PgAdminExec(server_, "DROP ROLE " + role), "");
}

// A role that may not read the set's users: the login dialog says which
// right on which object the server refused, in T-SQL's words.
TEST_F(ServerLogin, ARightTheServerRefusesIsNamedByTheLogin) {
    const std::string role = "nousers_" + db_->Name();
    ASSERT_EQ(qel::test::PgAdminExec(server_, "CREATE ROLE " + role + " LOGIN PASSWORD 'Shop-Pass-1'"), "");
    ASSERT_EQ(db_->Exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role), "");
    const std::string text = "Provider=PostgreSQL;Server=" + server_.host + "," + server_.port + ";Database=" +
                             db_->Name() + ";User ID=" + role;
    ::setenv("PGPASSWORD", "Shop-Pass-1", 1);
    std::string listedAs, stored;
    const int id = accountset::RegisterServerAccountSet("门店账套", text, false, listedAs, stored);
    // Listed while it could read the users; then its right to is taken away.
    ASSERT_EQ(db_->Exec("REVOKE SELECT ON \"t_User\" FROM " + role), "");
    const std::string says = "拒绝了对对象 't_User' (数据库 '" + db_->Name() + "'，架构 'dbo')的 SELECT 权限。";
    {
        // The cashier picks the set in the dialog and logs in; refused, the
        // dialog stays for another try, and is cancelled.
        ui::test::Script s;
        script::OnMsgBox(says, ui::vbOK);
        bool stayed = false;
        script::OnModal("frmLogin", [&](ui::Form& f) {
            OfferedPicking(f, id);
            EnterCashier(f);
            stayed = f.Visible();
            ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel"));
        });
        Variant login = NewLogin("clsLogin");
        Variant show = true;
        EXPECT_EQ(com::Call(login, "Login", "super", "主控台", com::ByRef(show)).ToLong(), 0);
        std::string shown = "(no message)";
        for (const auto& m : script::Messages())
            if (m.kind == "MsgBox") shown = m.text;
        EXPECT_NE(shown.find(says), std::string::npos) << shown;
        EXPECT_EQ(shown.find("数据库无法执行该语句"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Shop-Pass"), std::string::npos) << shown;
        EXPECT_TRUE(stayed);
    }
    EXPECT_FALSE(Context()->Initialised());
    ::unsetenv("PGPASSWORD");
    accountset::UnregisterAccountSet(id);
    EXPECT_EQ(db_->Exec("DROP OWNED BY " + role), "");
    EXPECT_EQ(qel::test::PgAdminExec(server_, "DROP ROLE " + role), "");
}

}  // namespace
