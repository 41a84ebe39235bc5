// A connection to a server account set whose server goes away and comes
// back: the statements meanwhile say the server cannot be reached (in the
// user's language), the one after its return works on the same connection,
// and nothing that was reported saved is lost, nor anything kept that was
// not. The server is a cluster of this test's own (stopping the suite's
// would stop every other test's).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "cmake/testenv/pgtest.h"
#include "platform/ado/ado.h"
#include "platform/ado/tests/ado_fixture.h"

namespace {

using adotest::ErrorOf;

constexpr const char* kGone = "无法连接到账套所在的服务器";
constexpr const char* kLost = "事务中的修改均未保存";

class OwnCluster {
public:
    OwnCluster() : dir_("/tmp/qel-pg-link-" + std::to_string(::getpid())) {}
    ~OwnCluster() {
        if (started_) Script("stop");
    }
    bool Start() { return started_ = Script("start", " 5432 qel"); }
    bool Halt() { return Script("halt"); }
    bool Resume() { return Script("resume"); }
    qel::test::PgServer Server() const { return {dir_, "5432", "qel"}; }

private:
    bool Script(const char* command, const std::string& rest = "") const {
        const std::string line =
            std::string("'") + QEL_PGCLUSTER + "' " + command + " " + dir_ + rest + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }
    std::string dir_;
    bool started_ = false;
};

class ServerLink : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* missing = std::getenv("QEL_TEST_PG_MISSING"); missing && *missing) GTEST_SKIP() << missing;
        ASSERT_TRUE(cluster.Start());
        db = std::make_unique<qel::test::PgDatabase>(cluster.Server(), "link");
        cn = com::New<ado::Connection>();
        cn->Open(db->ConnectionText());
        cn->Prepare();
        Exec("create table t_Saved (FID int primary key, FName nvarchar(20))");
        Exec("insert t_Saved values (1, N'已保存')");
    }
    void Exec(std::string_view sql) { cn->Execute(sql, nullptr, ado::adCmdText | ado::adExecuteNoRecords); }
    std::string Count() { return cn->Execute("select count(*) from t_Saved")->Value(0).ToString(); }
    std::string Ids() {
        auto rs = cn->Execute("select FID from t_Saved order by FID");
        std::string ids;
        for (; !rs->Eof(); rs->MoveNext()) ids += rs->Value(0).ToString() + ",";
        return ids;
    }

    OwnCluster cluster;
    std::unique_ptr<qel::test::PgDatabase> db;
    com::Ptr<ado::Connection> cn;
};

TEST_F(ServerLink, StatementsWhileAwaySaySoAndTheConnectionWorksOnceTheServerIsBack) {
    ASSERT_TRUE(cluster.Halt());
    for (int i = 0; i < 2; ++i) {
        const vb::Error e = ErrorOf([&] { Count(); });
        EXPECT_NE(e.Description().find(kGone), std::string::npos) << e.Description();
    }
    ASSERT_TRUE(cluster.Resume());
    EXPECT_EQ(Ids(), "1,");
    Exec("insert t_Saved values (2, N'恢复后')");
    EXPECT_EQ(Ids(), "1,2,");
}

TEST_F(ServerLink, AConnectionIdleWhileTheServerWasAwayWorksOnAtOnce) {
    // (The query is one the connection has run before, on the old link,
    // often enough to keep it prepared there.)
    EXPECT_EQ(Ids(), "1,");
    EXPECT_EQ(Ids(), "1,");
    ASSERT_TRUE(cluster.Halt());
    ASSERT_TRUE(cluster.Resume());
    EXPECT_EQ(Ids(), "1,");
    Exec("insert t_Saved values (2, N'恢复后')");
    EXPECT_EQ(Ids(), "1,2,");
}

TEST_F(ServerLink, ATransactionCutByTheServersGoingIsNeitherKeptNorContinuedAlone) {
    cn->BeginTrans();
    Exec("insert t_Saved values (2, N'事务中')");
    ASSERT_TRUE(cluster.Halt());
    const vb::Error cut = ErrorOf([&] { Exec("insert t_Saved values (3, N'事务中')"); });
    EXPECT_NE(cut.Description().find(kGone), std::string::npos) << cut.Description();
    ASSERT_TRUE(cluster.Resume());
    // Back, the transaction's work is gone: nothing runs in its place as if
    // it went on, and its commit says it was not saved.
    const vb::Error next = ErrorOf([&] { Exec("insert t_Saved values (4, N'事务外')"); });
    EXPECT_NE(next.Description().find(kLost), std::string::npos) << next.Description();
    const vb::Error commit = ErrorOf([&] { cn->CommitTrans(); });
    EXPECT_NE(commit.Description().find(kLost), std::string::npos) << commit.Description();
    EXPECT_EQ(Ids(), "1,");

    // The same when the program rolls back instead, and a new transaction
    // after it is saved as usual.
    cn->BeginTrans();
    Exec("insert t_Saved values (5, N'事务中')");
    ASSERT_TRUE(cluster.Halt());
    EXPECT_NE(ErrorOf([&] { Exec("update t_Saved set FName = N'改' where FID = 1"); }).Description().find(kGone),
              std::string::npos);
    ASSERT_TRUE(cluster.Resume());
    cn->RollbackTrans();
    cn->BeginTrans();
    Exec("insert t_Saved values (6, N'新事务')");
    cn->CommitTrans();
    EXPECT_EQ(Ids(), "1,6,");
}

TEST_F(ServerLink, ACommitThatMeetsTheServerGoneIsReportedFailedAndKeepsNothing) {
    cn->BeginTrans();
    Exec("insert t_Saved values (2, N'未提交')");
    ASSERT_TRUE(cluster.Halt());
    const vb::Error e = ErrorOf([&] { cn->CommitTrans(); });
    EXPECT_NE(e.Description().find(kGone), std::string::npos) << e.Description();
    ASSERT_TRUE(cluster.Resume());
    EXPECT_EQ(Ids(), "1,");
}

}  // namespace
