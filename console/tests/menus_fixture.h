#pragma once
// The menus' test fixture: a demo account set made once per test program by
// the account-set library, a copy of it for each test, the user logged in to
// the copy through the application-context holder (whose connection the
// builders get, as the main window hands it to them), the system profile of
// the ledger-data stand-in, and a menu control with the designed bands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#ifdef QEL_TEST_SERVER_SET
#include <memory>

#include "cmake/testenv/pgtest.h"
#endif
#include "console/menurules.h"
#include "console/menus.h"
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/tests/harness.h"

namespace menus_test {

namespace fs = std::filesystem;

inline const fs::path& TempDir() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("qel-menus-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        std::atexit([] { fs::remove_all(TempDir()); });
        return d;
    }();
    return dir;
}

// The demo account set of the test program, made on first use.
inline const std::string& DemoFile() {
    static std::string file = [] {
        std::string f = (TempDir() / "demo.db").string();
        accountset::Create(f);
        return f;
    }();
    return file;
}

#ifdef QEL_TEST_SERVER_SET
// Built so, the demo account set lives in a database of the suite's
// PostgreSQL cluster, and each test works on a copy of its own.
inline const qel::test::PgDatabase& DemoDatabase() {
    static std::unique_ptr<qel::test::PgDatabase> db = [] {
        qel::test::PgServer server;
        std::string why;
        if (!qel::test::TestPgServer(server, why)) throw std::runtime_error(why);
        auto d = std::make_unique<qel::test::PgDatabase>(server, "menus");
        accountset::CreateInDatabase(d->ConnectionText());
        return d;
    }();
    return *db;
}
#endif

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef QEL_TEST_SERVER_SET
        copy_ = std::make_unique<qel::test::PgDatabase>(DemoDatabase().Server(), "menus", DemoDatabase().Name());
        connection_ = copy_->ConnectionText();
#else
        static int n = 0;
        file_ = (TempDir() / ("copy" + std::to_string(++n) + ".db")).string();
        fs::copy_file(DemoFile(), file_);
        connection_ = accountset::ConnectionText(file_);
#endif
        LogIn(accountset::kAdminUserId, "administrator");
        bar_ = com::New<ui::bars::ActiveBar>();
        console::Menus::DesignMenuBands(*bar_);
    }
    void TearDown() override { outside::AppContextHolder::Instance()->ReleaseContext(); }

    void LogIn(int userID, const std::string& userName) {
        outside::LoginProps p;
        p.connection = connection_;
        p.userName = userName;
        p.userID = userID;
        auto ctx = outside::AppContextHolder::Instance()->NewContext(outside::BuildPropsString(p));
        cn_ = ctx->Connection();
        profile_ = com::Get(com::Variant(com::CreateObject("QELJOCGLView.GLData")), "SystemProfile");
    }

    // Writes a system-profile value and lets the profile read it again.
    void SetProfile(const std::string& category, const std::string& key, const std::string& value) {
        ado::Exec(*cn_, "UPDATE t_SystemProfile SET FValue = ? WHERE FCategory = ? AND FKey = ?",
                  {value, category, key});
        com::Call(profile_, "Refresh");
    }
    void Sql(const std::string& text) { cn_->Execute(text); }

    // The environment values as the main window takes them from the demo's profile.
    console::Menus::MenuState HeadOffice() const {
        console::Menus::MenuState s;
        s.appType = 2;
        s.isBranch = false;
        s.initClosed = true;
        s.retailEnabled = true;
        s.glAndICUnite = true;
        s.systemProfile = profile_;
        return s;
    }
    console::Menus::MenuState Branch() const {
        auto s = HeadOffice();
        s.isBranch = true;
        return s;
    }

    void Load(const console::Menus::MenuState& s) { console::Menus::LoadMenus(*bar_, cn_, s, reg_); }

    ui::bars::Band* BandOf(const std::string& name) const { return bar_->GetBands()->Find(name); }
    ui::bars::Tool* ToolOf(const std::string& band, const std::string& tool) const {
        auto* b = BandOf(band);
        return b ? b->GetTools()->Find(tool) : nullptr;
    }
    // The names of a band's tools in order.
    std::vector<std::string> Names(const std::string& band) const {
        std::vector<std::string> v;
        if (auto* b = BandOf(band))
            for (const auto& t : b->GetTools()->items()) v.push_back(t->Name());
        return v;
    }

    std::string file_;
    std::string connection_;   // the copy's connection text
#ifdef QEL_TEST_SERVER_SET
    std::unique_ptr<qel::test::PgDatabase> copy_;
#endif
    com::Ptr<ado::Connection> cn_;
    com::Variant profile_;
    com::Ptr<ui::bars::ActiveBar> bar_;
    console::Menus::MenuRegistries reg_;
};

}  // namespace menus_test
