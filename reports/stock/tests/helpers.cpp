#include "reports/stock/tests/helpers.h"

#include <algorithm>

#include "platform/ado/sqlsafe.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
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

std::string Day(int offset) { return vb::Format(vb::DateAdd("d", offset, Variant(vb::Date())), "YYYY-MM-DD"); }

double Scalar(Session& s, const std::string& sql, const std::vector<Variant>& values) {
    auto rs = ado::Query(*s.Db(), sql, values);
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

void ExpectEndDates(const std::string& form, ui::DTPicker& begin, ui::DTPicker& end,
                    const std::function<void(trellis::Dictionary&)>& save,
                    const std::function<void(trellis::Dictionary&)>& load,
                    const std::function<bool(RangeStart)>& comesBack) {
    struct Range { RangeStart start; std::string begin, end; };
    const Range ranges[] = {
        {RangeStart::Yesterday, Day(-1) + " 00:00:00", Day(1) + " 00:00:00"},
        {RangeStart::LaterToday, Day(0) + " 23:59:59", Day(2) + " 00:00:00"},
        {RangeStart::Tomorrow, Day(1) + " 00:00:00", Day(3) + " 00:00:00"},
    };
    // A begin later today is the day's last second: later than the present
    // moment at any time of the day but that very second, where no such
    // range can be made.
    const bool laterTodayThere = vb::Format(Variant(vb::Now()), "hh:nn:ss") != "23:59:59";
    for (const Range& r : ranges) {
        if (r.start == RangeStart::LaterToday && !laterTodayThere) continue;
        begin.Value(r.begin);
        end.Value(r.end);
        auto scheme = trellis::Dictionary::New();
        save(*scheme);
        begin.Value(Day(0));
        end.Value(Day(-5));
        load(*scheme);
        EXPECT_EQ(vb::Format(begin.Value(), "YYYY-MM-DD"), r.begin.substr(0, 10)) << form;
        EXPECT_EQ(vb::Format(end.Value(), "YYYY-MM-DD"), comesBack(r.start) ? r.end.substr(0, 10) : Day(-5))
            << form << " begins " << r.begin;
    }
}

void ExpectDateCaptions(const std::string& form, const ui::Label* caption, const ui::Label* until,
                        const ui::Line* line, const ui::DTPicker& begin, const ui::DTPicker& end,
                        const char* wantCaption, const char* wantUntil) {
    ASSERT_TRUE(caption) << form;
    EXPECT_EQ(caption->Caption(), wantCaption) << form;
    if (wantUntil) {
        ASSERT_TRUE(until) << form;
        EXPECT_EQ(until->Caption(), wantUntil) << form;
        EXPECT_FALSE(line) << form;
    } else {
        EXPECT_FALSE(until) << form;
        ASSERT_TRUE(line) << form;
        ExpectBetween(form, *line, begin, end);
    }
}

void ExpectBetween(const std::string& form, const ui::Line& line, const ui::Control& left, const ui::Control& right) {
    EXPECT_GT(std::min(line.X1(), line.X2()), left.Left() + left.Width()) << form;
    EXPECT_LT(std::max(line.X1(), line.X2()), right.Left()) << form;
}

}  // namespace stocktest
