#include "reports/retail/tests/helpers.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <vector>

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
    // Saved ranges: one that began yesterday, one that begins later today,
    // one that begins tomorrow; which of them bring their end back.
    struct Range {
        std::string begin, end;
        bool afterToday, afterNow;
    };
    const Range ranges[] = {
        {Day(-1) + " 00:00:00", Day(1) + " 00:00:00", false, false},
        {Day() + " 23:59:59", Day(2) + " 00:00:00", false, true},
        {Day(1) + " 00:00:00", Day(3) + " 00:00:00", true, true},
    };
    for (const PeriodCase& c : cases) {
        stocktest::ShowFilterOf<rpt::FilterForm>(newApp, c.id, [&](rpt::FilterForm& f) {
            const std::string form = "frmFilter" + std::to_string(c.id);
            ASSERT_TRUE(f.lblPeriod) << form;
            EXPECT_EQ(f.lblPeriod->Caption(), c.caption) << form;
            if (c.until) {
                ASSERT_TRUE(f.lblUntil) << form;
                EXPECT_EQ(f.lblUntil->Caption(), c.until) << form;
                EXPECT_FALSE(f.linUntil) << form;
            } else {
                EXPECT_FALSE(f.lblUntil) << form;
                ASSERT_TRUE(f.linUntil) << form;
                EXPECT_GT(f.linUntil->X1(), f.DtpBDate->Left() + f.DtpBDate->Width()) << form;
                EXPECT_LT(f.linUntil->X2(), f.DtpEDate->Left()) << form;
            }
            const std::vector<rpt::ItemRow> rows(f.Def().rows.begin(), f.Def().rows.end());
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
                    const ui::Line& line = *f.Line2(row.line);
                    EXPECT_GT(line.X1(), f.txtItem(row.boxes[0])->Left() + f.txtItem(row.boxes[0])->Width())
                        << form << " " << caption;
                    EXPECT_LT(line.X2(), f.txtItem(row.boxes[1])->Left()) << form << " " << caption;
                } else {
                    ASSERT_TRUE(f.lblTo.Exists(r)) << form << " " << caption;
                    EXPECT_EQ(f.lblTo(r)->Caption(), "至") << form << " " << caption;
                }
            }
            for (const Range& r : ranges) {
                f.DtpBDate->Value(r.begin);
                f.DtpEDate->Value(r.end);
                rpt::DictPtr scheme = trellis::Dictionary::New();
                f.RptFilter->SaveScheme(*scheme);
                // The form as it stands before the scheme comes back.
                f.DtpBDate->Value(Day());
                f.DtpEDate->Value(Day(-5));
                f.RptFilter->LoadScheme(*scheme);
                const bool back = c.rule == EndDateRule::Always ||
                                  (c.rule == EndDateRule::BeginAfterToday ? r.afterToday : r.afterNow);
                EXPECT_EQ(Shown(f.DtpBDate->Value(), "YYYY-MM-DD"), r.begin.substr(0, 10)) << form;
                EXPECT_EQ(Shown(f.DtpEDate->Value(), "YYYY-MM-DD"), back ? r.end.substr(0, 10) : Day(-5))
                    << form << " begins " << r.begin;
            }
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
