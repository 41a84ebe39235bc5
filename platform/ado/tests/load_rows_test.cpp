// Rows put into a table in bulk (an account set's creation on a server):
// on a file and on a server they come back as the same rows an INSERT of
// the same values gives, an IDENTITY column numbers on after them, and a
// value its column cannot take fails the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/tests/ado_fixture.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ado/tests/both_targets.h"
#include "platform/tsql/tsql.h"
#include "platform/vb/error.h"

namespace {

class Rows : public ado::tsql::Target::RowSource {
public:
    explicit Rows(std::vector<std::vector<vb::Variant>> rows) : rows_(std::move(rows)) {}
    bool Next(std::vector<vb::Variant>& row) override {
        if (next_ == rows_.size()) return false;
        row = rows_[next_++];
        return true;
    }

private:
    std::vector<std::vector<vb::Variant>> rows_;
    size_t next_ = 0;
};

class LoadRows : public adotest::BothTargetsBase {
protected:
    void SetUp() override {
        BothTargetsBase::SetUp();
        if (IsSkipped()) return;
        for (const char* t : {"t_Load", "t_Insert"})
            Exec(std::string("create table ") + t +
                 " (FID int identity(1,1) not null primary key, FSmall smallint null, FBit bit not null default 0, "
                 "FAmt decimal(18,2) null, FM money null, FD datetime null, FName nvarchar(20) null, FF float null)");
    }
    void Exec(const std::string& sql) { cn->Execute(sql, nullptr, ado::adCmdText | ado::adExecuteNoRecords); }
    std::vector<std::string> Read(const std::string& table) {
        std::vector<std::string> rows;
        for (auto rs = cn->Execute("select * from " + table + " order by FID"); !rs->Eof(); rs->MoveNext()) {
            std::string row;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const vb::Variant& v = rs->Value(i);
                row += std::to_string(int(v.Type())) + ":" + (v.IsNull() ? "NULL" : v.ToString()) + "|";
            }
            rows.push_back(row);
        }
        return rows;
    }
};

INSTANTIATE_TEST_SUITE_P(Target, LoadRows, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Server" : "File"; });

const std::vector<std::string> kColumns = {"FID", "FSmall", "FBit", "FAmt", "FM", "FD", "FName", "FF"};

// Values as an account set's file holds them: integers, numbers kept in
// doubles, dates as their text, texts with the characters a bulk format
// must escape.
std::vector<std::vector<vb::Variant>> Values() {
    const vb::Variant null = vb::Variant::Null();
    return {
        {vb::Variant(3), vb::Variant(7), vb::Variant(1), vb::Variant(1234.56), vb::Variant(0.1234),
         vb::Variant("2024-03-05 10:11:12"), vb::Variant("中文"), vb::Variant(0.5)},
        {vb::Variant(10), null, vb::Variant(0), vb::Variant(-0.05), vb::Variant(99999.99), null,
         vb::Variant("tab\there\nline\\back\\N"), null},
        {vb::Variant(4), vb::Variant(-2), vb::Variant(0), vb::Variant(12.3), null, vb::Variant("2024-12-31 23:59:59"),
         vb::Variant(""), vb::Variant(1e-7)},
    };
}

TEST_P(LoadRows, GiveTheRowsAnInsertGives) {
    cn->BeginTrans();
    Rows rows(Values());
    cn->Session().LoadRows("t_Load", kColumns, rows);
    cn->CommitTrans();
    Exec("set identity_insert t_Insert on");
    for (const auto& row : Values()) {
        // NULL written as such: the values bound are those an INSERT converts.
        std::string sql = "insert into t_Insert (FID, FSmall, FBit, FAmt, FM, FD, FName, FF) values (";
        std::vector<vb::Variant> values;
        for (const vb::Variant& v : row) {
            sql += (&v == &row.front() ? "" : ", ") + std::string(v.IsNull() ? "NULL" : "?");
            if (!v.IsNull()) values.push_back(v);
        }
        ado::Exec(*cn, sql + ")", values);
    }
    Exec("set identity_insert t_Insert off");
    const std::vector<std::string> loaded = Read("t_Load");
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded, Read("t_Insert"));
    EXPECT_NE(loaded[2].find("tab\there\nline\\back\\N"), std::string::npos) << loaded[2];

    // The identity numbers on after the largest value put in.
    Exec("insert t_Load (FName) values (N'next')");
    auto rs = cn->Execute("select FID from t_Load where FName = N'next'");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Value(0).ToLong(), 11);
    EXPECT_EQ(cn->Session().TableNames(), (std::vector<std::string>{"t_Load", "t_Insert"}));
    // The key's index is there again after the load, holding its rows.
    Exec("set identity_insert t_Load on");
    EXPECT_THROW(Exec("insert t_Load (FID, FName) values (10, N'again')"), vb::Error);
    Exec("set identity_insert t_Load off");
    EXPECT_EQ(cn->Execute("select count(*) from t_Load where FID = 10")->Value(0).ToLong(), 1);
}

// On a server the table's planner figures are those of the rows loaded, as
// soon as the load has put them in (not when the server next gathers them).
TEST_P(LoadRows, LeaveTheServersFiguresOfTheRowsLoaded) {
    if (!GetParam()) GTEST_SKIP() << "a file keeps no such figures";
    std::vector<std::vector<vb::Variant>> many;
    for (int i = 1; i <= 500; ++i)
        many.push_back({vb::Variant(i), vb::Variant(i % 7), vb::Variant(0), vb::Variant(1.5), vb::Variant::Null(),
                        vb::Variant::Null(), vb::Variant("n" + std::to_string(i)), vb::Variant::Null()});
    cn->BeginTrans();
    Rows rows(many);
    cn->Session().LoadRows("t_Load", kColumns, rows);
    cn->CommitTrans();
    EXPECT_EQ(db->Value("SELECT reltuples::bigint FROM pg_class WHERE relname = 't_Load'"), "500");
    EXPECT_EQ(db->Value("SELECT count(*) FROM pg_stats WHERE tablename = 't_Load' AND attname = 'FSmall'"), "1");
}

TEST_P(LoadRows, AValueItsColumnCannotTakeFailsTheLoad) {
    cn->BeginTrans();
    Rows rows({{vb::Variant(1), vb::Variant(1), vb::Variant(0), vb::Variant(1.5), vb::Variant(2.5), vb::Variant::Null(),
                vb::Variant("ok"), vb::Variant(1.0)},
               {vb::Variant(2), vb::Variant(1), vb::Variant(0), vb::Variant(1.5), vb::Variant(2.5),
                vb::Variant::Null(), vb::Variant("a name far longer than twenty"), vb::Variant(1.0)}});
    EXPECT_THROW(cn->Session().LoadRows("t_Load", kColumns, rows), vb::Error);
    if (cn->InTransaction()) cn->RollbackTrans();
    auto rs = cn->Execute("select count(*) from t_Load");
    EXPECT_EQ(rs->Value(0).ToLong(), 0);
}

// The key's index, set aside during the load on a server, is made again
// after it: rows that break the key fail the load as a whole, and the key
// still holds for what comes after.
TEST_P(LoadRows, RowsThatBreakTheKeyFailTheLoadAndTheKeyStays) {
    cn->BeginTrans();
    Rows rows({{vb::Variant(5), vb::Variant(1), vb::Variant(0), vb::Variant(1.5), vb::Variant(2.5), vb::Variant::Null(),
                vb::Variant("first"), vb::Variant(1.0)},
               {vb::Variant(5), vb::Variant(2), vb::Variant(0), vb::Variant(1.5), vb::Variant(2.5), vb::Variant::Null(),
                vb::Variant("second"), vb::Variant(1.0)}});
    EXPECT_THROW(cn->Session().LoadRows("t_Load", kColumns, rows), vb::Error);
    // Whatever the failed load left of the transaction is kept.
    if (cn->InTransaction()) cn->CommitTrans();
    EXPECT_EQ(cn->Execute("select count(*) from t_Load")->Value(0).ToLong(), 0);
    Exec("set identity_insert t_Load on");
    Exec("insert t_Load (FID, FName) values (5, N'once')");
    EXPECT_THROW(Exec("insert t_Load (FID, FName) values (5, N'twice')"), vb::Error);
    Exec("set identity_insert t_Load off");
    EXPECT_EQ(cn->Execute("select count(*) from t_Load where FID = 5")->Value(0).ToLong(), 1);
}

}  // namespace
