// The sales filter forms driven offscreen from Load to OK through the
// component's filter switch, the summary rule, a saved scheme loaded back,
// and the bill picker.
#include <gtest/gtest.h>

#include <QPushButton>

#include "platform/ui/comctl.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/format.h"
#include "platform/win/settings.h"
#include "report_framework/application.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/frmshowbill.h"
#include "reports/sales/salesreports.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using retailtest::Day;
using salesrpt::SalesFilterForm;
using stocktest::Keys;
using stocktest::Strings;

namespace {

void Press(SalesFilterForm& f, const char* button) {
    ui::test::Click(f.RptFilter->widget()->findChild<QPushButton*>(button));
}

Variant ShowFilter(int id, std::function<void(SalesFilterForm&)> action, bool showFilter = true) {
    return stocktest::ShowFilterOf<SalesFilterForm>(stocktest::NewAppOf<salesrpt::kSaleRpt>, id, std::move(action),
                                                    showFilter);
}

class SalesForms : public stocktest::SessionTest {
protected:
    void SetUp() override { stocktest::ForgetSchemes({10301, 10302}); }
};

// Each form's date captions; every sales form brings a saved end date back
// only when the range begins after today.
TEST_F(SalesForms, EachFormShowsItsOwnPeriodAndEndDateRule) {
    stocktest::ForgetSchemes({10303, 10304, 10503, 10504, 10505, 10507});
    using rpt::EndDateRule;
    retailtest::ExpectPeriods(stocktest::NewAppOf<salesrpt::kSaleRpt>, {
        {10301, "日    期", nullptr, EndDateRule::BeginAfterToday},
        {10302, "日    期", nullptr, EndDateRule::BeginAfterToday},
        {10303, "日    期", nullptr, EndDateRule::BeginAfterToday},
        {10304, "日    期", nullptr, EndDateRule::BeginAfterToday},
        {10503, "日期开始", "日期截至", EndDateRule::BeginAfterToday},
        {10504, "日    期", nullptr, EndDateRule::BeginAfterToday},
        {10505, "起始日期", nullptr, EndDateRule::BeginAfterToday},
        {10507, "起始日期", nullptr, EndDateRule::BeginAfterToday},
    });
}

TEST_F(SalesForms, OrderExecutionFromLoadToOKWithTheSummaryRule) {
    Variant app = ShowFilter(10301, [&](SalesFilterForm& f) {
        ui::ComboBox* levels = f.Combo("cboSumLevel");
        ui::ComboBox* group = f.Combo("cboGroup");
        ui::CheckBox* multi = f.Check("chkMultiLevel");
        ASSERT_TRUE(levels && group && multi);
        ASSERT_EQ(levels->ListCount(), 2);   // the demo's goods have two category levels
        EXPECT_EQ(levels->List(1), "2级");
        // Unticked: grouping, level and summary-only are off.
        EXPECT_FALSE(group->Enabled());
        EXPECT_FALSE(levels->Enabled());
        multi->Value(1);
        EXPECT_TRUE(group->Enabled());
        group->ListIndex(0);
        EXPECT_TRUE(levels->Enabled());
        levels->ListIndex(1);
        group->ListIndex(2);
        EXPECT_FALSE(levels->Enabled());
        EXPECT_EQ(levels->ListIndex(), 0);
        group->ListIndex(0);
        levels->ListIndex(1);
        f.DtpBDate->Value(Day(-30));
        ui::test::Type(*f.txtItem(2), " 01 ");
        ui::test::Screenshot(f, "frmFilter10301");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BItemNum", "EItemNum", "BCustNum", "ECustNum", "EmpNum",
                                     "CloseStatus", "GroupBy", "ShowSumOnly", "MultiLevel", "Level", "OK"}));
    EXPECT_EQ(filter("BCustNum").Str(), "01");
    EXPECT_EQ(filter("Level").ToLong(), 1);
    EXPECT_EQ(filter("MultiLevel").ToLong(), 1);
    EXPECT_EQ(vb::Format(filter("BDate"), "YYYY-MM-DD"), Day(-30));
    EXPECT_FALSE(com::Get(app, "Result")("OpenNew").ToBool());
    com::Call(app, "GetReportData");
    EXPECT_TRUE(com::Get(app, "Result")("OK").ToBool()) << com::Get(app, "Result")("Error").Str();

    // The saved scheme comes back: level "2级" after the rule ran; a range in
    // the past ends today.
    ShowFilter(10301, [&](SalesFilterForm& f) {
        EXPECT_EQ(f.Check("chkMultiLevel")->Value(), 1);
        EXPECT_EQ(f.Combo("cboGroup")->ListIndex(), 0);
        EXPECT_EQ(f.Combo("cboSumLevel")->ListIndex(), 1);
        EXPECT_EQ(f.txtItem(2)->Text(), "01");
        EXPECT_EQ(vb::Format(f.DtpBDate->Value(), "YYYY-MM-DD"), Day(-30));
        EXPECT_EQ(vb::Format(f.DtpEDate->Value(), "YYYY-MM-DD"), Day());
        Press(f, "Cancel");
    }, false);
}

TEST_F(SalesForms, WholesaleBillsFromLoadToOKWithPickedBillsAndTheSwitchsOpenNew) {
    std::string picked;
    Variant app = ShowFilter(10302, [&](SalesFilterForm& f) {
        ui::ComboBox* levels = f.Combo("cboSumLevel");
        ASSERT_TRUE(levels);
        ASSERT_EQ(levels->ListCount(), 5);   // a fixed list
        EXPECT_EQ(f.Combo("cboGroup")->ListCount(), 6);
        // The grouping has no rule of its own: only the summary box runs it.
        f.Check("chkMultiLevel")->Value(1);
        EXPECT_TRUE(levels->Enabled());
        f.Combo("cboGroup")->ListIndex(4);
        EXPECT_TRUE(levels->Enabled());
        // The bill picker: three bills chosen go into the bill-number box.
        f.DtpBDate->Value(Day(-60));
        ui::script::OnModalAs<salesrpt::FrmShowBill>("FrmShowBill", [&](salesrpt::FrmShowBill& p) {
            ui::Gridmere& grid = *p.Ldg;
            for (int row : {2, 3, 4}) {
                grid.State().selected.push_back(row);
                grid.State().selectedSet.insert(row);
                picked += (picked.empty() ? "" : " ") + grid.CellText(row, 1).toStdString();
            }
            ui::test::Click(*p.CmdOk);
        });
        ui::test::Click(*f.cmdItem(6));
        EXPECT_EQ(f.txtItem(6)->Text(), picked);
        // The summary box's rule after a scheme load.
        f.RptFilter->LoadScheme(*stocktest::Dict({{"MultiLevel", 0}, {"GroupBy", 5}, {"Level", 2}}));
        EXPECT_FALSE(levels->Enabled());
        EXPECT_EQ(levels->ListIndex(), 2);
        f.Check("chkMultiLevel")->Value(1);
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BItemNum", "EItemNum", "BCustNum", "ECustNum", "EmpNum",
                                     "StockNum", "GroupBy", "ShowSumOnly", "MultiLevel", "Level", "BillNo", "OK"}));
    EXPECT_EQ(filter("BillNo").Str(), picked);
    // The sales switch hands the form's "OpenNew" on (False when the form wrote none).
    EXPECT_FALSE(com::Get(app, "Result")("OpenNew").ToBool());
    EXPECT_EQ(com::Get(app, "Result")("OpenNew").Type(), vb::vbBoolean);
    com::Call(app, "GetReportData");
    EXPECT_TRUE(com::Get(app, "Result")("OK").ToBool()) << com::Get(app, "Result")("Error").Str();

    // An empty bill-number box writes no key at all.
    Variant plain = ShowFilter(10302, [&](SalesFilterForm& f) {
        f.txtItem(6)->Text("");
        Press(f, "OK");
    });
    EXPECT_FALSE(com::Call(com::Get(plain, "Filter"), "Exists", "BillNo").ToBool());
}

TEST_F(SalesForms, TheBillPickerHandsBackTheSelectedBills) {
    auto picker = com::New<salesrpt::FrmShowBill>();
    picker->Startdate(Variant(Day(-60)));
    picker->Enddate(Variant(Day()));
    picker->Show();
    ui::test::Process();
    ui::Gridmere& grid = *picker->Ldg;
    ASSERT_GT(grid.State().rows, 4);
    EXPECT_EQ(grid.CellText(1, 1).toStdString(), "单据编号");
    const std::string a = grid.CellText(2, 1).toStdString(), b = grid.CellText(3, 1).toStdString(),
                      c = grid.CellText(5, 1).toStdString();
    // Rows asked out of order still show their own records.
    EXPECT_EQ(grid.CellText(2, 1).toStdString(), a);
    // Three rows selected as the user picks them, and one past the records.
    grid.ClearSelection();
    for (int row : {2, 3, 5, grid.State().rows + 3}) {
        grid.State().selected.push_back(row);
        grid.State().selectedSet.insert(row);
    }
    picker->GetReturnString();
    EXPECT_EQ(picker->FilterBillNo(), a + " " + b + " " + c);
    picker->CmdCancel->Fire(picker->CmdCancel->Click, "Click");
    EXPECT_FALSE(picker->IsLoaded());
}

}  // namespace
