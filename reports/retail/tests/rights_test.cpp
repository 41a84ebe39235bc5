// The retail component's own routines: the rights condition it builds, the
// data-rights values it fetches and publishes, the digits test, and the
// drill-down filter from a summary row.
#include <gtest/gtest.h>

#include "outside/common/shared.h"
#include "platform/ado/ado.h"
#include "platform/win/process.h"
#include "reports/retail/retailreports.h"
#include "reports/retail/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using namespace retailtest;
using retailrpt::DataRightRow;

namespace {

// Each row holds a table, its alias in the query and the item class that switches its rights on.
// The first two share class 46 under different aliases, so that class alone yields two conditions.
const DataRightRow kThree[] = {
    {"t_ls_branchshop", "bs", "46"}, {"t_ls_branchshop", "branchshop", "46"}, {"t_ls_cashier", "cashier", "49"}};

class DataRights : public ::testing::Test {
protected:
    // The login is published under this process's own id, where the code under test looks it up;
    // the '5' in the expected conditions comes from here.
    void SetUp() override {
        // User 5 logged in.
        outside::SharedProperties::Add(win::GetCurrentProcessId(), "PropsString", stocktest::Props(5, "user5"));
    }
    // The text starts out empty, so a call that leaves it alone and a call that finds no condition
    // look the same in the result. The applied flag tells them apart.
    std::string Where(std::span<const DataRightRow> rows, bool* applied = nullptr) {
        std::string where;
        const bool r = retailrpt::BuildDataRightWhere(retailrpt::DataRightRows(rows), where);
        if (applied) *applied = r;
        return where;
    }
    // The tests set NeedAuthrize and AuthrizeItemClassList in this session's environment, which is
    // where the routines read them.
    stocktest::Session session;
};

TEST_F(DataRights, TheConditionForEachRestrictedClass) {
    struct Case {
        const char* classes;
        const char* where;
    };
    // Each part has a space at both ends and the parts are joined by " And ", which explains the
    // double spaces: "...>0 " and " And " and " CharIndex..." become "...>0  And  CharIndex...".
    const Case cases[] = {
        {"46,49",
         " CharIndex('5',bs.FRightUserID)>0  And  CharIndex('5',branchshop.FRightUserID)>0  And  "
         "CharIndex('5',cashier.FRightUserID)>0 "},
        {"46", " CharIndex('5',bs.FRightUserID)>0  And  CharIndex('5',branchshop.FRightUserID)>0 "},
        {"49", " CharIndex('5',cashier.FRightUserID)>0 "},
        // A plain substring test: "146" holds "46".
        {"146", " CharIndex('5',bs.FRightUserID)>0  And  CharIndex('5',branchshop.FRightUserID)>0 "},
        {"4,5", ""},
        {"", ""},
    };
    session.Environment().Set("NeedAuthrize", true);
    for (const Case& c : cases) {
        session.Environment().Set("AuthrizeItemClassList", c.classes);
        bool applied = false;
        EXPECT_EQ(Where(kThree, &applied), c.where) << c.classes;
        // True even where the text is empty, as for "4,5": the result says that rights are
        // switched on, not that a condition came out.
        EXPECT_TRUE(applied);
    }
}

TEST_F(DataRights, OffLeavesTheConditionEmpty) {
    session.Environment().Set("NeedAuthrize", false);
    session.Environment().Set("AuthrizeItemClassList", "46,49");
    // A text that isn't empty shows that the routine does not even clear the output when rights
    // are off, so callers must not take the variable as set after a false result.
    std::string where = "untouched";
    EXPECT_FALSE(retailrpt::BuildDataRightWhere(retailrpt::DataRightRows(kThree), where));
    EXPECT_EQ(where, "untouched");
}

TEST_F(DataRights, OnlyTheRightsTablesInAnyCaseQualify) {
    session.Environment().Set("NeedAuthrize", true);
    session.Environment().Set("AuthrizeItemClassList", "5,46");
    // Classes 5 and 46 are both listed, so the class alone would let the four rows through. The
    // table name decides: a and b qualify despite their capitals, c and d drop out.
    const DataRightRow rows[] = {
        {"T_LS_BRANCHSHOP", "a", "46"}, {"T_Stock", "b", "5"}, {"t_ls_salesman", "c", "46"}, {"t_item", "d", "5"}};
    EXPECT_EQ(Where(rows), " CharIndex('5',a.FRightUserID)>0  And  CharIndex('5',b.FRightUserID)>0 ");
}

TEST_F(DataRights, AbsentValuesAreFetchedAndPublishedPresentOnesAreKept) {
    // The demo account set has data rights on for branch shops and cashiers.
    EXPECT_FALSE(session.Environment().Exists("NeedAuthrize"));
    EXPECT_TRUE(retailrpt::NeedAuthrize());
    EXPECT_EQ(retailrpt::AuthrizeItemClassList(), "46,49");
    // Asking for the values has also stored them in the environment, so later calls find them
    // there.
    EXPECT_TRUE(session.Environment().Item("NeedAuthrize").ToBool());
    EXPECT_EQ(session.Environment().Item("AuthrizeItemClassList").Str(), "46,49");
    // An empty text is a value: it is not fetched again.
    session.Environment().Set("AuthrizeItemClassList", "");
    EXPECT_EQ(retailrpt::AuthrizeItemClassList(), "");
    // Rights are still on at this point, but an empty class list restricts no class, so no
    // condition is built.
    EXPECT_EQ(Where(kThree), "");
}

TEST(IsAllDigits, OnlyAsciiDigits) {
    struct Case {
        const char* text;
        bool digits;
    };
    // Full-width digits and the Chinese numeral count as other characters, as do a sign and a
    // leading space. An empty text is no number either, though no character in it fails the test.
    for (const Case& c : {Case{"", false}, Case{"0123", true}, Case{"12a", false}, Case{"１２", false},
                          Case{" 12", false}, Case{"-1", false}, Case{"20240501", true}, Case{"二", false}})
        EXPECT_EQ(retailrpt::IsAllDigits(c.text), c.digits) << c.text;
}

// One summary row as the drill-down reads it.
Variant SummaryRow(const char* number, const Variant& aux, const char* id, const char* cashier, const char* branch) {
    auto rs = com::New<ado::Recordset>();
    // The fields are nullable because the cashier and the branch may be Null, which a null pointer
    // argument stands for here.
    for (const char* f : {"FNumber", "FAuxPropName", "FID", "FCashierNumber", "FBranchShop"})
        rs->Fields()->Append(f, ado::adVarWChar, 50, ado::adFldIsNullable);
    rs->Fields()->Append("FSumSort", ado::adInteger);
    rs->Open();
    rs->AddNew();
    rs->SetValue("FNumber", Variant(number));
    rs->SetValue("FAuxPropName", aux);
    rs->SetValue("FID", Variant(id));
    rs->SetValue("FCashierNumber", cashier ? Variant(cashier) : Variant::Null());
    rs->SetValue("FBranchShop", branch ? Variant(branch) : Variant::Null());
    // 0 marks an ordinary row; the summing rows carry other values and have no detail to open.
    rs->SetValue("FSumSort", Variant(0));
    rs->Update();
    // The drill-down reads the current row, so the cursor is placed on it before the record set is
    // handed over.
    rs->MoveFirst();
    return Variant(static_cast<com::Object*>(rs.get()));
}

TEST(DrillDown, TheFlowsFilterFromASummaryRow) {
    struct Case {
        int groupBy;
        stocktest::Entries expected;   // the keys beyond the dates and goods
    };
    // The row's FID, "G1", is the value the summary was grouped by, and GroupBy decides where it
    // goes. For 1 to 5 it fills one key, such as BCashier for 2; for 8 and 9 it replaces both
    // branch bounds, so "02" to "04" becomes "G1" to "G1"; for 0, 6 and 7 it is not used.
    const Case cases[] = {
        {0, {{"BBranchNum", "02"}, {"EBranchNum", "04"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
        {1, {{"BSaler", "G1"}, {"BBranchNum", "02"}, {"EBranchNum", "04"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
        {2, {{"BCashier", "G1"}, {"BBranchNum", "02"}, {"EBranchNum", "04"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
        {3, {{"BMCNumber", "G1"}, {"BBranchNum", "02"}, {"EBranchNum", "04"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
        {4, {{"BSupply", "G1"}, {"BBranchNum", "02"}, {"EBranchNum", "04"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
        {5, {{"BBrand", "G1"}, {"BBranchNum", "02"}, {"EBranchNum", "04"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
        {6, {{"BBranchNum", "02"}, {"EBranchNum", "04"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
        {7, {{"BBranchNum", "02"}, {"EBranchNum", "04"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
        {8, {{"BBranchNum", "G1"}, {"EBranchNum", "G1"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
        {9, {{"BBranchNum", "G1"}, {"EBranchNum", "G1"}, {"BStockNum", "02001"}, {"EStockNum", "04002"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupBy);
        // The summary's form writes the warehouse end as "eStock".
        auto filter = stocktest::Dict({{"BDate", "2024-03-01"}, {"EDate", "2024-03-31"}, {"GroupBy", c.groupBy},
                                       {"BBranchNum", "02"}, {"EBranchNum", "04"}, {"BStock", "02001"},
                                       {"eStock", "04002"}});
        auto detail = trellis::Dictionary::New();
        // The detail dictionary is created by the caller and filled in place. The two warehouse
        // bounds, BStock and eStock, arrive in it under the names BStockNum and EStockNum.
        retailrpt::RetailDetailFilter(SummaryRow("0101001", Variant::Null(), "G1", nullptr, nullptr), filter, nullptr,
                                      Variant::Integer(10801), detail);
        // These keys come first for each grouping. The row's goods number serves as both ends of
        // the range, and a Null property name turns into an empty text.
        stocktest::Entries expected = {{"BDate", "2024-03-01"}, {"EDate", "2024-03-31"}, {"BItemNumber", "0101001"},
                                       {"EItemNumber", "0101001"}, {"AuxPropName", ""}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        stocktest::Strings keys;
        for (const auto& [k, v] : expected) {
            keys.push_back(k);
            EXPECT_EQ(detail->Item(k).Str(), v.Str()) << k;
        }
        // Comparing the whole key list catches an additional key or a changed order, which the
        // value checks above would miss.
        EXPECT_EQ(stocktest::Keys(Variant(detail)), keys);
    }
}

TEST(DrillDown, TheCashierFlowFromACashierSummaryRow) {
    auto filter = stocktest::Dict({{"BDate", "2024-03-01"}, {"EDate", "2024-03-31"}, {"GroupBy", 2}});
    auto detail = trellis::Dictionary::New();
    // The detail report's number decides here, not the grouping: for 10802 the cashier and the
    // branch each become a range of one, while the goods number and the property "红色" are left
    // out.
    retailrpt::RetailDetailFilter(SummaryRow("", "红色", "", "0201", "02"), filter, nullptr, Variant::Integer(10802),
                                  detail);
    EXPECT_EQ(stocktest::Keys(Variant(detail)),
              (stocktest::Strings{"BDate", "EDate", "BCashier", "ECashier", "BBranchNum", "EBranchNum"}));
    EXPECT_EQ(detail->Item("ECashier").Str(), "0201");
    EXPECT_EQ(detail->Item("EBranchNum").Str(), "02");
    // A row without cashier or branch gives empty texts.
    auto empty = trellis::Dictionary::New();
    retailrpt::RetailDetailFilter(SummaryRow("", "", "", nullptr, nullptr), filter, nullptr, Variant::Integer(10802),
                                  empty);
    // The fallback text would show up for a Null, so getting "" proves that the key holds an empty
    // text.
    EXPECT_EQ(empty->Item("BCashier").Str("<null>"), "");
    EXPECT_EQ(empty->Item("BBranchNum").Str("<null>"), "");
    // Any other detail report runs with the date range alone.
    auto own = trellis::Dictionary::New();
    // The row does have a cashier and a branch, yet neither reaches the filter of report 10601.
    retailrpt::RetailDetailFilter(SummaryRow("x", "", "", "0201", "02"), filter, nullptr, Variant::Integer(10601), own);
    EXPECT_EQ(stocktest::Keys(Variant(own)), (stocktest::Strings{"BDate", "EDate"}));
}

}  // namespace
