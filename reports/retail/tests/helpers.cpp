#include "reports/retail/tests/helpers.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <span>

#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/interaction.h"
#include "platform/ui/tests/harness.h"
#include "platform/win/settings.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "report_framework/application.h"
#include "reports/retail/retailreports.h"

namespace retailtest {

using com::Variant;

Variant NewApp() { return Variant(rpt::CreateApplication<retailrpt::kRetailRpt>()); }

Variant RunReport(int rptID, const Entries& filter) { return stocktest::RunOn(NewApp(), rptID, filter); }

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

std::string Str(const Variant& v) { return v.Str("<null>"); }

Variant Field(const Variant& rs, const char* name) { return com::Get(com::Get(rs, "Fields", name), "Value"); }

std::set<std::string> Values(const Variant& rs, const char* name) {
    std::set<std::string> out;
    if (Rows(rs) == 0) return out;
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext"))
        out.insert(Str(Field(rs, name)));
    return out;
}

void ExpectOK(const Variant& app) {
    const Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << Str(result("Error"));
}

std::string Shown(const Variant& date, const char* pattern) { return vb::Format(date, pattern); }

void Press(rpt::FilterForm& f, const char* button) {
    ui::test::Click(f.RptFilter->widget()->findChild<QPushButton*>(button));
}

Variant ShowFilter(int id, std::function<void(rpt::FilterForm&)> action, bool showFilter) {
    return stocktest::ShowFilterOf<rpt::FilterForm>(NewApp, id, std::move(action), showFilter);
}

std::pair<int, std::string> Lookup(rpt::FilterForm& f, int index) {
    int itemClass = -1;
    std::string condition = "unchanged";
    Variant extra;
    f.RptFilter->GetLookupInfo(f.txtItem(index), itemClass, condition, extra);
    return {itemClass, condition};
}

void ExpectPeriods(Variant (*newApp)(), std::initializer_list<PeriodCase> cases) {
    using rpt::EndDateRule;
    for (const PeriodCase& c : cases) {
        stocktest::ShowFilterOf<rpt::FilterForm>(newApp, c.id, [&](rpt::FilterForm& f) {
            const std::string form = "frmFilter" + std::to_string(c.id);
            stocktest::ExpectDateCaptions(form, f.lblPeriod.get(), f.lblUntil.get(), f.linUntil.get(), *f.DtpBDate,
                                          *f.DtpEDate, c.caption, c.until);
            const std::span<const rpt::ItemRow> rows = f.Def().rows;
            for (size_t i = 0; i < rows.size(); ++i) {
                const rpt::ItemRow& row = rows[i];
                if (row.boxes[1] < 0) continue;
                const std::string caption = row.caption;
                const bool dash = std::any_of(std::begin(c.dashRows), std::end(c.dashRows),
                                              [&](const char* d) { return d && caption == d; });
                const int r = int(i);
                if (dash) {
                    EXPECT_FALSE(f.lblTo.Exists(r)) << form << " " << caption;
                    ASSERT_TRUE(f.Line2.Exists(row.line)) << form << " " << caption;
                    stocktest::ExpectBetween(form + " " + caption, *f.Line2(row.line), *f.txtItem(row.boxes[0]),
                                             *f.txtItem(row.boxes[1]));
                } else {
                    ASSERT_TRUE(f.lblTo.Exists(r)) << form << " " << caption;
                    EXPECT_EQ(f.lblTo(r)->Caption(), "至") << form << " " << caption;
                }
            }
            stocktest::ExpectEndDates(
                form, *f.DtpBDate, *f.DtpEDate, [&](trellis::Dictionary& d) { f.RptFilter->SaveScheme(d); },
                [&](trellis::Dictionary& d) { f.RptFilter->LoadScheme(d); },
                [&](stocktest::RangeStart start) {
                    switch (c.rule) {
                    case EndDateRule::Always: return true;
                    case EndDateRule::BeginAfterNow: return start != stocktest::RangeStart::Yesterday;
                    case EndDateRule::BeginAfterToday: break;
                    }
                    return start == stocktest::RangeStart::Tomorrow;
                });
            Press(f, "Cancel");
        });
    }
}

void ExpectRuns(const Variant& app, const char* what) {
    com::Call(app, "GetReportData");
    const Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << what << ": " << Str(result("Error"));
    stocktest::ExpectHeaderInRs(app, what);
    for (const auto& f : ui::Forms()) ADD_FAILURE() << "still loaded: " << f->Name();
}

}  // namespace retailtest
