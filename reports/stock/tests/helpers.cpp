#include "reports/stock/tests/helpers.h"

#include <algorithm>

#include "platform/ado/sqlsafe.h"
#include "platform/vb/error.h"
#include "platform/win/settings.h"
#include "report_framework/application.h"
#include "reports/stock/stockreports.h"
#include "reports/stock/tests/fixture.h"
#include "stock_data/tests/stockfixture.h"

namespace stocktest {

using com::Variant;

com::Ptr<trellis::Dictionary> Dict(const Entries& entries) {
    auto d = trellis::Dictionary::New();
    for (const auto& [k, v] : entries) d->Set(k, v);
    return d;
}

Variant NewApp() { return Variant(rpt::CreateApplication<stockrpt::kStockRpt>()); }

Variant RunReport(int rptID, const Entries& filter) { return RunOn(NewApp(), rptID, filter); }

Variant RunOn(Variant app, int rptID, const Entries& filter) {
    com::Let(app, "RptID", rptID);
    com::Set(app, "Filter", Variant(Dict(filter)));
    com::Call(app, "GetReportData");
    return app;
}

double Scalar(Session& s, const std::string& sql) {
    auto rs = ado::Query(*s.Db(), sql, {});
    return rs->Eof() || rs->Value(0).IsNull() ? 0 : rs->Value(0).ToDouble();
}

void ForgetSchemes(std::initializer_list<int> ids) {
    for (int id : ids) {
        try {
            win::DeleteSetting("TEV_ZIRV", "Report" + std::to_string(id));
        } catch (const vb::Error&) {
            // nothing saved yet
        }
    }
}

Strings Columns(const Variant& app, const char* key) {
    Strings out;
    Variant header = com::Get(app, "Header");
    const int n = com::Get(header, "Count").ToLong();
    for (int i = 1; i <= n; ++i) out.push_back(header(i)(key).Str());
    return out;
}

Variant Column(const Variant& app, const std::string& field) {
    Variant header = com::Get(app, "Header");
    const int n = com::Get(header, "Count").ToLong();
    for (int i = 1; i <= n; ++i)
        if (header(i)("FColName").Str() == field) return header(i);
    return Variant::Nothing();
}

Strings TitleLines(const Variant& app) {
    Strings out;
    Variant title = com::Get(app, "Title");
    const int n = com::Get(title, "Count").ToLong();
    for (int i = 1; i <= n; ++i) out.push_back(title(i)("FCaption").Str());
    return out;
}

Strings Keys(const Variant& dict) {
    Strings out;
    const int n = com::Get(dict, "Count").ToLong();
    for (int i = 1; i <= n; ++i) out.push_back(com::Get(dict, "Key", i).Str());
    return out;
}

Strings Fields(const Variant& rs) {
    Strings out;
    Variant fields = com::Get(rs, "Fields");
    const int n = com::Get(fields, "Count").ToLong();
    for (int i = 0; i < n; ++i) out.push_back(com::Get(com::Get(fields, "Item", i), "Name").Str());
    return out;
}

void ExpectHeaderInRs(const Variant& app, const std::string& what) {
    const Strings fields = Fields(com::Get(app, "rs"));
    for (const std::string& c : Columns(app))
        EXPECT_NE(std::find(fields.begin(), fields.end(), c), fields.end()) << what << ": no field " << c;
}

}  // namespace stocktest
