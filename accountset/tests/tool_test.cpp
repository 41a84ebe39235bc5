// acctset from the command line, and the account set it makes queried by
// the tsql tool as an administrator would.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "accountset/accountset.h"
#include "accountset/tests/demo_fixture.h"

namespace accountset::testing {
namespace {

struct Outcome { int code; std::string out, err; };

Outcome Start(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(180000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

TEST(AcctsetTool, CreatesRegistersAndRefusesToOverwrite) {
    const QString file = QString::fromStdString(TempDir()) + "/tool/账套.db";
    Outcome r = Start(ACCTSET, {"create", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("账套已创建"), std::string::npos);
    EXPECT_TRUE(QFile::exists(file));
    bool listed = false;
    for (const auto& e : RegisteredAccountSets()) listed |= e.file == file.toStdString();
    EXPECT_TRUE(listed);
    EXPECT_TRUE(VerifyPassword(file.toStdString(), "administrator", "admin123"));
    const qint64 size = QFile(file).size();
    r = Start(ACCTSET, {"create", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("已存在"), std::string::npos);
    EXPECT_EQ(QFile(file).size(), size);
}

TEST(AcctsetTool, RegisterListsAnExistingAccountSetAgainOnce) {
    const QString file = QString::fromStdString(TempDir()) + "/tool/再登记.db";
    ASSERT_EQ(Start(ACCTSET, {"create", file}).code, 0);
    auto entriesFor = [&] {
        int n = 0;
        for (const auto& e : RegisteredAccountSets()) n += e.file == file.toStdString();
        return n;
    };
    int id = 0;
    for (const auto& e : RegisteredAccountSets())
        if (e.file == file.toStdString()) id = e.id;
    ASSERT_TRUE(UnregisterAccountSet(id));
    EXPECT_EQ(entriesFor(), 0);

    Outcome r = Start(ACCTSET, {"register", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("账套已登记"), std::string::npos);
    EXPECT_EQ(entriesFor(), 1);
    // Registering again keeps the one entry.
    ASSERT_EQ(Start(ACCTSET, {"register", file}).code, 0);
    EXPECT_EQ(entriesFor(), 1);

    r = Start(ACCTSET, {"register", QString::fromStdString(TempDir()) + "/tool/没有.db"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("文件不存在"), std::string::npos);
}

TEST(AcctsetTool, RefusesBadArguments) {
    for (const QStringList& args : {QStringList{}, QStringList{"create"}, QStringList{"make", "x.db"},
                                    QStringList{"create", "x.db", "--scale", "0"},
                                    QStringList{"create", "x.db", "--scale", "abc"},
                                    QStringList{"create", "x.db", "--colour"}}) {
        Outcome r = Start(ACCTSET, args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_NE(r.err.find("用法"), std::string::npos);
    }
}

TEST(AcctsetTool, TsqlQueriesTheAccountSet) {
#ifdef TSQL
    Outcome r = Start(TSQL, {"--csv", QString::fromStdString(DemoFile()), "-q",
                         "select FNumber, FName from t_Stock where FParentID=0 order by FNumber"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("01,总部配送中心"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("04,新华路店"), std::string::npos) << r.out;
    r = Start(TSQL, {QString::fromStdString(DemoFile()), "-q", "select count(*) from t_ICItem"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("52"), std::string::npos) << r.out;
#else
    GTEST_SKIP() << "the tsql tool is not part of this build";
#endif
}

}  // namespace
}  // namespace accountset::testing
