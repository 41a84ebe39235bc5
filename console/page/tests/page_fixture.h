#pragma once
// The console page under test: a demo account set made for each test (the
// account set's scripts; a file, or, built with QEL_TEST_SERVER_SET, a
// database on the suite's PostgreSQL cluster), the page's pictures in a program folder of the
// test program, the environment dictionary, the console's services recorded
// (function runner, cache, search) and a main window that records what the
// page asks of it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPoint>

#include "console/cachewrapper.h"
#include "console/mainpage.h"
#include "console/page/consolelink.h"
#include "console/page/frmmainconsole.h"
#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/mdi.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/ado/sqlsafe.h"
#ifdef QEL_TEST_SERVER_SET
#include "cmake/testenv/pgtest.h"
#endif

namespace pagetest {

// The program folder of the test program, with the page's pictures.
const std::string& ProgramFolder();
// A temporary folder of the test program.
const std::string& TempDir();
// A new account set (the demo's schema and function tables), made from one
// made once; a server's database goes with the object.
struct TestAccountSet {
    std::string connection;   // its connection text
    std::string file;         // its file (none for a set on a server)
#ifdef QEL_TEST_SERVER_SET
    std::unique_ptr<qel::test::PgDatabase> database;
#endif
};
TestAccountSet NewAccountSet();
// The environment dictionary published for the process (one for all tests).
trellis::Dictionary& Environment();

// What the page asked of the main window, one text per call.
class TestMain : public ui::MDIForm {
public:
    TestMain();
    std::vector<std::string> calls;
protected:
    const com::Members* GetMembers() const override;
private:
    com::Ptr<com::Object> bar_;
};

// One call of the function runner: the item and its FunctionItem then.
struct RunCall {
    std::string key, caption;
    std::map<std::string, std::string> data;   // as text
    std::string lastSendTime;                  // the stored last-count time when the function ran
};

class PageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the page for the user (loading it); the main window is 1280 x 800.
    void ShowPage(int userId = 16394);
    // Runs SQL on the test's account set.
    void Exec(const std::string& sql);
    std::string Scalar(const std::string& sql);

    ui::frame::FramePanel& Panel(const char* key) const;
    ui::frame::ViewItem& ModuleItem(const std::string& caption) const;
    std::vector<std::string> Captions(const char* panel) const;
    std::vector<std::string> Keys(const char* panel) const;
    // A left click on an item of a panel, as the user makes it.
    void ClickItem(const char* panel, ui::frame::ViewItem& item);
    void ClickModule(const std::string& caption) { ClickItem("MainFunction", ModuleItem(caption)); }
    // Waits until the guard against a second click has run out (its timer
    // fired and stopped), however busy the machine.
    bool GuardOver() const {
        while (page->tmrOperation->Enabled()) ui::test::Process(10);
        return !page->tmrOperation->Enabled();
    }

    TestAccountSet set;
    const std::string& connection = set.connection;
    const std::string& file = set.file;
    com::Ptr<ado::Connection> cn;
    com::Ptr<trellis::Dictionary> env;
    com::Ptr<TestMain> main;
    com::Ptr<console::frmMainConsole> page;
    std::vector<RunCall> runs;
    std::vector<std::string> searches;
    std::map<std::string, std::string> periods;   // Sys_PeriodStringList
    int runnerFailures = 0;                       // the next calls of the runner that raise
    int sessionUser = 16394;
};

}  // namespace pagetest
