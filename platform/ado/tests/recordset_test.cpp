// Recordset: navigation, fields, Filter, Find, Sort, Clone, disconnected and
// in-memory sets, large results.
#include <chrono>
#include <thread>

#include "cmake/testenv/eventwait.h"
#include "platform/ado/rows.h"
#include "platform/ado/tests/ado_fixture.h"

using adotest::AdoTest;
using adotest::Column;
using adotest::ErrorOf;

namespace {

using Ids = std::vector<std::string>;

class FuncRows : public AdoTest {
protected:
    void SetUp() override {
        AdoTest::SetUp();
        Exec("CREATE TABLE T_Func (FFuncID int NOT NULL, FModuleID int, FShowArea int, FKeyword nvarchar(50), "
             "FName nvarchar(50), FDate datetime, FPrice float, FCode nvarchar(10))");
        Exec("INSERT INTO T_Func VALUES (1, 3, 0, 'rpt', 'Stock', '2024-03-01', 1.5, '3')");
        Exec("INSERT INTO T_Func VALUES (2, 5, 1, 'RPT10303', 'Sales', '2024-03-05', 2.5, '10')");
        Exec("INSERT INTO T_Func VALUES (3, 5, 0, 'x', 'O''Brien', '2024-03-10', NULL, '03')");
        Exec("INSERT INTO T_Func VALUES (4, 3, 2, 'abc', 'Stock Day', '2024-04-01', 10, 'abc')");
        Exec("INSERT INTO T_Func VALUES (5, 7, 1, NULL, 'Member', '2023-12-31', 0, '7')");
        Exec("INSERT INTO T_Func VALUES (6, 5, 3, 'x', 'stock', NULL, 7.25, NULL)");
        rs = Open("SELECT * FROM T_Func ORDER BY FFuncID");
    }
    Ids IdsFromFirst() {
        if (rs->RecordCount() > 0) rs->MoveFirst();
        return Column(*rs, "FFuncID");
    }
    com::Ptr<ado::Recordset> rs;
};

TEST_F(FuncRows, NavigatesWithPositionsAndBounds) {
    EXPECT_EQ(rs->RecordCount(), 6);
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 1);
    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), 6);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->AbsolutePosition(), ado::adPosEOF);
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }).Number(), ado::adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->Value("FName"); }).Number(), ado::adErrNoCurrentRecord);
    rs->MovePrevious();
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 6);
    rs->Move(-2);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 4);
    rs->Move(-10);
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(rs->AbsolutePosition(), ado::adPosBOF);
    EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }).Number(), ado::adErrNoCurrentRecord);
    rs->MoveFirst();
    rs->Move(2);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 3);
    rs->SetAbsolutePosition(5);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 5);
    const vb::Variant mark = rs->Bookmark();
    rs->MoveFirst();
    rs->SetBookmark(mark);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 5);
    rs->Move(1, vb::Variant(int(ado::adBookmarkFirst)));
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 2);
    EXPECT_EQ(ErrorOf([&] { rs->SetAbsolutePosition(7); }).Number(), ado::adErrInvalidArgument);
    for (double bad : {0.0, -5.0, 7.0, 1e12}) {
        EXPECT_EQ(ErrorOf([&] { rs->SetBookmark(vb::Variant(bad)); }).Number(), ado::adErrInvalidArgument) << bad;
        EXPECT_EQ(ErrorOf([&] { rs->Find("FFuncID=1", 0, ado::adSearchForward, vb::Variant(bad)); }).Number(),
                  ado::adErrInvalidArgument)
            << bad;
    }
    // A row outside the filter has no place to go to.
    rs->MoveFirst();
    const vb::Variant first = rs->Bookmark();
    rs->SetFilter(vb::Variant("FModuleID=5"));
    EXPECT_EQ(ErrorOf([&] { rs->SetBookmark(first); }).Number(), ado::adErrInvalidArgument);
}

TEST_F(AdoTest, EmptySetIsAtBothEnds) {
    Exec("CREATE TABLE T_Empty (FID int)");
    auto rs = Open("SELECT FID FROM T_Empty");
    EXPECT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->FieldCount(), 1);
    rs->MoveFirst();   // no error on an empty set
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }).Number(), ado::adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->Value(0); }).Number(), ado::adErrNoCurrentRecord);
    rs->Close();
    EXPECT_EQ(rs->State(), ado::adStateClosed);
    EXPECT_EQ(ErrorOf([&] { rs->Eof(); }).Number(), ado::adErrObjectClosed);
}

TEST_F(FuncRows, FieldsByNameIgnoreCaseAndKeepTheirTypes) {
    auto fields = rs->Fields();
    EXPECT_EQ(fields->Count(), 8);
    EXPECT_EQ(fields->Item("fmoduleid")->Name(), "FModuleID");
    EXPECT_EQ(fields->Item(vb::Variant("FNAME"))->Value().Str(), "Stock");
    EXPECT_EQ(fields->Item(vb::Variant(4))->Name(), "FName");
    EXPECT_EQ(rs->Value("fname").Str(), "Stock");
    // The same Field object each time, reading the current row.
    auto name = fields->Item("FName");
    EXPECT_EQ(fields->Item("FName"), name);
    rs->MoveNext();
    EXPECT_EQ(name->Value().Str(), "Sales");
    EXPECT_EQ(name->ActualSize(), 5);
    EXPECT_EQ(ErrorOf([&] { fields->Item("FNoSuch"); }).Number(), ado::adErrItemNotFound);
    EXPECT_EQ(ErrorOf([&] { fields->Item(8); }).Number(), ado::adErrItemNotFound);
    EXPECT_EQ(rs->FieldIndex("FNoSuch"), -1);

    EXPECT_EQ(fields->Item("FFuncID")->Type(), ado::adInteger);
    EXPECT_EQ(fields->Item("FPrice")->Type(), ado::adDouble);
    EXPECT_EQ(fields->Item("FName")->DefinedSize(), 50);
    const int dateType = fields->Item("FDate")->Type();
    EXPECT_TRUE(dateType == ado::adDBTimeStamp || dateType == ado::adDate) << dateType;
    EXPECT_EQ(fields->Item("FDate")->Value().Type(), vb::vbDate);

    // Nulls read as Null.
    rs->SetAbsolutePosition(5);
    EXPECT_TRUE(rs->Value("FKeyword").IsNull());
    EXPECT_EQ(fields->Item("FKeyword")->ActualSize(), 0);
}

TEST_F(AdoTest, DuplicateNamesFromTwoTablesGiveTheFirst) {
    Exec("CREATE TABLE T_A (FID int, FName nvarchar(20))");
    Exec("CREATE TABLE T_B (FID int, FName nvarchar(20), FExtra int)");
    Exec("INSERT INTO T_A VALUES (1, 'from a')");
    Exec("INSERT INTO T_B VALUES (1, 'from b', 9)");
    auto rs = Open("SELECT a.*, b.* FROM T_A a JOIN T_B b ON a.FID = b.FID");
    EXPECT_EQ(rs->FieldCount(), 5);
    EXPECT_EQ(rs->Value("FName").Str(), "from a");
    EXPECT_EQ(rs->Value("fname").Str(), "from a");
    EXPECT_EQ(rs->Value(3).Str(), "from b");
    EXPECT_EQ(rs->Value("FExtra").Lng(), 9);
}

TEST_F(AdoTest, ExpressionColumnsTakeTheTypeOfTheirValues) {
    Exec("CREATE TABLE T_N (FQty float)");
    Exec("INSERT INTO T_N VALUES (1.5)");
    Exec("INSERT INTO T_N VALUES (2)");
    auto rs = Open("SELECT COUNT(*) AS N, SUM(FQty) AS Total, 'x' AS Label FROM T_N");
    EXPECT_EQ(rs->Value("N").Lng(), 2);
    EXPECT_DOUBLE_EQ(rs->Value("Total").Dbl(), 3.5);
    EXPECT_TRUE(rs->Fields()->Item("Label")->Type() == ado::adVarWChar ||
                rs->Fields()->Item("Label")->Type() == ado::adVarChar);
    const int n = rs->Fields()->Item("N")->Type();
    EXPECT_TRUE(n == ado::adInteger || n == ado::adBigInt || n == ado::adDouble) << n;
}

TEST_F(FuncRows, FilterCriteria) {
    const struct {
        const char* criteria;
        Ids ids;
    } cases[] = {
        {"FModuleID=3", {"1", "4"}},
        {"FShowArea<>0 and FModuleID=5", {"2", "6"}},
        {"FKeyword='x'", {"3", "6"}},
        {"FKeyword='X'", {"3", "6"}},
        {"FKeyword='rpt10303'", {"2"}},
        {"FName='O''Brien'", {"3"}},
        {"FName LIKE 'Stock*'", {"1", "4", "6"}},
        {"FName like '%ock%'", {"1", "4", "6"}},
        {"FName LIKE '*day'", {"4"}},
        {"FName NOT LIKE 'S*'", {"3", "5"}},
        {"FModuleID=3 OR FModuleID=7", {"1", "4", "5"}},
        {"(FModuleID=5 OR FModuleID=7) AND FShowArea=1", {"2", "5"}},
        {"FModuleID=5 AND (FShowArea=0 OR FShowArea=3)", {"3", "6"}},
        {"FModuleID='5'", {"2", "3", "6"}},
        {"FModuleID > 4.5", {"2", "3", "5", "6"}},
        {"FModuleID>=5 AND FModuleID<=5", {"2", "3", "6"}},
        {"FModuleID != 5", {"1", "4", "5"}},
        {"FPrice >= 2.5", {"2", "4", "6"}},
        {"FPrice < 2", {"1", "5"}},
        {"FCode=3", {"1", "3"}},
        {"FCode='10'", {"2"}},
        {"FDate >= #2024-03-05# AND FDate < #2024-04-01#", {"2", "3"}},
        {"FDate = #3/5/2024#", {"2"}},
        {"FDate < '2024-01-01'", {"5"}},
        {"FKeyword = Null", {"5"}},
        {"FKeyword IS NULL", {"5"}},
        {"FKeyword <> NULL", {"1", "2", "3", "4", "6"}},
        {"FDate IS NOT NULL AND FPrice IS NULL", {"3"}},
        {"[FModuleID]=7", {"5"}},
        {"  FFuncID  <=  2  ", {"1", "2"}},
        {"FModuleID=99", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.criteria);
        rs->SetFilter(vb::Variant(c.criteria));
        EXPECT_EQ(rs->Filter().Str(), c.criteria);
        EXPECT_EQ(rs->RecordCount(), int32_t(c.ids.size()));
        EXPECT_EQ(IdsFromFirst(), c.ids);
    }
    // Clearing the filter, by number or by empty text, shows every row again.
    for (const vb::Variant& none : {vb::Variant(int(ado::adFilterNone)), vb::Variant("")}) {
        rs->SetFilter(vb::Variant("FModuleID=3"));
        rs->SetFilter(none);
        EXPECT_EQ(rs->RecordCount(), 6);
        EXPECT_EQ(rs->Filter().Lng(), ado::adFilterNone);
    }
}

TEST_F(FuncRows, MalformedFilterIsRefusedAndKeepsTheOldOne) {
    rs->SetFilter(vb::Variant("FModuleID=5"));
    for (const char* bad : {"FNoSuch=1", "FModuleID=", "FModuleID=3 AND", "(FModuleID=3", "FModuleID 3",
                            "FKeyword='open", "FDate=#notadate#", "FModuleID=3)"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf([&] { rs->SetFilter(vb::Variant(bad)); }).Number(), ado::adErrInvalidArgument);
        EXPECT_EQ(rs->RecordCount(), 3);
    }
}

TEST_F(FuncRows, FindSearchesForwardBackwardAndFromABookmark) {
    rs->Find("FModuleID=5");
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 2);
    rs->Find("FModuleID=5");   // the current row matches: it stays
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 2);
    rs->Find("FModuleID=5", 1);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 3);
    rs->Find("FModuleID=5", 1);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 6);
    rs->Find("FModuleID=5", 1);
    EXPECT_TRUE(rs->Eof());

    rs->MoveLast();
    rs->Find("FModuleID=3", 0, ado::adSearchBackward);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 4);
    rs->Find("FModuleID=3", 1, ado::adSearchBackward);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 1);
    rs->Find("FModuleID=3", 1, ado::adSearchBackward);
    EXPECT_TRUE(rs->Bof());

    rs->SetAbsolutePosition(3);
    const vb::Variant mark = rs->Bookmark();
    rs->MoveFirst();
    rs->Find("FModuleID=5", 0, ado::adSearchForward, mark);
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 3);
    rs->Find("FKeyword='x'", 0, ado::adSearchForward, vb::Variant(int(ado::adBookmarkLast)));
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 6);

    // As the item list does: first row, then search; no match leaves it at EOF.
    rs->MoveFirst();
    rs->Find("FFuncID=99");
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(ErrorOf([&] { rs->Find("FNoSuch=1"); }).Number(), ado::adErrInvalidArgument);
}

TEST_F(FuncRows, FindWorksWithinTheFilter) {
    rs->SetFilter(vb::Variant("FModuleID=5"));
    rs->Find("FShowArea=0");
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 3);
    EXPECT_EQ(rs->AbsolutePosition(), 2);
}

TEST_F(FuncRows, SortOrdersByKeysAndKeepsTheFilter) {
    rs->SetSort("FModuleID ASC, FFuncID DESC");
    EXPECT_EQ(IdsFromFirst(), (Ids{"4", "1", "6", "3", "2", "5"}));
    rs->SetSort("FName");   // text without regard to case; equal names keep their order
    EXPECT_EQ(IdsFromFirst(), (Ids{"5", "3", "2", "1", "6", "4"}));
    rs->SetSort("[FPrice] DESC");   // Null last going down
    EXPECT_EQ(IdsFromFirst(), (Ids{"4", "6", "2", "1", "5", "3"}));
    rs->SetSort("FDate");   // Null first going up
    EXPECT_EQ(IdsFromFirst(), (Ids{"6", "5", "1", "2", "3", "4"}));

    rs->SetFilter(vb::Variant("FModuleID=5"));
    rs->SetSort("FShowArea DESC");
    EXPECT_EQ(rs->Sort(), "FShowArea DESC");
    EXPECT_EQ(IdsFromFirst(), (Ids{"6", "2", "3"}));
    rs->SetSort("");
    EXPECT_EQ(IdsFromFirst(), (Ids{"2", "3", "6"}));
    EXPECT_EQ(ErrorOf([&] { rs->SetSort("FNoSuch"); }).Number(), ado::adErrInvalidArgument);
}

// Filter, Find and Sort compare texts as the account set's collation does in
// SQL: case over all of Unicode, width, trailing spaces, sharp s and the
// ligatures, decomposed accents, accents after letters, Chinese by pinyin.
TEST_F(AdoTest, FilterFindAndSortCompareTextsAsTheCollation) {
    auto rs = com::New<ado::Recordset>();
    rs->Fields()->Append("FID", ado::adInteger);
    rs->Fields()->Append("FName", ado::adVarWChar, 20);
    rs->Open();
    const char* names[] = {"中国", "CAFÉ", "cafe", "T恤 ", "straße", "阿里", "café", "ｔ恤", "STRASSE", "北京",
                           "cafe\u0301", "ez", "Œuvre"};
    int id = 0;
    for (const char* n : names) {
        rs->AddNew();
        rs->SetValue("FID", vb::Variant(++id));
        rs->SetValue("FName", vb::Variant(std::string(n)));
        rs->Update();
    }
    auto ids = [&] {
        if (rs->RecordCount() > 0) rs->MoveFirst();
        return Column(*rs, "FID");
    };
    const struct {
        const char* criteria;
        Ids ids;
    } filters[] = {
        {"FName='Café'", {"2", "7", "11"}},
        {"FName='strasse'", {"5", "9"}},
        {"FName='t恤'", {"4", "8"}},
        {"FName='oeuvre'", {"13"}},
        {"FName<>'CAFE'", {"1", "2", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}},
        {"FName LIKE 'Ｔ恤*'", {"4", "8"}},
        {"FName LIKE '*É'", {"2", "7", "11"}},
        {"FName < '北'", {"2", "3", "4", "5", "6", "7", "8", "9", "11", "12", "13"}},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.criteria);
        rs->SetFilter(vb::Variant(f.criteria));
        EXPECT_EQ(ids(), f.ids);
    }
    rs->SetFilter(vb::Variant(""));
    rs->MoveFirst();
    rs->Find("FName='ŒUVRE'");
    EXPECT_EQ(rs->Value("FID").Lng(), 13);
    // Equal texts keep their order; é after e, before ea..ez; Chinese last, by pinyin (a, bei, zhong).
    rs->SetSort("FName");
    EXPECT_EQ(ids(), (Ids{"3", "2", "7", "11", "12", "13", "5", "9", "4", "8", "6", "10", "1"}));
    rs->SetSort("FName DESC");
    EXPECT_EQ(ids(), (Ids{"1", "10", "6", "4", "8", "5", "9", "13", "12", "2", "7", "11", "3"}));
}

TEST_F(FuncRows, CloneKeepsTheFilterAndSharesTheRows) {
    rs->SetFilter(vb::Variant("FModuleID=5"));
    rs->MoveLast();
    auto clone = rs->Clone();
    EXPECT_EQ(clone->Filter().Str(), "FModuleID=5");
    EXPECT_EQ(clone->RecordCount(), 3);
    EXPECT_EQ(clone->Value("FFuncID").Lng(), 2);   // a clone starts at its first row
    EXPECT_EQ(rs->Value("FFuncID").Lng(), 6);      // the original keeps its place

    // As the report window positions a filtered clone on a grid row.
    auto positioned = rs->Clone();
    positioned->SetFilter(rs->Filter());
    positioned->MoveFirst();
    positioned->Move(2);
    EXPECT_EQ(positioned->Value("FFuncID").Lng(), 6);

    // Changing the clone's filter leaves the original's alone.
    clone->SetFilter(vb::Variant(int(ado::adFilterNone)));
    EXPECT_EQ(clone->RecordCount(), 6);
    EXPECT_EQ(rs->RecordCount(), 3);
}

TEST_F(AdoTest, ClonesSeeEachOthersChanges) {
    auto rs = com::New<ado::Recordset>();
    rs->Fields()->Append("FKey", ado::adVarWChar, 20);
    rs->Fields()->Append("FValue", ado::adInteger);
    rs->Open();
    for (int i = 1; i <= 4; ++i) {
        rs->AddNew();
        rs->SetValue("FKey", vb::Variant(std::string("k") + std::to_string(i)));
        rs->SetValue("FValue", vb::Variant(i));
        rs->Update();
    }
    auto clone = rs->Clone();
    clone->SetAbsolutePosition(2);
    clone->SetValue("FValue", vb::Variant(20));
    clone->Update();
    rs->SetAbsolutePosition(2);
    EXPECT_EQ(rs->Value("FValue").Lng(), 20);

    // A row deleted through one is gone from the other; its cursor moves on.
    clone->Delete();
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->Value("FKey").Str(), "k3");
    clone->MoveNext();
    EXPECT_EQ(clone->Value("FKey").Str(), "k3");
}

// Sets made one after another on a thread (a set given up is taken again by
// the next query): each starts as a new one, whatever the last was and did,
// and a set given up lets its connection go.
TEST_F(FuncRows, SetsMadeOneAfterAnotherStartAsNew) {
    rs = nullptr;
    const long idle = cn->RefCount();
    auto check = [&](com::Ptr<ado::Recordset> r, const std::string& text, const Ids& ids) {
        SCOPED_TRACE(text);
        EXPECT_EQ(r->State(), ado::adStateOpen);
        EXPECT_EQ(r->Source(), text);
        EXPECT_EQ(r->ActiveConnection(), cn);
        EXPECT_EQ(r->CursorType(), ado::adOpenForwardOnly);
        EXPECT_EQ(r->LockType(), ado::adLockReadOnly);
        EXPECT_EQ(r->CursorLocation(), ado::adUseServer);
        EXPECT_EQ(r->EditMode(), ado::adEditNone);
        EXPECT_EQ(r->Filter().ToLong(), ado::adFilterNone);
        EXPECT_EQ(r->Sort(), "");
        EXPECT_EQ(r->FieldCount(), 1);
        EXPECT_EQ(r->Fields()->Item(0)->Name(), "FModuleID");
        EXPECT_EQ(r->RecordCount(), int32_t(ids.size()));
        EXPECT_EQ(r->Bof(), ids.empty());
        EXPECT_EQ(Column(*r, "FModuleID"), ids);
    };
    const std::string two = "SELECT FModuleID FROM T_Func WHERE FFuncID > 4 ORDER BY FFuncID";
    const std::string none = "SELECT FModuleID FROM T_Func WHERE FFuncID > 40";
    // Given up read to its end, filtered and sorted, standing on its first row, empty,
    // closed with fields of its own.
    for (int round = 0; round < 5; ++round) {
        {
            auto before = round == 4 ? cn->Execute(two) : cn->Execute("SELECT FFuncID, FName FROM T_Func ORDER BY FFuncID");
            if (round == 4) {
                before->Close();
                before->Fields()->Append("FExtra", ado::adInteger);
            }
            if (round == 0) Column(*before, "FName");
            if (round == 1) {
                before->SetFilter(vb::Variant("FFuncID > 2"));
                before->SetSort("FName DESC");
            }
            if (round == 3) before = cn->Execute(none);
        }
        check(cn->Execute(two), two, {"7", "5"});
        check(cn->Execute(none), none, {});
    }
    // Given up after a change was saved through it: the next set reads the change.
    {
        auto edited = Open("SELECT FFuncID, FModuleID FROM T_Func WHERE FFuncID = 5", ado::adLockOptimistic);
        edited->SetValue("FModuleID", vb::Variant(70));
        edited->Update();
    }
    check(cn->Execute(two), two, {"70", "5"});
    // A field held keeps its set and its value.
    com::Ptr<ado::Field> held;
    {
        auto r = cn->Execute("SELECT FName FROM T_Func WHERE FFuncID = 3");
        held = r->Fields()->Item(0);
    }
    check(cn->Execute(two), two, {"70", "5"});
    EXPECT_EQ(held->Value().Str(), "O'Brien");
    held = nullptr;
    // A set of no connection (a schema's) keeps the cursor place of a new set.
    {
        auto local = cn->Execute(two);
        local->SetCursorLocation(ado::adUseClient);
    }
    auto schema = cn->OpenSchema(ado::adSchemaTables);
    EXPECT_EQ(schema->CursorLocation(), com::New<ado::Recordset>()->CursorLocation());
    schema = nullptr;
    EXPECT_EQ(cn->RefCount(), idle);
}

TEST_F(FuncRows, DisconnectedSetOutlivesItsConnection) {
    rs = Open("SELECT FFuncID, FName, FModuleID FROM T_Func ORDER BY FFuncID", ado::adLockBatchOptimistic);
    EXPECT_EQ(rs->ActiveConnection(), cn);
    rs->SetActiveConnection(vb::Variant::Nothing());
    EXPECT_FALSE(rs->ActiveConnection());
    cn->Close();
    cn = nullptr;
    EXPECT_EQ(rs->RecordCount(), 6);
    rs->SetFilter(vb::Variant("FModuleID=5"));
    rs->SetSort("FFuncID DESC");
    EXPECT_EQ(IdsFromFirst(), (Ids{"6", "3", "2"}));
    // Changes stay in the set; saving them needs a connection.
    rs->MoveFirst();
    rs->SetValue("FName", vb::Variant("local"));
    rs->Update();
    EXPECT_EQ(rs->Value("FName").Str(), "local");
    EXPECT_EQ(ErrorOf([&] { rs->UpdateBatch(); }).Number(), ado::adErrInvalidConnection);
}

// A set built with Fields.Append holds its rows itself: a connection given
// before it opens is let go, so its rows are never written there.
TEST_F(AdoTest, InMemorySetLetsAConnectionGivenBeforeItOpensGo) {
    auto rs = com::New<ado::Recordset>();
    rs->Fields()->Append("FKey", ado::adVarChar, 50);
    rs->SetActiveConnection(vb::Variant(cn));
    rs->Open(vb::Variant::Missing(), vb::Variant::Missing(), ado::adOpenStatic, ado::adLockBatchOptimistic);
    EXPECT_FALSE(rs->ActiveConnection());
}

TEST_F(AdoTest, InMemorySetBuiltWithFieldsAppend) {
    auto rs = com::New<ado::Recordset>();
    auto f = rs->Fields();
    f->Append("FKey", ado::adVarChar, 50);
    f->Append("FValue", ado::adInteger);
    f->Append("FDate", ado::adDate);
    f->Append("FFlag", ado::adBoolean);
    f->Append("FAmount", ado::adCurrency);
    rs->Open(vb::Variant::Missing(), vb::Variant::Missing(), ado::adOpenStatic, ado::adLockBatchOptimistic);
    EXPECT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_TRUE(rs->Eof() && rs->Bof());
    EXPECT_EQ(ErrorOf([&] { f->Append("FLate", ado::adInteger); }).Number(), ado::adErrIllegalOperation);

    rs->AddNew();
    EXPECT_EQ(rs->EditMode(), ado::adEditAdd);
    rs->SetValue("FKey", vb::Variant("a"));
    rs->SetValue("FValue", vb::Variant("5"));        // converted to the field's type
    rs->SetValue("FDate", vb::Variant("2024-03-05"));
    rs->SetValue("FFlag", vb::Variant(1));
    rs->SetValue("FAmount", vb::Variant(12.345));
    rs->Update();
    EXPECT_EQ(rs->EditMode(), ado::adEditNone);
    EXPECT_EQ(rs->Value("FValue").Type(), vb::vbLong);
    EXPECT_EQ(rs->Value("FValue").Lng(), 5);
    EXPECT_EQ(rs->Value("FDate").Type(), vb::vbDate);
    EXPECT_EQ(rs->Value("FFlag").Type(), vb::vbBoolean);
    EXPECT_EQ(rs->Value("FAmount").Type(), vb::vbCurrency);
    EXPECT_TRUE(rs->Value("FKey").IsString());

    rs->AddNew(vb::Variant(vb::Array({vb::Variant("FKey"), vb::Variant("FValue")})),
               vb::Variant(vb::Array({vb::Variant("b"), vb::Variant(7)})));
    rs->AddNew();
    rs->SetValue("FKey", vb::Variant("c"));
    rs->Update();
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_TRUE(rs->Value("FValue").IsNull());   // never given a value

    EXPECT_EQ(ErrorOf([&] { rs->SetValue("FValue", vb::Variant("seven")); }).Number(), ado::adErrMultipleStep);
    EXPECT_EQ(rs->EditMode(), ado::adEditNone);

    // CancelUpdate undoes an edit and drops a new row.
    rs->MoveFirst();
    rs->SetValue("FKey", vb::Variant("changed"));
    rs->CancelUpdate();
    EXPECT_EQ(rs->Value("FKey").Str(), "a");
    rs->AddNew();
    rs->SetValue("FKey", vb::Variant("dropped"));
    rs->CancelUpdate();
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->SetFilter(vb::Variant(""));   // the view made again: the dropped row stays out
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->MoveFirst();
    EXPECT_EQ(Column(*rs, "FKey"), (Ids{"a", "b", "c"}));

    rs->SetFilter(vb::Variant("FKey='b'"));
    EXPECT_EQ(rs->Value("FValue").Lng(), 7);
    rs->Delete();
    rs->SetFilter(vb::Variant(""));
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveFirst();
    EXPECT_EQ(Column(*rs, "FKey"), (Ids{"a", "c"}));

    // Saving a set that lives only in memory keeps its rows.
    rs->UpdateBatch();
    EXPECT_EQ(rs->RecordCount(), 2);
}

TEST_F(AdoTest, DeleteLeavesTheCursorOnTheDeletedRowUntilItMoves) {
    auto rs = com::New<ado::Recordset>();
    rs->Fields()->Append("FKey", ado::adVarWChar, 10);
    rs->Open();
    for (const char* k : {"a", "b", "c"}) rs->AddNew(vb::Variant("FKey"), vb::Variant(k));
    rs->MoveFirst();
    rs->MoveNext();
    rs->Delete();
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(ErrorOf([&] { rs->Value("FKey"); }).Number(), ado::adErrNoCurrentRecord);
    rs->MoveNext();
    EXPECT_EQ(rs->Value("FKey").Str(), "c");
    rs->Delete();
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    rs->MoveFirst();
    rs->Delete();
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(rs->RecordCount(), 0);
}

TEST_F(AdoTest, ReadOnlySetRefusesChanges) {
    Exec("CREATE TABLE T_R (FID int)");
    Exec("INSERT INTO T_R VALUES (1)");
    auto rs = cn->Execute("SELECT FID FROM T_R");
    EXPECT_EQ(rs->LockType(), ado::adLockReadOnly);
    EXPECT_EQ(ErrorOf([&] { rs->SetValue("FID", vb::Variant(2)); }).Number(), ado::adErrFeatureNotAvailable);
    EXPECT_EQ(ErrorOf([&] { rs->AddNew(); }).Number(), ado::adErrFeatureNotAvailable);
    EXPECT_EQ(ErrorOf([&] { rs->Delete(); }).Number(), ado::adErrFeatureNotAvailable);
    EXPECT_EQ(rs->Value("FID").Lng(), 1);
}

}  // namespace

namespace {

constexpr int kBigRows = 150000;   // a megabyte and more of cells

// A database with T_Big: kBigRows rows of an id and a name "名<id>".
class BigTableTest : public AdoTest {
protected:
    void SetUp() override {
        AdoTest::SetUp();
        MakeBigTable();
    }
    void MakeBigTable() {
        Exec("CREATE TABLE T_Big (FID int NOT NULL, FName nvarchar(20) NULL)");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO T_Big VALUES (?, ?)", -1, &st, nullptr);
        for (int i = 0; i < kBigRows; ++i) {
            const std::string name = "名" + std::to_string(i);
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// A large result's buffers are kept when its set closes and serve the next
// large result, which reads its own values, not the old ones.
TEST_F(BigTableTest, ALargeResultReusesTheBuffersOfTheLastOne) {
    constexpr int kRows = kBigRows;

    auto first = cn->Execute("SELECT FID, FName FROM T_Big ORDER BY FID");
    EXPECT_EQ(first->Value("FName").Str(), "名0");
    first = nullptr;
    const size_t kept = ado::tsql::LargeBytesKept();
    EXPECT_GT(kept, size_t(0));

    auto second = cn->Execute("SELECT FID * 2 AS F2, FName FROM T_Big ORDER BY FID DESC");
    EXPECT_LT(ado::tsql::LargeBytesKept(), kept);
    int rows = 0;
    for (int id = kRows - 1; !second->Eof(); second->MoveNext(), --id, ++rows) {
        if (second->Value("F2").Lng() != 2 * id || second->Value("FName").Str() != "名" + std::to_string(id)) {
            ADD_FAILURE() << "row " << rows;
            break;
        }
    }
    EXPECT_EQ(rows, kRows);
    second = nullptr;
    // What is kept stays bounded.
    EXPECT_LE(ado::tsql::LargeBytesKept(), size_t(128) << 20);
}

// Kept buffers not asked for again within a few seconds go back to the
// system: a program that ran one large query does not hold its memory.
TEST_F(BigTableTest, KeptBuffersGoBackWhenNoLargeResultFollowsSoon) {
    auto rs = cn->Execute("SELECT FID, FName FROM T_Big");
    EXPECT_EQ(rs->RecordCount(), kBigRows);
    rs = nullptr;
    EXPECT_GT(ado::tsql::LargeBytesKept(), size_t(0));
    EXPECT_TRUE(qel::test::WaitUntil([] { return ado::tsql::LargeBytesKept() == 0; },
                                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }));
    // Later large results are made afresh and read right.
    rs = cn->Execute("SELECT FID, FName FROM T_Big ORDER BY FID DESC");
    rs->Move(kBigRows - 1);
    EXPECT_EQ(rs->Value("FName").Str(), "名0");
}

}  // namespace

namespace {

// The row store keeps each column's values in the least room their type
// needs; values of another type, Null, long texts and wide numbers in narrow
// columns still come back as they went in, also after changes, a new width
// and a copy.
TEST(RowStore, ValuesOfAnyTypeComeBackAsTheyWentIn) {
    using vb::Variant;
    const std::string t254(254, 'a'), t255(255, 'b'), t256(256, 'c'), huge(70000, 'd');
    const std::vector<std::vector<Variant>> rows = {
        {Variant(1), Variant(1.5), Variant(std::string("一")), Variant::Null()},
        {Variant(2), Variant::Null(), Variant(t254), Variant(7)},
        {Variant::Null(), Variant(2.5), Variant(t255), Variant(std::string("x"))},
        {Variant(3.25), Variant(int32_t(-4)), Variant(t256), Variant(true)},        // a double in a whole-number column
        {Variant(int32_t(-7)), Variant(0.0), Variant(huge), Variant(vb::Currency{123456})},
        {Variant(INT32_MAX), Variant(-0.5), Variant(std::string()), Variant::Null()},
    };
    ado::tsql::Rows store;
    store.ExpectTypes({vb::vbLong, vb::vbDouble, vb::vbString, ado::tsql::Rows::kAnyType});
    for (const auto& r : rows) store.push_back(r);
    auto same = [](const ado::tsql::Rows& s, const std::vector<std::vector<Variant>>& want) {
        ASSERT_EQ(s.size(), want.size());
        for (size_t r = 0; r < want.size(); ++r) {
            for (size_t c = 0; c < want[r].size(); ++c) {
                const Variant got = s.Get(r, c);
                EXPECT_EQ(got.Type(), want[r][c].Type()) << r << "," << c;
                EXPECT_EQ(got.Str("<null>"), want[r][c].Str("<null>")) << r << "," << c;
                EXPECT_EQ(s.IsNull(r, c), want[r][c].IsNull()) << r << "," << c;
            }
        }
    };
    same(store, rows);

    // Changes of a value to another type, a wide number into a narrow column included.
    auto want = rows;
    const std::vector<std::tuple<size_t, size_t, Variant>> changes = {
        {0, 0, Variant(9.75)}, {1, 2, Variant(42)}, {2, 1, Variant(std::string("文字"))}, {5, 3, Variant(8)},
        {4, 2, Variant(t255 + "z")}, {3, 0, Variant::Null()},
    };
    for (const auto& [r, c, v] : changes) {
        store.Set(r, c, v);
        want[r][c] = v;
    }
    same(store, want);

    // A copy takes more rows; the original is unchanged.
    ado::tsql::Rows copy = store;
    copy.push_back({Variant(5), Variant(6.5), Variant(std::string("末")), Variant(1)});
    auto longer = want;
    longer.push_back({Variant(5), Variant(6.5), Variant(std::string("末")), Variant(1)});
    same(copy, longer);
    same(store, want);

    // A wider set keeps the values and fills the new column with Null; a narrower one cuts.
    store.SetWidth(5);
    for (auto& r : want) r.push_back(Variant::Null());
    same(store, want);
    store.Set(2, 4, Variant(std::string("新")));
    want[2][4] = Variant(std::string("新"));
    store.SetWidth(2);
    for (auto& r : want) r.resize(2);
    same(store, want);
}

// A row appended value by value: a short one is filled with Null, the width
// comes from the first row, a column of unknown type takes its first value's.
TEST(RowStore, RowsBuiltValueByValue) {
    ado::tsql::Rows store;
    store.AppendLong(1);
    store.AppendText("甲");
    store.AppendNull();
    store.EndRow();
    store.AppendLong(2);
    store.EndRow();
    store.AppendDouble(2.5);
    store.AppendText("丙");
    store.AppendCurrency(15000);
    store.EndRow();
    ASSERT_EQ(store.Width(), 3u);
    ASSERT_EQ(store.size(), 3u);
    EXPECT_EQ(store.Get(0, 1).Str(), "甲");
    EXPECT_TRUE(store.IsNull(1, 1));
    EXPECT_TRUE(store.IsNull(1, 2));
    EXPECT_EQ(store.Get(2, 0).Type(), vb::vbDouble);
    EXPECT_EQ(store.Get(2, 0).Dbl(), 2.5);
    EXPECT_EQ(store.Get(2, 2).Type(), vb::vbCurrency);
    EXPECT_EQ(store.Get(2, 2).Str(), "1.5");
}

// Every column's type told before the first row (as a query's are): values
// of those types, of others, Null and short rows come back as they went in,
// also when the types are told again before any row.
TEST(RowStore, TypesToldBeforeTheFirstRow) {
    using vb::Variant;
    for (bool toldTwice : {false, true}) {
        ado::tsql::Rows store;
        store.SetWidth(3);
        if (toldTwice) store.ExpectTypes({vb::vbString, vb::vbString, vb::vbDouble});
        store.ExpectTypes({vb::vbLong, vb::vbString, vb::vbDate});
        store.AppendLong(7);
        store.AppendText("甲");
        store.AppendDate(45000.5);
        store.EndRow();
        store.AppendText("乙");   // a text in the whole-number column
        store.AppendNull();
        store.EndRow();           // short: the date is Null
        store.AppendLong(-1);
        store.AppendText(std::string(300, 'x'));
        store.AppendDouble(1.25);  // a double in the date column
        store.EndRow();
        ASSERT_EQ(store.size(), 3u) << toldTwice;
        const std::vector<std::vector<Variant>> want = {
            {Variant(7), Variant(std::string("甲")), Variant(vb::DateTime{45000.5})},
            {Variant(std::string("乙")), Variant::Null(), Variant::Null()},
            {Variant(-1), Variant(std::string(300, 'x')), Variant(1.25)},
        };
        for (size_t r = 0; r < want.size(); ++r) {
            for (size_t c = 0; c < 3; ++c) {
                EXPECT_EQ(store.Get(r, c).Type(), want[r][c].Type()) << toldTwice << " " << r << "," << c;
                EXPECT_EQ(store.Get(r, c).Str("<null>"), want[r][c].Str("<null>")) << r << "," << c;
            }
        }
    }
}

// Stores built one after another on a thread, each after the last was given
// up (its buffers may be taken again), and stores kept at once: each holds
// its own values, of its own number of rows.
// Rows laid out by a layout kept from rows of the same types hold what rows
// laid out from the types hold, also values of other types; a layout of
// other columns, or rows already laid out, are refused.
TEST(RowStore, ALayoutKeptServesRowsOfTheSameTypes) {
    const std::vector<uint8_t> types = {vb::vbLong, vb::vbString, vb::vbDouble};
    ado::tsql::Rows first;
    first.SetWidth(3);
    first.ExpectTypes(types);
    ado::tsql::Rows::Layout layout;
    first.KeepLayout(layout);
    ASSERT_EQ(layout.columns.size(), 3u);
    auto fill = [](ado::tsql::Rows& rows) {
        rows.Append(vb::Variant(7));
        rows.Append(vb::Variant(std::string("甲")));
        rows.Append(vb::Variant(2.5));
        rows.EndRow();
        rows.Append(vb::Variant(std::string("not a number")));
        rows.Append(vb::Variant::Null());
        rows.Append(vb::Variant(3));
        rows.EndRow();
    };
    fill(first);
    ado::tsql::Rows second;
    second.SetWidth(3);
    ASSERT_TRUE(second.UseLayout(layout));
    fill(second);
    ASSERT_EQ(second.size(), first.size());
    for (size_t r = 0; r < first.size(); ++r)
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(second.Get(r, c).Type(), first.Get(r, c).Type()) << r << " " << c;
            EXPECT_EQ(second.Get(r, c).Str("<null>"), first.Get(r, c).Str("<null>")) << r << " " << c;
        }
    ado::tsql::Rows narrower;
    narrower.SetWidth(2);
    EXPECT_FALSE(narrower.UseLayout(layout));
    EXPECT_FALSE(second.UseLayout(layout));
    ado::tsql::Rows::Layout none;
    ado::tsql::Rows unknown;
    unknown.SetWidth(2);
    unknown.ExpectTypes({vb::vbLong, ado::tsql::Rows::kAnyType});
    unknown.KeepLayout(none);
    EXPECT_TRUE(none.columns.empty());
}

TEST(RowStore, StoresBuiltOneAfterAnotherHoldTheirOwnValues) {
    auto build = [](int first, const std::string& text, size_t rows) {
        ado::tsql::Rows store;
        store.SetWidth(2);
        store.ExpectTypes({vb::vbLong, vb::vbString});
        store.reserve(rows, rows * (text.size() + 1));
        for (size_t r = 0; r < rows; ++r) {
            store.AppendLong(first + int(r));
            store.AppendText(text + std::to_string(r));
            store.EndRow();
        }
        store.ShrinkToFit();
        return store;
    };
    auto check = [](const ado::tsql::Rows& store, int first, const std::string& text, size_t rows) {
        ASSERT_EQ(store.size(), rows);
        for (size_t r = 0; r < rows; ++r) {
            EXPECT_EQ(store.Get(r, 0).Lng(), first + int(r)) << first << " " << r;
            EXPECT_EQ(store.Get(r, 1).Str(), text + std::to_string(r)) << first << " " << r;
        }
    };
    for (int round = 0; round < 3; ++round) {
        ado::tsql::Rows kept = build(100, "甲乙", 10);
        {
            ado::tsql::Rows gone = build(0, "x", 10);
            check(gone, 0, "x", 10);
        }
        ado::tsql::Rows next = build(200, "丙", 10);
        ado::tsql::Rows fewer = build(300, "", 3);
        ado::tsql::Rows copy = next;
        copy.Set(0, 1, vb::Variant(std::string("改")));
        check(kept, 100, "甲乙", 10);
        check(next, 200, "丙", 10);
        check(fewer, 300, "", 3);
        EXPECT_EQ(copy.Get(0, 1).Str(), "改");
    }
}

// Every type a query gives, Null first in a column, long texts and a column
// of mixed types, read through a record set as SQLite holds them.
TEST_F(AdoTest, QueryValuesOfEveryTypeAsStored) {
    Exec("CREATE TABLE T_Mix (FID int NULL, FBig bigint NULL, FQty float NULL, FAmount money NULL, "
         "FDate datetime NULL, FName nvarchar(400) NULL, FFlag bit NULL, FSmall smallint NULL, FAny sql_variant NULL)");
    Exec("INSERT INTO T_Mix VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    Exec("INSERT INTO T_Mix VALUES (1, 5000000000, 1.25, 12.3456, '2024-03-01 10:20:30', N'" + std::string(300, 'x') +
         "', 1, -3, 'text')");
    Exec("INSERT INTO T_Mix VALUES (-2, 7, -0.5, 0, '2024-12-31 00:00:00', N'', 0, 32767, -2)");
    Exec("INSERT INTO T_Mix VALUES (3, NULL, 1e300, -922337203685477.5808, NULL, N'名字', NULL, NULL, 2.5)");
    auto rs = cn->Execute("SELECT FID, FBig, FQty, FAmount, FDate, FName, FFlag, FSmall, FAny AS FMixed FROM T_Mix");
    std::vector<std::string> got;
    for (; !rs->Eof(); rs->MoveNext()) {
        std::string line;
        for (int c = 0; c < rs->FieldCount(); ++c) {
            const vb::Variant& v = rs->Value(c);
            line += std::to_string(int(v.Type())) + ":" + (v.IsString() ? std::to_string(v.RawString().size()) + "/" : "") +
                    v.Str("<null>") + " ";
        }
        got.push_back(line);
    }
    const std::vector<std::string> want = {
        "1:<null> 1:<null> 1:<null> 1:<null> 1:<null> 1:<null> 1:<null> 1:<null> 1:<null> ",
        "3:1 5:5000000000 5:1.25 6:12.3456 7:2024/3/1 10:20:30 8:300/" + std::string(300, 'x') +
            " 11:True 2:-3 8:4/text ",
        "3:-2 3:7 5:-0.5 6:0 7:2024/12/31 8:0/ 11:False 2:32767 3:-2 ",
        "3:3 1:<null> 5:1E+300 6:-922337203685477.5808 1:<null> 8:6/名字 1:<null> 1:<null> 5:2.5 ",
    };
    EXPECT_EQ(got, want);
}

// A value read, then the view changed under a cursor that did not move (a
// filter or sort that leaves it at the same place), is read from its new row;
// a row deleted through another cursor is not read.
TEST_F(AdoTest, AValueFollowsTheViewUnderAStandingCursor) {
    auto rs = com::New<ado::Recordset>();
    rs->Fields()->Append("FID", ado::adInteger);
    rs->Fields()->Append("FGroup", ado::adInteger);
    rs->Open();
    for (int i = 1; i <= 6; ++i) {
        rs->AddNew();
        rs->SetValue("FID", vb::Variant(i));
        rs->SetValue("FGroup", vb::Variant(i % 2));
        rs->Update();
    }
    rs->MoveFirst();
    EXPECT_EQ(rs->Value("FID").Lng(), 1);
    rs->SetSort("FID DESC");
    EXPECT_EQ(rs->Value("FID").Lng(), 6);
    rs->SetFilter(vb::Variant("FGroup=1"));
    EXPECT_EQ(rs->Value("FID").Lng(), 5);
    rs->SetSort("FID");
    EXPECT_EQ(rs->Value("FID").Lng(), 1);
    auto clone = rs->Clone();
    EXPECT_EQ(clone->Value("FID").Lng(), 1);
    clone->Delete();
    EXPECT_EQ(rs->Value("FID").Lng(), 3);
    rs->MoveNext();
    EXPECT_EQ(rs->Value("FID").Lng(), 5);
    rs->Close();
    EXPECT_NE(ErrorOf([&] { rs->Value("FID"); }).Number(), 0);
}

}  // namespace
