#include "stock_data/tests/stockfixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "accountset/accountset.h"
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "outside/common/shared.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/vb/error.h"
#include "report_framework/tests/fixtures.h"
#ifdef QEL_TEST_SERVER_SET
#include "cmake/testenv/pgtest.h"
#endif

namespace stocktest {

using com::Args;
using com::Variant;

namespace {

std::filesystem::path TestFolder() {
    const char* out = std::getenv("QEL_TEST_OUTPUT");
    return std::filesystem::path(out ? out : std::filesystem::temp_directory_path().string()) / "stock" /
           std::to_string(::getpid());
}

// The card-management server: runs a query of the current application
// context on its account set and hands back the rows without the connection.
class MCMaintain : public com::Object {
public:
    Variant Invoke(std::string_view name, com::CallType, Args& args) override {
        if (!com::SameName(name, "ExecQuery")) vb::Raise(vb::errNoSuchMember);
        auto cn = outside::AppContextHolder::Instance()->Current()->Connection();
        if (!cn) vb::Raise(vb::errObjectVariableNotSet, "QELMCardManage.MCMaintain", "尚未登录账套");
        com::Ptr<ado::Recordset> rs = cn->Execute(args[0].ToString());
        rs->SetActiveConnection(Variant::Nothing());
        return Variant(rs);
    }
};

}  // namespace

const std::string& DemoFile() {
    static const std::string file = [] {
        const std::filesystem::path dir = TestFolder();
        std::filesystem::remove_all(dir);
        const std::string f = (dir / "demo.db").string();
        accountset::Create(f);
        accountset::RegisterProcedures();
        std::atexit([] { std::filesystem::remove_all(TestFolder()); });
        return f;
    }();
    return file;
}

const std::string& DemoConnection() {
#ifdef QEL_TEST_SERVER_SET
    static const std::string text = [] {
        accountset::RegisterProcedures();
        qel::test::PgServer server;
        std::string why;
        if (!qel::test::TestPgServer(server, why)) vb::Raise(5, "stocktest", why);
        // Dropped when the program ends.
        static qel::test::PgDatabase db(server, "stock");
        accountset::CreateInDatabase(db.ConnectionText());
        return db.ConnectionText();
    }();
#else
    static const std::string text = accountset::ConnectionText(DemoFile());
#endif
    return text;
}

std::string Props(int userID, const std::string& userName) {
    outside::LoginProps p;
    p.connection = DemoConnection();
    p.userName = userName;
    p.userID = userID;
    return outside::BuildPropsString(p);
}

std::string AdminProps() { return Props(accountset::kAdminUserId, "administrator"); }
std::string CashierProps() { return Props(accountset::kCashierUserId, "收银员01"); }

struct Session::Impl {
    rfwtest::PublishedEnvironment env;
};

Session::Session(bool admin) : d_(std::make_unique<Impl>()) {
    SwitchUser(admin);
    d_->env->Set("AppType", 2);
    d_->env->Set("ISBranch", false);
    com::RegisterClass("QELMCardManage.MCMaintain", [] { return com::Ptr<com::Object>(new MCMaintain()); });
}

Session::~Session() {
    outside::SharedProperties::Remove(win::GetCurrentProcessId(), "PropsString");
    outside::AppContextHolder::Instance()->ReleaseContext();
}

void Session::SwitchUser(bool admin) {
    props_ = admin ? AdminProps() : CashierProps();
    outside::AppContextHolder::Instance()->NewContext(props_);
    outside::SharedProperties::Add(win::GetCurrentProcessId(), "PropsString", props_);
}

void Session::AtBranch(const std::string& branchNumber, const std::string& branchID) {
    d_->env->Set("ISBranch", true);
    d_->env->Set("BranchNum", branchNumber);
    d_->env->Set("BranchID", branchID);
}

trellis::Dictionary& Session::Environment() { return *d_->env; }

com::Ptr<ado::Connection> Session::Db() {
    auto cn = com::New<ado::Connection>();
    cn->Open(DemoConnection());
    return cn;
}

std::string Session::BranchID(const std::string& number) {
    return ado::Query(*Db(), "SELECT FItemID FROM t_Stock WHERE FNumber = ?", {number})->Value(0).Str();
}

void Session::Grant(int userID, int objectID) {
    ado::Exec(*Db(), "INSERT INTO t_AccessControl VALUES (?, 23, ?, 1024, 0)", {userID, objectID});
}

void Session::Revoke(int userID) {
    ado::Exec(*Db(), "DELETE FROM t_AccessControl WHERE FUserID = ? AND FObjectType = 23", {userID});
}

}  // namespace stocktest
