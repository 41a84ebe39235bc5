// The tsql command-line tool, run as a program against a database made here.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ado/tests/ado_fixture.h"
#include "cmake/testenv/pgtest.h"
#include "platform/ado/tests/toolrun.h"

namespace {

using adotest::ToolRun;

ToolRun Tool(const std::vector<std::string>& args) { return adotest::Tsql(args); }

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = adotest::NewDatabaseFile("tool");
        // A database, if one without tables: the tool refuses an empty file.
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        script = file + ".sql";
    }
    void WriteScript(const std::string& text) { std::ofstream(script, std::ios::binary) << text; }
    long Count(const std::string& table) {
        return adotest::OpenFile(file)->Execute("SELECT COUNT(*) AS N FROM " + table)->Value("N").Lng();
    }
    std::string file, script;
};

TEST_F(ToolTest, RunsAScriptInBatchesAndPrintsAlignedResults) {
    WriteScript(
        "\xEF\xBB\xBF"
        "CREATE TABLE T_Stock (FItemID int, FName nvarchar(20), FQty float)\n"
        "go\n"
        "INSERT INTO T_Stock VALUES (1, N'螺丝', 2.5)\r\n"
        "INSERT INTO T_Stock VALUES (2, 'Bolt, \"big\"', NULL)\n"
        "  GO 2  \n"
        "SELECT FItemID, FName, FQty FROM T_Stock ORDER BY FItemID\n"
        "SELECT COUNT(*) AS N FROM T_Stock\n"
        "Go\n");
    ToolRun r = Tool({file, "-f", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "FItemID FName       FQty\n"
              "------- ----------- ----\n"
              "1       螺丝          2.5\n"
              "2       Bolt, \"big\" NULL\n"
              "\n"
              "N\n"
              "-\n"
              "2\n"
              "\n");
    EXPECT_EQ(Count("T_Stock"), 2);   // the count after GO is not a repeat
}

// A datetime as T-SQL's clients show it: milliseconds when there are any.
TEST_F(ToolTest, ShowsTheMillisecondsOfADateTime) {
    ToolRun r = Tool({"--csv", file, "-q",
                      "SELECT CAST('2024-03-05 23:59:59.997' AS datetime) AS A, CAST('2024-03-05 10:00:00.5' AS datetime) AS B, "
                      "CAST('2024-03-05 10:00:00' AS datetime) AS C"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "A,B,C\r\n2024-03-05 23:59:59.997,2024-03-05 10:00:00.500,2024-03-05 10:00:00.000\r\n");
}

// Decimals at their scale, money at four places, a date without a time. A
// rounded quotient (decimal(38,18)) shows its own digits and zeros after
// them, not a double's binary expansion.
TEST_F(ToolTest, ShowsNumbersAtTheirScaleAndDatesAsTSqlShowsThem) {
    ToolRun r = Tool({"--csv", file, "-q",
                      "SELECT 0.00001 AS A, CAST(2.25 AS money) AS B, CAST(-1.5 AS decimal(10,2)) AS C, "
                      "CAST('2024-03-05' AS date) AS D, CAST('2024-03-05 10:00:40' AS smalldatetime) AS E, 7 AS F, "
                      "ROUND(CAST(147.20 AS decimal(18,2)) / CAST(1.13 AS decimal(19,4)), 2) AS G, "
                      "CAST(-0.1 AS decimal(20,18)) AS H"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "A,B,C,D,E,F,G,H\r\n0.00001,2.2500,-1.50,2024-03-05,2024-03-05 10:01:00,7,"
                     "130.270000000000000000,-0.100000000000000000\r\n");
}

TEST_F(ToolTest, PrintsCsvWithAHeaderPerResultSet) {
    WriteScript("CREATE TABLE T_Stock (FItemID int, FName nvarchar(20), FQty float)\nGO\n"
                "INSERT INTO T_Stock VALUES (1, N'螺丝', 2.5)\n"
                "INSERT INTO T_Stock VALUES (2, 'Bolt, \"big\"', NULL)\n"
                "INSERT INTO T_Stock VALUES (3, 'two\nlines', 0)\n");
    ASSERT_EQ(Tool({file, "-f", script}).exitCode, 0);
    ToolRun r = Tool({"--csv", "Provider=SQLite;Data Source=" + file,
                  "-q", "SELECT FItemID, FName, FQty FROM T_Stock ORDER BY FItemID\nSELECT 'a,b' AS X"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "FItemID,FName,FQty\r\n"
              "1,螺丝,2.5\r\n"
              "2,\"Bolt, \"\"big\"\"\",\r\n"
              "3,\"two\nlines\",0\r\n"
              "X\r\n"
              "\"a,b\"\r\n");
}

TEST_F(ToolTest, FailingBatchStopsWithTheErrorAndNonZeroExit) {
    WriteScript("CREATE TABLE T_Log (FID int)\nGO\nINSERT INTO T_Log VALUES (1)\nGO\n"
                "INSERT INTO T_Nowhere VALUES (2)\nGO\nINSERT INTO T_Log VALUES (3)\nGO\n");
    ToolRun r = Tool({file, "-f", script});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("T_Nowhere"), std::string::npos) << r.err;
    EXPECT_EQ(Count("T_Log"), 1);

    r = Tool({file, "-q", "SELEC FID FRM T_Log"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("附近有语法错误。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SELEC FID FRM T_Log"), std::string::npos) << r.err;
}

// Every result set of a batch is printed, each error where it happened, and
// a batch with an error ends the run with a non-zero status.
TEST_F(ToolTest, PrintsEverySetOfABatchAndItsErrorsInPlace) {
    ToolRun r = Tool({"--csv", file, "-q", "SELECT 1 AS a SELECT 1/0 AS b SELECT 2 AS c"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "a\r\n1\r\nc\r\n2\r\n");
    EXPECT_NE(r.err.find("Msg 8134: 遇到以零作除数错误。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SELECT 1/0 AS b"), std::string::npos) << r.err;
}

// Several programs writing one file in BEGIN TRAN ... COMMIT batches each wait
// for the write lock in turn: all of them run to the end and every row is there.
TEST_F(ToolTest, ProgramsWritingInTransactionsAllCommit) {
    WriteScript("CREATE TABLE T_Flow (FWriter int, FNo int, FLine int)\n");
    ASSERT_EQ(Tool({file, "-f", script}).exitCode, 0);
    constexpr int kPrograms = 4, kBatches = 25;
    std::vector<ToolRun> runs(kPrograms);
    std::vector<std::thread> programs;
    for (int w = 0; w < kPrograms; ++w) {
        std::string text;
        for (int t = 0; t < kBatches; ++t) {
            const std::string values = "(" + std::to_string(w) + ", " + std::to_string(t) + ", ";
            text += "begin tran\ninsert T_Flow values " + values + "1)\ninsert T_Flow values " + values +
                    "2)\ncommit\nGO\n";
        }
        const std::string mine = script + "." + std::to_string(w);
        std::ofstream(mine, std::ios::binary) << text;
        programs.emplace_back([&runs, this, w, mine] { runs[size_t(w)] = Tool({file, "-f", mine}); });
    }
    for (std::thread& p : programs) p.join();
    for (int w = 0; w < kPrograms; ++w) EXPECT_EQ(runs[size_t(w)].exitCode, 0) << "program " << w << ": " << runs[size_t(w)].err;
    EXPECT_EQ(Count("T_Flow"), kPrograms * kBatches * 2);
}

TEST_F(ToolTest, RefusesBadUsageAndMissingFiles) {
    EXPECT_EQ(Tool({}).exitCode, 2);
    EXPECT_EQ(Tool({file}).exitCode, 2);
    EXPECT_EQ(Tool({file, "-q", "SELECT 1", "-f", script}).exitCode, 2);
    EXPECT_EQ(Tool({file, "-x", "SELECT 1"}).exitCode, 2);

    ToolRun r = Tool({file + ".missing", "-q", "SELECT 1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(".missing"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file + ".missing"));
    r = Tool({file, "-f", script + ".missing"});
    EXPECT_EQ(r.exitCode, 1);
    r = Tool({"Provider=SQLOLEDB;Data Source=HQ;Password=pw123", "-q", "SELECT 1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("HQ"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("pw123"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// The tool on a server set: the same script and statements print the same
// as on a file; a failure says so without the password.
TEST(ServerToolTest, RunsOnAServerSetAsOnAFile) {
    QEL_PG_DATABASE_OR_SKIP(db, "qel_t");
    // The users' table the login reads is what makes the database an account set.
    ASSERT_EQ(db.Exec("CREATE TABLE t_User (FUserID int, FName varchar(80), FPwdHash varchar(200), FForbidden int)"), "");
    const std::string file = adotest::NewDatabaseFile("tool-server");
    {
        sqlite3* made = nullptr;
        sqlite3_open(file.c_str(), &made);
        sqlite3_exec(made, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
        sqlite3_close(made);
    }
    const std::string script = file + ".sql";
    std::ofstream(script, std::ios::binary) << "CREATE TABLE T_Stock (FItemID int, FName nvarchar(20), FQty decimal(18,2), "
                                               "FM money, FD datetime)\n"
                                               "GO\n"
                                               "INSERT INTO T_Stock VALUES (1, N'螺丝', 2.5, 3.25, '2024-03-05 10:00:00.5')\n"
                                               "INSERT T_Stock VALUES (2, 'Bolt, \"big\"', NULL, NULL, NULL)\n"
                                               "GO\n"
                                               "SELECT FItemID, FName, FQty, FM, FD FROM T_Stock ORDER BY FName DESC\n";
    for (const std::string& target : {file, db.ConnectionText() + ";Password=Hush-5531"}) {
        SCOPED_TRACE(target);
        adotest::ToolRun r = adotest::Tsql({target, "-f", script});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out,
                  "FItemID FName       FQty FM     FD\n"
                  "------- ----------- ---- ------ -----------------------\n"
                  "1       螺丝          2.50 3.2500 2024-03-05 10:00:00.500\n"
                  "2       Bolt, \"big\" NULL NULL   NULL\n"
                  "\n");
        r = adotest::Tsql({"--csv", target, "-q", "select count(*) as n, sum(FQty) * 2 as s from T_Stock where FName = 'BOLT, \"BIG\"' or FItemID = 1"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "n,s\r\n2,5.00\r\n");
        r = adotest::Tsql({target, "-q", "select 1 / 0 as x"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("遇到以零作除数错误。"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Hush-5531"), std::string::npos) << r.err;
    }
}

// What cannot be an account set is said to be what it is, at once, and
// nothing is made in it: a file that is not there, a folder, a fifo, a
// device, an empty file; a server database that holds no account set (the
// first statement would make the account set's library there).
TEST(ServerToolTest, RefusesWhatIsNoAccountSetAndMakesNothingThere) {
    const std::string folder = adotest::NewDatabaseFile("tool-things") + ".d";
    std::filesystem::create_directories(folder);
    const std::string empty = folder + "/empty.db", fifo = folder + "/fifo.db";
    std::ofstream(empty).flush();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string target;
        const char* says;
    } cases[] = {{folder + "/none.db", "账套文件不存在"},
                 {folder, "是一个文件夹"},
                 {fifo, "不是普通文件"},
                 {"/dev/null", "不是普通文件"},
                 {empty, "账套文件是空的（0 字节）"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const adotest::ToolRun r = adotest::Tsql({c.target, "-q", "SELECT 1 AS one"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    std::filesystem::remove_all(folder);

    QEL_PG_DATABASE_OR_SKIP(db, "qel_t");
    const adotest::ToolRun r = adotest::Tsql({db.ConnectionText(), "-q", "create table T_Mine (FID int)"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("数据库不是账套"), std::string::npos) << r.err;
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_namespace WHERE nspname = 'tsql'"), "0");
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                       "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema')"),
              "0");
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_class WHERE relname = 't_mine'"), "0");
}

}  // namespace
