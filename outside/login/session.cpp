#include "outside/login/session.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUuid>

#include "accountset/accountset.h"
#include "outside/common/acctdb.h"
#include "outside/common/appcontext.h"
#include "outside/common/shared.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/tsql/tsql.h"
#include "platform/vb/error.h"
#include "platform/win/station.h"

namespace outside::login {

namespace {

// A hash that no password of a real user is checked against: an unknown user
// costs the same time as a wrong password, so timing does not tell which.
const std::string& DecoyHash() {
    static const std::string h = accountset::MakePasswordHash(QUuid::createUuid().toString().toStdString());
    return h;
}

std::string StationAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString().toStdString();
    return "127.0.0.1";
}

// An account set listed by its connection text to a server's database.
bool OnServer(const AcctSet& acct) { return acct.file.empty() && ado::OnServer(acct.connection); }

bool Filled(const vb::Variant& v) { return !v.IsNull() && !v.IsEmpty() && !v.Str().empty(); }

}  // namespace

std::vector<AcctSet> AcctSets() {
    std::vector<AcctSet> list;
    for (const auto& e : accountset::RegisteredAccountSets())
        list.push_back({e.id, e.name, e.connectionString.empty() ? accountset::ConnectionText(e.file) : e.connectionString,
                        e.type, e.file});
    return list;
}

std::string LineOf(const AcctSet& a, const std::vector<AcctSet>& all) {
    auto fileName = [](const std::string& f) { return std::filesystem::path(f).filename().string(); };
    auto place = [](const AcctSet& s) { return s.file.empty() ? ado::ServerPlace(s.connection) : s.file; };
    bool sameFileName = false, samePlace = false;
    for (const AcctSet& o : all) {
        if (o.id == a.id) continue;
        sameFileName = sameFileName || (!a.file.empty() && !o.file.empty() && fileName(o.file) == fileName(a.file));
        samePlace = samePlace || place(o) == place(a);
    }
    const std::string where = !a.file.empty() && !sameFileName ? fileName(a.file) : place(a);
    return a.name + "（" + where + (samePlace ? "，账套号 " + std::to_string(a.id) : std::string()) + "）";
}

std::string ListedName(const AcctSet& a, const std::vector<AcctSet>& all) {
    for (const AcctSet& o : all)
        if (o.id != a.id && o.name == a.name) return LineOf(a, all);
    return a.name;
}

std::optional<AcctSet> FindAcctSet(int32_t id) {
    for (auto& a : AcctSets())
        if (a.id == id) return a;
    return std::nullopt;
}

std::optional<Session> Authenticate(const AcctSet& acct, std::string_view user, std::string_view password) {
    com::Ptr<ado::Connection> cn;
    if (OnServer(acct)) {
        // A server that cannot be reached, a database that is no account
        // set, a set another program holds: said as the check of account
        // sets says it, without the password.
        if (const std::string why = accountset::OpenServerAccountSet(acct.connection, cn); !why.empty())
            vb::Raise(kNotAnAccountSet, "QELLogin", why);
    } else {
        // A file that cannot be an account set is named as the check of account sets names it.
        if (!acct.file.empty())
            if (const std::string why = accountset::FileProblem(acct.file); !why.empty())
                vb::Raise(kNotAnAccountSet, "QELLogin", why);
        cn = OpenConnection(acct.connection);
        // A database without the account set's users is no account set: an
        // empty file or another program's database chosen by mistake; the user
        // reads what the check of account sets says of it.
        std::vector<std::string> columns;
        for (auto rs = ado::Query(*cn, "SELECT name FROM syscolumns WHERE id = OBJECT_ID(N't_User')", {}); !rs->Eof();
             rs->MoveNext())
            columns.push_back(rs->Value(0).Str());
        const char* file = cn->Db() ? sqlite3_db_filename(cn->Db(), "main") : nullptr;
        const std::string problem = accountset::UsersTableProblem(columns, file && *file ? file : acct.name);
        if (!problem.empty()) vb::Raise(kNotAnAccountSet, "QELLogin", problem);
    }
    auto rs = ado::Query(*cn, "SELECT FUserID, FName, FPwdHash, FForbidden FROM t_User WHERE FName = ?",
                         {std::string(user)});
    if (rs->Eof()) {
        accountset::VerifyPasswordHash(DecoyHash(), password);
        return std::nullopt;
    }
    const bool forbidden = rs->Value(3).Bool();
    if (!accountset::VerifyPasswordHash(rs->Value(2).Str(), password) || forbidden) return std::nullopt;

    Session s;
    s.acctID = acct.id;
    // The status bar shows it as the login's list did.
    s.acctName = ListedName(acct, AcctSets());
    s.acctType = acct.type;
    s.userID = rs->Value(0).Lng();
    s.userName = rs->Value(1).Str();
    s.logStatus = 1;
    // A branch shop's account set is set up as a branch; the head office's not.
    s.setupType = ProfileValue(*cn, "IC", "is_branch").Str() == "1" ? "1" : "0";
    // The periods are set once the account set has its start year and period.
    s.acctClosed = Filled(ProfileValue(*cn, "IC", "StartYear")) && Filled(ProfileValue(*cn, "IC", "StartPeriod"));
    s.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    s.ip = StationAddress();
    s.machineName = win::GetComputerName();

    LoginProps p;
    p.connection = acct.connection;
    p.userName = s.userName;
    p.userID = s.userID;
    p.acctType = s.acctType;
    p.setupType = s.setupType;
    p.uuid = s.uuid;
    s.propsString = BuildPropsString(p);
    return s;
}

std::string PrepareAcctSet(const AcctSet& acct, const std::function<void()>& tick) {
    auto cn = OpenConnection(acct.connection);
    if (!cn->ReadOnlyReason().empty()) return cn->ReadOnlyReason();
    // A set that kept its older rule takes the new one once its clashing
    // keys are resolved.
    if (!cn->NeedsPreparing() && !cn->Session().RetryKeptTextRule()) return {};
    if (tick) tick();
    // The work runs beside the caller, which is told every tenth of a
    // second (its window stays painted, also while the file is sorted or
    // another program is waited for); the connection is the work's alone
    // meanwhile.
    vb::Error e;
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
    std::thread work([&] {
        e = vb::TryRun([&] { cn->Prepare(); });
        std::lock_guard<std::mutex> lock(m);
        done = true;
        ended.notify_one();
    });
    for (std::unique_lock<std::mutex> lock(m); !done;) {
        if (ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) break;
        lock.unlock();
        if (tick) vb::TryRun(tick);
        lock.lock();
    }
    work.join();
    return e.Number() != 0 ? e.Description() : cn->Session().TextRuleKeptNote();
}

// A successful login makes the new application context and tells the
// process's shared properties whether the account set is enabled (its start
// period set): the console publishes the rest of the login itself, and its
// function runner refuses every function while "AcctClosed" reads 0.
void Publish(const Session& s) {
    AppContextHolder::Instance()->NewContext(s.propsString);
    SharedProperties::Add(int64_t(::getpid()), "AcctClosed", vb::Variant::Long(s.acctClosed ? 1 : 0));
}

}  // namespace outside::login
