#pragma once
// Running the stock reports as the component's caller does: an Application
// given a report id and a filter (or the filter form), then its results.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/object.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"

namespace ui { class Control; class DTPicker; class Label; class Line; }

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
// --- Date ranges of the filter forms
// The saved ranges of the end-date rules: one that began yesterday, one that
// begins later today, one that begins tomorrow (days at midnight, as the
// pickers hold them).
enum class RangeStart { Yesterday, LaterToday, Tomorrow };
// Sets each range on the pickers and saves it through save; puts the form at
// today .. five days ago, loads the range back through load, and checks that
// the begin date came back, and the end date exactly when comesBack says so.
void ExpectEndDates(const std::string& form, ui::DTPicker& begin, ui::DTPicker& end,
                    const std::function<void(trellis::Dictionary&)>& save,
                    const std::function<void(trellis::Dictionary&)>& load,
                    const std::function<bool(RangeStart)>& comesBack);
// A date frame's captions: the label before the pickers, and the label
// before the end picker or, where wantUntil is nullptr, no such label and a
// short line between the pickers.
void ExpectDateCaptions(const std::string& form, const ui::Label* caption, const ui::Label* until,
                        const ui::Line* line, const ui::DTPicker& begin, const ui::DTPicker& end,
                        const char* wantCaption, const char* wantUntil);
// The line stands between the two controls of a row.
void ExpectBetween(const std::string& form, const ui::Line& line, const ui::Control& left, const ui::Control& right);

// A day relative to today as "YYYY-MM-DD".
std::string Day(int offset = 0);

// The first field of the first row of a query on the test's own connection,
// its "?" bound to values in order (0 when none or Null).
double Scalar(Session& s, const std::string& sql, const std::vector<com::Variant>& values = {});

}  // namespace stocktest
