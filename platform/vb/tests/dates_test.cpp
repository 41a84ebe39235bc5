// Date functions over the serial date: intervals, month ends, days before 1899-12-30.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <vector>

#include "platform/com/tests/raised.h"
#include "platform/vb/clock.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"

using vb::Variant;

namespace {

Variant D(const char* text) { return Variant(vb::CDate(Variant(text))); }
std::string Text(const Variant& d) { return vb::CStr(d); }

}  // namespace

TEST(VbDates, DateDiffCountsBoundaries) {
    struct Case { const char* iv; const char* a; const char* b; int32_t want; };
    const std::vector<Case> cases = {
        {"d", "2024-01-31", "2024-02-01", 1},
        {"d", "2024-02-28", "2024-03-01", 2},          // leap year
        {"d", "2023-02-28", "2023-03-01", 1},
        {"d", "2024-03-31 23:59:00", "2024-04-01 00:01:00", 1},
        {"d", "2024-04-01", "2024-03-01", -31},
        {"y", "2024-01-31", "2024-02-01", 1},
        {"m", "2024-01-31", "2024-02-01", 1},
        {"m", "2023-11-15", "2024-02-01", 3},
        {"q", "2024-03-31", "2024-04-01", 1},
        {"yyyy", "2023-12-31", "2024-01-01", 1},
        {"h", "2024-03-05 10:59:59", "2024-03-05 11:00:00", 1},
        {"n", "2024-03-05 10:59:59", "2024-03-05 11:00:00", 1},
        {"s", "2024-03-05 10:59:59", "2024-03-05 11:00:01", 2},
        {"ww", "2024-03-02", "2024-03-03", 1},          // Saturday to Sunday
        {"w", "2024-03-02", "2024-03-08", 0},
        {"w", "2024-03-02", "2024-03-09", 1},
        {"D", "1899-12-29", "1899-12-31", 2},           // across serial 0
        {"h", "1899-12-29 23:00:00", "1899-12-30 01:00:00", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vb::DateDiff(c.iv, Variant(c.a), Variant(c.b)).ToLong(), c.want) << c.iv << " " << c.a << " " << c.b;
    EXPECT_TRUE(vb::DateDiff("d", Variant::Null(), Variant("2024-01-01")).IsNull());
    EXPECT_EQ(ErrorOf([] { vb::DateDiff("x", Variant("2024-01-01"), Variant("2024-01-01")); }), 5);
    EXPECT_EQ(ErrorOf([] { vb::DateDiff("d", Variant("2024-01-01"), Variant("soon")); }), 13);
}

TEST(VbDates, DateAddKeepsMonthEnds) {
    struct Case { const char* iv; int n; const char* from; const char* want; };
    const std::vector<Case> cases = {
        {"m", 1, "2024-01-31", "2024/2/29"},
        {"m", 1, "2023-01-31", "2023/2/28"},
        {"m", -2, "2024-01-15 08:30:00", "2023/11/15 8:30:00"},
        {"yyyy", 1, "2024-02-29", "2025/2/28"},
        {"q", 1, "2024-11-30", "2025/2/28"},
        {"d", -1, "2024-03-01", "2024/2/29"},
        {"d", -30, "2024-03-31", "2024/3/1"},
        {"ww", 1, "2024-03-05", "2024/3/12"},
        {"h", 25, "2024-03-05 10:00:00", "2024/3/6 11:00:00"},
        {"n", -30, "2024-03-05 00:10:00", "2024/3/4 23:40:00"},
        {"s", 86400, "2024-03-05", "2024/3/6"},
        {"h", 18, "1899-12-29 06:00:00", "0:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(vb::DateAdd(c.iv, Variant(c.n), Variant(c.from))), c.want) << c.iv << " " << c.n << " " << c.from;
    EXPECT_EQ(ErrorOf([] { vb::DateAdd("yyyy", Variant(9000), Variant("2024-01-01")); }), 5);
    EXPECT_TRUE(vb::DateAdd("d", Variant(1), Variant::Null()).IsNull());
}

TEST(VbDates, PartsAndSerials) {
    Variant d = D("2024-03-05 10:20:30");
    EXPECT_EQ(vb::Year(d).ToLong(), 2024);
    EXPECT_EQ(vb::Month(d).ToLong(), 3);
    EXPECT_EQ(vb::Day(d).ToLong(), 5);
    EXPECT_EQ(vb::Hour(d).ToLong(), 10);
    EXPECT_EQ(vb::Minute(d).ToLong(), 20);
    EXPECT_EQ(vb::Second(d).ToLong(), 30);
    EXPECT_EQ(vb::Weekday(d).ToLong(), 3);                 // Tuesday
    EXPECT_EQ(vb::Weekday(d, 2).ToLong(), 2);              // weeks from Monday
    EXPECT_TRUE(vb::Year(Variant::Null()).IsNull());
    EXPECT_EQ(vb::Year(Variant("2024/3/5")).ToLong(), 2024);
    EXPECT_EQ(ErrorOf([] { vb::Month(Variant("x")); }), 13);

    struct Case { const char* iv; int want; };
    for (const Case& c : std::vector<Case>{{"yyyy", 2024}, {"q", 1}, {"m", 3}, {"y", 65}, {"d", 5},
                                           {"w", 3}, {"ww", 10}, {"h", 10}, {"n", 20}, {"s", 30}})
        EXPECT_EQ(vb::DatePart(c.iv, d).ToLong(), c.want) << c.iv;

    EXPECT_EQ(vb::DateSerial(2024, 13, 1).serial, vb::DateSerial(2025, 1, 1).serial);
    EXPECT_EQ(vb::DateSerial(2024, 3, 0).serial, vb::DateSerial(2024, 2, 29).serial);
    EXPECT_EQ(vb::DateSerial(2024, 0, 1).serial, vb::DateSerial(2023, 12, 1).serial);
    EXPECT_EQ(vb::DateSerial(24, 1, 1).serial, vb::DateSerial(2024, 1, 1).serial);
    EXPECT_EQ(vb::DateSerial(99, 1, 1).serial, vb::DateSerial(1999, 1, 1).serial);
    EXPECT_EQ(vb::DateSerial(1899, 12, 30).serial, 0);
    EXPECT_EQ(vb::DateSerial(1900, 1, 1).serial, 2);
    EXPECT_EQ(vb::DateSerial(2024, 3, 5).serial, 45356);
    EXPECT_EQ(ErrorOf([] { vb::DateSerial(10000, 1, 1); }), 5);
    EXPECT_DOUBLE_EQ(vb::TimeSerial(6, 0, 0).serial, 0.25);

    // Before 1899-12-30 the time still counts forwards from midnight.
    Variant early = D("1899-12-29 06:00:00");
    EXPECT_DOUBLE_EQ(early.RawDate().serial, -1.25);
    EXPECT_EQ(vb::Hour(early).ToLong(), 6);
    EXPECT_EQ(vb::Day(early).ToLong(), 29);
    EXPECT_EQ(Text(vb::DateValue(Variant("2024-03-05 10:20:30"))), "2024/3/5");
}

TEST(VbDates, ClockIsConsistent) {
    double today = vb::Date().serial;
    double now = vb::Now().serial;
    EXPECT_EQ(today, std::trunc(today));
    EXPECT_GE(now, today);
    EXPECT_LT(now, today + 1.0001);
    double t = vb::Timer();
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 86400);
    EXPECT_LT(vb::Time().serial, 1);
}

// Date, Now, Time and Timer read the local clock, the shops' day and hour,
// not UTC's. (./test runs this program also at an hour of the shops' time
// zone when the date in UTC is the day before.)
TEST(VbDates, TheClockReadsTheLocalTime) {
    vb::HoldClock(false);   // read the running clock, between two readings of the test's own
    auto local = [] {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm;
    };
    auto serial = [](const std::tm& tm) {
        return vb::DateSerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).serial +
               (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
    };
    const std::tm before = local();
    const double date = vb::Date().serial, now = vb::Now().serial, time = vb::Time().serial, timer = vb::Timer();
    const std::tm after = local();
    const double oneSecond = 1 / 86400.0;
    EXPECT_GE(now, serial(before) - oneSecond);
    EXPECT_LE(now, serial(after) + oneSecond);
    EXPECT_GE(date, std::trunc(serial(before)));
    EXPECT_LE(date, std::trunc(serial(after)));
    if (before.tm_mday == after.tm_mday) {
        EXPECT_GE(time, serial(before) - std::trunc(serial(before)) - oneSecond);
        EXPECT_LE(time, serial(after) - std::trunc(serial(after)) + oneSecond);
        EXPECT_GE(timer, before.tm_hour * 3600 + before.tm_min * 60 + before.tm_sec - 1);
        EXPECT_LE(timer, after.tm_hour * 3600 + after.tm_min * 60 + after.tm_sec + 1);
    }
}
