#pragma once
// Runs of the sales component for its tests: a report with a filter given by
// the test, a filter form through the component's filter switch, and one
// figure read from the demo account set.
#include <functional>
#include <string>

#include "platform/ado/sqlsafe.h"
#include "platform/ui/tests/harness.h"
#include "report_framework/application.h"
#include "report_framework/filterform.h"
#include "reports/sales/salesreports.h"
#include "stock_data/tests/stockfixture.h"
#include "reports/stock/tests/fixture.h"
#include "reports/stock/tests/helpers.h"

namespace salestest {

// The report run through the component's Application; the run must succeed.
inline com::Variant RunSales(int rptID, const stocktest::Entries& filter) {
    com::Variant app = stocktest::RunOn(stocktest::NewAppOf<salesrpt::kSaleRpt>(), rptID, filter);
    const com::Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << result("Error").Str();
    return app;
}

// Shows the report's filter form through a new Application, with the action as the user.
inline com::Variant ShowFilter(int id, std::function<void(rpt::FilterForm&)> action,
                               bool showFilter = true) {
    return stocktest::ShowFilterOf<rpt::FilterForm>(stocktest::NewAppOf<salesrpt::kSaleRpt>, id, std::move(action),
                                                    showFilter);
}

// The first field of the first row (0 when none or Null).
using stocktest::Scalar;

}  // namespace salestest
