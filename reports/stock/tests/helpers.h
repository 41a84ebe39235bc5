#pragma once
// Running the stock reports as the component's caller does: an Application
// given a report id and a filter (or the filter form), then its results.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/com/object.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"

namespace stocktest {

class Session;

using Entries = std::vector<std::pair<std::string, com::Variant>>;
using Strings = std::vector<std::string>;

com::Ptr<trellis::Dictionary> Dict(const Entries& entries);
// A new Application of the stock component (the test's own copy of it).
com::Variant NewApp();
// Sets the id and the filter and runs the report.
com::Variant RunReport(int rptID, const Entries& filter);
// Sets the id and the filter on an Application of any component and runs the report.
com::Variant RunOn(com::Variant app, int rptID, const Entries& filter);
// The "FColName" (or another key) of every column of the run's Header.
Strings Columns(const com::Variant& app, const char* key = "FColName");
// The column record of a field, or Nothing.
com::Variant Column(const com::Variant& app, const std::string& field);
// The captions of the run's filter-summary lines.
Strings TitleLines(const com::Variant& app);
// The keys of a dictionary, in order.
Strings Keys(const com::Variant& dict);
// The field names of a record set.
Strings Fields(const com::Variant& rs);
// Every column named in Header is a field of rs.
void ExpectHeaderInRs(const com::Variant& app, const std::string& what);
// The first field of the first row of a query on the test's own connection
// (0 when none or Null).
double Scalar(Session& s, const std::string& sql);

}  // namespace stocktest
