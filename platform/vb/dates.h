#pragma once
// VB's date functions over the serial date (days since 1899-12-30, the time
// of day as the fraction). Arguments that VB takes as Variants are Variants
// here too, so Null and text behave as in VB.
#include <string>
#include <string_view>

#include "platform/vb/variant.h"

namespace vb {

// The calendar fields of a serial date (the time rounded to the second).
struct DateParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    int weekday = 7;   // 1 = Sunday ... 7 = Saturday
};
DateParts SplitDate(DateTime d);

// A serial from fields; months and days past their range roll over as in VB
// (DateSerial(2024, 13, 0) is 2024-12-31). Two-digit years 0..29 mean 20xx,
// 30..99 mean 19xx. Raises 5 outside 100-01-01 .. 9999-12-31.
DateTime DateSerial(int year, int month, int day);
DateTime TimeSerial(int hour, int minute, int second);
// Joins a day and a time of day the way VB stores dates before 1899-12-30.
double JoinSerial(double days, double timeFraction);

// Reads date text: "2024-03-05", "2024/3/5", "2024年3月5日", "3/5/2024",
// with or without a time "10:20[:30]" (optionally AM/PM), or a time alone.
bool ParseDate(std::string_view text, DateTime& out);
// CStr of a date: "2024/3/5", "2024/3/5 10:20:30", or "10:20:30" for a time
// alone (a time on the day 1899-12-30, the serial 0 included).
std::string DateText(DateTime d);

// Date, Now, Time, Timer.
DateTime Date();
DateTime Now();
DateTime Time();
double Timer();

// The date part of a date or date text; Null gives Null.
Variant DateValue(const Variant& v);

// Year .. Second, Weekday: Null gives Null; other values go through CDate.
Variant Year(const Variant& d);
Variant Month(const Variant& d);
Variant Day(const Variant& d);
Variant Hour(const Variant& d);
Variant Minute(const Variant& d);
Variant Second(const Variant& d);
Variant Weekday(const Variant& d, int firstDayOfWeek = 1);

// Interval strings: "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s"
// (any case); another string raises 5.
Variant DateAdd(std::string_view interval, const Variant& number, const Variant& date);
Variant DateDiff(std::string_view interval, const Variant& date1, const Variant& date2,
                 int firstDayOfWeek = 1);
Variant DatePart(std::string_view interval, const Variant& date, int firstDayOfWeek = 1);

}  // namespace vb
