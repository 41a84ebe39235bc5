/*
 * Runs retail reports through an application object or straight against the data server, reads the
 * record sets that come back, and drives the filter forms. The application path goes from NewApp
 * through the stock tests' RunOn or ShowFilterOf, and the outcome is then read from the
 * application's Result. Tally and Values walk the record set they are given with its own cursor,
 * so they leave it at the end, and a caller must move it again before using Field. ExpectPeriods
 * and ExpectRuns combine these pieces into whole checks of a form and of a run.
 */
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
    // ByRef needs a variable the call may write to and filter is const, so a local is passed; if
    // the server assigns another value to it, the caller's Variant keeps its own.
    Variant f = filter;
    return com::Call(server, "GetRptData", props, com::ByRef(f));
}

// Only vb::Error becomes a result; an exception of another type passes through to the test.
std::pair<int, std::string> ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const vb::Error& e) {
        return {e.Number(), e.Description()};
    }
    return {0, ""};
}

Variant DateValue(int offset, int hour, int minute) {
    // A date serial counts days and holds the time as a fraction, so the parts simply add up:
    // offset -1 at 12:00 gives today's serial - 1 + 0.5, noon yesterday.
    return Variant(vb::DateTime{vb::Date().serial + offset + vb::TimeSerial(hour, minute, 0).serial});
}

// An empty set returns zeros before the cursor is touched. A Null value adds nothing but its row
// still counts: 5, Null and 7 give a sum of 12 over 3 rows.
Total Tally(const Variant& rs, const std::string& field, int sort, const char* sortField) {
    Total t;
    if (Rows(rs) == 0) return t;
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
        // The sort field is read only when sort is not negative, so with the default -1 a set
        // without that field can be tallied too.
        if (sort >= 0 && Field(rs, sortField).ToLong() != sort) continue;
        const Variant v = Field(rs, field.c_str());
        if (!v.IsNull()) t.sum += v.ToDouble();
        ++t.rows;
    }
    return t;
}

int Rows(const Variant& rs) { return com::Get(rs, "RecordCount").ToLong(); }

std::string Str(const Variant& v) { return v.Str("<null>"); }

Variant Field(const Variant& rs, const char* name) { return com::Get(com::Get(rs, "Fields", name), "Value"); }

// Duplicates collapse and a Null enters as "<null>", so the size is the number of distinct texts,
// not of rows.
std::set<std::string> Values(const Variant& rs, const char* name) {
    std::set<std::string> out;
    if (Rows(rs) == 0) return out;
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext"))
        out.insert(Str(Field(rs, name)));
    return out;
}

void ExpectOK(const Variant& app, const std::string& what) {
    const Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << what << Str(result("Error"));
}

std::string Shown(const Variant& date, const char* pattern) { return vb::Format(date, pattern); }

void Press(rpt::FilterForm& f, const char* button) {
    // findChild matches the Qt object name, not the caption on the button, and the name must agree
    // exactly, case included.
    ui::test::Click(f.RptFilter->widget()->findChild<QPushButton*>(button));
}

Variant ShowFilter(int id, std::function<void(rpt::FilterForm&)> action, bool showFilter) {
    return stocktest::ShowFilterOf<rpt::FilterForm>(NewApp, id, std::move(action), showFilter);
}

std::pair<int, std::string> Lookup(rpt::FilterForm& f, int index) {
    // Both start values are ones a look-up is not expected to give, so an empty condition that was
    // set can be told from one left alone.
    int itemClass = -1;
    std::string condition = "unchanged";
    Variant extra;
    f.RptFilter->GetLookupInfo(f.txtItem(index), itemClass, condition, extra);
    return {itemClass, condition};
}

// Each case opens its own form. The layout is checked first, then the end dates, because the
// latter change what the pickers hold.
void ExpectPeriods(Variant (*newApp)(), std::initializer_list<PeriodCase> cases) {
    using rpt::EndDateRule;
    for (const PeriodCase& c : cases) {
        stocktest::ShowFilterOf<rpt::FilterForm>(newApp, c.id, [&](rpt::FilterForm& f) {
            const std::string form = "frmFilter" + std::to_string(c.id);
            stocktest::ExpectDateCaptions(form, f.lblPeriod.get(), f.lblUntil.get(), f.linUntil.get(), *f.DtpBDate,
                                          *f.DtpEDate, c.caption, c.until);
            const std::span<const rpt::ItemRow> rows = f.Def().rows;
            // Every row's caption ends before its first box; the buttons'
            // bar stands clear of the window's lower edge.
            for (const rpt::ItemRow& row : rows) {
                const ui::Label& label = *f.lbl(row.label);
                EXPECT_LE(label.Left() + rpt::FilterFormFrame::CaptionWidth(row.caption), f.txtItem(row.boxes[0])->Left())
                    << form << " " << row.caption;
            }
            EXPECT_GE(f.ScaleHeight() - (f.RptFilter->Top() + f.RptFilter->Height()), 120) << form;
            for (size_t i = 0; i < rows.size(); ++i) {
                const rpt::ItemRow& row = rows[i];
                // A negative second box marks a row with a single box, which has nothing between
                // boxes to check.
                if (row.boxes[1] < 0) continue;
                const std::string caption = row.caption;
                // Unused places in the four-wide lists are nullptr, and the test of d keeps them
                // from being compared with a std::string.
                auto listed = [&](const char* const (&list)[4]) {
                    return std::any_of(std::begin(list), std::end(list),
                                       [&](const char* d) { return d && caption == d; });
                };
                // A caption in dashToRows implies the line as well, so it need not be repeated in
                // dashRows. A caption in neither list must have the "至" label, and its line is not
                // looked at.
                const bool both = listed(c.dashToRows);
                const bool dash = both || listed(c.dashRows);
                const std::string what = form + " " + caption;
                const ui::TextBox& begin = *f.txtItem(row.boxes[0]);
                const ui::TextBox& end = *f.txtItem(row.boxes[1]);
                // The "至" labels are indexed by the row's position, the lines by the row's own
                // line number; the two need not agree.
                const int r = int(i);
                if (dash) {
                    // A failed ASSERT returns from the lambda, so the line is used only once it is
                    // known to exist.
                    ASSERT_TRUE(f.Line2.Exists(row.line)) << what;
                    const ui::Line& line = *f.Line2(row.line);
                    EXPECT_TRUE(line.widget()->isVisible()) << what;
                    stocktest::ExpectBetween(what, line, begin, end);
                }
                if (dash && !both) {
                    // With a line alone the label must be absent, not merely hidden, and the
                    // checks of "至" below do not apply.
                    EXPECT_FALSE(f.lblTo.Exists(r)) << what;
                    continue;
                }
                ASSERT_TRUE(f.lblTo.Exists(r)) << what;
                const ui::Label& to = *f.lblTo(r);
                EXPECT_EQ(to.Caption(), "至") << what;
                EXPECT_TRUE(to.widget()->isVisible()) << what;
                EXPECT_GT(to.Left(), begin.Left() + begin.Width()) << what;
                EXPECT_LE(to.Left() + to.Width(), end.Left()) << what;
                // With both, the line comes first and "至" stands clear of it.
                if (both) {
                    // The larger of X1 and X2 is the line's right end, whichever way it was drawn.
                    EXPECT_GT(to.Left(), std::max(f.Line2(row.line)->X1(), f.Line2(row.line)->X2())) << what;
                }
            }
            stocktest::ExpectEndDates(
                form, *f.DtpBDate, *f.DtpEDate, [&](trellis::Dictionary& d) { f.RptFilter->SaveScheme(d); },
                [&](trellis::Dictionary& d) { f.RptFilter->LoadScheme(d); },
                [&](stocktest::RangeStart start) {
                    // The rules differ by the begin date: Always holds for every start,
                    // BeginAfterNow for all but Yesterday, BeginAfterToday for Tomorrow alone. A
                    // begin later today therefore satisfies the second rule but not the third,
                    // which leaves the switch for the return below it.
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

// The application must already hold the report and filter to run. The check of Result does not
// stop the function, so a failed run still has its header and leftover forms examined.
void ExpectRuns(const Variant& app, const char* what) {
    com::Call(app, "GetReportData");
    const Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << what << ": " << Str(result("Error"));
    stocktest::ExpectHeaderInRs(app, what);
    // Each form still loaded adds a failure with its own name, so one run reports them all.
    for (const auto& f : ui::Forms()) ADD_FAILURE() << "still loaded: " << f->Name();
}

}  // namespace retailtest
