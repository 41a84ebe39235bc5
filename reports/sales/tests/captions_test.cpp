// The filter dialogs' titles as the user sees them: a form designed with no
// caption is titled "过滤", as the other filter dialogs are, never the
// program's name; the forms designed with "Form1" keep it.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "platform/ui/tests/harness.h"
#include "reports/retail/retailreports.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/salesreports.h"
#include "stock_data/tests/stockfixture.h"

namespace {

using com::Variant;

const auto kSales = stocktest::NewAppOf<salesrpt::kSaleRpt>;
const auto kRetail = stocktest::NewAppOf<retailrpt::kRetailRpt>;

class FilterTitles : public stocktest::SessionTest {};

TEST_F(FilterTitles, EachDialogIsTitledAsItsFormIsDesigned) {
    const struct {
        Variant (*newApp)();
        int id;
        const char* report;
        const char* title;
    } cases[] = {
        {kSales, 10503, "应收账款查询表", "过滤"},  {kSales, 10504, "应收余额查询表", "过滤"},
        {kSales, 10505, "收支明细表", "过滤"},      {kSales, 10507, "资金流水表", "过滤"},
        {kRetail, 10802, "收银流水", "过滤"},       {kRetail, 10809, "收银员让利查询表", "过滤"},
        {kRetail, 10808, "促销销售查询表", "过滤"}, {kRetail, 10804, "收银汇总表", "过滤"},
        {kRetail, 10601, "店间调拨监控表", "Form1"},      {kRetail, 10805, "营业员提成表", "Form1"},
        {kRetail, 10818, "销售收款统计表", "Form1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        bool shown = false;
        stocktest::ShowFilterOf<rpt::FilterForm>(c.newApp, c.id, [&](rpt::FilterForm& f) {
            shown = true;
            EXPECT_EQ(f.Caption(), c.title);
            EXPECT_EQ(f.widget()->window()->windowTitle().toStdString(), c.title);
            // The title the window system is given.
            ASSERT_NE(f.widget()->window()->windowHandle(), nullptr);
            EXPECT_EQ(f.widget()->window()->windowHandle()->title().toStdString(), c.title);
            if (c.id == 10802) ui::test::Screenshot(f, "frmFilter10802");
            retailtest::Press(f, "Cancel");
        });
        EXPECT_TRUE(shown);
    }
}

}  // namespace
