// The data-access objects on both targets: the same T-SQL texts through the
// same Connection, Recordset and Command give the same values, types and
// errors on a SQLite file and on an account set in a PostgreSQL database
// (the suite's cluster; skipped, saying why, where none runs).
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <string>

#include "platform/ado/sqlsafe.h"
#include "platform/ado/tests/ado_fixture.h"
#include "platform/ado/tests/both_targets.h"
#include "platform/tsql/tsql.h"
#include "platform/tsql/pg/server.h"

namespace {

using adotest::ErrorOf;
using qel::test::PgDatabase;

class BothTargets : public adotest::BothTargetsBase {
protected:
    void SetUp() override {
        BothTargetsBase::SetUp();
        if (IsSkipped() || !GetParam()) return;
        // A new account set's database gets the adapter's own objects first.
        EXPECT_TRUE(cn->NeedsPreparing());
        cn->Prepare();
        EXPECT_FALSE(cn->NeedsPreparing());
    }
    void Exec(std::string_view sql) { cn->Execute(sql, nullptr, ado::adCmdText | ado::adExecuteNoRecords); }
    com::Ptr<ado::Recordset> Query(std::string_view sql) { return cn->Execute(sql); }
};

INSTANTIATE_TEST_SUITE_P(Target, BothTargets, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Server" : "File"; });

TEST_P(BothTargets, ValuesComeBackWithTheirTypes) {
    Exec("create table t_Vals (FID int identity primary key, FSmall smallint, FBig bigint, FBit bit, "
         "FAmt decimal(18,2), FLong decimal(30,4), FM money, FD datetime, FName nvarchar(20), FF float)");
    Exec("insert t_Vals (FSmall, FBig, FBit, FAmt, FLong, FM, FD, FName, FF) values "
         "(7, 5000000000, 1, 1234.56, 12345678901234567890.1234, 922337203685477.5807, "
         "'2024/03/05 10:11:12.345', N'中文', 0.5)");
    Exec("insert t_Vals (FName) values ('second')");
    auto rs = Query("select * from t_Vals order by FID");
    ASSERT_EQ(rs->RecordCount() != 0 || !rs->Eof(), true);
    EXPECT_EQ(rs->Value("FID").Type(), vb::vbLong);
    EXPECT_EQ(rs->Value("FID").ToLong(), 1);
    EXPECT_EQ(rs->Value("FSmall").Type(), vb::vbInteger);
    EXPECT_EQ(rs->Value("FBig").Type(), vb::vbDouble);   // past a Long: a double holds it exactly
    EXPECT_EQ(rs->Value("FBig").ToDouble(), 5000000000.0);
    EXPECT_EQ(rs->Value("FBit").Type(), vb::vbBoolean);
    EXPECT_TRUE(rs->Value("FBit").ToBool());
    EXPECT_EQ(rs->Value("FAmt").Type(), vb::vbDouble);
    EXPECT_EQ(rs->Value("FAmt").ToDouble(), 1234.56);
    // Past 15 digits a decimal reaches the set as its digits.
    EXPECT_EQ(rs->Value("FLong").Str(), "12345678901234567890.1234");
    EXPECT_EQ(rs->Value("FM").Type(), vb::vbCurrency);
    EXPECT_EQ(rs->Value("FM").RawCurrency(), 9223372036854775807LL);
    EXPECT_EQ(rs->Value("FD").Type(), vb::vbDate);
    EXPECT_EQ(rs->Value("FName").Str(), "中文");
    EXPECT_EQ(rs->Value("FF").ToDouble(), 0.5);
    EXPECT_EQ(rs->Fields()->Item("FAmt")->Type(), ado::adNumeric);
    EXPECT_EQ(rs->Fields()->Item("FAmt")->NumericScale(), 2);
    EXPECT_EQ(rs->Fields()->Item("FM")->Type(), ado::adCurrency);
    rs->MoveNext();
    EXPECT_EQ(rs->Value("FID").ToLong(), 2);
    EXPECT_TRUE(rs->Value("FAmt").IsNull());
    EXPECT_TRUE(rs->Value("FD").IsNull());
}

TEST_P(BothTargets, DatetimeKeepsThreeHundredthsOfASecond) {
    Exec("create table t_When (FD datetime)");
    Exec("insert t_When values ('2024-03-05 10:11:12.345')");
    Exec("insert t_When values ('2024-03-05 23:59:59.999')");
    auto rs = Query("select convert(varchar(30), FD, 121) as t from t_When order by FD");
    EXPECT_EQ(rs->Value("t").Str(), "2024-03-05 10:11:12.347");
    rs->MoveNext();
    EXPECT_EQ(rs->Value("t").Str(), "2024-03-06 00:00:00.000");
}

TEST_P(BothTargets, DecimalResultsHaveTSqlsTypes) {
    auto rs = Query("select CAST(1.5 AS decimal(38,20)) * 3.25 as z, CAST(10 AS decimal(18,2)) / 3 as q, "
                    "CAST(2.7 AS int) as i, 7 / 2 as d, CAST(1 AS money) / 3 as m");
    EXPECT_EQ(rs->Fields()->Item("z")->Precision(), 38);
    EXPECT_EQ(rs->Fields()->Item("z")->NumericScale(), 18);
    EXPECT_EQ(rs->Value("z").ToDouble(), 4.875);
    // decimal(18,2) / int: decimal(29,13), cut at its scale.
    EXPECT_EQ(rs->Fields()->Item("q")->NumericScale(), 13);
    EXPECT_EQ(rs->Value("q").ToDouble(), 3.3333333333333);
    EXPECT_EQ(rs->Value("i").ToLong(), 2);
    EXPECT_EQ(rs->Value("d").ToLong(), 3);
    EXPECT_EQ(rs->Value("m").Type(), vb::vbCurrency);
    EXPECT_EQ(rs->Value("m").RawCurrency(), 3333);
}

TEST_P(BothTargets, TextsCompareUnderTheAccountSetsRule) {
    Exec("create table t_Names (FID int, FName nvarchar(20))");
    Exec("insert t_Names values (1, N'abc') insert t_Names values (2, N'ＡＢＣ') insert t_Names values (3, N'ábc') "
         "insert t_Names values (4, N'中') insert t_Names values (5, N'啊') insert t_Names values (6, N'b')");
    auto rs = Query("select count(*) as n from t_Names where FName = 'ABC'");
    EXPECT_EQ(rs->Value("n").ToLong(), 2);   // case and width do not count, accents do
    rs = Query("select FID from t_Names order by FName, FID");
    // Latin before Chinese, Chinese by pinyin (啊 a before 中 zhong).
    EXPECT_EQ(adotest::Column(*rs, "FID"), (std::vector<std::string>{"1", "2", "3", "6", "5", "4"}));
    rs = Query("select FID from t_Names where FName like 'A%' order by FID");
    EXPECT_EQ(adotest::Column(*rs, "FID"), (std::vector<std::string>{"1", "2"}));
    rs = Query("select FID from t_Names where FName like N'[ab]%' and FName not like 'b' order by FID");
    EXPECT_EQ(adotest::Column(*rs, "FID"), (std::vector<std::string>{"1", "2"}));
    rs = Query("select count(*) as n from t_Names where FName like N'_'");
    EXPECT_EQ(rs->Value("n").ToLong(), 3);
}

TEST_P(BothTargets, AUniqueKeyHoldsUnderTheRule) {
    Exec("create table t_Codes (FCode varchar(10) primary key)");
    Exec("insert t_Codes values ('abc')");
    const vb::Error e = ErrorOf([&] { Exec("insert t_Codes values ('ABC')"); });
    EXPECT_NE(e.Description().find("重复键"), std::string::npos) << e.Description();
    EXPECT_EQ(Query("select count(*) as n from t_Codes")->Value("n").ToLong(), 1);
}

TEST_P(BothTargets, TrailingSpacesDoNotCount) {
    Exec("create table t_Pad (FID int, FCode varchar(10), FName nvarchar(10), FFix char(4))");
    Exec("create unique index IX_t_Pad_Code on t_Pad (FCode)");
    Exec("insert t_Pad values (1, 'ab', N'x  ', 'ab') insert t_Pad values (2, 'cd  ', N'x', 'cd')");
    // The shorter text is read padded: 'ab' = 'ab  ', and a unique index refuses both.
    const vb::Error e = ErrorOf([&] { Exec("insert t_Pad values (3, 'ab   ', N'y', 'y')"); });
    EXPECT_NE(e.Description().find("重复键"), std::string::npos) << e.Description();
    EXPECT_EQ(Query("select FID from t_Pad where FCode = 'cd'")->Value("FID").ToLong(), 2);
    EXPECT_EQ(Query("select count(*) as n from t_Pad where FName = N'X'")->Value("n").ToLong(), 2);
    EXPECT_EQ(Query("select count(*) as n from (select distinct FName from t_Pad) d")->Value("n").ToLong(), 1);
    EXPECT_EQ(Query("select count(*) as n from t_Pad a join t_Pad b on a.FName = b.FName")->Value("n").ToLong(), 4);
    // A char(n) keeps its padding, and still equals its text unpadded.
    auto rs = Query("select FFix + ']' as f, len(FFix) as l from t_Pad where FFix = 'ab'");
    EXPECT_EQ(rs->Value("f").Str(), "ab  ]");
    EXPECT_EQ(rs->Value("l").ToLong(), 2);
    // The stored texts keep their spaces.
    EXPECT_EQ(Query("select FCode + ']' as c from t_Pad where FID = 2")->Value("c").Str(), "cd  ]");
    // IN of a subquery meets the texts as = does; INSERT ... SELECT pads a char(n).
    EXPECT_EQ(Query("select count(*) as n from t_Pad where 'cd ' in (select FCode from t_Pad)")->Value("n").ToLong(), 2);
    Exec("insert t_Pad (FID, FFix) select 4, 'z'");
    EXPECT_EQ(Query("select FFix + ']' as f from t_Pad where FID = 4")->Value("f").Str(), "z   ]");
}

TEST_P(BothTargets, SharpSAndTheLigaturesEqualTheirWrittenOutForms) {
    Exec("create table t_Words (FID int, FWord nvarchar(20))");
    Exec("create unique index IX_t_Words on t_Words (FWord)");
    Exec("insert t_Words values (1, N'straße') insert t_Words values (2, N'Æsop') insert t_Words values (3, N'œuvre')");
    EXPECT_EQ(Query("select count(*) as n from t_Words where FWord in (N'STRASSE', N'aesop', N'OEUVRE')")->Value("n").ToLong(), 3);
    EXPECT_EQ(Query("select count(*) as n from t_Words where FWord = N'strase'")->Value("n").ToLong(), 0);
    const vb::Error e = ErrorOf([&] { Exec("insert t_Words values (4, N'Strasse')"); });
    EXPECT_NE(e.Description().find("重复键"), std::string::npos) << e.Description();
    // The texts themselves are kept as written.
    EXPECT_EQ(Query("select FWord from t_Words where FID = 1")->Value("FWord").Str(), "straße");
    // A column of a table without an index meets the indexed one as the rule
    // has it, in a join and in a condition, whichever side it is on.
    Exec("create table t_Said (FNo int, FText nvarchar(20))");
    Exec("insert t_Said values (1, N'STRASSE  ') insert t_Said values (2, N'aesop') insert t_Said values (3, N'Œuvre ') "
         "insert t_Said values (4, N'ÆSÖP') insert t_Said values (5, N'strase')");
    auto rs = Query("select s.FNo * 10 + w.FID as k from t_Said s join t_Words w on w.FWord = s.FText order by s.FNo");
    EXPECT_EQ(adotest::Column(*rs, "k"), (std::vector<std::string>{"11", "22", "33"}));
    rs = Query("select s.FNo from t_Said s, t_Words w where s.FText = w.FWord and s.FText <> N'aesop' order by s.FNo");
    EXPECT_EQ(adotest::Column(*rs, "FNo"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(Query("select count(*) as n from t_Said a join t_Said b on a.FText = b.FText")->Value("n").ToLong(), 5);
    // So does a text cut or joined from columns.
    rs = Query("select s.FNo from t_Said s join t_Words w on upper(s.FText) = w.FWord order by s.FNo");
    EXPECT_EQ(adotest::Column(*rs, "FNo"), (std::vector<std::string>{"1", "2", "3"}));
    rs = Query("select FNo from t_Said where left(FText, 2) = N'st' or rtrim(FText) + N'  ' = N'ÆSÖP' order by FNo");
    EXPECT_EQ(adotest::Column(*rs, "FNo"), (std::vector<std::string>{"1", "4", "5"}));
}

TEST_P(BothTargets, AKeyRefusesATextThatDiffersInTrailingSpacesOnly) {
    Exec("create table t_Keys (FCode varchar(10) primary key, FNo int, FName nvarchar(10), "
         "constraint UQ_t_Keys unique (FNo, FName))");
    Exec("insert t_Keys values ('a', 1, N'x')");
    for (const char* sql : {"insert t_Keys values ('a  ', 2, N'y')", "insert t_Keys values ('b', 1, N'X ')"}) {
        const vb::Error e = ErrorOf([&] { Exec(sql); });
        EXPECT_NE(e.Description().find("重复键"), std::string::npos) << sql << ": " << e.Description();
    }
    Exec("insert t_Keys values ('b', 2, N'x')");
    EXPECT_EQ(Query("select count(*) as n from t_Keys")->Value("n").ToLong(), 2);
}

TEST_P(BothTargets, AnExplicitIdentityValueMovesTheIdentityOn) {
    Exec("create table t_Ids (FID int identity(1,1) not null, FName varchar(10))");
    Exec("insert t_Ids (FName) values ('a')");
    Exec("set identity_insert t_Ids on");
    Exec("insert t_Ids (FID, FName) values (10, 'b')");
    Exec("insert t_Ids (FID, FName) values (5, 'c')");   // below the last: the identity stays
    Exec("set identity_insert t_Ids off");
    Exec("insert t_Ids (FName) values ('d')");
    EXPECT_EQ(Query("select FID from t_Ids where FName = 'd'")->Value("FID").ToLong(), 11);
    EXPECT_EQ(Query("select ident_current('t_Ids') as n")->Value("n").ToLong(), 11);
}

TEST_P(BothTargets, OpenSchemaListsTablesAndColumns) {
    Exec("create table T_RepList (id int identity(1,1) not null, FRepKey nvarchar(255) null, FAmount money, "
         "FQty decimal(18,4) not null default 0)");
    Exec("create view v_RepList as select id, FRepKey from T_RepList");
    auto tables = cn->OpenSchema(ado::adSchemaTables);
    tables->Find("TABLE_NAME='t_replist'");
    ASSERT_FALSE(tables->Eof());
    EXPECT_EQ(tables->Value("TABLE_NAME").Str(), "T_RepList");
    EXPECT_EQ(tables->Value("TABLE_TYPE").Str(), "TABLE");
    tables->MoveFirst();
    tables->Find("TABLE_NAME='v_RepList'");
    ASSERT_FALSE(tables->Eof());
    EXPECT_EQ(tables->Value("TABLE_TYPE").Str(), "VIEW");
    tables->MoveFirst();
    tables->Find("TABLE_NAME='T_Missing'");
    EXPECT_TRUE(tables->Eof());
    // Restricted to views: the table is not among them.
    auto views = cn->OpenSchema(ado::adSchemaTables, vb::Variant(vb::Array(
                                                         {vb::Variant(), vb::Variant(), vb::Variant(), vb::Variant("VIEW")})));
    EXPECT_EQ(adotest::Column(*views, "TABLE_NAME"), (std::vector<std::string>{"v_RepList"}));

    auto cols = cn->OpenSchema(ado::adSchemaColumns, vb::Variant(vb::Array(
                                                          {vb::Variant(), vb::Variant(), vb::Variant("T_RepList")})));
    EXPECT_EQ(adotest::Column(*cols, "COLUMN_NAME"), (std::vector<std::string>{"id", "FRepKey", "FAmount", "FQty"}));
    cols->MoveFirst();
    EXPECT_EQ(adotest::Column(*cols, "DATA_TYPE"),
              (std::vector<std::string>{std::to_string(ado::adInteger), std::to_string(ado::adVarWChar),
                                        std::to_string(ado::adCurrency), std::to_string(ado::adNumeric)}));
    cols->MoveFirst();
    EXPECT_EQ(adotest::Column(*cols, "ORDINAL_POSITION"), (std::vector<std::string>{"1", "2", "3", "4"}));
    cols->MoveFirst();
    EXPECT_EQ(adotest::Column(*cols, "IS_NULLABLE"), (std::vector<std::string>{"False", "True", "True", "False"}));
    cols->MoveFirst();
    EXPECT_EQ(adotest::Column(*cols, "COLUMN_HASDEFAULT"), (std::vector<std::string>{"False", "False", "False", "True"}));
    cols->MoveFirst();
    cols->Find("COLUMN_NAME='FRepKey'");
    EXPECT_EQ(cols->Value("CHARACTER_MAXIMUM_LENGTH").ToLong(), 255);
    cols->MoveFirst();
    cols->Find("COLUMN_NAME='FQty'");
    EXPECT_EQ(cols->Value("NUMERIC_PRECISION").ToLong(), 18);
    EXPECT_EQ(cols->Value("NUMERIC_SCALE").ToLong(), 4);
    EXPECT_TRUE(cols->Value("CHARACTER_MAXIMUM_LENGTH").IsNull());
}

TEST_P(BothTargets, ParametersAreBoundNeverSpliced) {
    Exec("create table t_P (FID int, FName nvarchar(50), FAmt decimal(18,2), FD datetime)");
    auto cmd = com::New<ado::Command>();
    cmd->SetActiveConnection(vb::Variant(cn));
    cmd->commandText = "insert t_P (FID, FName, FAmt, FD) values (?, ?, ?, ?)";
    cmd->Parameters()->Append(cmd->CreateParameter("", ado::adInteger, ado::adParamInput, 0, vb::Variant(1)));
    cmd->Parameters()->Append(cmd->CreateParameter("", ado::adVarWChar, ado::adParamInput, 50,
                                                   vb::Variant("O'Brien'); drop table t_P; --")));
    cmd->Parameters()->Append(cmd->CreateParameter("", ado::adCurrency, ado::adParamInput, 0,
                                                   vb::Variant(vb::Currency{123450})));
    cmd->Parameters()->Append(cmd->CreateParameter("", ado::adDate, ado::adParamInput, 0,
                                                   vb::Variant(vb::DateTime{45356.5})));
    int64_t affected = 0;
    cmd->Execute(&affected);
    EXPECT_EQ(affected, 1);
    auto rs = Query("select FName, FAmt, convert(varchar(20), FD, 120) as d from t_P");
    EXPECT_EQ(rs->Value("FName").Str(), "O'Brien'); drop table t_P; --");
    EXPECT_EQ(rs->Value("FAmt").ToDouble(), 12.35);   // 12.345 at two places
    EXPECT_EQ(rs->Value("d").Str(), "2024-03-05 12:00:00");
    auto sel = com::New<ado::Command>();
    sel->SetActiveConnection(vb::Variant(cn));
    sel->commandText = "select count(*) as n from t_P where FName = ? and FID = ?";
    sel->Parameters()->Append(sel->CreateParameter("", ado::adVarWChar, ado::adParamInput, 50,
                                                   vb::Variant("o'brien'); DROP TABLE T_P; --")));
    sel->Parameters()->Append(sel->CreateParameter("", ado::adInteger, ado::adParamInput, 0, vb::Variant(1)));
    EXPECT_EQ(sel->Execute()->Value("n").ToLong(), 1);
}

// A date given as a text parameter and met by a datetime column is read by
// T-SQL's rule of texts on both targets: each of its forms finds the same
// rows, and a text that is no date is refused.
TEST_P(BothTargets, DatesGivenAsTextParametersFindTheSameRows) {
    Exec("create table t_D (FID int, FD datetime)");
    Exec("insert t_D values (1, '2024-03-04 23:59:59.997'), (2, '2024-03-05 00:00:00'), (3, '2024-03-05 10:11:12'), "
         "(4, '2024-03-06 00:00:00')");
    auto count = [&](const std::string& from, const std::string& until) {
        return ado::Query(*cn, "select count(*) from t_D where FD >= ? and FD < ?", {vb::Variant(from), vb::Variant(until)})
            ->Value(0)
            .ToLong();
    };
    const std::pair<const char*, const char*> ranges[] = {
        {"2024-03-05", "2024-03-06"}, {"2024/03/05", "2024/03/06"}, {"20240305", "20240306"},
        {"2024-03-05 00:00:00", "2024-03-05 23:59:59.999"}, {"Mar 5 2024", "Mar 6 2024"}, {"3/5/2024", "3/6/2024"}};
    for (const auto& [from, until] : ranges) EXPECT_EQ(count(from, until), 2) << from << " .. " << until;
    // 23:59:59.999 is 00:00:00 of the next day at T-SQL's ticks.
    EXPECT_EQ(ado::Query(*cn, "select count(*) from t_D where FD <= ?", {vb::Variant("2024-03-04 23:59:59.999")})
                  ->Value(0)
                  .ToLong(),
              2);
    EXPECT_THROW(count("no date", "2024-03-06"), vb::Error);
    // A blank text, given or written, is T-SQL's day zero.
    auto rs = ado::Query(*cn, "select count(*) from t_D where FD > ? and FD > ''", {vb::Variant(" ")});
    EXPECT_EQ(rs->Value(0).ToLong(), 4);
    rs = Query("select convert(varchar(19), isnull(cast(null as datetime), ''), 120) as d");
    EXPECT_EQ(rs->Value("d").Str(), "1900-01-01 00:00:00");
}

// A text run again (as a report is) answers for its own values each time,
// finds a table made again with other columns, and a text refused is refused
// again with the same words.
TEST_P(BothTargets, ATextRunAgainAnswersForItsValuesAndTheTablesAsTheyAre) {
    Exec("create table t_R (FID int, FV varchar(10))");
    Exec("insert t_R values (1, 'a'), (2, 'b'), (3, 'c')");
    const char* text = "select count(*) as n, max(FV) as v from t_R where FID >= ?";
    for (int from : {1, 3, 2, 4}) {
        auto rs = ado::Query(*cn, text, {vb::Variant(from)});
        EXPECT_EQ(rs->Value("n").ToLong(), std::max(0, 4 - from)) << from;
    }
    Exec("drop table t_R");
    Exec("create table t_R (FID int, FV int)");
    Exec("insert t_R values (5, 42)");
    EXPECT_EQ(ado::Query(*cn, text, {vb::Variant(1)})->Value("v").ToLong(), 42);
    // What the session holds at the time is read each time.
    for (int n : {1, 2}) {
        auto rs = Query("update t_R set FV = FV where FID <= " + std::to_string(n * 5) + " select @@ROWCOUNT as n");
        EXPECT_EQ(rs->Value("n").ToLong(), n);
        Exec("insert t_R values (" + std::to_string(n * 5 + 1) + ", 0)");
    }
    for (const char* value : {"1", "'x'"}) {
        Exec(std::string("if object_id('tempdb..#r') is not null drop table #r select ") + value + " as v into #r");
        EXPECT_EQ(Query("select v from #r")->Value("v").ToString(), std::string(value) == "1" ? "1" : "x");
    }
    const std::string first = ErrorOf([&] { Query("select FID from t_R where"); }).Description();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(ErrorOf([&] { Query("select FID from t_R where"); }).Description(), first);
}

// A NULL (or Empty) given as a parameter goes into a column of any type, and
// stands as NULL in a select list.
TEST_P(BothTargets, NullParametersMeetAnyColumn) {
    Exec("create table t_N (FID int, FQty decimal(18,2), FD datetime, FName nvarchar(20))");
    auto cmd = com::New<ado::Command>();
    cmd->SetActiveConnection(vb::Variant(cn));
    cmd->commandText = "insert into t_N (FID, FQty, FD, FName) values (?, ?, ?, ?)";
    cmd->Parameters()->Append(cmd->CreateParameter("", ado::adInteger, ado::adParamInput, 0, vb::Variant::Null()));
    cmd->Parameters()->Append(cmd->CreateParameter("", ado::adDecimal, ado::adParamInput, 0, vb::Variant()));
    cmd->Parameters()->Append(cmd->CreateParameter("", ado::adDate, ado::adParamInput, 0, vb::Variant::Null()));
    cmd->Parameters()->Append(cmd->CreateParameter("", ado::adVarWChar, ado::adParamInput, 20, vb::Variant("x")));
    int64_t affected = 0;
    cmd->Execute(&affected);
    EXPECT_EQ(affected, 1);
    auto rs = Query("select FID, FQty, FD, FName from t_N");
    ASSERT_FALSE(rs->Eof());
    EXPECT_TRUE(rs->Value("FID").IsNull());
    EXPECT_TRUE(rs->Value("FQty").IsNull());
    EXPECT_TRUE(rs->Value("FD").IsNull());
    EXPECT_EQ(rs->Value("FName").Str(), "x");

    auto sel = com::New<ado::Command>();
    sel->SetActiveConnection(vb::Variant(cn));
    sel->commandText = "select ? as v, count(*) as n from t_N where FID = ?";
    sel->Parameters()->Append(sel->CreateParameter("", ado::adInteger, ado::adParamInput, 0, vb::Variant::Null()));
    sel->Parameters()->Append(sel->CreateParameter("", ado::adInteger, ado::adParamInput, 0, vb::Variant::Null()));
    auto got = sel->Execute();
    EXPECT_TRUE(got->Value("v").IsNull());
    EXPECT_EQ(got->Value("n").ToLong(), 0);   // = NULL matches no row
}

TEST_P(BothTargets, BatchesRunWithVariablesAndRowCounts) {
    Exec("create table #Work (FID int identity, FQty int)");
    auto rs = Query("declare @n int, @total decimal(18,2)\r\n"
                    "set @n = 0\r\n"
                    "while @n < 3 begin insert #Work (FQty) values (@n * 10) set @n = @n + 1 end\r\n"
                    "update #Work set FQty = FQty + 1 where FQty > 0\r\n"
                    "declare @changed int set @changed = @@ROWCOUNT\r\n"
                    "select @total = sum(FQty) from #Work\r\n"
                    "if @total > 20 select @changed as changed, @total as total, max(FID) as last from #Work\r\n"
                    "else select 0 as changed");
    EXPECT_EQ(rs->Value("changed").ToLong(), 2);
    EXPECT_EQ(rs->Value("total").ToDouble(), 32.0);
    EXPECT_EQ(rs->Value("last").ToLong(), 3);
}

TEST_P(BothTargets, TransactionsCommitAndRollBack) {
    Exec("create table t_T (FID int)");
    cn->BeginTrans();
    Exec("insert t_T values (1)");
    cn->RollbackTrans();
    cn->BeginTrans();
    Exec("insert t_T values (2)");
    cn->CommitTrans();
    Exec("begin tran insert t_T values (3) rollback tran");
    auto rs = Query("select FID from t_T");
    EXPECT_EQ(adotest::Column(*rs, "FID"), (std::vector<std::string>{"2"}));
    EXPECT_FALSE(cn->InTransaction());
}

TEST_P(BothTargets, ErrorsCarryTSqlsWords) {
    vb::Error e = ErrorOf([&] { Query("select 1 / 0 as x"); });
    EXPECT_EQ(cn->Errors()->Count(), 1);
    EXPECT_EQ(e.Description(), "遇到以零作除数错误。");
    e = ErrorOf([&] { Query("select * from t_Nowhere"); });
    EXPECT_EQ(e.Description(), "对象名 't_Nowhere' 无效。");
    Exec("create table t_E (FID int not null)");
    e = ErrorOf([&] { Exec("insert t_E values (null)"); });
    EXPECT_NE(e.Description().find("NULL"), std::string::npos) << e.Description();
    e = ErrorOf([&] { Query("select nosuch from t_E"); });
    EXPECT_EQ(e.Description(), "列名 'nosuch' 无效。");
}

// A query run again (a report opened twice) reads the tables as they are
// then: a #table made again with other columns, in and out of a
// transaction; a refused statement is refused again in the same words and
// leaves the transaction going; many different queries do not crowd out the
// first.
TEST_P(BothTargets, AQueryRunAgainReadsTheTablesAsTheyAreNow) {
    auto row = [&](const char* sql) {
        auto rs = Query(sql);
        std::string s;
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            s += rs->Fields()->Item(vb::Variant(i))->Name() + "=" + rs->Value(i).ToString() + ";";
        return s;
    };
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction) cn->BeginTrans();
        Exec("create table #Again (a int)");
        Exec("insert #Again values (1)");
        EXPECT_EQ(row("select * from #Again"), "a=1;");
        EXPECT_EQ(row("select a from #Again"), "a=1;");
        EXPECT_EQ(row("select a from #Again"), "a=1;");
        Exec("drop table #Again");
        Exec("create table #Again (a varchar(10), b int)");
        Exec("insert #Again values ('x', 2)");
        EXPECT_EQ(row("select a from #Again"), "a=x;");
        EXPECT_EQ(row("select * from #Again"), "a=x;b=2;");
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(ErrorOf([&] { Query("select nosuch from #Again"); }).Description(), "列名 'nosuch' 无效。");
        Exec("update #Again set b = b + 1");
        EXPECT_EQ(row("select * from #Again"), "a=x;b=3;");
        Exec("drop table #Again");
        if (inTransaction) cn->CommitTrans();
    }
    const std::string first = "select 0 + count(*) as n from sys.objects where 1 = 0";
    EXPECT_EQ(row(first.c_str()), "n=0;");
    for (int i = 1; i <= 200; ++i)
        ASSERT_EQ(row(("select " + std::to_string(i) + " + count(*) as n from sys.objects where 1 = 0").c_str()),
                  "n=" + std::to_string(i) + ";");
    EXPECT_EQ(row(first.c_str()), "n=0;");
}

TEST_P(BothTargets, NativeProceduresRunThroughTheRegistry) {
    Exec("create table t_Stock (FItem nvarchar(10), FQty decimal(18,2))");
    Exec("insert t_Stock values (N'甲', 1.5) insert t_Stock values (N'乙', 2.25)");
    ado::tsql::RegisterProcedure("pr_TestStockTotal", [](ado::tsql::ProcCall& call) {
        std::vector<ado::tsql::Param> params(1);
        params[0].value = call.Find("@Item")->value;
        ado::tsql::BatchResult r =
            call.session.Execute("select sum(FQty) as total from t_Stock where FItem <> ?", params);
        call.Find("@Total")->value = r.sets.at(0).rows[0][0];
        call.results.push_back(std::move(r.sets[0]));
        call.returnValue = 7;
    });
    auto cmd = com::New<ado::Command>();
    cmd->SetActiveConnection(vb::Variant(cn));
    cmd->commandText = "pr_TestStockTotal";
    cmd->commandType = ado::adCmdStoredProc;
    cmd->Parameters()->Append(cmd->CreateParameter("@RETURN_VALUE", ado::adInteger, ado::adParamReturnValue));
    cmd->Parameters()->Append(cmd->CreateParameter("@Item", ado::adVarWChar, ado::adParamInput, 10, vb::Variant("乙")));
    cmd->Parameters()->Append(cmd->CreateParameter("@Total", ado::adDouble, ado::adParamOutput));
    auto rs = cmd->Execute();
    EXPECT_EQ(rs->Value("total").ToDouble(), 1.5);
    EXPECT_EQ(cmd->Parameters()->Item(vb::Variant("@Total"))->value.ToDouble(), 1.5);
    EXPECT_EQ(cmd->Parameters()->Item(vb::Variant("@RETURN_VALUE"))->value.ToLong(), 7);
    // EXEC in a batch, with an output variable.
    rs = Query("declare @t float exec pr_TestStockTotal @Item = N'甲', @Total = @t output select @t as t");
    EXPECT_EQ(rs->Value(0).ToDouble(), 2.25);
}

TEST_P(BothTargets, ARecordSetsChangesGoToItsTable) {
    Exec("create table t_Edit (FID int identity primary key, FName nvarchar(20), FAmt money default 0)");
    Exec("insert t_Edit (FName, FAmt) values (N'甲', 1.5)");
    Exec("insert t_Edit (FName, FAmt) values (N'乙', 2)");
    auto rs = com::New<ado::Recordset>();
    rs->SetCursorLocation(ado::adUseClient);
    rs->Open(vb::Variant("select FID, FName, FAmt from t_Edit order by FID"), vb::Variant(cn), ado::adOpenKeyset,
             ado::adLockOptimistic);
    rs->AddNew();
    rs->SetValue("FName", vb::Variant("丙"));
    rs->Update();
    // The identity number and the default come back into the set.
    EXPECT_EQ(rs->Value("FID").ToLong(), 3);
    EXPECT_EQ(rs->Value("FAmt").RawCurrency(), 0);
    rs->MoveFirst();
    rs->SetValue("FAmt", vb::Variant(vb::Currency{12345}));
    rs->Update();
    rs->MoveNext();
    rs->Delete();
    auto check = Query("select FID, FName, FAmt from t_Edit order by FID");
    EXPECT_EQ(check->Value("FID").ToLong(), 1);
    EXPECT_EQ(check->Value("FAmt").RawCurrency(), 12345);
    check->MoveNext();
    EXPECT_EQ(check->Value("FName").Str(), "丙");
    check->MoveNext();
    EXPECT_TRUE(check->Eof());
}

// ---------------------------------------------------------------- the server only

class ServerOnly : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!qel::test::TestPgServer(server, why)) GTEST_SKIP() << why;
        db = std::make_unique<PgDatabase>(server, "qel_t");
    }
    qel::test::PgServer server;
    std::unique_ptr<PgDatabase> db;
};

TEST_F(ServerOnly, APasswordIsNeverKeptShownOrHandedOn) {
    auto cn = com::New<ado::Connection>();
    cn->Open(db->ConnectionText() + ";Password=Hush-7731");
    EXPECT_EQ(cn->ConnectionString().find("Hush-7731"), std::string::npos) << cn->ConnectionString();
    EXPECT_NE(cn->ConnectionString().find("Provider=PostgreSQL"), std::string::npos);
    cn->Close();
    // A database that is not there: the error names it, never the password.
    auto other = com::New<ado::Connection>();
    const vb::Error e = ErrorOf([&] {
        other->Open("Provider=PostgreSQL;Server=" + server.host + "," + server.port +
                    ";Database=qel_no_such_db;User ID=" + server.user + ";Pwd=Hush-7731");
    });
    EXPECT_EQ(e.Number(), ado::adErrProviderFailed);
    EXPECT_NE(e.Description().find("qel_no_such_db"), std::string::npos) << e.Description();
    EXPECT_EQ(e.Description().find("Hush-7731"), std::string::npos) << e.Description();
    EXPECT_EQ(other->State(), ado::adStateClosed);
}

// SELECT ... INTO types each column as the value's T-SQL type; a value the
// server finds longer than that is refused, never cut.
TEST_F(ServerOnly, SelectIntoRefusesATextLongerThanItsColumn) {
    auto cn = com::New<ado::Connection>();
    cn->Open(db->ConnectionText());
    cn->Execute("create table t_Into (s varchar(5))");
    cn->Execute("insert t_Into values ('abc')");
    const vb::Error e = ErrorOf([&] { cn->Execute("select replace(s, 'b', 'bbbb') as x into #Long from t_Into"); });
    EXPECT_NE(e.Description().find("将截断字符串或二进制数据"), std::string::npos) << e.Description();
    cn->Execute("select s + '   ' as y, s as z into #Fits from t_Into");
    auto rs = cn->Execute("select y, datalength(y) as d, z from #Fits");
    EXPECT_EQ(rs->Value(0).ToString(), "abc   ");
    EXPECT_EQ(rs->Value(1).ToLong(), 6);
    EXPECT_EQ(rs->Value(2).ToString(), "abc");
}

TEST_F(ServerOnly, AStatementWaitingForAnothersLockIsCancelledAtItsTimeOut) {
    auto first = com::New<ado::Connection>();
    first->Open(db->ConnectionText());
    first->Prepare();
    first->Execute("create table t_Lock (FID int primary key, FQty int)");
    first->Execute("insert t_Lock values (1, 0)");
    first->BeginTrans();
    first->Execute("update t_Lock set FQty = 1 where FID = 1");
    auto second = com::New<ado::Connection>();
    second->Open(db->ConnectionText());
    second->SetCommandTimeout(1);
    const vb::Error e = ErrorOf([&] { second->Execute("update t_Lock set FQty = 2 where FID = 1"); });
    EXPECT_EQ(e.Number(), ado::adErrTimeout) << e.Description();
    first->CommitTrans();
    // The cancelled statement changed nothing; the connection goes on.
    EXPECT_EQ(second->Execute("select FQty from t_Lock")->Value(0).ToLong(), 1);
}

TEST_F(ServerOnly, AWriterMeetingAnothersLockWaitsAsTheOpenWaitsThenSaysSo) {
    auto first = com::New<ado::Connection>();
    first->Open(db->ConnectionText());
    first->Prepare();
    first->Execute("create table t_Lock (FID int primary key, FQty int)");
    first->Execute("insert t_Lock values (1, 0), (2, 0)");
    first->BeginTrans();
    first->Execute("update t_Lock set FQty = 1 where FID = 1");
    // The open's wait (15 seconds unless set) is the lock's; the statement's
    // time-out is longer, so the lock's wait is the one that ends it.
    auto second = com::New<ado::Connection>();
    second->SetConnectionTimeout(1);
    second->Open(db->ConnectionText());
    second->SetCommandTimeout(60);
    const vb::Error e = ErrorOf([&] { second->Execute("update t_Lock set FQty = 2 where FID = 1"); });
    EXPECT_EQ(e.Number(), ado::adErrTimeout) << e.Description();
    EXPECT_NE(e.Description().find("正被其他用户修改，等待 1 秒后仍未结束"), std::string::npos) << e.Description();
    // Another row, and a reader of the locked one, do not wait at all.
    second->Execute("update t_Lock set FQty = 2 where FID = 2");
    EXPECT_EQ(second->Execute("select FQty from t_Lock where FID = 1")->Value(0).ToLong(), 0);
    first->CommitTrans();
    EXPECT_EQ(second->Execute("select sum(FQty) from t_Lock")->Value(0).ToLong(), 3);
}

// A query the server plans in parallel runs with the planner's operators at
// the link's price, any other at the server's own, each again when run
// again after the other; one whose groups the server would find by hashing
// two texts under the rule finds them by sorting; a worker's start is priced
// at four times the server's built-in price, for every query, as the link's
// operators are for a parallel one. Settings the administrator made are kept.
TEST_F(ServerOnly, TheLinkSetsThePlannerForEachQueryAsItNeeds) {
    // Every scan may go parallel, however small its table.
    for (const char* setting : {"parallel_setup_cost = 0", "parallel_tuple_cost = 0", "min_parallel_table_scan_size = 0"})
        ASSERT_EQ(db->Exec("ALTER DATABASE " + db->Name() + " SET " + setting), "");
    ASSERT_EQ(db->Exec("CREATE TABLE t_many AS SELECT g AS fid, 'n' || (g % 5000) AS a, 'k' || (g % 7) AS b "
                       "FROM generate_series(1, 50000) g; ANALYZE t_many; "
                       "CREATE VIEW v_scanned AS SELECT a, b, current_setting('cpu_operator_cost') AS p, "
                       "current_setting('enable_hashagg') AS h FROM t_many; "
                       "CREATE VIEW v_alone AS SELECT current_setting('cpu_operator_cost') AS p, "
                       "current_setting('enable_hashagg') AS h; "
                       "CREATE VIEW v_setup AS SELECT current_setting('parallel_setup_cost') AS w"),
              "");
    struct Case {
        const char* sql;
        const char *price, *hashing;   // as the query found them (nullptr: either)
    };
    const auto settings = [&](const std::vector<Case>& cases, const std::string& setup) {
        // The database's settings reach the links made after them: none kept
        // from before serves.
        ado::CloseKeptLinks(db->ConnectionText());
        auto cn = com::New<ado::Connection>();
        cn->Open(db->ConnectionText());
        cn->Prepare();
        for (int run = 0; run < 3; ++run)
            for (const Case& c : cases) {
                auto rs = cn->Execute(c.sql);
                if (c.price) EXPECT_EQ(rs->Value("p").ToString(), c.price) << c.sql << " " << run;
                if (c.hashing) EXPECT_EQ(rs->Value("h").ToString(), c.hashing) << c.sql << " " << run;
            }
        EXPECT_EQ(cn->Execute("select w from v_setup")->Value("w").ToString(), setup);
    };
    const char* scanned = "select min(p) as p, min(h) as h from v_scanned";
    const char* alone = "select p, h from v_alone";
    const char* grouped = "select min(p) as p, min(h) as h from (select a, b, max(p) as p, max(h) as h "
                          "from v_scanned group by a, b) x";
    settings({{scanned, ado::tsql::kLinkOperatorCost, "on"}, {alone, "0.0025", "on"}, {grouped, nullptr, "off"}}, "0");
    ASSERT_EQ(db->Exec("ALTER DATABASE " + db->Name() + " SET cpu_operator_cost = 0.004"), "");
    ASSERT_EQ(db->Exec("ALTER DATABASE " + db->Name() + " SET enable_hashagg = on"), "");
    settings({{scanned, "0.004", "on"}, {alone, "0.004", "on"}, {grouped, "0.004", "on"}}, "0");
    // At the server's own price for starting workers the link starts them at
    // its own, four times as dear as its operators are: the scan, parallel
    // at the link's operator price and the server's start (2313 against
    // 2771), now saves less than its workers' start and runs alone, at the
    // server's price.
    for (const char* setting : {"parallel_setup_cost", "cpu_operator_cost", "enable_hashagg"})
        ASSERT_EQ(db->Exec("ALTER DATABASE " + db->Name() + " RESET " + setting), "");
    settings({{scanned, "0.0025", "on"}, {alone, "0.0025", "on"}}, ado::tsql::kLinkParallelSetupCost);
}

// A link's query starts parallel workers only while few run on the server,
// unless the administrator has said how many may run.
TEST_F(ServerOnly, ALinkStartsWorkersOnlyWhileFewRunOnTheServer) {
    ASSERT_EQ(db->Exec("CREATE VIEW v_workers AS SELECT current_setting('max_parallel_workers') AS m"), "");
    const auto workers = [&] {
        ado::CloseKeptLinks(db->ConnectionText());
        auto cn = com::New<ado::Connection>();
        cn->Open(db->ConnectionText());
        return cn->Execute("select m from v_workers")->Value("m").ToString();
    };
    EXPECT_EQ(workers(), ado::tsql::kLinkParallelWorkers);
    ASSERT_EQ(db->Exec("ALTER DATABASE " + db->Name() + " SET max_parallel_workers = 6"), "");
    EXPECT_EQ(workers(), "6");
}

// A query the server would run with parallel workers runs without them
// while other sessions' queries keep the set's database busy, and with them
// again once fewer run.
TEST_F(ServerOnly, AQueryStartsNoWorkersWhileOthersQueriesKeepTheServerBusy) {
    for (const char* setting : {"parallel_setup_cost = 0", "parallel_tuple_cost = 0", "min_parallel_table_scan_size = 0"})
        ASSERT_EQ(db->Exec("ALTER DATABASE " + db->Name() + " SET " + setting), "");
    ASSERT_EQ(db->Exec("CREATE TABLE t_many AS SELECT g AS fid FROM generate_series(1, 50000) g; ANALYZE t_many; "
                       "CREATE VIEW v_gather AS SELECT fid, "
                       "current_setting('max_parallel_workers_per_gather') AS g FROM t_many"),
              "");
    const std::string built =
        db->Value("SELECT boot_val FROM pg_settings WHERE name = 'max_parallel_workers_per_gather'");
    ado::CloseKeptLinks(db->ConnectionText());
    auto cn = com::New<ado::Connection>();
    cn->Open(db->ConnectionText());
    const auto perGather = [&] {
        auto rs = cn->Execute("select count(*) as n, min(g) as g from v_gather");
        EXPECT_EQ(rs->Value("n").ToLong(), 50000);
        return rs->Value("g").ToString();
    };
    EXPECT_EQ(perGather(), built);
    // Other sessions, each running a query until it is cancelled (and the
    // session closed) as it goes.
    struct Busy {
        PGconn* conn;
        explicit Busy(PGconn* c) : conn(c) {}
        Busy(const Busy&) = delete;
        ~Busy() {
            if (PGcancel* cancel = PQgetCancel(conn)) {
                char why[256];
                PQcancel(cancel, why, sizeof why);
                PQfreeCancel(cancel);
            }
            PQfinish(conn);
        }
    };
    std::vector<std::unique_ptr<Busy>> others;
    std::vector<const char*> keys, values;
    const auto keywords = db->Keywords();
    for (const auto& [key, value] : keywords) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    const auto running = [&](size_t n) {
        for (int wait = 0; wait < 200; ++wait) {
            if (db->Value("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND state = "
                          "'active' AND query = 'SELECT pg_sleep(60)'") == std::to_string(n))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    // One more session running a query ("" or why it could not).
    const auto keepBusy = [&] {
        others.push_back(std::make_unique<Busy>(PQconnectdbParams(keys.data(), values.data(), 0)));
        PGconn* c = others.back()->conn;
        return PQstatus(c) == CONNECTION_OK && PQsendQuery(c, "SELECT pg_sleep(60)") == 1
                   ? std::string()
                   : std::string(PQerrorMessage(c));
    };
    for (int i = 0; i < ado::tsql::kLinkBusyQueries; ++i) ASSERT_EQ(keepBusy(), "");
    ASSERT_TRUE(running(others.size()));
    EXPECT_EQ(perGather(), "0");
    EXPECT_EQ(perGather(), "0");
    others.pop_back();
    ASSERT_TRUE(running(others.size()));
    EXPECT_EQ(perGather(), built);
    // The administrator's value is kept, busy or not.
    ASSERT_EQ(keepBusy(), "");
    ASSERT_TRUE(running(others.size()));
    ASSERT_EQ(db->Exec("ALTER DATABASE " + db->Name() + " SET max_parallel_workers_per_gather = 3"), "");
    cn->Close();
    ado::CloseKeptLinks(db->ConnectionText());
    cn = com::New<ado::Connection>();
    cn->Open(db->ConnectionText());
    EXPECT_EQ(perGather(), "3");
}

TEST_F(ServerOnly, WhatTheServerTargetLacksIsRefusedInWords) {
    auto cn = com::New<ado::Connection>();
    cn->Open(db->ConnectionText());
    cn->Prepare();
    // (FORMAT is the file's own routine: on a server it is worked out before
    // the statement or row by row as a select item, not in a condition.)
    const vb::Error e = ErrorOf([&] { cn->Execute("select a from (select 1 as a) t where format(a, 'N0') = '1'"); });
    EXPECT_NE(e.Description().find("不支持"), std::string::npos) << e.Description();
}

TEST(ServerText, ASqlServerTextStillFailsNamingTheServer) {
    auto cn = com::New<ado::Connection>();
    const vb::Error e = ErrorOf([&] { cn->Open("Provider=SQLOLEDB;Data Source=HQ-SERVER;Initial Catalog=x"); });
    EXPECT_NE(e.Description().find("HQ-SERVER"), std::string::npos) << e.Description();
}

}  // namespace
