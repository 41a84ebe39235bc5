// Changes of keyset sets written through to their base table, batches, and
// copying rows between databases.
#include "platform/ado/tests/ado_fixture.h"

using adotest::AdoTest;
using adotest::Column;
using adotest::ErrorOf;

namespace {

using Texts = std::vector<std::string>;

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

class RepRows : public AdoTest {
protected:
    void SetUp() override {
        AdoTest::SetUp();
        Exec("CREATE TABLE T_RepList (id int IDENTITY(1,1) NOT NULL PRIMARY KEY, FRepKey nvarchar(255) NULL, "
             "FRepName nvarchar(255) NULL, Findex int NULL DEFAULT 0)");
        Exec("INSERT INTO T_RepList (FRepKey, FRepName, Findex) VALUES ('K1', 'First', 1)");
        Exec("INSERT INTO T_RepList (FRepKey, FRepName, Findex) VALUES ('K2', 'Second', 2)");
    }
    // What a fresh query sees.
    Texts Names() {
        auto rs = cn->Execute("SELECT FRepName FROM T_RepList ORDER BY id");
        return Column(*rs, "FRepName");
    }
};

TEST_F(RepRows, AddNewUpdateAndDeleteWriteThroughToTheTable) {
    auto rs = Open("select * from  T_RepList Where 1=0", ado::adLockOptimistic);
    EXPECT_TRUE(rs->Eof());
    rs->AddNew();
    rs->SetValue("FRepKey", vb::Variant("K3"));
    rs->SetValue("FRepName", vb::Variant("Third"));
    rs->Update();
    EXPECT_EQ(Names(), (Texts{"First", "Second", "Third"}));
    // The identity number and the default come back into the set.
    EXPECT_EQ(rs->Value("id").Lng(), 3);
    EXPECT_EQ(rs->Value("Findex").Lng(), 0);

    rs = Open("SELECT * FROM T_RepList ORDER BY id", ado::adLockOptimistic);
    rs->SetValue("FRepName", vb::Variant("Erste"));
    rs->Update();
    rs->MoveNext();
    rs->SetValue("FRepName", vb::Variant("Zweite"));
    rs->MoveNext();   // moving on saves the edit
    EXPECT_EQ(Names(), (Texts{"Erste", "Zweite", "Third"}));
    EXPECT_EQ(rs->Value("FRepName").Str(), "Third");
    rs->Delete();
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(Names(), (Texts{"Erste", "Zweite"}));
    EXPECT_EQ(rs->RecordCount(), 2);
}

// Two sets of one statement held at once: a write through one changes
// neither the other's values nor its fields.
TEST_F(RepRows, TwoSetsOfOneStatementStayApart) {
    const char* const sql = "SELECT * FROM T_RepList ORDER BY id";
    auto first = Open(sql, ado::adLockOptimistic);
    auto second = Open(sql, ado::adLockOptimistic);
    const int idBefore = second->Fields()->Item("id")->Attributes();
    EXPECT_EQ(idBefore & ado::adFldKeyColumn, 0);
    first->SetValue("FRepName", vb::Variant("Erste"));
    first->Update();
    // The write found the key: the first set's id field says so, the second's is as it was.
    EXPECT_NE(first->Fields()->Item("id")->Attributes() & ado::adFldKeyColumn, 0);
    EXPECT_EQ(second->Fields()->Item("id")->Attributes(), idBefore);
    EXPECT_EQ(first->Value("FRepName").Str(), "Erste");
    EXPECT_EQ(second->Value("FRepName").Str(), "First");
    EXPECT_EQ(Names(), (Texts{"Erste", "Second"}));

    // Results of the cached statement through Execute, both kept: each has its own rows and cursor.
    auto a = cn->Execute(sql);
    auto b = cn->Execute(sql);
    a->MoveNext();
    EXPECT_EQ(a->Value("FRepName").Str(), "Second");
    EXPECT_EQ(b->Value("FRepName").Str(), "Erste");
    // A closed set whose fields are built anew leaves the other's fields alone.
    a->Close();
    a->Fields()->Append("FExtra", ado::adInteger);
    EXPECT_EQ(a->FieldCount(), 1);
    EXPECT_EQ(b->FieldCount(), 4);
    EXPECT_EQ(b->FieldIndex("FExtra"), -1);
    EXPECT_EQ(b->FieldIndex("frepname"), 2);
}

TEST_F(RepRows, OnlyAssignedFieldsAreWritten) {
    auto rs = Open("SELECT id, FRepKey, FRepName FROM T_RepList WHERE FRepKey = 'K1'", ado::adLockOptimistic);
    // Someone else changes another column meanwhile; the edit of FRepName keeps it.
    auto other = adotest::OpenFile(file);
    other->Execute("UPDATE T_RepList SET FRepKey = 'K1x' WHERE id = 1");
    rs->SetValue("FRepName", vb::Variant("Renamed"));
    rs->Update();
    auto check = cn->Execute("SELECT FRepKey, FRepName FROM T_RepList WHERE id = 1");
    EXPECT_EQ(check->Value("FRepKey").Str(), "K1x");
    EXPECT_EQ(check->Value("FRepName").Str(), "Renamed");
}

TEST_F(RepRows, AVanishedRowIsReportedAndTheEditCanBeCancelled) {
    auto rs = Open("SELECT * FROM T_RepList ORDER BY id", ado::adLockOptimistic);
    adotest::OpenFile(file)->Execute("DELETE FROM T_RepList WHERE id = 1");
    rs->SetValue("FRepName", vb::Variant("Lost"));
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), ado::adErrRowNotLocated);
    EXPECT_EQ(rs->EditMode(), ado::adEditInProgress);
    rs->CancelUpdate();
    EXPECT_EQ(rs->Value("FRepName").Str(), "First");
    EXPECT_EQ(ErrorOf([&] { rs->Delete(); }).Number(), ado::adErrRowNotLocated);
    EXPECT_EQ(rs->RecordCount(), 2);
}

TEST_F(RepRows, BatchChangesWaitForUpdateBatch) {
    auto rs = Open("SELECT * FROM T_RepList ORDER BY id", ado::adLockBatchOptimistic);
    rs->SetValue("FRepName", vb::Variant("B1"));
    rs->Update();
    rs->MoveNext();
    rs->Delete();
    rs->AddNew();
    rs->SetValue("FRepKey", vb::Variant("K9"));
    rs->SetValue("FRepName", vb::Variant("New"));
    rs->Update();
    EXPECT_EQ(Names(), (Texts{"First", "Second"}));
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields()->Item("FRepName")->OriginalValue().Str(), "First");
    rs->UpdateBatch();
    EXPECT_EQ(Names(), (Texts{"B1", "New"}));
    EXPECT_EQ(rs->Fields()->Item("FRepName")->OriginalValue().Str(), "B1");
}

// A set just read keeps no state per row until one changes: the first change
// may be to its last row.
TEST_F(RepRows, ADeletedLastRowStaysOutOfANewOrder) {
    auto rs = Open("SELECT * FROM T_RepList ORDER BY id", ado::adLockBatchOptimistic);
    rs->MoveLast();
    rs->Delete();
    rs->SetSort("FRepName DESC");
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->MoveFirst();
    EXPECT_EQ(rs->Value("FRepName").Str(), "First");
    rs->UpdateBatch();
    EXPECT_EQ(Names(), (Texts{"First"}));
}

TEST_F(RepRows, AClosedConnectionTakesNoWrites) {
    auto rs = Open("SELECT * FROM T_RepList ORDER BY id", ado::adLockOptimistic);
    cn->Close();
    EXPECT_EQ(rs->Value("FRepName").Str(), "First");
    rs->SetValue("FRepName", vb::Variant("Late"));
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), ado::adErrObjectClosed);
    rs->CancelUpdate();
    EXPECT_EQ(rs->Value("FRepName").Str(), "First");
    cn = adotest::OpenFile(file);
    EXPECT_EQ(Names(), (Texts{"First", "Second"}));
}

TEST_F(RepRows, WritesInsideARolledBackTransactionAreUndone) {
    cn->BeginTrans();
    auto rs = Open("select * from  T_RepList Where 1=0", ado::adLockOptimistic);
    rs->AddNew();
    rs->SetValue("FRepName", vb::Variant("Temporary"));
    rs->Update();
    cn->RollbackTrans();
    EXPECT_EQ(Names(), (Texts{"First", "Second"}));
}

TEST_F(AdoTest, TableWithoutKeyIsWrittenByItsValues) {
    Exec("CREATE TABLE T_Select (FSelSvr nvarchar(50), FFormHeight int)");
    Exec("INSERT INTO T_Select VALUES ('a', 1)");
    Exec("INSERT INTO T_Select VALUES ('b', 2)");
    Exec("INSERT INTO T_Select VALUES ('b', 2)");
    auto rs = Open("SELECT * FROM T_Select ORDER BY FSelSvr", ado::adLockOptimistic);
    rs->SetValue("FFormHeight", vb::Variant(5500));
    rs->Update();
    EXPECT_EQ(cn->Execute("SELECT FFormHeight FROM T_Select WHERE FSelSvr = 'a'")->Value(0).Lng(), 5500);
    // Two equal rows cannot be told apart: nothing is changed.
    rs->MoveNext();
    rs->SetValue("FFormHeight", vb::Variant(7000));
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), ado::adErrProviderFailed);
    rs->CancelUpdate();
    EXPECT_EQ(cn->Execute("SELECT COUNT(*) FROM T_Select WHERE FFormHeight = 7000")->Value(0).Lng(), 0);
}

TEST_F(AdoTest, SetOverTwoTablesCannotBeWritten) {
    Exec("CREATE TABLE T_A (FID int PRIMARY KEY, FName nvarchar(20))");
    Exec("CREATE TABLE T_B (FID int PRIMARY KEY, FName nvarchar(20))");
    Exec("INSERT INTO T_A VALUES (1, 'a')");
    Exec("INSERT INTO T_B VALUES (1, 'b')");
    auto rs = Open("SELECT a.FName AS NA, b.FName AS NB FROM T_A a JOIN T_B b ON a.FID = b.FID", ado::adLockOptimistic);
    rs->SetValue("NA", vb::Variant("x"));
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), ado::adErrProviderFailed);
    rs->CancelUpdate();
    EXPECT_EQ(cn->Execute("SELECT FName FROM T_A")->Value(0).Str(), "a");
}

// The report import's row copy: rows of a package database are added to the
// account set's table through a keyset set, field by field by name, the
// identity numbered anew and the report key replaced.
class CopyRows : public AdoTest {
protected:
    void SetUp() override {
        AdoTest::SetUp();
        packageFile = adotest::NewDatabaseFile("package");
        package = adotest::OpenFile(packageFile);
        const char* create =
            "CREATE TABLE T_RepFilter (id int IDENTITY(1,1) NOT NULL, FRepKey nvarchar(255), FName nvarchar(50), "
            "FOrder int, FDate datetime)";
        package->Execute(create);
        Exec(create);
        Exec("INSERT INTO T_RepFilter (FRepKey, FName, FOrder) VALUES ('OTHER', 'kept', 1)");
        package->Execute("INSERT INTO T_RepFilter (FRepKey, FName, FOrder, FDate) VALUES ('PKG', 'n1', 1, '2024-03-05')");
        package->Execute("INSERT INTO T_RepFilter (FRepKey, FName, FOrder, FDate) VALUES ('PKG', 'O''Neil', 2, NULL)");
        package->Execute("INSERT INTO T_RepFilter (FRepKey, FName, FOrder, FDate) VALUES ('ELSE', 'no', 3, NULL)");

        const char* keywords = "CREATE TABLE ICReportKeywords (FKeyword nvarchar(50), FDesc nvarchar(50))";
        package->Execute(keywords);
        Exec(keywords);
        Exec("INSERT INTO ICReportKeywords VALUES ('#date#', 'target')");
        for (const char* k : {"('#date#', 'package')", "('#stock#', 'first')", "('#stock#', 'second')"})
            package->Execute(std::string("INSERT INTO ICReportKeywords VALUES ") + k);
    }

    void Copy(const std::string& table, const std::string& where, bool skipExisting, const std::string& keyField,
              const std::string& newKey) {
        auto source = package->Execute("Select * from " + table + where);
        auto target = Open("select * from  " + table + (skipExisting ? " Where 1=1" : " Where 1=0"),
                           ado::adLockOptimistic);
        while (!source->Eof()) {
            bool skip = false;
            if (skipExisting) {
                target->SetFilter(vb::Variant(keyField + "='" + source->Value(keyField).Str() + "'"));
                skip = !target->Eof();
            }
            if (!skip) {
                target->AddNew();
                for (int i = 0; i < source->FieldCount(); ++i) {
                    const std::string name = source->Fields()->Item(i)->Name();
                    if (Upper(name) == "ID") continue;
                    if (Upper(name) == "FREPKEY") target->SetValue(name, vb::Variant(newKey));
                    else target->SetValue(name, source->Value(i));
                }
                target->Update();
            }
            source->MoveNext();
        }
    }

    std::string packageFile;
    com::Ptr<ado::Connection> package;
};

TEST_F(CopyRows, RowsOfAnotherDatabaseAreAddedUnderANewKey) {
    Copy("T_RepFilter", " Where Frepkey='PKG'", false, "", "APP01");
    auto rs = cn->Execute("SELECT id, FRepKey, FName, FOrder, FDate FROM T_RepFilter ORDER BY id");
    EXPECT_EQ(Column(*rs, "FName"), (Texts{"kept", "n1", "O'Neil"}));
    rs->MoveFirst();
    EXPECT_EQ(Column(*rs, "FRepKey"), (Texts{"OTHER", "APP01", "APP01"}));
    rs->MoveFirst();
    EXPECT_EQ(Column(*rs, "id"), (Texts{"1", "2", "3"}));
    rs->SetFilter(vb::Variant("FName='n1'"));
    EXPECT_EQ(rs->Value("FOrder").Lng(), 1);
    EXPECT_EQ(rs->Value("FDate").ToDate(), vb::Variant("2024-03-05").ToDate());
    rs->SetFilter(vb::Variant("FName='O''Neil'"));
    EXPECT_TRUE(rs->Value("FDate").IsNull());
}

TEST_F(CopyRows, ExistingKeywordsAndRowsAddedDuringTheCopyAreSkipped) {
    Copy("ICReportKeywords", "", true, "FKeyword", "");
    auto rs = cn->Execute("SELECT FKeyword, FDesc FROM ICReportKeywords ORDER BY FKeyword, FDesc");
    EXPECT_EQ(Column(*rs, "FDesc"), (Texts{"target", "first"}));
}

TEST_F(CopyRows, AMissingTargetColumnFailsTheCopy) {
    package->Execute("CREATE TABLE T_Wide (id int IDENTITY(1,1) NOT NULL, FRepKey nvarchar(50), FNew int)");
    package->Execute("INSERT INTO T_Wide (FRepKey, FNew) VALUES ('PKG', 1)");
    Exec("CREATE TABLE T_Wide (id int IDENTITY(1,1) NOT NULL, FRepKey nvarchar(50))");
    cn->BeginTrans();
    EXPECT_EQ(ErrorOf([&] { Copy("T_Wide", "", false, "", "K"); }).Number(), ado::adErrItemNotFound);
    cn->RollbackTrans();
    EXPECT_EQ(cn->Execute("SELECT COUNT(*) FROM T_Wide")->Value(0).Lng(), 0);
}

}  // namespace
