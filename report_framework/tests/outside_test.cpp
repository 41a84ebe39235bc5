// The framework's session readers and SQL helpers against the components
// that stand for the maker's outside ones, over the demo account set: the
// shared-property manager and the account set's query server.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "accountset/accountset.h"
#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/win/process.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"

namespace {

using com::Variant;

// Runs the session readers and SQL helpers against one SQLite file that the whole suite shares,
// created before the first test and removed after the last. A test first publishes a property
// string whose braced first item is the connection text of that file, then calls the framework and
// compares. Where the expected number depends on the demo data, Scalar reads it from the same file
// over a connection of its own, past the code under test.
class AccountSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* out = std::getenv("QEL_TEST_OUTPUT");
        std::filesystem::path dir = std::filesystem::path(out ? out : "/tmp") / "rfw";
        std::filesystem::create_directories(dir);
        // The process id in the name keeps test runs that go on at the same time off each other's
        // file.
        file = (dir / ("demo-" + std::to_string(::getpid()) + ".db")).string();
        std::filesystem::remove(file);
        accountset::Create(file);
    }
    static void TearDownTestSuite() { std::filesystem::remove(file); }

    // Publishes the login property string of this process, as the console does.
    static void Publish(const std::string& props) {
        Variant manager = com::CreateObject("QELPropsMgr.ShareProps");
        Variant pid = Variant::Long(int32_t(win::GetCurrentProcessId()));
        com::Call(manager, "addproperty", com::ByRef(pid), "PropsString", props);
    }
    static std::string Props() {
        return "{" + accountset::ConnectionText(file) + "};UserName=administrator;UserID=16394;SubID=lsbhtzd;";
    }
    // One number straight from the file.
    static int64_t Scalar(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        // -1 marks a query without a row, which no count can be mistaken for. When the statement
        // does not prepare, st stays null, and stepping it returns an error code instead of
        // SQLITE_ROW.
        int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return v;
    }
    static std::string file;
};

std::string AccountSetTest::file;

TEST_F(AccountSetTest, SessionValuesFromTheSharedProperties) {
    Publish(Props());
    EXPECT_EQ(rpt::PropsString(), Props());
    // The string spells this key "UserID", so the lookup has to ignore case.
    EXPECT_EQ(rpt::GetPropsStringValue("userid"), "16394");
    rpt::ParseProps(rpt::PropsString());
    EXPECT_EQ(rpt::GetUserID(), 16394);
    EXPECT_EQ(rpt::GetPropValue("SubID"), "lsbhtzd");
}

TEST_F(AccountSetTest, SqlOnTheAccountSet) {
    Publish(Props());
    Variant rs = rpt::ExecuteSQL("select count(*) from t_Item where FItemClassID=4");
    EXPECT_EQ(com::Get(com::Get(rs, "Fields", 0), "Value").ToLong(),
              Scalar("select count(*) from t_Item where FItemClassID=4"));
    // max over no rows is NULL, which ifnull turns into 0; the assertion below then stops the test
    // from comparing 0 with 0.
    const int64_t levels = Scalar("select ifnull(max(FLevel),0) from t_Item where FDetail=0 and FItemClassID=4");
    ASSERT_GT(levels, 0);
    EXPECT_EQ(rpt::GetMaxItemLevel(4), levels);
    // A class id without items gives level 0, not an error.
    EXPECT_EQ(rpt::GetMaxItemLevel(-7), 0);

    // The failure must reach the caller with the query server's method as its source and the name
    // of the unknown column still in its text.
    const Raised e = RaisedBy([] { rpt::ExecuteSQL("select FNoSuchField from t_Item"); });
    EXPECT_NE(e.number, 0);
    EXPECT_EQ(e.source, "QELMAppConnection.AppConnection:Execute");
    EXPECT_NE(e.description.find("FNoSuchField"), std::string::npos);
}

}  // namespace
