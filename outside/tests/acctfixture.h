#pragma once
// A demo account set made by the account-set library for one test program,
// registered in the program's own per-user registry so the login offers it.
// The users get passwords of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDate>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "accountset/accountset.h"
#ifdef QEL_TEST_SERVER_SET
#include "cmake/testenv/pgtest.h"
#endif
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ui/form.h"
#include "platform/vb/dates.h"

namespace outside::test {

inline constexpr const char* kAdminPassword = "Adm1n-测试";
inline constexpr const char* kCashierPassword = "cash-2024";

struct DemoAcctSet {
    std::string file;
    int id = 0;
    std::string name = "惠民连锁演示账套";
    QDate day;   // the demo's today, for which its data are made

    std::string connection;   // the connection text (the file's, or a server database's)
    std::string Connection() const { return connection; }
    // A property string of the account set for a user.
    std::string Props(int userID, const std::string& userName) const {
        LoginProps p;
        p.connection = Connection();
        p.userName = userName;
        p.userID = userID;
        return BuildPropsString(p);
    }
    std::string AdminProps() const { return Props(accountset::kAdminUserId, "administrator"); }
    std::string CashierProps() const { return Props(accountset::kCashierUserId, "收银员01"); }
    // An open connection of its own.
    com::Ptr<ado::Connection> Open() const {
        auto cn = com::New<ado::Connection>();
        cn->Open(Connection());
        return cn;
    }
};

// Made once per test program: the file lives in the temporary folder.
inline const DemoAcctSet& Demo() {
    static DemoAcctSet d = [] {
        DemoAcctSet s;
        auto dir = std::filesystem::temp_directory_path() / ("qel-outside-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        // The test empties the account-set list: run by hand, outside ctest,
        // it must not touch the user's own settings.
        if (!std::getenv("QEL_CONFIG_DIR")) ::setenv("QEL_CONFIG_DIR", (dir / "config").c_str(), 1);
        s.day = QDate(1899, 12, 30).addDays(qint64(vb::Date().serial));   // the held clock's day
        accountset::CreateOptions options;
        options.today = s.day.toString("yyyy-MM-dd").toStdString();
        // The test's own registry lists this account set and no other.
        for (const auto& e : accountset::RegisteredAccountSets()) accountset::UnregisterAccountSet(e.id);
#ifdef QEL_TEST_SERVER_SET
        // Built so, the set lives in a database of the suite's PostgreSQL
        // cluster, listed as `acctset register` lists it.
        qel::test::PgServer server;
        std::string why;
        if (!qel::test::TestPgServer(server, why)) throw std::runtime_error(why);
        static qel::test::PgDatabase db(server, "outside");   // dropped when the program ends
        accountset::CreateInDatabase(db.ConnectionText(), options);
        s.connection = db.ConnectionText();
        std::string listedAs, stored;
        s.id = accountset::RegisterServerAccountSet(s.name, s.connection, false, listedAs, stored);
#else
        s.file = (dir / "demo.db").string();
        s.connection = accountset::ConnectionText(s.file);
        accountset::Create(s.file, options);
        s.id = accountset::RegisterAccountSet(s.name, s.file);
#endif
        auto cn = s.Open();
        for (const auto& [user, password] : {std::pair{accountset::kAdminUserId, kAdminPassword},
                                             {accountset::kCashierUserId, kCashierPassword}})
            ado::Query(*cn, "UPDATE t_User SET FPwdHash = ? WHERE FUserID = ?",
                       {vb::Variant(accountset::MakePasswordHash(password)), vb::Variant(user)});
        std::atexit([] {
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                        ("qel-outside-" + std::to_string(::getpid())));
        });
        return s;
    }();
    return d;
}

// A control of a form shown to the test, by name and kind.
template <class T>
T& Find(ui::Form& f, const char* name) {
    auto* c = dynamic_cast<T*>(f.FindControl(name));
    if (!c) throw std::runtime_error(std::string("no control ") + name);
    return *c;
}

// Starts a test with no application context, as a process before its login.
inline void NoContext() { AppContextHolder::Instance()->ReleaseContext(); }

}  // namespace outside::test
