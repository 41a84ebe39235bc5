#pragma once
// Runs of the sales component for its tests: a report with a filter given by
// the test, a filter form through the component's filter switch, and one
// figure read from the demo account set.
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "accountset/accountset.h"
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "outside/common/shared.h"
#include "platform/ado/sqlsafe.h"
#include "platform/win/process.h"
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

// An account set made scale times over (goods, stock rows and till sales),
// made once for the test program beside its demo set and removed with it;
// scale 1 is the demo set itself.
inline const std::string& ScaledSet(int scale) {
    static std::map<int, std::string> files;
    if (scale == 1) return stocktest::DemoFile();
    auto it = files.find(scale);
    if (it != files.end()) return it->second;
    const std::string f = (std::filesystem::path(stocktest::DemoFile()).parent_path() /
                           ("scale" + std::to_string(scale) + ".db")).string();
    accountset::Create(f, scale);
    return files.emplace(scale, f).first->second;
}

// Logs the administrator in to an account set, as the login does; the
// login property string.
inline std::string LogIn(const std::string& file) {
    outside::LoginProps p;
    p.connection = accountset::ConnectionText(file);
    p.userName = "administrator";
    p.userID = accountset::kAdminUserId;
    const std::string props = outside::BuildPropsString(p);
    outside::AppContextHolder::Instance()->NewContext(props);
    outside::SharedProperties::Add(win::GetCurrentProcessId(), "PropsString", props);
    return props;
}

}  // namespace salestest
