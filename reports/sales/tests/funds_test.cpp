// 10503, 10504, 10505 and 10507 on the demo account set: their columns and
// properties, the balances adding up against the bills, and their filter
// forms driven offscreen.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/ado/sqlsafe.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/format.h"
#include "report_framework/application.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/salesreports.h"
#include "reports/sales/tests/saleshelpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using salestest::RunSales;
using salestest::Scalar;
using salestest::ShowFilter;
using rpt::FilterForm;
using retailtest::Day;
using retailtest::Field;
using retailtest::Press;
using retailtest::Rows;
using retailtest::Str;
using retailtest::Sum;
using stocktest::Columns;
using stocktest::Dict;
using stocktest::Entries;
using stocktest::Keys;
using stocktest::Strings;

namespace {

template <class F>
void EachRow(const Variant& rs, F f) {
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) f();
}

class SalesFunds : public ::testing::Test {
protected:
    void SetUp() override { retailtest::ForgetSchemes({10503, 10504, 10505, 10507}); }
    stocktest::Session session;
    ui::test::Script script;
};

const Strings kFundFields = {"Fdate", "FBillNo", "FClassType", "FInitAmt", "FInCome", "FExpenditure", "FBalAmt",
                             "Fbranchname", "FNote", "FArApName", "FDptName", "FEmpName"};

// ---------------------------------------------------------------- reports

TEST_F(SalesFunds, ReceivablesByCustomerAndByDocumentAddUp) {
    const Entries range = {{"BDate", Day(-30)}, {"EDate", Day()}, {"CustFee", 1}};
    Entries sum = range;
    sum.push_back({"ByLevel", 1});
    Variant app = RunSales(10503, sum);
    stocktest::ExpectHeaderInRs(app, "10503 by customer");
    EXPECT_EQ(Columns(app), (Strings{"FCustNumber", "FCustName", "FBegAmt", "FadAmt", "FRecAmt", "FNetAmt", "FEndAmt"}));
    EXPECT_EQ(com::Get(app, "Property")("RptProperty").ToLong(), 6);
    EXPECT_EQ(com::Get(app, "Property")("DetailRptID").ToLong(), 10503);
    Variant rs = com::Get(app, "rs");
    ASSERT_GT(Rows(rs), 1);
    std::map<std::string, double> closing;
    EachRow(rs, [&] {
        const double end = Field(rs, "FBegAmt").ToDouble() + Field(rs, "FRecAmt").ToDouble() -
                           Field(rs, "FNetAmt").ToDouble() - Field(rs, "FadAmt").ToDouble();
        EXPECT_NEAR(Field(rs, "FEndAmt").ToDouble(), end, 0.005);
        closing[Str(Field(rs, "FCustName"))] = end;
    });
    EXPECT_GT(Sum(rs, "FadAmt"), 0);
    EXPECT_GT(Sum(rs, "FNetAmt"), 0);
    EXPECT_GT(Sum(rs, "FRecAmt"), 0);

    // The document layout: a customer's last row holds its closing balance.
    Entries detail = range;
    detail.push_back({"ByLevel", 0});
    Variant docs = RunSales(10503, detail);
    stocktest::ExpectHeaderInRs(docs, "10503 by document");
    EXPECT_EQ(Columns(docs).size(), 12u);
    EXPECT_EQ(Columns(docs)[0], "FDate");
    EXPECT_EQ(com::Get(docs, "Property")("RptProperty").ToLong(), 1);
    std::map<std::string, double> last;
    Variant drs = com::Get(docs, "rs");
    EachRow(drs, [&] { last[Str(Field(drs, "FCustName"))] = Field(drs, "FEndAmt").ToDouble(); });
    for (const auto& [cust, end] : closing) EXPECT_NEAR(last[cust], end, 0.005) << cust;

    // A caller's True: the summary columns, with the property only the number 1 selects.
    Entries minusOne = range;
    minusOne.push_back({"ByLevel", -1});
    Variant truth = RunSales(10503, minusOne);
    EXPECT_EQ(Columns(truth).size(), 7u);
    EXPECT_EQ(com::Get(truth, "Property")("RptProperty").ToLong(), 1);
}

TEST_F(SalesFunds, ReceivableBalancesAreAmountLessSettled) {
    Variant app = RunSales(10504, {{"BDate", Day(-60)}, {"EDate", Day()}, {"IncludeCheckbill", 1}, {"NoDisplayZero", 0}});
    stocktest::ExpectHeaderInRs(app, "10504");
    EXPECT_EQ(Columns(app).size(), 10u);
    EXPECT_FALSE(com::Get(app, "Property")("EnableSort").ToBool());
    Variant rs = com::Get(app, "rs");
    ASSERT_GT(Rows(rs), 0);
    int settled = 0;
    EachRow(rs, [&] {
        EXPECT_NEAR(Field(rs, "Fbillyueamt").ToDouble(),
                    Field(rs, "Fbillamt").ToDouble() - Field(rs, "Fbillcheckamt").ToDouble(), 0.005);
        if (Field(rs, "Fbillcheckamt").ToDouble() > 0) ++settled;
    });
    EXPECT_GT(settled, 0);
    EXPECT_TRUE(retailtest::Values(rs, "Fbilltypename").count("收款单"));
    // The bill number is matched as contained text, as a value.
    Variant one = RunSales(10504, {{"BDate", Day(-60)}, {"EDate", Day()}, {"IncludeCheckbill", 0}, {"BillNo", "'"}});
    EXPECT_EQ(Rows(com::Get(one, "rs")), 0);
    Variant no = RunSales(10504, {{"BDate", Day(-60)}, {"EDate", Day()}, {"IncludeCheckbill", 0}, {"NoDisplayZero", 1}});
    EXPECT_FALSE(retailtest::Values(com::Get(no, "rs"), "Fbilltypename").count("收款单"));
    EachRow(com::Get(no, "rs"), [&] { EXPECT_NE(Field(com::Get(no, "rs"), "Fbillyueamt").ToDouble(), 0); });
}

TEST_F(SalesFunds, AccountBalancesRunRowByRow) {
    struct Case { int id; const char* first; };
    for (const Case& c : {Case{10505, "FAcctName"}, Case{10507, "FStyleName"}}) {
        Variant app = RunSales(c.id, {{"BDate", retailtest::DateValue(-30)}, {"EDate", retailtest::DateValue(0)}});
        stocktest::ExpectHeaderInRs(app, std::to_string(c.id));
        Strings expected = {c.first};
        expected.insert(expected.end(), kFundFields.begin(), kFundFields.end());
        EXPECT_EQ(Columns(app), expected);
        Variant prop = com::Get(app, "Property");
        EXPECT_EQ(prop("RptProperty").ToLong(), 1);
        EXPECT_TRUE(prop("EnableSort").ToBool());
        EXPECT_EQ(prop("FrozenColumn").ToLong(), 2);
        Variant rs = com::Get(app, "rs");
        ASSERT_GT(Rows(rs), 2);
        std::string key;
        double balance = 0;
        int moves = 0;
        EachRow(rs, [&] {
            const std::string k = Str(Field(rs, c.first));
            if (k != key) {
                key = k;
                EXPECT_EQ(Str(Field(rs, "FClassType")), "期初余额") << k;
                balance = Field(rs, "FInitAmt").ToDouble();
                EXPECT_NEAR(Field(rs, "FBalAmt").ToDouble(), balance, 0.005);
                return;
            }
            balance += Field(rs, "FInCome").ToDouble() - Field(rs, "FExpenditure").ToDouble();
            EXPECT_NEAR(Field(rs, "FBalAmt").ToDouble(), balance, 0.005) << k << " " << Str(Field(rs, "FBillNo"));
            ++moves;
        });
        EXPECT_GT(moves, 0);
        Variant multi = RunSales(c.id, {{"BDate", retailtest::DateValue(-1)}, {"EDate", retailtest::DateValue(0)},
                                        {"MultiLevel", 1}});
        EXPECT_EQ(com::Get(multi, "Property")("RptProperty").ToLong(), 6);
        EXPECT_FALSE(com::Get(multi, "Property")("EnableSort").ToBool());
    }
    // The cash account opens with its balance at the account set's start plus what moved before.
    Variant cash = RunSales(10505, {{"BDate", retailtest::DateValue(-30)}, {"EDate", retailtest::DateValue(0)},
                                    {"BAcctNumber", "1001"}, {"EAcctNumber", "1001"}});
    EXPECT_EQ(retailtest::Values(com::Get(cash, "rs"), "FAcctName"), std::set<std::string>{"库存现金"});
}

// ---------------------------------------------------------------- forms

TEST_F(SalesFunds, ReceivablesFormByLevelRuleAndScheme) {
    Variant app = ShowFilter(10503, [&](FilterForm& f) {
        EXPECT_EQ(f.Check("chkCustFee")->Value(), 1);
        EXPECT_EQ(f.Check("chkUnDisZeroAmt")->Value(), 1);
        EXPECT_FALSE(f.Check("chkDisSumOnly")->Enabled());
        EXPECT_FALSE(f.Combo("cboLevelBase")->Enabled());
        f.Check("chkByLevel")->Value(1);
        EXPECT_TRUE(f.Check("chkDisSumOnly")->Enabled());
        EXPECT_TRUE(f.Combo("cboLevelBase")->Enabled());
        f.Check("chkDisSumOnly")->Value(1);
        f.Check("chkUnDisZeroBal")->Value(0);
        EXPECT_EQ(retailtest::Lookup(f, 0), (std::pair<int, std::string>{1, "unchanged"}));
        EXPECT_EQ(retailtest::Lookup(f, 2).first, 3);
        f.DtpBDate->Value(Day(-30));
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BCust", "ECust", "Employee", "UnDisZeroBal", "UnDisZeroAmt",
                                     "CustFee", "ByLevel", "DisSumOnly", "LevelBase", "OK"}));
    EXPECT_EQ(Str(filter("BDate")), Day(-30));
    EXPECT_EQ(filter("ByLevel").ToLong(), 1);
    EXPECT_EQ(filter("LevelBase").ToLong(), 1);
    EXPECT_FALSE(com::Get(app, "Result")("OpenNew").ToBool());
    retailtest::ExpectRuns(app, "10503 from its form");
    ShowFilter(10503, [&](FilterForm& f) {
        EXPECT_EQ(f.Check("chkByLevel")->Value(), 1);
        EXPECT_TRUE(f.Check("chkDisSumOnly")->Enabled());
        EXPECT_EQ(f.Check("chkUnDisZeroBal")->Value(), 0);
        EXPECT_EQ(vb::Format(f.DtpEDate->Value(), "YYYY-MM-DD"), Day());
        // Without the key the customer expense bills are included.
        f.RptFilter->LoadScheme(*Dict({{"ByLevel", 0}}));
        EXPECT_EQ(f.Check("chkCustFee")->Value(), 1);
        EXPECT_FALSE(f.Check("chkDisSumOnly")->Enabled());
        Press(f, "Cancel");
    }, false);
}

TEST_F(SalesFunds, ReceivableBalanceFormAtABranch) {
    session.AtBranch("02", session.BranchID("02"));
    Variant app = ShowFilter(10504, [&](FilterForm& f) {
        for (ui::Control* c : std::initializer_list<ui::Control*>{f.lbl(0), f.txtItem(0), f.txtItem(1), f.Line2(1),
                                                                  f.cmdItem(0), f.cmdItem(1)})
            EXPECT_FALSE(c->Visible()) << c->Name();
        EXPECT_EQ(retailtest::Lookup(f, 2), (std::pair<int, std::string>{1, " FSettleBranch=" + session.BranchID("02")}));
        EXPECT_EQ(retailtest::Lookup(f, 0), (std::pair<int, std::string>{46, " x2.FParentID=0"}));
        EXPECT_EQ(retailtest::Lookup(f, 4).first, -1);
        EXPECT_EQ(f.Check("chkIncludecheckbill")->Value(), 1);
        ui::test::Type(*f.txtItem(4), " SKD ");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BCustNo", "ECustNo", "BillNo", "IncludeCheckbill",
                                     "NoDisplayZero", "BBranchNum", "EBranchNum", "OK", "OpenNew"}));
    EXPECT_EQ(Str(filter("BBranchNum")), "02");
    EXPECT_EQ(Str(filter("EBranchNum")), "02");
    EXPECT_EQ(Str(filter("BillNo")), "SKD");
    retailtest::ExpectRuns(app, "10504 at a branch");
}

TEST_F(SalesFunds, FundFormsShareTheirKeysAndDifferInTheLookup) {
    struct Case { int id; int itemClass; };
    for (const Case& c : {Case{10505, 14}, Case{10507, 13}}) {
        Variant app = ShowFilter(c.id, [&](FilterForm& f) {
            EXPECT_EQ(vb::Format(f.DtpBDate->Value(), "YYYY-MM-DD"), Day());
            EXPECT_EQ(retailtest::Lookup(f, 0).first, c.itemClass);
            EXPECT_EQ(retailtest::Lookup(f, 2).first, 2);
            EXPECT_EQ(retailtest::Lookup(f, 4).first, 3);
            f.DtpBDate->Value(Day(-10));
            ui::test::Type(*f.txtItem(3), "02");
            Press(f, "OK");
        });
        Variant filter = com::Get(app, "Filter");
        ASSERT_TRUE(filter.IsObject());
        EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BAcctNumber", "EAcctNumber", "BDept", "eDept", "Emp", "OK"}));
        EXPECT_EQ(filter("BDate").Type(), vb::vbDate);
        retailtest::ExpectRuns(app, "fund report from its form");
        // "eDept" saved comes back through "EDept".
        ShowFilter(c.id, [&](FilterForm& f) {
            EXPECT_EQ(f.txtItem(3)->Text(), "02");
            EXPECT_EQ(vb::Format(f.DtpBDate->Value(), "YYYY-MM-DD"), Day(-10));
            Press(f, "Cancel");
        }, false);
    }
}

}  // namespace
