#pragma once
// Running the retail reports as the component's caller does, with the stock
// tests' helpers for reading a run's Header, Title and rows.
#include <functional>
#include <string>
#include <utility>

#include "platform/com/object.h"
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
// A day relative to today as "YYYY-MM-DD".
std::string Day(int offset = 0);
// Today, moved by offset days, at a time of day, as a date value.
com::Variant DateValue(int offset, int hour = 0, int minute = 0);
// The sum of a numeric field over every row of a record set.
double Sum(const com::Variant& rs, const std::string& field);
// The number of rows of a record set.
int Rows(const com::Variant& rs);

}  // namespace retailtest
