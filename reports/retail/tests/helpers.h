#pragma once
// Running the retail reports as the component's caller does, with the stock
// tests' helpers for reading a run's Header, Title and rows.
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include "platform/com/object.h"
#include "report_framework/filterform.h"
#include "reports/stock/tests/fixture.h"
#include "reports/stock/tests/helpers.h"

namespace retailtest {

using stocktest::Entries;
using stocktest::Strings;

// A new Application of the retail component (the test's own copy of it).
com::Variant NewApp();
// Sets the id and the filter and runs the report.
com::Variant RunReport(int rptID, const Entries& filter);
// The server's rows for a filter, asked as a report asks them.
com::Variant ServerRows(int rptID, const com::Variant& filter, const std::string& props);
// The error number and text of a call (0 and "" when it succeeds).
std::pair<int, std::string> ErrorOf(const std::function<void()>& call);
using stocktest::Day;
// Today, moved by offset days, at a time of day, as a date value.
com::Variant DateValue(int offset, int hour = 0, int minute = 0);
// The sum of a numeric field over the rows whose sort field (FSumSort unless
// named) is sort (any row when sort is negative), and how many rows those are.
struct Total {
    double sum = 0;
    int rows = 0;
};
Total Tally(const com::Variant& rs, const std::string& field, int sort = -1, const char* sortField = "FSumSort");
// The sum of a numeric field over every row of a record set.
inline double Sum(const com::Variant& rs, const std::string& field) { return Tally(rs, field).sum; }
// The number of rows of a record set.
int Rows(const com::Variant& rs);
// A value as text ("<null>" for Null).
std::string Str(const com::Variant& v);
// The value of a field in the current row.
com::Variant Field(const com::Variant& rs, const char* name);
// The values of a field over every row.
std::set<std::string> Values(const com::Variant& rs, const char* name);
// The run ended with "OK"; a failure's message begins with what.
void ExpectOK(const com::Variant& app, const std::string& what = "");

// --- Filter forms
// A date as the pickers show it.
std::string Shown(const com::Variant& date, const char* pattern = "YYYY-MM-DD hh:nn:ss");
// Presses a button of the form's filter-scheme control ("OK", "Cancel").
void Press(rpt::FilterForm& f, const char* button);
// Shows the report's filter form through a new Application, with the action as the user.
com::Variant ShowFilter(int id, std::function<void(rpt::FilterForm&)> action, bool showFilter = true);
// The item class and condition the form's look-up gives for a text box
// (-1 and "unchanged" when it sets none).
std::pair<int, std::string> Lookup(rpt::FilterForm& f, int index);
// Forgets the schemes earlier runs confirmed for the reports.
using stocktest::ForgetSchemes;
// What a filter form's date frame shows, when a saved end date comes back,
// and what stands between the boxes of its ranges.
struct PeriodCase {
    int id;
    const char* caption;      // the label before the pickers
    const char* until;        // the label before the end picker; nullptr: a short line between them
    rpt::EndDateRule rule;
    const char* dashRows[4] = {};     // the ranges with a short line between their boxes; the others show "至"
    const char* dashToRows[4] = {};   // the ranges with a short line and then "至" between their boxes
};
// Opens each form through an Application made by newApp: checks its date
// captions and its ranges' "至", short lines or both, then saves ranges set on its
// pickers (midnight days, and a begin later today) and loads them back as
// the filter-scheme control does, and checks which end date the form shows.
void ExpectPeriods(com::Variant (*newApp)(), std::initializer_list<PeriodCase> cases);
// Runs the report the form's filter chose; its header names fields of its
// rows and no form stays loaded.
void ExpectRuns(const com::Variant& app, const char* what);

}  // namespace retailtest
