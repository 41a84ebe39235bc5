#pragma once
// A demo account set for one test program, made by the account-set library
// in the temporary folder and registered in the program's own registry as
// the only account set the login offers. Its users have their documented
// passwords. Built with QEL_TEST_SERVER_SET, the test program's set lives in
// a database of the suite's PostgreSQL cluster instead, listed by its
// connection text as `acctset register` lists it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "accountset/accountset.h"
#ifdef QEL_TEST_SERVER_SET
#include "cmake/testenv/pgtest.h"
#endif

namespace console::test {

inline constexpr const char* kAdmin = "administrator";
inline constexpr const char* kAdminPassword = "admin123";
inline constexpr const char* kDemoName = "惠民连锁演示账套";

struct DemoAcctSet {
    std::string file;         // empty for a set on a server
    std::string connection;   // the connection text the login hands on
    int id = 0;
#ifdef QEL_TEST_SERVER_SET
    const qel::test::PgDatabase* database = nullptr;   // the set's database, to set a scene behind the console
#endif
};

inline const DemoAcctSet& Demo() {
    static DemoAcctSet d = [] {
        DemoAcctSet s;
        for (const auto& e : accountset::RegisteredAccountSets()) accountset::UnregisterAccountSet(e.id);
#ifdef QEL_TEST_SERVER_SET
        qel::test::PgServer server;
        std::string why;
        if (!qel::test::TestPgServer(server, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            std::exit(1);
        }
        // Dropped when the program ends.
        static std::unique_ptr<qel::test::PgDatabase> db = std::make_unique<qel::test::PgDatabase>(server, "console");
        accountset::CreateInDatabase(db->ConnectionText());
        std::string listedAs, stored;
        s.id = accountset::RegisterServerAccountSet(kDemoName, db->ConnectionText(), false, listedAs, stored);
        s.connection = db->ConnectionText();
        s.database = db.get();
#else
        auto dir = std::filesystem::temp_directory_path() / ("qel-console-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        s.file = (dir / "demo.db").string();
        s.connection = accountset::ConnectionText(s.file);
        accountset::Create(s.file);
        s.id = accountset::RegisterAccountSet(kDemoName, s.file);
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(Demo().file).parent_path()); });
#endif
        return s;
    }();
    return d;
}

}  // namespace console::test
