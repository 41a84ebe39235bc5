// Making an account set: the scripts' batches, the file, the scale, the
// users' passwords and the list of registered account sets.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

#include "accountset/accountset.h"
#include "accountset/tests/demo_fixture.h"
#include "platform/ado/tests/sqlite_one.h"
#include "platform/vb/error.h"

namespace accountset::testing {
namespace {

TEST(Scripts, BatchesSplitAtGoLinesOnly) {
    const auto batches = SplitBatches("-- a comment\r\nCREATE TABLE t (a int)\r\n go \r\n\r\nINSERT t VALUES (1)\nINSERT t "
                                      "VALUES (2)\nGO\nGOTO_NOT_A_SEPARATOR\nGo\nSELECT 1");
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[0], "CREATE TABLE t (a int)");
    EXPECT_EQ(batches[1], "INSERT t VALUES (1)\r\nINSERT t VALUES (2)");
    EXPECT_EQ(batches[2], "GOTO_NOT_A_SEPARATOR");
    EXPECT_EQ(batches[3], "SELECT 1");
    EXPECT_TRUE(SplitBatches("\n  \nGO\n--only comments\n").empty());
}

TEST(Scripts, EveryScriptIsCarriedInOrder) {
    const auto& scripts = Scripts();
    ASSERT_GE(scripts.size(), 9u);
    EXPECT_EQ(scripts.front().name, "01_system.sql");
    for (size_t i = 1; i < scripts.size(); ++i) EXPECT_LT(scripts[i - 1].name, scripts[i].name);
    for (const auto& s : scripts) EXPECT_FALSE(SplitBatches(s.text).empty()) << s.name;
}

TEST(Create, TheDemoHasTheChainsBaseData) {
    DemoDb db;
    EXPECT_EQ(Scalar(db, "select count(*) from t_Stock where FParentID=0"), "4");
    EXPECT_EQ(Scalar(db, "select count(*) from t_Stock where FParentID<>0"), "8");
    // 50 goods of the chain and the 2 configured goods of the viewer's BOM filter.
    EXPECT_EQ(Scalar(db, "select count(*) from t_ICItem"), "52");
    EXPECT_EQ(Scalar(db, "select isnull(max(FLevel),0) from t_Item where FDetail=0 and FItemClassID=4"), "2");
    EXPECT_EQ(Scalar(db, "select isnull(max(len(Fnumber)/2),1) as FLevel from t_icitem_cls"), "2");
    EXPECT_EQ(Scalar(db, "select count(*) from t_ICItem where len(FBarcode)<>13"), "0");
    EXPECT_EQ(Scalar(db, "select count(distinct FPayWay) from t_POS_Paylist"), "6");
    EXPECT_GT(std::stoi(Scalar(db, "select count(*) from t_POS_Salelist where FVipCardNo<>''")), 0);
    EXPECT_GT(std::stoi(Scalar(db, "select count(*) from t_cc_stockbill where FClassTypeID=1030002")), 0);
    EXPECT_GT(std::stoi(Scalar(db, "select count(*) from t_cc_stockbill where FClassTypeID=1020002")), 0);
    EXPECT_GT(std::stoi(Scalar(db, "select count(*) from t_Vip_CardLog")), 0);
    // The account set starts with its history: two months of movements.
    EXPECT_EQ(Scalar(db, "select convert(varchar(10), min(FDate), 120) from t_cc_stockbill"),
              DemoDay(-60));
    EXPECT_EQ(Scalar(db, "select FValue from t_SystemProfile where FCategory='IC' and FKey='StartYear'"),
              std::to_string(DemoToday().addDays(-60).year()));
    // The business period is the current month: the status bar shows it.
    EXPECT_EQ(Scalar(db, "select FValue from t_SystemProfile where FCategory='IC' and FKey='CurrentYear'"),
              std::to_string(DemoToday().year()));
    EXPECT_EQ(Scalar(db, "select FValue from t_SystemProfile where FCategory='IC' and FKey='CurrentPeriod'"),
              std::to_string(DemoToday().month()));
}

TEST(Create, StockBalancesAreTheOpeningPlusEveryEntry) {
    DemoDb db;
    // No entry dated before the history's first day: the balance before it is
    // the current one less every entry, and never below zero for a warehouse.
    ado::tsql::ResultSet rs = db.Query(
        "select s.FStockID, s.FItemID, s.q - isnull(m.q, 0) from (select FStockID, FItemID, sum(FQty) as q from "
        "t_cc_stock group by FStockID, FItemID) s left join (select FStockID, FItemID, sum(FDirection*FQty) as q "
        "from t_cc_stockbillentry group by FStockID, FItemID) m on m.FStockID=s.FStockID and m.FItemID=s.FItemID");
    ASSERT_EQ(rs.rows.size(), 8u * 52u);
    for (const auto& row : rs.rows) EXPECT_GE(row[2].Dbl(), 0) << row[0].Str() << "/" << row[1].Str();
}

TEST(Create, RefusesAnExistingFileAndLeavesNothingAfterAFailure) {
    const std::string file = TempDir() + "/exists.db";
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    EXPECT_THROW(Create(file), vb::Error);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    f.close();
    const std::string bad = TempDir() + "/bad.db";
    CreateOptions o;
    o.today = "2024-02-30";
    EXPECT_THROW(Create(bad, o), vb::Error);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(bad)));
    EXPECT_THROW(Create(bad, 0), vb::Error);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(bad)));
}

TEST(Create, ScaleMultipliesGoodsStockRowsAndSales) {
    const std::string file = TempDir() + "/scale2.db";
    Create(file, 2);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    auto count = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_step(st);
        const long long n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    DemoDb demo;
    EXPECT_EQ(count("select count(*) from t_ICItem"), 104);
    // The copies have every stock row of their goods but the demo's one expired batch.
    EXPECT_EQ(count("select count(*) from t_cc_stock"),
              2 * std::stoll(Scalar(demo, "select count(*) from t_cc_stock")) - 1);
    EXPECT_GT(count("select count(*) from t_POS_Salelist"),
              3 * std::stoll(Scalar(demo, "select count(*) from t_POS_Salelist")) / 2);
    EXPECT_EQ(count("select count(*) from t_ICItem where FBarcode in (select FBarcode from t_ICItem group by FBarcode "
                    "having count(*)>1)"), 0);
    sqlite3_close(db);
}

// ---- passwords

TEST(Passwords, HashesVerifyAndNeverHoldTheText) {
    const std::string h = MakePasswordHash("s3cret-密码");
    EXPECT_TRUE(VerifyPasswordHash(h, "s3cret-密码"));
    EXPECT_FALSE(VerifyPasswordHash(h, "s3cret-密"));
    EXPECT_FALSE(VerifyPasswordHash(h, ""));
    EXPECT_EQ(h.find("s3cret"), std::string::npos);
    EXPECT_NE(MakePasswordHash("s3cret-密码"), h) << "each hash has its own salt";
    std::string tampered = h;
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    EXPECT_FALSE(VerifyPasswordHash(tampered, "s3cret-密码"));
    EXPECT_FALSE(VerifyPasswordHash("plain-text", "plain-text"));
    EXPECT_TRUE(VerifyPasswordHash("", ""));   // a user without a password
}

TEST(Passwords, DemoUsersLogInWithTheirDocumentedPasswords) {
    EXPECT_TRUE(VerifyPassword(DemoFile(), "administrator", "admin123"));
    EXPECT_TRUE(VerifyPassword(DemoFile(), "Administrator", "admin123"));
    EXPECT_TRUE(VerifyPassword(DemoFile(), "收银员01", "123456"));
    EXPECT_FALSE(VerifyPassword(DemoFile(), "administrator", "123456"));
    EXPECT_FALSE(VerifyPassword(DemoFile(), "收银员01", "admin123"));
    EXPECT_FALSE(VerifyPassword(DemoFile(), "nobody", "admin123"));
    EXPECT_FALSE(VerifyPassword(TempDir() + "/missing.db", "administrator", "admin123"));
    DemoDb db;
    ado::tsql::ResultSet rs = db.Query("select FName, FSID, FPwdHash from t_User");
    ASSERT_EQ(rs.rows.size(), 2u);
    for (const auto& row : rs.rows) {
        EXPECT_EQ(row[1].Str(), "");
        EXPECT_EQ(row[2].Str().find("admin123"), std::string::npos);
        EXPECT_EQ(row[2].Str().find("123456"), std::string::npos);
    }
}

TEST(Passwords, SetAndForbid) {
    const std::string file = TempDir() + "/users.db";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(DemoFile()), QString::fromStdString(file)));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_TRUE(SetPassword(db, kCashierUserId, "新密码"));
    EXPECT_TRUE(VerifyPassword(db, "收银员01", "新密码"));
    EXPECT_FALSE(VerifyPassword(db, "收银员01", "123456"));
    EXPECT_FALSE(SetPassword(db, 99999, "x"));
    sqlite3_exec(db, "UPDATE t_User SET FForbidden = 1 WHERE FUserID = 16395", nullptr, nullptr, nullptr);
    EXPECT_FALSE(VerifyPassword(db, "收银员01", "新密码"));
    sqlite3_close(db);
}

// ---- registered account sets

TEST(Registry, AccountSetsAreListedOncePerFile) {
    for (const auto& e : RegisteredAccountSets()) UnregisterAccountSet(e.id);
    const int a = RegisterAccountSet("演示账套", DemoFile());
    const int b = RegisterAccountSet("第二账套", TempDir() + "/other.db");
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterAccountSet("演示账套(改名)", DemoFile()), a);
    auto list = RegisteredAccountSets();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, a);
    EXPECT_EQ(list[0].name, "演示账套(改名)");
    EXPECT_EQ(list[0].connectionString, "Provider=SQLite;Data Source=" + list[0].file);
    EXPECT_EQ(list[0].type, "SQLite");
    EXPECT_TRUE(UnregisterAccountSet(b));
    EXPECT_FALSE(UnregisterAccountSet(b));
    EXPECT_EQ(RegisteredAccountSets().size(), 1u);
    UnregisterAccountSet(a);
}

// ---- account sets made by an older program

namespace {

using ado::testing::One;

int64_t Affected(sqlite3* db, const std::string& tsql) {
    ado::tsql::Session session(db);
    std::vector<ado::tsql::Param> none;
    return session.Execute(tsql, none).rowsAffected;
}

std::string ViewTriggers(sqlite3* db) {
    return One(db, "SELECT ifnull(group_concat(name, ','), '') FROM (SELECT name FROM sqlite_schema WHERE type = "
                   "'trigger' AND name LIKE 'tsql!_view!_%' ESCAPE '!' ORDER BY name)");
}

}  // namespace

// Views made by a package script before views took UPDATE and DELETE have no
// write triggers: the first statement that writes through one gives it the
// triggers CREATE VIEW gives now, and views of more than one table's rows
// stay as they were.
TEST(OlderAccountSet, ViewsMadeBeforeTheWriteTriggersTakeUpdateAndDelete) {
    const std::string file = TempDir() + "/older-views.db";
    QFile::remove(QString::fromStdString(file));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(DemoFile()), QString::fromStdString(file)));
    {
        DemoDb db(file);
        db.Query("create view v_Shop (FCode, FTitle, FParent) as select s.FNumber, s.FName, s.FParentID "
                 "from t_Stock s where s.FParentID = 0 and s.FName like N'%路%'");
        db.Query("create view v_ShopCount as select FParentID, count(*) as n from t_Stock group by FParentID");
        db.Query("create view v_StockItem as select s.FName, i.FName as FItemName from t_Stock s, t_Item i "
                 "where s.FItemID = i.FItemID");
        // As the older program left them: the views' stored texts, no triggers.
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db,
                               "DROP TRIGGER tsql_view_update_v_Shop; DROP TRIGGER tsql_view_delete_v_Shop; "
                               "DROP TRIGGER tsql_view_insert_v_Shop",
                               nullptr, nullptr, &err),
                  SQLITE_OK)
            << (err ? err : "");
        // Written as an even older one wrote it, without the column types.
        ASSERT_EQ(sqlite3_exec(db, "CREATE VIEW v_Store AS SELECT FItemID, FNumber, FName FROM t_Stock "
                                   "WHERE FParentID <> 0",
                               nullptr, nullptr, &err),
                  SQLITE_OK)
            << (err ? err : "");
        ASSERT_EQ(ViewTriggers(db), "");
    }
    DemoDb db(file);
    const std::string shown = Scalar(db, "select count(*) from t_Stock where FParentID = 0 and FName like N'%路%'");
    EXPECT_EQ(Affected(db, "update v_Shop set FTitle = FTitle + '*' where FCode = '02'"), 1);
    EXPECT_EQ(Scalar(db, "select FName from t_Stock where FNumber = '02'"), "人民路店*");
    // Rows the view does not show keep their names: the child stores, and the distribution centre.
    EXPECT_EQ(Scalar(db, "select count(*) from t_Stock where FName like '%*'"), "1");
    EXPECT_EQ(Affected(db, "update v_Shop set FTitle = FTitle + '#'"), std::stoll(shown));
    EXPECT_EQ(Scalar(db, "select FName from t_Stock where FNumber = '01'"), "总部配送中心");
    EXPECT_EQ(Affected(db, "delete from v_Store where FNumber = '02002'"), 1);
    EXPECT_EQ(Scalar(db, "select count(*) from t_Stock where FNumber = '02002'"), "0");
    EXPECT_EQ(Scalar(db, "select count(*) from t_Stock where FNumber = '02001'"), "1");
    EXPECT_EQ(ViewTriggers(db), "tsql_view_delete_v_Shop,tsql_view_delete_v_Store,tsql_view_insert_v_Shop,"
                                "tsql_view_insert_v_Store,tsql_view_update_v_Shop,tsql_view_update_v_Store");
    // Views of a group or a join take no UPDATE, as in T-SQL, and get no triggers.
    for (const char* sql : {"update v_ShopCount set n = 1", "update v_StockItem set FName = 'x'"}) {
        const vb::Error e = vb::TryRun([&] { Affected(db, sql); });
        EXPECT_NE(e.Description().find("不可更新"), std::string::npos) << sql << ": " << e.Description();
    }
    EXPECT_EQ(ViewTriggers(db), "tsql_view_delete_v_Shop,tsql_view_delete_v_Store,tsql_view_insert_v_Shop,"
                                "tsql_view_insert_v_Store,tsql_view_update_v_Shop,tsql_view_update_v_Store");
    // Dropped and made again through the adapter, a view has its triggers once.
    db.Query("drop view v_Store");
    EXPECT_EQ(ViewTriggers(db), "tsql_view_delete_v_Shop,tsql_view_insert_v_Shop,tsql_view_update_v_Shop");
    db.Query("create view v_Store as select FItemID, FNumber, FName from t_Stock where FParentID <> 0");
    EXPECT_EQ(Affected(db, "update v_Store set FName = FName + '!' where FNumber = '02001'"), 1);
    EXPECT_EQ(Scalar(db, "select FName from t_Stock where FNumber = '02001'"), "人民路店卖场!");
    EXPECT_EQ(One(db, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace accountset::testing
