// What a user and the error log learn of a failing statement: the message
// without SQL, SQLite's file failures in the system's language naming the
// file, the statement in the error log, passwords masked everywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ado/dataerrors.h"
#include "platform/ado/tests/ado_fixture.h"

using adotest::AdoTest;
using adotest::ErrorOf;

namespace {

std::string LogText() {
    std::ifstream in(ado::ErrorLogPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(DataErrors, PasswordsOfConnectionTextsAreMasked) {
    const std::pair<const char*, const char*> cases[] = {
        {"Provider=SQLOLEDB.1;User ID=sa;Password=Top;Data Source=s", "Provider=SQLOLEDB.1;User ID=sa;Password=******;Data Source=s"},
        {"ConnectString={Provider=SQLite;Data Source=/a.db;PWD=x};UserName=u", "ConnectString={Provider=SQLite;Data Source=/a.db;PWD=******};UserName=u"},
        {"Jet OLEDB:Database Password=geheim", "Jet OLEDB:Database Password=******"},
        {"Password=", "Password="},
        // The letters of a password elsewhere stay.
        {"起始日期不能晚于截止日期！", "起始日期不能晚于截止日期！"},
        {"the password is wrong", "the password is wrong"},
        {"MyPassword=1", "MyPassword=1"},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(ado::MaskPasswords(text), masked) << text;
}

TEST_F(AdoTest, AFailingStatementIsShownWithoutItsSqlAndLoggedWithIt) {
    std::filesystem::remove(ado::ErrorLogPath());
    const vb::Error e = ErrorOf([&] { cn->Execute("SELECT FSecretColumn FROM t_NoSuchTable WHERE FName = 'x'"); });
    EXPECT_NE(e.Number(), 0);
    EXPECT_EQ(e.Description(), "对象名 't_NoSuchTable' 无效。");
    ASSERT_EQ(cn->Errors()->Count(), 1);
    EXPECT_EQ(cn->Errors()->Item(0)->Description(), "对象名 't_NoSuchTable' 无效。");
    const std::string log = LogText();
    EXPECT_NE(log.find(file), std::string::npos) << log;
    // The log keeps the text the fault was found with beside the user's words.
    EXPECT_NE(log.find("对象名 't_NoSuchTable' 无效。"), std::string::npos) << log;
    EXPECT_NE(log.find("no such table: t_NoSuchTable"), std::string::npos) << log;
    EXPECT_NE(log.find("SELECT FSecretColumn FROM t_NoSuchTable WHERE FName = 'x'"), std::string::npos) << log;
}

TEST(DataErrors, SqlitesFileFailuresNameTheFile) {
    namespace fs = std::filesystem;
    // Damaged: the schema page overwritten.
    const std::string damaged = adotest::NewDatabaseFile("damaged");
    {
        auto cn = adotest::OpenFile(damaged);
        cn->Execute("CREATE TABLE T_A (FID int, FName nvarchar(40))");
        cn->Execute("INSERT INTO T_A VALUES (1, 'a')");
    }
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        const std::string garbage(3900, '\x5A');
        f.write(garbage.data(), std::streamsize(garbage.size()));
    }
    // Not a database at all.
    const std::string text = adotest::NewDatabaseFile("text") + ".txt";
    std::ofstream(text) << std::string(4096, 'x');
    const std::string missing = adotest::NewDatabaseFile("gone");
    fs::remove(missing);
    struct Case {
        std::string file, says;
    } cases[] = {
        {damaged, "数据库文件已损坏：" + damaged},
        {text, "文件不是数据库文件，或已损坏：" + text},
        {missing, "无法打开数据库文件：" + missing + "（文件不存在）"},
    };
    for (const Case& c : cases) {
        auto cn = com::New<ado::Connection>();
        const vb::Error e = ErrorOf([&] { cn->Open("Provider=SQLite;Data Source=" + c.file); });
        EXPECT_EQ(e.Number(), ado::adErrProviderFailed);
        EXPECT_EQ(e.Description(), c.says);
    }

    // Read-only: it answers, and a write says why it cannot be made.
    const std::string readOnly = adotest::NewDatabaseFile("readonly");
    {
        auto cn = adotest::OpenFile(readOnly);
        cn->Execute("CREATE TABLE T_A (FID int)");
        cn->Execute("INSERT INTO T_A VALUES (1)");
    }
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto cn = adotest::OpenFile(readOnly);
    EXPECT_EQ(cn->Execute("SELECT count(*) FROM T_A")->Value(0).Lng(), 1);
    const vb::Error e = ErrorOf([&] { cn->Execute("UPDATE T_A SET FID = 2"); });
    EXPECT_EQ(e.Description(), "账套文件只读，只能查询，不能保存：" + readOnly);
    EXPECT_EQ(cn->Execute("SELECT FID FROM T_A")->Value(0).Lng(), 1);
    cn->Close();
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
}
