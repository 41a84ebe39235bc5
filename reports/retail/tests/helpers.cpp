#include "reports/retail/tests/helpers.h"

#include "platform/com/factory.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "report_framework/application.h"
#include "reports/retail/retailreports.h"

namespace retailtest {

using com::Variant;

Variant NewApp() { return Variant(rpt::CreateApplication<retailrpt::kRetailRpt>()); }

Variant RunReport(int rptID, const Entries& filter) {
    Variant app = NewApp();
    com::Let(app, "RptID", rptID);
    com::Set(app, "Filter", Variant(stocktest::Dict(filter)));
    com::Call(app, "GetReportData");
    return app;
}

Variant ServerRows(int rptID, const Variant& filter, const std::string& props) {
    Variant server = Variant(com::CreateObject("QELMRetailRpt.GLData"));
    com::Let(server, "RptID", rptID);
    Variant f = filter;
    return com::Call(server, "GetRptData", props, com::ByRef(f));
}

std::pair<int, std::string> ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const vb::Error& e) {
        return {e.Number(), e.Description()};
    }
    return {0, ""};
}

std::string Day(int offset) {
    return vb::Format(vb::DateAdd("d", offset, Variant(vb::Date())), "YYYY-MM-DD");
}

Variant DateValue(int offset, int hour, int minute) {
    return Variant(vb::DateTime{vb::Date().serial + offset + vb::TimeSerial(hour, minute, 0).serial});
}

double Sum(const Variant& rs, const std::string& field) {
    double total = 0;
    if (com::Get(rs, "RecordCount").ToLong() == 0) return 0;
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
        const Variant v = com::Get(com::Get(rs, "Fields", field), "Value");
        if (!v.IsNull()) total += v.ToDouble();
    }
    return total;
}

int Rows(const Variant& rs) { return com::Get(rs, "RecordCount").ToLong(); }

}  // namespace retailtest
