#pragma once
// The area reports as the benchmark runs them: the filter a report hands its
// data server, and one SQLite statement that gives the same rows.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vb/variant.h"

struct sqlite3;

namespace rdbench {

using Entries = std::vector<std::pair<std::string, vb::Variant>>;

struct Case {
    const char* name;        // "10818_Collections"
    const char* progID;      // the area's data server
    int rptID;
    std::function<Entries()> filter;
    // The statement, made per run (some read the account set for their
    // columns, as the server does); ?1 is the range's first moment, ?2 the
    // first moment after it ("YYYY-MM-DD HH:MM:SS").
    std::function<std::string(sqlite3*)> anchor;
};

// The range of every case: the last 30 days, today included.
constexpr int kDays = 30;
// Today: the day the run began, so that a run past midnight asks for the
// same days throughout (and the sets made for yesterday hold them).
vb::DateTime Today();
// A day relative to today, "YYYY-MM-DD".
std::string Day(int offset);
// Today moved by offset days at midnight, as a date picker's value.
vb::Variant PickedDay(int offset);
// The range's first day and the last day's start, "YYYY-MM-DD HH:MM:SS".
std::string From();
std::string Until();
// The first day of the month moved by months, "YYYY-MM-DD 00:00:00".
std::string MonthStart(int months);

const std::vector<Case>& Cases();

}  // namespace rdbench
