// SQL functions the translated statements call: T-SQL's string, date and
// conversion rules evaluated on SQLite values, plus the date helpers.
// Texts are UTF-8; positions and lengths count characters. Comparisons inside
// CHARINDEX, REPLACE and LIKE follow the account set's collation
// (tsql_collation.cpp).
//
// One file: the function library registered on a connection (conversions,
// dates, texts, exact decimal arithmetic, LIKE, the catalog), whose
// functions share the text, date and decimal helpers at its top.
#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <sqlite3.h>

#include "platform/tsql/tsql_collation.h"
#include "platform/tsql/tsql_internal.h"

namespace ado::tsql {

// The statements of the parts of one call site of tsql_eval in a statement:
// its own part's, and those of the parts split off inside it, by text. Kept
// as long as the statement keeps the call's auxiliary data; a part inside
// another runs while that one's statement is reset after every value, which
// would let go of anything kept there.
struct PartStatements {
    sqlite3_stmt* own = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> inner;
    ~PartStatements() {
        sqlite3_finalize(own);
        for (auto& [text, st] : inner) sqlite3_finalize(st);
    }
};
thread_local PartStatements* runningParts = nullptr;

}  // namespace ado::tsql

namespace ado::tsql::detail {

// ---------------------------------------------------------------- dates

int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

namespace {

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}

bool Digits(std::string_view s, size_t& i, int minLen, int maxLen, int& value) {
    size_t start = i;
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && int(i - start) < maxLen) {
        value = value * 10 + (s[i] - '0');
        ++i;
    }
    return int(i - start) >= minLen;
}

bool ParseTime(std::string_view s, size_t& i, DateParts& p) {
    int h, mi, sec = 0, ms = 0;
    if (!Digits(s, i, 1, 2, h)) return false;
    if (i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!Digits(s, i, 1, 2, mi)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!Digits(s, i, 1, 2, sec)) return false;
        if (i < s.size() && (s[i] == '.' || s[i] == ':')) {
            ++i;
            size_t start = i;
            int frac;
            if (!Digits(s, i, 1, 9, frac)) return false;
            int len = int(i - start);
            while (len > 3) { frac /= 10; --len; }
            while (len < 3) { frac *= 10; ++len; }
            ms = frac;
        }
    }
    while (i < s.size() && s[i] == ' ') ++i;
    if (i + 1 < s.size() + 1 && i + 2 <= s.size()) {
        std::string_view ampm = s.substr(i, 2);
        bool am = IEquals(ampm, "am"), pm = IEquals(ampm, "pm");
        if (am || pm) {
            if (h < 1 || h > 12) return false;
            if (am && h == 12) h = 0;
            if (pm && h != 12) h += 12;
            i += 2;
        }
    }
    if (h > 23 || mi > 59 || sec > 59) return false;
    p.h = h;
    p.mi = mi;
    p.s = sec;
    p.ms = ms;
    return true;
}

// An alphabetic date from s[i]: "Mar 5 2024", "Mar 5, 2024", "5 Mar 2024",
// the month's English name whole or in its first three letters, any case.
bool AlphabeticDate(std::string_view s, size_t& i, DateParts& p) {
    static const char* const months[] = {"january", "february", "march",     "april",   "may",      "june",
                                         "july",    "august",   "september", "october", "november", "december"};
    auto month = [&](size_t& k) {
        size_t start = k;
        while (k < s.size() && std::isalpha(static_cast<unsigned char>(s[k]))) ++k;
        const std::string word = Lower(s.substr(start, k - start));
        if (word.size() < 3) return 0;
        for (int m = 0; m < 12; ++m) {
            const std::string_view name = months[m];
            if (word == name || (word.size() == 3 && name.substr(0, 3) == word)) return m + 1;
        }
        return 0;
    };
    auto blanks = [&](size_t& k, bool comma) {
        const size_t start = k;
        while (k < s.size() && (s[k] == ' ' || (comma && s[k] == ','))) ++k;
        return k > start;
    };
    size_t k = i;
    int d = 0, y = 0, m = 0;
    if (k < s.size() && std::isalpha(static_cast<unsigned char>(s[k]))) {
        if (!(m = month(k)) || !blanks(k, false) || !Digits(s, k, 1, 2, d) || !blanks(k, true)) return false;
    } else {
        if (!Digits(s, k, 1, 2, d) || !blanks(k, false) || !(m = month(k)) || !blanks(k, true)) return false;
    }
    const size_t ys = k;
    if (!Digits(s, k, 4, 4, y) || k - ys != 4) return false;
    p.y = y;
    p.mo = m;
    p.d = d;
    i = k;
    return true;
}

bool ValidDate(const DateParts& p) {
    return p.y >= 1 && p.y <= 9999 && p.mo >= 1 && p.mo <= 12 && p.d >= 1 && p.d <= DaysInMonth(p.y, p.mo);
}

}  // namespace

int64_t SecondsOf(const DateParts& p) {
    return DaysFromCivil(p.y, p.mo, p.d) * 86400 + p.h * 3600 + p.mi * 60 + p.s;
}

DateParts FromSeconds(int64_t secs) {
    int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    int64_t rest = secs - days * 86400;
    DateParts p;
    CivilFromDays(days, p.y, p.mo, p.d);
    p.h = int(rest / 3600);
    p.mi = int(rest / 60 % 60);
    p.s = int(rest % 60);
    return p;
}

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool TextToDate(std::string_view text, DateParts& out) {
    if (ParseDate(text, out)) return true;
    if (!Trim(text).empty()) return false;
    out = DateParts{};
    return true;
}

bool ParseDate(std::string_view text, DateParts& out, bool* outOfRange, bool exact) {
    std::string_view s = Trim(text);
    if (s.empty()) return false;
    DateParts p;
    size_t i = 0;
    bool hasDate = false;
    // yyyymmdd
    if (s.size() >= 8 && (s.size() == 8 || s[8] == ' ' || s[8] == 'T')) {
        bool allDigits = true;
        for (size_t k = 0; k < 8; ++k) allDigits = allDigits && s[k] >= '0' && s[k] <= '9';
        if (allDigits) {
            p.y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
            p.mo = (s[4] - '0') * 10 + (s[5] - '0');
            p.d = (s[6] - '0') * 10 + (s[7] - '0');
            i = 8;
            hasDate = true;
        }
    }
    if (!hasDate) hasDate = AlphabeticDate(s, i, p);
    if (!hasDate) {
        size_t save = i;
        int a;
        if (Digits(s, i, 1, 4, a) && i < s.size() && (s[i] == '-' || s[i] == '/' || s[i] == '.')) {
            int firstLen = int(i - save);
            char sep = s[i++];
            int b, c;
            if (!Digits(s, i, 1, 2, b)) return false;
            if (i >= s.size() || (s[i] != sep && !(s[i] == '-' || s[i] == '/' || s[i] == '.'))) return false;
            ++i;
            size_t cstart = i;
            if (!Digits(s, i, 1, 4, c)) return false;
            int cLen = int(i - cstart);
            if (firstLen == 4) {
                p.y = a;
                p.mo = b;
                p.d = c;
                if (cLen > 2) return false;
            } else if (cLen == 4) {
                p.y = c;   // month/day/year, as dates were written in the US form
                p.mo = a;
                p.d = b;
            } else {
                return false;
            }
            hasDate = true;
        } else {
            i = save;
        }
    }
    if (hasDate) {
        if (i < s.size()) {
            if (s[i] != ' ' && s[i] != 'T') return false;
            while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
            if (i < s.size() && !ParseTime(s, i, p)) return false;
        }
    } else {
        if (!ParseTime(s, i, p)) return false;
    }
    if (i != s.size()) return false;
    if (!ValidDate(p) || (!exact && !RoundToTicks(p))) {
        if (outOfRange) *outOfRange = true;
        return false;
    }
    out = p;
    return true;
}

bool RoundToTicks(DateParts& p) {
    // A datetime keeps time in three-hundredths of a second: .999 is the next second.
    if (p.ms == 0) return true;
    const int ticks = (p.ms * 3 + 5) / 10;
    if (ticks >= 300) {
        p = FromSeconds(SecondsOf(p) + 1);
        return p.y <= 9999;
    }
    p.ms = (ticks * 20 + 3) / 6;
    return true;
}

std::string FormatDate(const DateParts& p) {
    char buf[48];
    if (p.ms != 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.y, p.mo, p.d, p.h, p.mi, p.s);
    return buf;
}

namespace {
const int64_t kSerialEpoch = DaysFromCivil(1899, 12, 30);
const int64_t k1900 = DaysFromCivil(1900, 1, 1);
}  // namespace

double SerialFromParts(const DateParts& p) {
    int64_t days = DaysFromCivil(p.y, p.mo, p.d) - kSerialEpoch;
    double frac = (p.h * 3600 + p.mi * 60 + p.s + p.ms / 1000.0) / 86400.0;
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

DateParts PartsFromSerial(double serial) {
    double days = std::trunc(serial);
    double frac = std::fabs(serial - days);
    int64_t secs = int64_t(std::llround(frac * 86400.0));
    int64_t d = int64_t(days);
    if (secs >= 86400) {
        secs -= 86400;
        d += serial >= 0 ? 1 : -1;
    }
    DateParts p;
    CivilFromDays(d + kSerialEpoch, p.y, p.mo, p.d);
    p.h = int(secs / 3600);
    p.mi = int(secs / 60 % 60);
    p.s = int(secs % 60);
    return p;
}

namespace {
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// x scaled by 10^scale, or false when the scaled value has no room for a fraction.
bool Scaled(double x, int scale, double& y) {
    if (!std::isfinite(x) || scale > 22 || scale < -22) return false;
    y = scale >= 0 ? x * kPow10[scale] : x / kPow10[-scale];
    return std::fabs(y) < 4503599627370496.0;
}
// Past 14 whole digits the double's error may be a good part of a unit: a
// half or a whole unit can no longer be told from its neighbours.
constexpr double kTellable = 1e14;
double Unscaled(double t, int scale) { return scale >= 0 ? t / kPow10[scale] : t * kPow10[-scale]; }
// What x and its scaling may be off by: a few units of the last place.
double Slack(double y) { return std::fabs(y) * 8.9e-16; }
}  // namespace

double RoundDecimal(double x, int scale) {
    double y;
    if (!Scaled(x, scale, y)) return x;
    double t = std::trunc(y);
    if (std::fabs(y - t) >= 0.5 - (std::fabs(y) < kTellable ? Slack(y) : 0)) t += y < 0 ? -1 : 1;
    return Unscaled(t, scale) + 0.0;   // no negative zero
}

double TruncDecimal(double x, int scale) {
    double y;
    if (!Scaled(x, scale, y) || std::fabs(y) >= kTellable) return x;
    double t = std::trunc(y);
    if (std::fabs(y - t) >= 1 - Slack(y)) t += y < 0 ? -1 : 1;
    return Unscaled(t, scale) + 0.0;
}

bool ParseNumber(std::string_view text, double& out, bool& isInteger, int64_t& iv) {
    std::string_view s = Trim(text);
    if (s.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    size_t digits = 0;
    bool overflow = false;
    uint64_t acc = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (acc > (UINT64_MAX - 9) / 10) overflow = true;
        else acc = acc * 10 + uint64_t(s[i] - '0');
        ++i;
        ++digits;
    }
    isInteger = true;
    if (i < s.size() && s[i] == '.') {
        isInteger = false;
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        isInteger = false;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t e = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == e) return false;
    }
    if (i != s.size()) return false;
    out = std::strtod(std::string(s).c_str(), nullptr);
    if (isInteger) {
        if (overflow || acc > uint64_t(INT64_MAX) + (neg ? 1 : 0)) {
            isInteger = false;
        } else {
            iv = neg ? int64_t(0 - acc) : int64_t(acc);
        }
    }
    return true;
}

int32_t ObjectIdOf(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return int32_t(1000 + h % 2000000000u);
}

namespace {

// ---------------------------------------------------------------- UTF-8 text

size_t CharLen(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 6) return 2;
    if ((c >> 4) == 14) return 3;
    if ((c >> 3) == 30) return 4;
    return 1;
}

// Byte offsets of every character start, plus the end.
std::vector<size_t> CharStarts(std::string_view s) {
    std::vector<size_t> out;
    out.reserve(s.size() + 1);
    for (size_t i = 0; i < s.size(); i += CharLen(static_cast<unsigned char>(s[i]))) out.push_back(i);
    out.push_back(s.size());
    return out;
}

std::string_view TextArg(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return std::string_view(reinterpret_cast<const char*>(t ? t : reinterpret_cast<const unsigned char*>("")),
                            size_t(sqlite3_value_bytes(v)));
}

bool AnyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void ResultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// TRY_CONVERT and TRY_CAST run the conversion with this marker as the
// function's user data: a value that does not convert gives NULL.
char kTryConvert;
bool TryMode(sqlite3_context* ctx) {
    if (sqlite3_user_data(ctx) != &kTryConvert) return false;
    sqlite3_result_null(ctx);
    return true;
}

void ConversionError(sqlite3_context* ctx, std::string_view value, const char* type) {
    if (TryMode(ctx)) return;
    std::string msg = "Conversion failed when converting the varchar value '" + std::string(value) +
                      "' to data type " + type + ".";
    sqlite3_result_error(ctx, msg.c_str(), -1);
}

void DateError(sqlite3_context* ctx) {
    if (TryMode(ctx)) return;
    sqlite3_result_error(ctx, "Conversion failed when converting date and/or time from character string.", -1);
}

// A text that is no date-time: one of a date's forms naming a day or time
// that does not exist is out of range, anything else no date at all.
void DateError(sqlite3_context* ctx, std::string_view text) {
    DateParts p;
    bool outOfRange = false;
    ParseDate(text, p, &outOfRange);
    if (!outOfRange) return DateError(ctx);
    if (TryMode(ctx)) return;
    sqlite3_result_error(
        ctx, "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.", -1);
}

// A date argument: text in a date form, or a number of days since 1900-01-01.
bool DateOf(sqlite3_value* v, DateParts& p) {
    int t = sqlite3_value_type(v);
    if (t == SQLITE_TEXT) return ParseDate(TextArg(v), p);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        double d = sqlite3_value_double(v);
        int64_t secs = int64_t(std::llround(d * 86400.0)) + k1900 * 86400;
        p = FromSeconds(secs);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- tsql_add

bool NumberOfText(std::string_view text, bool wantInteger, sqlite3_context* ctx, double& d, int64_t& iv,
                  bool& isInt) {
    if (!ParseNumber(text, d, isInt, iv)) {
        ConversionError(ctx, text, wantInteger ? "int" : "float");
        return false;
    }
    if (wantInteger && !isInt) {
        ConversionError(ctx, text, "int");
        return false;
    }
    return true;
}

// l ^ r: each operand read as an integer, as SQLite's | and & read them.
void FnBitXor(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) ^ sqlite3_value_int64(argv[1]));
}

void FnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) return sqlite3_result_null(ctx);
    bool textA = ta == SQLITE_TEXT || ta == SQLITE_BLOB, textB = tb == SQLITE_TEXT || tb == SQLITE_BLOB;
    if (textA && textB) {
        std::string s(TextArg(argv[0]));
        s += TextArg(argv[1]);
        return ResultText(ctx, s);
    }
    double da, db;
    int64_t ia = 0, ib = 0;
    bool intA, intB;
    if (textA) {
        if (!NumberOfText(TextArg(argv[0]), tb == SQLITE_INTEGER, ctx, da, ia, intA)) return;
    } else {
        intA = ta == SQLITE_INTEGER;
        ia = sqlite3_value_int64(argv[0]);
        da = sqlite3_value_double(argv[0]);
    }
    if (textB) {
        if (!NumberOfText(TextArg(argv[1]), ta == SQLITE_INTEGER, ctx, db, ib, intB)) return;
    } else {
        intB = tb == SQLITE_INTEGER;
        ib = sqlite3_value_int64(argv[1]);
        db = sqlite3_value_double(argv[1]);
    }
    if (intA && intB) {
        int64_t r;
        if (!__builtin_add_overflow(ia, ib, &r)) return sqlite3_result_int64(ctx, r);
    }
    sqlite3_result_double(ctx, da + db);
}

// A text meeting a date-time is converted to one, as T-SQL converts it: a
// blank text is 1900-01-01, a text that is no date fails.
void FnDt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const std::string_view text = TextArg(argv[0]);
        DateParts p;
        if (TextToDate(text, p)) return ResultText(ctx, FormatDate(p));
        return DateError(ctx, text);
    }
    sqlite3_result_value(ctx, argv[0]);
}

// ---------------------------------------------------------------- conversions

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string StyleDate(const DateParts& p, int style) {
    char buf[64];
    int yy = p.y % 100;
    int h12 = p.h % 12 == 0 ? 12 : p.h % 12;
    const char* ampm = p.h < 12 ? "AM" : "PM";
    bool century = style >= 100 || style == 20 || style == 21 || style == 23 || style == 25;
    int base = style >= 100 ? style - 100 : style;
    switch (style) {
    case 8: case 108: case 24:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.h, p.mi, p.s);
        return buf;
    case 20: case 120:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.y, p.mo, p.d, p.h, p.mi, p.s);
        return buf;
    case 21: case 121: case 25:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
        return buf;
    case 23:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.y, p.mo, p.d);
        return buf;
    case 22:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %2d:%02d:%02d %s", p.mo, p.d, yy, h12, p.mi, p.s, ampm);
        return buf;
    case 126: case 127:
        // The milliseconds only when there are any.
        if (p.ms != 0)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.y, p.mo, p.d, p.h, p.mi, p.s);
        return buf;
    case 14: case 114:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%03d", p.h, p.mi, p.s, p.ms);
        return buf;
    default: break;
    }
    char year[8];
    if (century) std::snprintf(year, sizeof year, "%04d", p.y);
    else std::snprintf(year, sizeof year, "%02d", yy);
    switch (base) {
    case 1: std::snprintf(buf, sizeof buf, "%02d/%02d/%s", p.mo, p.d, year); return buf;
    case 2: std::snprintf(buf, sizeof buf, "%s.%02d.%02d", year, p.mo, p.d); return buf;
    case 3: std::snprintf(buf, sizeof buf, "%02d/%02d/%s", p.d, p.mo, year); return buf;
    case 4: std::snprintf(buf, sizeof buf, "%02d.%02d.%s", p.d, p.mo, year); return buf;
    case 5: std::snprintf(buf, sizeof buf, "%02d-%02d-%s", p.d, p.mo, year); return buf;
    case 6: std::snprintf(buf, sizeof buf, "%02d %s %s", p.d, kMonths[p.mo - 1], year); return buf;
    case 7: std::snprintf(buf, sizeof buf, "%s %02d, %s", kMonths[p.mo - 1], p.d, year); return buf;
    case 10: std::snprintf(buf, sizeof buf, "%02d-%02d-%s", p.mo, p.d, year); return buf;
    case 11: std::snprintf(buf, sizeof buf, "%s/%02d/%02d", year, p.mo, p.d); return buf;
    case 12: std::snprintf(buf, sizeof buf, "%s%02d%02d", year, p.mo, p.d); return buf;
    case 9:
        std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d:%02d:%03d%s", kMonths[p.mo - 1], p.d, p.y, h12, p.mi,
                      p.s, p.ms, ampm);
        return buf;
    case 13:
        std::snprintf(buf, sizeof buf, "%02d %s %04d %02d:%02d:%02d:%03d", p.d, kMonths[p.mo - 1], p.y, p.h, p.mi,
                      p.s, p.ms);
        return buf;
    default:   // 0 and 100: the default form
        std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d%s", kMonths[p.mo - 1], p.d, p.y, h12, p.mi, ampm);
        return buf;
    }
}

// Reads a date written in the form a CONVERT style names.
bool ParseStyledDate(std::string_view text, int style, DateParts& p) {
    int base = style >= 100 ? style - 100 : style;
    std::string_view s = Trim(text);
    if (base == 3 || base == 4 || base == 5) {
        // dd/mm/yyyy
        size_t i = 0;
        int d, m, y;
        if (!Digits(s, i, 1, 2, d) || i >= s.size()) return false;
        ++i;
        if (!Digits(s, i, 1, 2, m) || i >= s.size()) return false;
        ++i;
        size_t ys = i;
        if (!Digits(s, i, 2, 4, y)) return false;
        if (i - ys == 2) y += y < 50 ? 2000 : 1900;
        DateParts q;
        q.y = y;
        q.mo = m;
        q.d = d;
        if (i < s.size()) {
            while (i < s.size() && s[i] == ' ') ++i;
            if (!ParseTime(s, i, q) || i != s.size()) return false;
        }
        if (!ValidDate(q)) return false;
        p = q;
        return true;
    }
    return ParseDate(s, p);
}

std::string FormatNumber(double d, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
    return buf;
}

std::string ShortestDouble(double d) {
    char buf[64];
    for (int prec = 15; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}


std::string Truncate(std::string s, int chars) {
    if (chars <= 0 || s.size() <= size_t(chars)) return s;   // no more characters than bytes
    std::vector<size_t> starts = CharStarts(s);
    if (int(starts.size()) - 1 > chars) s.resize(starts[size_t(chars)]);
    return s;
}

// Money as text: two places rounded half away from zero (style 0), with
// commas between thousands (style 1), or four places (style 2).
std::string MoneyText(double d, int style) {
    if (style == 2 || style == 126) return FormatNumber(RoundDecimal(d, 4), 4);   // 126: as 2 for money
    std::string s = FormatNumber(RoundDecimal(d, 2), 2);
    if (style != 1) return s;
    const size_t digits = s.find('.') - (s[0] == '-' ? 1 : 0);
    for (size_t at = s.find('.'); at > (s[0] == '-' ? 1u : 0u) + 3 && digits > 3;) {
        at -= 3;
        s.insert(at, 1, ',');
    }
    return s;
}

void OverflowError(sqlite3_context* ctx, const std::string& from, const std::string& to) {
    if (TryMode(ctx)) return;   // TRY_CONVERT and TRY_CAST give NULL for a value the type cannot hold
    const std::string msg = "Arithmetic overflow error converting " + from + " to data type " + to + ".";
    sqlite3_result_error(ctx, msg.c_str(), -1);
}

// An integer past the range of its type: T-SQL names the value for the small ones.
void IntegerOverflow(sqlite3_context* ctx, const std::string& from, const std::string& to, int64_t value) {
    if (TryMode(ctx)) return;
    if (to == "tinyint" || to == "smallint") {
        const std::string msg =
            "Arithmetic overflow error for data type " + to + ", value = " + std::to_string(value) + ".";
        return sqlite3_result_error(ctx, msg.c_str(), -1);
    }
    OverflowError(ctx, from, to);
}

// The name of a source type in T-SQL's overflow message.
std::string SourceName(const std::string& src) {
    if (src.rfind("decimal", 0) == 0) return "numeric";
    if (src.empty() || src == "varchar") return "expression";
    return src;
}

// Whether a decimal(p,s) holds x (rounded to s already).
bool FitsDecimal(double x, const SType& t) {
    const int whole = std::max(0, (t.prec > 0 ? t.prec : 18) - t.scale);
    return whole > 22 || std::fabs(x) < kPow10[whole];
}

// The days since 1900-01-01 of a date-time's text, with the time as a fraction.
bool DaysOfDate(std::string_view text, double& days) {
    DateParts p;
    if (!ParseDate(text, p)) return false;
    days = (double(SecondsOf(p) - k1900 * 86400) + p.ms / 1000.0) / 86400.0;
    return true;
}

// The type an argument names ("varchar(10)"). A statement names a few as
// constants, one per row: the last ones worked out on this thread are kept.
const SType& TypeArg(sqlite3_value* arg) {
    struct Kept {
        bool made = false;
        std::string decl;
        SType type;
    };
    thread_local Kept kept[4];
    thread_local unsigned next = 0;
    const std::string_view decl = TextArg(arg);
    for (const Kept& k : kept)
        if (k.made && k.decl == decl) return k.type;
    Kept& k = kept[next++ % std::size(kept)];
    k.type = TypeFromDecl(decl);
    k.decl.assign(decl);
    k.made = true;
    return k.type;
}

// A uniqueidentifier's text: 8-4-4-4-12 hexadecimal digits, in braces or not
// (T-SQL reads the first 36 characters and lets the rest go).
bool IsGuidText(std::string_view s) {
    if (!s.empty() && s.front() == '{') {
        if (s.size() < 38 || s[37] != '}') return false;
        s = s.substr(1, 36);
    }
    if (s.size() < 36) return false;
    for (size_t i = 0; i < 36; ++i) {
        const char c = s[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

void FnConvert(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[1];
    int vt = sqlite3_value_type(v);
    if (vt == SQLITE_NULL) return sqlite3_result_null(ctx);
    const SType& to = TypeArg(argv[0]);
    bool styled = sqlite3_value_type(argv[2]) != SQLITE_NULL;
    int style = styled ? sqlite3_value_int(argv[2]) : 0;
    std::string src(TextArg(argv[3]));
    switch (to.ty) {
    case Ty::Text: {
        std::string s;
        // A number that does not fit: an int gives '*', an exact number with places fails.
        bool star = false, overflowFails = false;
        if (vt == SQLITE_TEXT) {
            std::string_view text = TextArg(v);
            DateParts p;
            Int128 n;
            if ((src == "datetime" || (styled && src.empty())) && ParseDate(text, p)) s = StyleDate(p, style);
            else if ((src.rfind("decimal", 0) == 0 || src == "money" || src == "bigint") && IsLongDecimal(text) &&
                     DecimalOfText(text, src == "money" ? 4 : TypeFromDecl(src).scale, n) == DecStatus::Ok) {
                s = DecimalText(n, src == "money" ? 4 : TypeFromDecl(src).scale);
                overflowFails = true;
            } else s = std::string(text);
        } else if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            if (src == "money") {
                s = MoneyText(d, style);
                overflowFails = true;
            } else if (src.rfind("decimal", 0) == 0) {
                const int scale = TypeFromDecl(src).scale;
                Int128 n;
                s = DecimalOfValue(v, scale, n) == DecStatus::Ok ? DecimalText(n, scale)
                                                                : FormatNumber(RoundDecimal(d, scale), scale);
                overflowFails = true;
            } else if (vt == SQLITE_INTEGER) {
                s = std::to_string(sqlite3_value_int64(v));
                // An int too long for a char or varchar is '*', for an nchar or nvarchar an error.
                star = src == "int" || src == "bit" || src.empty();
                overflowFails = star && to.name.size() > 1 && (to.name[0] | 0x20) == 'n';
            } else if (src == "float" && styled && (style == 1 || style == 2)) {
                // Always in scientific notation: 8 digits (style 1) or 16 (style 2), the exponent of three.
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.*e", style == 1 ? 7 : 15, d);
                s = buf;
                const size_t e = s.find('e');
                if (e != std::string::npos && s.size() - e - 2 < 3) s.insert(e + 2, 3 - (s.size() - e - 2), '0');
            } else if (src == "float") {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.6g", d);
                s = buf;
                // (T-SQL writes the exponent in three digits: 1.23457e+006.)
                const size_t e = s.find('e');
                if (e != std::string::npos && s.size() - e - 2 < 3) s.insert(e + 2, 3 - (s.size() - e - 2), '0');
            } else {
                s = ShortestDouble(d);
            }
        } else {
            s = std::string(TextArg(v));
        }
        if (IsBase(to.name, "uniqueidentifier")) {
            if (IsGuidText(s)) return ResultText(ctx, s.substr(s[0] == '{' ? 1 : 0, 36));
            if (TryMode(ctx)) return;
            return sqlite3_result_error(
                ctx, "Conversion failed when converting from a character string to uniqueidentifier.", -1);
        }
        int len = to.len == 0 ? 30 : to.len;
        if (len > 0 && int(s.size()) > len && (star || overflowFails)) {
            if (overflowFails)
                return OverflowError(ctx, star ? "expression" : SourceName(src),
                                     IsBase(to.name, "nvarchar") ? "nvarchar" : IsBase(to.name, "nchar") ? "nchar" : "varchar");
            return ResultText(ctx, "*");
        }
        if (len > 0) s = Truncate(std::move(s), len);
        bool wide;
        if (len > 0 && IsFixedText(to.name, &wide)) s = PadToUnits(std::move(s), len, wide);
        return ResultText(ctx, s);
    }
    case Ty::Int: {
        const std::string name = BaseName(to.name).empty() ? "int" : BaseName(to.name);
        const IntegerType& range = IntegerNamed(name);
        const int64_t lo = range.lo, hi = range.hi;
        int64_t r;
        if (vt == SQLITE_INTEGER) {
            r = sqlite3_value_int64(v);
        } else if (vt == SQLITE_FLOAT) {
            // Money is rounded to a whole number, other numbers cut.
            const double d = sqlite3_value_double(v);
            const double w = src == "money" ? RoundDecimal(d, 0) : std::trunc(d);
            if ((src == "float" || src == "real") && !(w >= double(lo) && w <= double(hi))) {
                // T-SQL names a float's value with six places.
                if (TryMode(ctx)) return;
                char value[400];
                std::snprintf(value, sizeof value, "%f", d);
                const std::string msg = "Arithmetic overflow error for type " + name + ", value = " + value + ".";
                return sqlite3_result_error(ctx, msg.c_str(), -1);
            }
            if (!(w >= -9.2e18 && w <= 9.2e18)) return OverflowError(ctx, SourceName(src), name);
            r = int64_t(w);
        } else {
            std::string_view text = TextArg(v);
            double days;
            Int128 n;
            if (src == "datetime" && DaysOfDate(text, days)) {
                r = std::llround(days);
            } else if (IsLongDecimal(text) && DecimalOfText(text, 0, n, src != "money") == DecStatus::Ok) {
                // A decimal past 15 digits: its whole part (money rounded).
                if (n < lo || n > hi) return OverflowError(ctx, SourceName(src), name);
                r = int64_t(n);
            } else if (Trim(text).empty()) {
                r = 0;
            } else {
                double d;
                bool isInt;
                if (!ParseNumber(text, d, isInt, r) || !isInt) return ConversionError(ctx, text, name.c_str());
                if ((r < lo || r > hi) && name != "bigint") {
                    // A text's whole number past the column's range.
                    if (TryMode(ctx)) return;
                    const char* column = name == "int" ? "int" : name == "smallint" ? "INT2" : "INT1";
                    const std::string msg = "The conversion of the varchar value '" + std::string(text) +
                                            "' overflowed an " + column + " column. Use a larger integer column.";
                    return sqlite3_result_error(ctx, msg.c_str(), -1);
                }
            }
        }
        if (r < lo || r > hi) return IntegerOverflow(ctx, src == "int" ? "expression" : SourceName(src), name, r);
        return sqlite3_result_int64(ctx, r);
    }
    case Ty::Bit: {
        if (vt == SQLITE_TEXT) {
            std::string_view text = Trim(TextArg(v));
            if (IEquals(text, "true")) return sqlite3_result_int(ctx, 1);
            if (IEquals(text, "false")) return sqlite3_result_int(ctx, 0);
            double d;
            bool isInt;
            int64_t iv;
            if (!ParseNumber(text, d, isInt, iv)) return ConversionError(ctx, text, "bit");
            return sqlite3_result_int(ctx, d != 0);
        }
        return sqlite3_result_int(ctx, sqlite3_value_double(v) != 0);
    }
    case Ty::Num:
    case Ty::Money:
        if (src != "float" && src != "datetime") {
            // Exact: a text, an integer or a decimal read at the target's scale.
            const int scale = to.ty == Ty::Money ? 4 : to.scale;
            Int128 n;
            const DecStatus st = DecimalOfValue(v, scale, n);
            const bool small = to.ty == Ty::Money && IsBase(to.name, "smallmoney");
            if (st == DecStatus::Ok) {
                if (to.ty == Ty::Num && !DecimalFits(n, to.prec > 0 ? to.prec : 18))
                    return OverflowError(ctx, SourceName(src), "numeric");
                if (to.ty == Ty::Money && !MoneyFits(n, small))
                    return OverflowError(ctx, SourceName(src), small ? "smallmoney" : "money");
                return DecimalResult(ctx, n, scale);
            }
            if (st == DecStatus::Overflow) return OverflowError(ctx, SourceName(src), to.ty == Ty::Money ? "money" : "numeric");
        }
        [[fallthrough]];
    case Ty::Float: {
        double d;
        if (vt == SQLITE_TEXT) {
            std::string_view text = TextArg(v);
            bool isInt;
            int64_t iv;
            if (src == "datetime" && DaysOfDate(text, d)) {
                // days since 1900-01-01
            } else if (IsLongDecimal(text)) {
                // A decimal past 15 digits: exact to a decimal, the nearest double to a float.
                Int128 n;
                if (to.ty == Ty::Num) {
                    if (DecimalOfText(text, to.scale, n) != DecStatus::Ok || !DecimalFits(n, to.prec > 0 ? to.prec : 18))
                        return OverflowError(ctx, SourceName(src), "numeric");
                    return DecimalResult(ctx, n, to.scale);
                }
                d = std::strtod(std::string(text.substr(0, text.size() - 1)).c_str(), nullptr);
            } else if ((to.ty == Ty::Float || to.ty == Ty::Money) && text.find_first_not_of(' ') == std::string_view::npos) {
                d = 0;   // a blank text is 0 as a float or money (a decimal refuses it)
            } else if (!ParseNumber(text, d, isInt, iv)) {
                if (TryMode(ctx)) return;
                if (to.ty == Ty::Money)
                    return sqlite3_result_error(
                        ctx, "Cannot convert a char value to money. The char value has incorrect syntax.", -1);
                const std::string target = to.ty == Ty::Float ? (IsBase(to.name, "real") ? "real" : "float") : "numeric";
                std::string msg = "Error converting data type varchar to " + target + ": '" + std::string(text) + "'.";
                return sqlite3_result_error(ctx, msg.c_str(), -1);
            }
        } else {
            if (vt == SQLITE_INTEGER && to.ty != Ty::Float && to.ty != Ty::Num)
                return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
            d = sqlite3_value_double(v);
        }
        if (to.ty == Ty::Float) {
            const bool real = IsBase(to.name, "real");
            if (!std::isfinite(d) || (real && std::fabs(d) > 3.4028234663852886e38))
                return OverflowError(ctx, "expression", real ? "real" : "float");
            return sqlite3_result_double(ctx, real ? double(float(d)) : d);
        }
        int scale = to.ty == Ty::Money ? 4 : to.scale;
        double r = RoundDecimal(d, scale);
        if (to.ty == Ty::Num && !FitsDecimal(r, to)) return OverflowError(ctx, SourceName(src), "numeric");
        if (to.ty == Ty::Money) {
            const bool small = IsBase(to.name, "smallmoney");
            Int128 n;
            if (DecimalOfDouble(r, 4, n) != DecStatus::Ok || !MoneyFits(n, small))
                return OverflowError(ctx, SourceName(src), small ? "smallmoney" : "money");
        }
        if (to.ty == Ty::Num && vt == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
        if (to.ty == Ty::Num && scale == 0 && std::fabs(r) < 9.2e18) return sqlite3_result_int64(ctx, int64_t(r));
        return sqlite3_result_double(ctx, r);
    }
    case Ty::DateTime: {
        DateParts p;
        // An empty text is T-SQL's day zero, 1900-01-01.
        bool ok = vt == SQLITE_TEXT ? (Trim(TextArg(v)).empty() ||
                                       (styled ? ParseStyledDate(TextArg(v), style, p) : ParseDate(TextArg(v), p)))
                                    : DateOf(v, p);
        if (!ok) return vt == SQLITE_TEXT ? DateError(ctx, TextArg(v)) : DateError(ctx);
        const std::string base = BaseName(to.name);
        if (base == "smalldatetime") {
            // To the nearest minute: 29.998 seconds down, 29.999 (a datetime's 30.000) up.
            int64_t secs = SecondsOf(p) + 30;
            secs -= ((secs % 60) + 60) % 60;
            p = FromSeconds(secs);
        } else if (base == "date") {
            p.h = p.mi = p.s = p.ms = 0;
        }
        // A datetime from 1753, a smalldatetime from 1900-01-01 to 2079-06-06.
        const bool small = base == "smalldatetime";
        if ((base == "datetime" && p.y < kFirstDateTimeYear) ||
            (small && (p.y < kFirstSmallDateTimeYear ||
                       DaysFromCivil(p.y, p.mo, p.d) >
                           DaysFromCivil(kLastSmallDateTimeDay.y, kLastSmallDateTimeDay.mo, kLastSmallDateTimeDay.d)))) {
            if (TryMode(ctx)) return;
            if (vt != SQLITE_TEXT) return OverflowError(ctx, "expression", base);
            const std::string msg = "The conversion of a varchar data type to a " + base +
                                    " data type resulted in an out-of-range value.";
            return sqlite3_result_error(ctx, msg.c_str(), -1);
        }
        return ResultText(ctx, FormatDate(p));
    }
    default: sqlite3_result_value(ctx, v);
    }
}

// tsql_store(type, value, NULL, src): a value kept in an integer or bit
// column, as T-SQL converts it there. A whole number that fits is kept as
// it is; anything else goes the way of CONVERT (a text that is no number,
// or a number past the type's range, fails).
void FnStore(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        struct Kept {
            std::string decl;
            int64_t lo = 0, hi = -1;
            bool bit = false;
        };
        thread_local Kept kept[4];
        thread_local unsigned next = 0;
        const std::string_view decl = TextArg(argv[0]);
        const Kept* k = nullptr;
        for (const Kept& x : kept)
            if (x.hi >= x.lo && x.decl == decl) k = &x;
        if (!k) {
            Kept& x = kept[next++ % std::size(kept)];
            x.decl.assign(decl);
            x.bit = BaseName(decl) == "bit";
            const IntegerType& range = IntegerNamed(BaseName(decl));
            x.lo = x.bit ? 0 : range.lo;
            x.hi = x.bit ? 1 : range.hi;
            k = &x;
        }
        const int64_t v = sqlite3_value_int64(argv[1]);
        if (v >= k->lo && v <= k->hi) return sqlite3_result_value(ctx, argv[1]);
        if (k->bit) return sqlite3_result_int(ctx, 1);
    }
    FnConvert(ctx, argc, argv);
}

// tsql_fit(value, n, kind [, pad]): a text kept in a column of n characters
// ('n') or bytes ('v'). Blanks past the end are dropped; anything else
// that does not fit fails as T-SQL fails it. pad 1: a char(n) or nchar(n)
// column's, padded with blanks to n.
void FnFit(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    const std::string_view s = TextArg(argv[0]);
    const int64_t n = sqlite3_value_int64(argv[1]);
    const bool wide = TextArg(argv[2]) == "n";
    if (argc > 3 && sqlite3_value_int(argv[3]) != 0 && TextUnits(s, wide) < n)
        return ResultText(ctx, PadToUnits(std::string(s), n, wide));
    if (int64_t(s.size()) <= n) return sqlite3_result_value(ctx, argv[0]);   // no more units than bytes
    if (TextUnits(s, wide) <= n) return sqlite3_result_value(ctx, argv[0]);
    std::string_view kept = s;
    while (!kept.empty() && kept.back() == ' ' && TextUnits(kept, wide) > n) kept.remove_suffix(1);
    if (TextUnits(kept, wide) > n)
        return sqlite3_result_error(ctx, "String or binary data would be truncated.", -1);
    ResultText(ctx, std::string(kept));
}

// tsql_recursion(level, most): the level of a recursive WITH's next rows,
// failing past the most it may go.
void FnRecursion(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int64_t level = sqlite3_value_int64(argv[0]) + 1, most = sqlite3_value_int64(argv[1]);
    if (most > 0 && level > most) {
        const std::string msg = "The statement terminated. The maximum recursion " + std::to_string(most) +
                                " has been exhausted before statement completion.";
        return sqlite3_result_error(ctx, msg.c_str(), -1);
    }
    sqlite3_result_int64(ctx, level);
}

// tsql_many(): a subquery used as a value gave more than one row.
void FnMany(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_error(ctx,
                         "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, "
                         "<, <= , >, >= or when the subquery is used as an expression.",
                         -1);
}

// ---------------------------------------------------------------- date functions

int WeekIndex(int64_t days) {
    // Weeks begin on Sunday; 1970-01-04 was a Sunday.
    int64_t x = days - 3;
    return int(x >= 0 ? x / 7 : -((-x + 6) / 7));
}

int Weekday(int64_t days) {   // 1 = Sunday
    int64_t w = (days + 4) % 7;
    if (w < 0) w += 7;
    return int(w) + 1;
}

// dateFirst: the first day of the week, 1 Monday to 7 Sunday (SET DATEFIRST).
bool DatePartValue(const std::string& part, const DateParts& p, int64_t& out, int dateFirst = 7) {
    int64_t days = DaysFromCivil(p.y, p.mo, p.d);
    auto weekday = [&](int64_t d) { return (Weekday(d) - 1 + 7 - dateFirst) % 7 + 1; };
    if (dateFirst != 7 && part == "weekday") {
        out = weekday(days);
        return true;
    }
    if (dateFirst != 7 && part == "week") {
        const int64_t jan1 = DaysFromCivil(p.y, 1, 1);
        out = (days - jan1 + weekday(jan1) - 1) / 7 + 1;
        return true;
    }
    if (part == "year") out = p.y;
    else if (part == "quarter") out = (p.mo - 1) / 3 + 1;
    else if (part == "month") out = p.mo;
    else if (part == "dayofyear") out = days - DaysFromCivil(p.y, 1, 1) + 1;
    else if (part == "day") out = p.d;
    else if (part == "week") out = WeekIndex(days) - WeekIndex(DaysFromCivil(p.y, 1, 1)) + 1;
    else if (part == "weekday") out = Weekday(days);
    else if (part == "hour") out = p.h;
    else if (part == "minute") out = p.mi;
    else if (part == "second") out = p.s;
    else if (part == "millisecond") out = p.ms;
    else if (part == "microsecond") out = int64_t(p.ms) * 1000;
    else if (part == "nanosecond") out = int64_t(p.ms) * 1000000;
    else if (part == "iso_week") {
        // The week (Monday to Sunday) of the year its Thursday falls in.
        const int64_t monday0 = ((days + 3) % 7 + 7) % 7;   // days since Monday
        const int64_t thursday = days - monday0 + 3;
        int y, m, d;
        CivilFromDays(thursday, y, m, d);
        out = (thursday - DaysFromCivil(y, 1, 1)) / 7 + 1;
    } else return false;
    return true;
}

void FnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateParts p;
    if (!DateOf(argv[1], p)) return DateError(ctx);
    int64_t v;
    const int64_t first = argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_INTEGER ? sqlite3_value_int64(argv[2]) : 7;
    if (!DatePartValue(std::string(TextArg(argv[0])), p, v, first >= 1 && first <= 7 ? int(first) : 7))
        return sqlite3_result_error(ctx, "Invalid date part.", -1);
    sqlite3_result_int64(ctx, v);
}

// tsql_datefirst(): the session's SET DATEFIRST, 7 without a session.
void FnDateFirst(sqlite3_context* ctx, int, sqlite3_value**) {
    const int* first = static_cast<const int*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, first ? *first : 7);
}

void FnDateName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateParts p;
    if (!DateOf(argv[1], p)) return DateError(ctx);
    std::string part(TextArg(argv[0]));
    // Names in the session's language, Simplified Chinese: months are their
    // two-digit numbers there, days 星期一 to 星期日.
    static const char* const kChineseDays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    if (part == "month") {
        char mm[4];
        std::snprintf(mm, sizeof mm, "%02d", p.mo);
        return ResultText(ctx, mm);
    }
    if (part == "weekday") return ResultText(ctx, kChineseDays[Weekday(DaysFromCivil(p.y, p.mo, p.d)) - 1]);
    int64_t v;
    if (!DatePartValue(part, p, v)) return sqlite3_result_error(ctx, "Invalid date part.", -1);
    ResultText(ctx, std::to_string(v));
}

void FnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // A text is read as a datetime2: its milliseconds as written.
    DateParts a, b;
    auto read = [](sqlite3_value* v, DateParts& p) {
        return sqlite3_value_type(v) == SQLITE_TEXT ? ParseDate(TextArg(v), p, nullptr, true) : DateOf(v, p);
    };
    if (!read(argv[1], a) || !read(argv[2], b)) return DateError(ctx);
    std::string part(TextArg(argv[0]));
    int64_t da = DaysFromCivil(a.y, a.mo, a.d), db = DaysFromCivil(b.y, b.mo, b.d);
    int64_t r;
    if (part == "year") r = b.y - a.y;
    else if (part == "quarter") r = (b.y * 4 + (b.mo - 1) / 3) - (a.y * 4 + (a.mo - 1) / 3);
    else if (part == "month") r = (b.y * 12 + b.mo) - (a.y * 12 + a.mo);
    else if (part == "day" || part == "dayofyear" || part == "weekday") r = db - da;
    else if (part == "week") r = WeekIndex(db) - WeekIndex(da);
    else if (part == "hour") r = (db * 24 + b.h) - (da * 24 + a.h);
    else if (part == "minute") r = (db * 1440 + b.h * 60 + b.mi) - (da * 1440 + a.h * 60 + a.mi);
    else if (part == "second") r = SecondsOf(b) - SecondsOf(a);
    else if (part == "millisecond") r = (SecondsOf(b) - SecondsOf(a)) * 1000 + (b.ms - a.ms);
    else if (part == "microsecond" || part == "nanosecond")
        r = ((SecondsOf(b) - SecondsOf(a)) * 1000 + (b.ms - a.ms)) * (part == "microsecond" ? 1000 : 1000000);
    else return sqlite3_result_error(ctx, "Invalid date part.", -1);
    // DATEDIFF gives an int; DATEDIFF_BIG (a fourth argument) a bigint.
    if (argc < 4 && (r < INT32_MIN || r > INT32_MAX))
        return sqlite3_result_error(ctx,
                                    "The datediff function resulted in an overflow. The number of dateparts separating "
                                    "two date/time instances is too large. Try to use datediff with a less precise "
                                    "datepart.",
                                    -1);
    sqlite3_result_int64(ctx, r);
}

void FnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    DateParts p;
    if (!DateOf(argv[2], p)) return DateError(ctx);
    std::string part(TextArg(argv[0]));
    double nd = sqlite3_value_double(argv[1]);
    int64_t n = int64_t(std::trunc(nd));
    if (part == "year" || part == "quarter" || part == "month") {
        int64_t months = part == "year" ? n * 12 : part == "quarter" ? n * 3 : n;
        int64_t total = int64_t(p.y) * 12 + (p.mo - 1) + months;
        p.y = int(total >= 0 ? total / 12 : -((-total + 11) / 12));
        p.mo = int(total - int64_t(p.y) * 12) + 1;
        if (p.y < kFirstDateTimeYear || p.y > 9999)
            return sqlite3_result_error(ctx, "Adding a value to a 'datetime' column caused an overflow.", -1);
        p.d = std::min(p.d, DaysInMonth(p.y, p.mo));
        return ResultText(ctx, FormatDate(p));
    }
    int64_t secs = SecondsOf(p);
    int ms = p.ms;
    if (part == "day" || part == "dayofyear" || part == "weekday") secs += n * 86400;
    else if (part == "week") secs += n * 7 * 86400;
    else if (part == "hour") secs += n * 3600;
    else if (part == "minute") secs += n * 60;
    else if (part == "second") secs += n;
    else if (part == "millisecond") {
        int64_t total = p.ms + n;
        int64_t whole = total >= 0 ? total / 1000 : -((-total + 999) / 1000);
        secs += whole;
        ms = int(total - whole * 1000);
    } else return sqlite3_result_error(ctx, "Invalid date part.", -1);
    DateParts q = FromSeconds(secs);
    q.ms = ms;
    if (q.y < kFirstDateTimeYear || q.y > 9999)
        return sqlite3_result_error(ctx, "Adding a value to a 'datetime' column caused an overflow.", -1);
    ResultText(ctx, FormatDate(q));
}

// ---------------------------------------------------------------- text functions

void FnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) return sqlite3_result_error(ctx, "Invalid length parameter passed to the left function.", -1);
    std::string_view s = TextArg(argv[0]);
    std::vector<size_t> starts = CharStarts(s);
    int64_t chars = int64_t(starts.size()) - 1;
    ResultText(ctx, std::string(s.substr(0, n >= chars ? s.size() : starts[size_t(n)])));
}

void FnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) return sqlite3_result_error(ctx, "Invalid length parameter passed to the right function.", -1);
    std::string_view s = TextArg(argv[0]);
    std::vector<size_t> starts = CharStarts(s);
    int64_t chars = int64_t(starts.size()) - 1;
    size_t from = n >= chars ? 0 : starts[size_t(chars - n)];
    ResultText(ctx, std::string(s.substr(from)));
}

void FnSubstring(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    int64_t start = sqlite3_value_int64(argv[1]), len = sqlite3_value_int64(argv[2]);
    if (len < 0) return sqlite3_result_error(ctx, "Invalid length parameter passed to the substring function.", -1);
    std::string_view s = TextArg(argv[0]);
    std::vector<size_t> starts = CharStarts(s);
    int64_t chars = int64_t(starts.size()) - 1;
    int64_t first = std::max<int64_t>(start, 1);
    int64_t last = start + len - 1;   // inclusive, 1-based
    if (last > chars) last = chars;
    if (last < first) return ResultText(ctx, "");
    ResultText(ctx, std::string(s.substr(starts[size_t(first - 1)], starts[size_t(last)] - starts[size_t(first - 1)])));
}

void FnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::string_view needle = TextArg(argv[0]), hay = TextArg(argv[1]);
    if (needle.empty()) return sqlite3_result_int(ctx, 0);
    std::vector<size_t> starts = CharStarts(hay);
    int64_t from = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (from < 1) from = 1;
    if (from > int64_t(starts.size()) - 1) return sqlite3_result_int(ctx, 0);
    size_t at = FindText(hay, needle, starts[size_t(from - 1)], nullptr);
    if (at == std::string_view::npos) return sqlite3_result_int(ctx, 0);
    int64_t pos = int64_t(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin()) + 1;
    sqlite3_result_int64(ctx, pos);
}

void FnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::string_view s = TextArg(argv[0]), from = TextArg(argv[1]), to = TextArg(argv[2]);
    if (from.empty()) return ResultText(ctx, std::string(s));
    std::string out;
    size_t i = 0;
    for (;;) {
        size_t matched = 0;
        size_t at = FindText(s, from, i, &matched);
        if (at == std::string_view::npos) break;
        out.append(s.substr(i, at - i));
        out.append(to);
        i = at + matched;
    }
    out.append(s.substr(i));
    ResultText(ctx, out);
}

void FnReplicate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) return sqlite3_result_null(ctx);
    std::string_view s = TextArg(argv[0]);
    if (double(s.size()) * double(n) > 64.0 * 1024 * 1024)
        return sqlite3_result_error(ctx, "REPLICATE would make a text too long.", -1);
    std::string out;
    out.reserve(s.size() * size_t(n));
    for (int64_t i = 0; i < n; ++i) out.append(s);
    ResultText(ctx, out);
}

void FnReverse(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::string_view s = TextArg(argv[0]);
    std::vector<size_t> starts = CharStarts(s);
    std::string out;
    for (size_t k = starts.size() - 1; k > 0; --k) out.append(s.substr(starts[k - 1], starts[k] - starts[k - 1]));
    ResultText(ctx, out);
}

void FnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    double d = sqlite3_value_double(argv[0]);
    int len = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    int dec = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    if (len <= 0 || len > 8000) return sqlite3_result_null(ctx);
    dec = std::max(0, std::min(dec, 16));
    std::string s = FormatNumber(RoundDecimal(d, dec), dec);
    if (int(s.size()) > len) {
        // Fewer decimals first, then stars, as T-SQL does.
        std::string whole = FormatNumber(RoundDecimal(d, 0), 0);
        if (int(whole.size()) > len) return ResultText(ctx, std::string(size_t(len), '*'));
        int room = len - int(whole.size()) - 1;
        s = room > 0 ? FormatNumber(RoundDecimal(d, room), room) : whole;
    }
    ResultText(ctx, std::string(size_t(len) - s.size(), ' ') + s);
}

void FnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_result_int(ctx, 1);
    if (t != SQLITE_TEXT) return sqlite3_result_int(ctx, 0);
    std::string_view s = Trim(TextArg(argv[0]));
    size_t i = 0;
    // A sign and a currency symbol, either order; alone they count as numbers too.
    auto symbol = [&](size_t at) -> size_t {
        if (at >= s.size()) return 0;
        if (s[at] == '$' || s[at] == '+' || s[at] == '-') return 1;
        if (s.substr(at, 2) == "\xC2\xA5") return 2;        // yen/yuan sign
        if (s.substr(at, 3) == "\xEF\xBF\xA5") return 3;    // its full-width form
        return 0;
    };
    for (int k = 0; k < 2; ++k) i += symbol(i);
    if (i > 0 && i == s.size()) return sqlite3_result_int(ctx, 1);
    size_t digits = 0;
    const size_t body = i;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ',')) digits += s[i++] != ',';
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
    }
    // Money takes a point or commas without a digit ('.' is 0.00), so ISNUMERIC does.
    bool ok = digits > 0 || (i > body && i == s.size());
    if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t e = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        ok = i > e;
    }
    sqlite3_result_int(ctx, ok && i == s.size() ? 1 : 0);
}

void FnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DateParts p;
    // (A datetime's years only.)
    sqlite3_result_int(ctx, sqlite3_value_type(argv[0]) == SQLITE_TEXT && ParseDate(TextArg(argv[0]), p) &&
                                    p.y >= kFirstDateTimeYear
                                ? 1
                                : 0);
}

// ROUND of a whole number to n places (left of the point when n < 0), cut
// toward zero with truncate; with a type (precision, scale) the result must
// fit it.
void RoundWhole(sqlite3_context* ctx, int64_t v, int n, bool truncate, const int* type) {
    if (n >= 0) return sqlite3_result_int64(ctx, v);
    int64_t p = 1;
    for (int i = 0; i < -n && p < INT64_MAX / 10; ++i) p *= 10;
    int64_t q = v / p * p;
    int64_t rem = v - q;
    if (!truncate && (rem >= 0 ? rem : -rem) * 2 >= p) q += v < 0 ? -p : p;
    if (type) {
        SType t;
        t.ty = Ty::Num;
        t.prec = type[0];
        t.scale = type[1];
        if (!FitsDecimal(double(q), t)) return OverflowError(ctx, "expression", "numeric");
    }
    sqlite3_result_int64(ctx, q);
}

// ROUND of the exact x at scale places to n places, the result a decimal of
// precision prec at that scale.
void RoundExact(sqlite3_context* ctx, Int128 x, int scale, int n, bool truncate, int prec) {
    const int drop = scale - n;
    // The rounded value at the places it keeps, when it keeps some:
    // the same value in the same form, with no zeros past them to
    // strip again.
    Int128 kept = x;
    int keptScale = scale;
    if (drop > 38) x = kept = 0;
    else if (drop > 0) {
        Int128 unit = 1;
        for (int i = 0; i < drop; ++i) unit *= 10;
        Int128 q = x / unit;
        const Int128 r = x - q * unit;   // one division of 128 bits, not two
        if (!truncate && (r < 0 ? -r : r) * 2 >= unit) q += x < 0 ? -1 : 1;
        x = q * unit;
        // (A whole number, or one past 15 digits, keeps its form at the scale it had.)
        if (n > 0 && (q < 0 ? -q : q) < Int128(1000000000000000)) kept = q, keptScale = n;
        else kept = x;
    }
    if (!DecimalFits(x, prec)) return OverflowError(ctx, "expression", "numeric");
    DecimalResult(ctx, kept, keptScale);
}

}  // namespace

void RoundDecimalResult(sqlite3_context* ctx, Int128 x, int scale, int n, bool cut, int prec) {
    // As ROUND meets the value in the form it is handed on in: a whole number
    // within 64 bits as an INTEGER.
    Int128 unit = 1;
    for (int i = 0; i < scale; ++i) unit *= 10;
    const Int128 whole = x / unit;
    if (whole * unit == x && whole >= INT64_MIN && whole <= INT64_MAX) {
        const int type[2] = {prec, scale};
        return RoundWhole(ctx, int64_t(whole), n, cut, type);
    }
    RoundExact(ctx, x, scale, n, cut, prec);
}

namespace {

void FnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    int n = sqlite3_value_int(argv[1]);
    bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const int type[2] = {argc > 4 ? sqlite3_value_int(argv[3]) : 0, argc > 4 ? sqlite3_value_int(argv[4]) : 0};
        return RoundWhole(ctx, sqlite3_value_int64(argv[0]), n, truncate, argc > 4 ? type : nullptr);
    }
    if (argc > 4) {
        // tsql_round(x, n, cut, precision, scale): the result keeps x's decimal type.
        const int prec = sqlite3_value_int(argv[3]), scale = sqlite3_value_int(argv[4]);
        Int128 x;
        const DecStatus st = DecimalOfValue(argv[0], scale, x);
        if (st == DecStatus::Overflow) return OverflowError(ctx, "expression", "numeric");
        if (st == DecStatus::Ok) return RoundExact(ctx, x, scale, n, truncate, prec);
    }
    double d = sqlite3_value_double(argv[0]);
    const double r = truncate ? TruncDecimal(d, n) : RoundDecimal(d, n);
    if (argc > 4) {
        // tsql_round(x, n, cut, precision, scale): the result keeps x's decimal type.
        SType t;
        t.ty = Ty::Num;
        t.prec = sqlite3_value_int(argv[3]);
        t.scale = sqlite3_value_int(argv[4]);
        if (!FitsDecimal(r, t)) return OverflowError(ctx, "expression", "numeric");
    }
    sqlite3_result_double(ctx, r);
}

// ---------------------------------------------------------------- exact arithmetic

void DivideByZero(sqlite3_context* ctx) { sqlite3_result_error(ctx, "Divide by zero error encountered.", -1); }

// What a kind of tsql_div and tsql_mod says of the operands' types: 0
// integers, 1 float, 2 an exact number of the given scale, 3 decided by the
// values (integers when both are).
bool IntegerOperands(int kind, sqlite3_value** argv) {
    if (kind == 0) return true;
    if (kind != 3) return false;
    return sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER;
}

// An integer quotient by -1 past its type's range (the least value of the
// type divided by -1): code is the type's size in bytes, 0 where not known.
bool QuotientOverflows(sqlite3_context* ctx, int code, double q) {
    if (code != 1 && code != 2 && code != 4) return false;
    const IntegerType& t = IntegerOfSize(code);
    if (q >= double(t.lo) && q <= double(t.hi)) return false;
    IntegerOverflow(ctx, "expression", t.name, int64_t(q));
    return true;
}

// tsql_div(a, b, kind, scale): T-SQL's division. Integers divide as integers
// (cut toward zero; scale is then the quotient's integer type as tsql_int
// takes it); an exact quotient is cut at its scale; a divisor of zero fails.
void FnDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int kind = sqlite3_value_int(argv[2]);
    if (IntegerOperands(kind, argv) && sqlite3_value_type(argv[0]) == SQLITE_INTEGER &&
        sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        if (b == 0) return DivideByZero(ctx);
        if (a == INT64_MIN && b == -1) return OverflowError(ctx, "expression", "bigint");
        if (b == -1 && kind == 0 && QuotientOverflows(ctx, sqlite3_value_int(argv[3]), -double(a))) return;
        return sqlite3_result_int64(ctx, a / b);
    }
    const double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
    if (b == 0) return DivideByZero(ctx);
    if (IntegerOperands(kind, argv)) {
        const double q = std::trunc(a / b);
        if (kind == 0 && QuotientOverflows(ctx, sqlite3_value_int(argv[3]), q)) return;
        return sqlite3_result_double(ctx, q);
    }
    if (kind == 2) return sqlite3_result_double(ctx, TruncDecimal(a / b, sqlite3_value_int(argv[3])));
    if (kind == 1 && !std::isfinite(a / b)) return OverflowError(ctx, "expression", "float");
    sqlite3_result_double(ctx, a / b);
}

// tsql_mod(a, b, kind, scale): T-SQL's %, of exact numbers with places too;
// the result has the dividend's sign; a divisor of zero fails.
void FnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int kind = sqlite3_value_int(argv[2]);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        if (b == 0) return DivideByZero(ctx);
        if (b == -1) return sqlite3_result_int64(ctx, 0);
        return sqlite3_result_int64(ctx, a % b);
    }
    const double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
    if (b == 0) return DivideByZero(ctx);
    if (IntegerOperands(kind, argv)) {
        // Integers kept as reals: their whole parts.
        if (std::trunc(b) == 0) return DivideByZero(ctx);
        return sqlite3_result_double(ctx, std::fmod(std::trunc(a), std::trunc(b)));
    }
    const double r = std::fmod(a, b);
    if (kind == 2) return sqlite3_result_double(ctx, RoundDecimal(r, sqlite3_value_int(argv[3])));
    sqlite3_result_double(ctx, r);
}

// tsql_float(x): the result of float arithmetic or a float SUM or AVG,
// failing as T-SQL fails where it passes float's range (a double gives
// infinity there).
void FnFloat(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT && !std::isfinite(sqlite3_value_double(argv[0])))
        return OverflowError(ctx, "expression", "float");
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_int(x, type): the result of integer arithmetic, failing as T-SQL
// fails when it is past the range of its type: its size in bytes (1 tinyint,
// 2 smallint, 4 int, 8 bigint) or, as views made before kept it, its name.
void FnInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return sqlite3_result_null(ctx);
    const IntegerType& type = sqlite3_value_type(argv[1]) == SQLITE_INTEGER ? IntegerOfSize(sqlite3_value_int(argv[1]))
                                                                              : IntegerNamed(TextArg(argv[1]));
    const int64_t lo = type.lo, hi = type.hi;
    const char* name = type.name;
    if (t == SQLITE_INTEGER) {
        const int64_t x = sqlite3_value_int64(argv[0]);
        if (x < lo || x > hi) return IntegerOverflow(ctx, "expression", name, x);
        return sqlite3_result_int64(ctx, x);
    }
    // SQLite gives a real where 64 bits overflow (2^63 and past); a text or
    // real here is no integer result.
    const double d = sqlite3_value_double(argv[0]);
    if (t == SQLITE_FLOAT && !(d >= double(lo) && d < double(hi) + 1.0)) return OverflowError(ctx, "expression", name);
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_calc(program, value, ...): integer arithmetic nested too deep for
// SQLite's parser, worked out step by step as tsql_int checks each step
// (the program is described where the translator writes it).
void FnCalc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    struct Value {
        bool null;
        int64_t x;
    };
    Value stack[128];
    int depth = 0, next = 1;
    const std::string_view prog = TextArg(argv[0]);
    for (size_t i = 0; i < prog.size(); ++i) {
        const char c = prog[i];
        if (c == 'v') {
            if (next >= argc || depth >= 128) return sqlite3_result_error(ctx, "tsql_calc: bad program", -1);
            sqlite3_value* v = argv[next++];
            const int t = sqlite3_value_type(v);
            stack[depth++] = {t == SQLITE_NULL,
                              t == SQLITE_FLOAT ? int64_t(std::trunc(sqlite3_value_double(v))) : sqlite3_value_int64(v)};
            continue;
        }
        if (i + 1 >= prog.size() || depth < (c == 'n' ? 1 : 2))
            return sqlite3_result_error(ctx, "tsql_calc: bad program", -1);
        const IntegerType& type = IntegerOfSize(prog[++i] - '0');
        __int128 r;
        Value& a = stack[c == 'n' ? depth - 1 : depth - 2];
        if (c == 'n') {
            if (a.null) continue;
            r = -__int128(a.x);
        } else {
            const Value b = stack[--depth];
            if (a.null || b.null) {
                a.null = true;
                continue;
            }
            r = c == '+' ? __int128(a.x) + b.x : c == '-' ? __int128(a.x) - b.x : __int128(a.x) * b.x;
        }
        if (r < type.lo || r > type.hi) {
            const int64_t shown = r > INT64_MAX ? INT64_MAX : r < INT64_MIN ? INT64_MIN : int64_t(r);
            return IntegerOverflow(ctx, "expression", type.name, shown);
        }
        a.x = int64_t(r);
    }
    if (depth != 1) return sqlite3_result_error(ctx, "tsql_calc: bad program", -1);
    if (stack[0].null) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, stack[0].x);
}

// A part's statement prepared: one query that changes nothing; nullptr with
// the error said to ctx.
sqlite3_stmt* PreparePart(sqlite3_context* ctx, std::string_view sql) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK) {
        sqlite3_finalize(st);
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return nullptr;
    }
    if (!st || !sqlite3_stmt_readonly(st) || tail != sql.data() + sql.size()) {
        sqlite3_finalize(st);
        sqlite3_result_error(ctx, "tsql_eval: not one query", -1);
        return nullptr;
    }
    return st;
}

// tsql_eval(statement, value, ...): a part of an expression too deep for
// SQLite's parser, written by the translator as a statement of its own
// (SELECT <part>, its values as ?1, ?2, ...), worked out on this connection.
// Each part's statement is prepared once for the statement that calls it.
void FnEval(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    PartStatements* parts = runningParts;
    PartStatements* made = nullptr;   // given to SQLite at the end
    sqlite3_stmt* st = nullptr;
    if (parts) {
        const std::string_view sql = TextArg(argv[0]);
        auto it = parts->inner.find(std::string(sql));
        if (it != parts->inner.end()) {
            st = it->second;
        } else {
            if (!(st = PreparePart(ctx, sql))) return;
            parts->inner.emplace(std::string(sql), st);
        }
    } else {
        parts = static_cast<PartStatements*>(sqlite3_get_auxdata(ctx, 0));
        if (!parts) {
            sqlite3_stmt* own = PreparePart(ctx, TextArg(argv[0]));
            if (!own) return;
            parts = made = new PartStatements;
            made->own = own;
        }
        st = parts->own;
    }
    const int n = std::min(argc - 1, sqlite3_bind_parameter_count(st));
    for (int i = 1; i <= n; ++i) sqlite3_bind_value(st, i, argv[i]);
    PartStatements* const outer = runningParts;
    runningParts = parts;
    const int rc = sqlite3_step(st);
    runningParts = outer;
    if (rc == SQLITE_ROW) sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else if (rc == SQLITE_DONE) sqlite3_result_null(ctx);
    else {
        // Its own error, and its own kind (an interrupt stays an interrupt).
        sqlite3_result_error(ctx, sqlite3_errmsg(sqlite3_context_db_handle(ctx)), -1);
        if (rc != SQLITE_ERROR) sqlite3_result_error_code(ctx, rc);
    }
    sqlite3_reset(st);
    // Last: SQLite may let them go at once.
    if (made) sqlite3_set_auxdata(ctx, 0, made, [](void* p) { delete static_cast<PartStatements*>(p); });
}

// tsql_math(x, f): SQRT, LOG (ln) or LOG10 of a float; outside the
// function's domain T-SQL's error, not NULL.
void FnMath(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const double x = sqlite3_value_double(argv[0]);
    const std::string_view f = TextArg(argv[1]);
    const double r = f == "sqrt" ? std::sqrt(x) : f == "ln" ? std::log(x) : std::log10(x);
    if (std::isnan(r) || std::isinf(r)) return sqlite3_result_error(ctx, "An invalid floating point operation occurred.", -1);
    sqlite3_result_double(ctx, r);
}

// tsql_power(x, y, type): POWER gives the first argument's type: integers
// cut to a whole number, a decimal rounded to its scale, money to four places.
void FnPower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const double r = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
    const SType& to = TypeArg(argv[2]);
    if (std::isnan(r) || std::isinf(r)) return sqlite3_result_error(ctx, "An invalid floating point operation occurred.", -1);
    if (to.ty == Ty::Int) {
        const IntegerType& range = IntegerNamed(BaseName(to.name) == "bigint" ? "bigint" : "int");
        const int64_t lo = range.lo, hi = range.hi;
        const double w = std::trunc(r);
        if (!(w >= double(lo) && w <= double(hi))) return OverflowError(ctx, "expression", BaseName(to.name));
        return sqlite3_result_int64(ctx, int64_t(w));
    }
    if (to.ty == Ty::Money) return sqlite3_result_double(ctx, RoundDecimal(r, 4));
    if (to.ty == Ty::Num) {
        const double x = RoundDecimal(r, to.scale);
        if (!FitsDecimal(x, to)) return OverflowError(ctx, "expression", "numeric");
        return sqlite3_result_double(ctx, x);
    }
    sqlite3_result_double(ctx, r);
}

// tsql_datearith(a, b, sign): a datetime plus or minus another, each read as
// its days since 1900-01-01: the difference of two moments one day apart is
// 1900-01-02.
void FnDateArith(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    DateParts a, b;
    if (!DateOf(argv[0], a) || !DateOf(argv[1], b)) return DateError(ctx);
    const int sign = sqlite3_value_int(argv[2]) < 0 ? -1 : 1;
    auto ms = [](const DateParts& p) { return (SecondsOf(p) - k1900 * 86400) * 1000 + p.ms; };
    const int64_t total = ms(a) + sign * ms(b) + k1900 * 86400 * 1000;
    const int64_t secs = total >= 0 ? total / 1000 : -((-total + 999) / 1000);
    DateParts q = FromSeconds(secs);
    q.ms = int(total - secs * 1000);
    if (q.y < 1753 || q.y > 9999) return sqlite3_result_error(ctx, "Adding a value to a 'datetime' column caused an overflow.", -1);
    ResultText(ctx, FormatDate(q));
}

// tsql_datalength(x, kind): the bytes of a text as the server keeps it: 'n'
// two a UTF-16 unit (nvarchar), 'v' one a character of code page 936's single
// bytes and two of its double ones (varchar).
void FnDataLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (t == SQLITE_BLOB) return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    const std::string_view s = TextArg(argv[0]);
    const bool wide = TextArg(argv[1]) == "n";
    int64_t n = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t len = CharLen(static_cast<unsigned char>(s[i]));
        n += wide ? (len == 4 ? 4 : 2) : (len == 1 ? 1 : 2);
        i += len;
    }
    sqlite3_result_int64(ctx, n);
}

// ---------------------------------------------------------------- LIKE

// tsql_like_padded: the match expression's trailing spaces are not
// significant, as T-SQL matches non-Unicode arguments.
void FnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    long esc = -1;
    if (argc > 2) {
        std::string_view e = TextArg(argv[2]);
        size_t i = 0;
        if (!e.empty()) esc = long(NextCodePoint(e, i));
        if (e.empty() || i != e.size())
            return sqlite3_result_error(ctx, "The escape character must be one character.", -1);
    }
    const bool padded = sqlite3_user_data(ctx) != nullptr;
    // A statement's pattern is read once for all its rows.
    const std::string_view pattern = TextArg(argv[1]);
    auto* kept = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
    if (!kept || !kept->Is(pattern, esc, padded)) {
        kept = new LikePattern(pattern, esc, padded);
        sqlite3_set_auxdata(ctx, 1, kept, [](void* p) { delete static_cast<LikePattern*>(p); });
        kept = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
        if (!kept) return sqlite3_result_int(ctx, LikeText(TextArg(argv[0]), pattern, esc, padded) ? 1 : 0);
    }
    sqlite3_result_int(ctx, kept->Matches(TextArg(argv[0])) ? 1 : 0);
}

void FnPatIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::string_view pat = TextArg(argv[0]), s = TextArg(argv[1]);
    if (pat.empty() || pat[0] != '%') return sqlite3_result_int(ctx, LikeText(s, pat, -1, false) ? 1 : 0);
    size_t rest = pat.find_first_not_of('%');
    if (rest == std::string_view::npos) return sqlite3_result_int(ctx, s.empty() ? 0 : 1);
    std::vector<size_t> starts = CharStarts(s);
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        if (LikeText(s.substr(starts[k]), pat.substr(rest), -1, false)) return sqlite3_result_int64(ctx, int64_t(k) + 1);
    sqlite3_result_int(ctx, 0);
}

void FnNewId(sqlite3_context* ctx, int, sqlite3_value**) {
    unsigned char b[16];
    sqlite3_randomness(16, b);
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    ResultText(ctx, buf);
}

// ---------------------------------------------------------------- catalog

// "[dbo].[T]", "dbo.T", "tempdb..#t" -> "T" / "#t"
std::string ObjectNameOf(std::string_view text) {
    std::vector<std::string> parts;
    std::string cur;
    bool inBracket = false, inQuote = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inBracket) {
            if (c == ']') {
                if (i + 1 < text.size() && text[i + 1] == ']') { cur += ']'; ++i; }
                else inBracket = false;
            } else {
                cur += c;
            }
        } else if (inQuote) {
            if (c == '"') inQuote = false;
            else cur += c;
        } else if (c == '[') {
            inBracket = true;
        } else if (c == '"') {
            inQuote = true;
        } else if (c == '.') {
            parts.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts.back();
}

// The kind of a named object ("table", "view", "trigger", "procedure") or "".
std::string ObjectKind(sqlite3* db, const std::string& name) {
    const char* sql = !name.empty() && name[0] == '#'
                          ? "SELECT type FROM temp.sqlite_schema WHERE name = ?1 COLLATE NOCASE AND type IN "
                            "('table','view','trigger')"
                          : "SELECT type FROM main.sqlite_schema WHERE name = ?1 COLLATE NOCASE AND type IN "
                            "('table','view','trigger')";
    sqlite3_stmt* st = nullptr;
    std::string kind;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    if (kind.empty()) {
        for (const std::string& p : ProcedureNames())
            if (IEquals(p, name)) return "procedure";
    }
    return kind;
}

// OBJECT_ID(name [, type]): with a type (U, V, P, TR), NULL for an object of another type.
void FnObjectId(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string name = ObjectNameOf(TextArg(argv[0]));
    const std::string kind = ObjectKind(sqlite3_context_db_handle(ctx), name);
    if (kind.empty()) return sqlite3_result_null(ctx);
    if (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL) {
        std::string type = Lower(TextArg(argv[1]));
        while (!type.empty() && type.back() == ' ') type.pop_back();
        const char* code = kind == "table" ? "u" : kind == "view" ? "v" : kind == "trigger" ? "tr" : "p";
        if (type != code) return sqlite3_result_null(ctx);
    }
    sqlite3_result_int(ctx, ObjectIdOf(name));
}

// IDENT_CURRENT(table): the last identity value the table gave out, in any
// session; 1 (the seed) before its first row; NULL for a table without one.
void FnIdentCurrent(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string name = ObjectNameOf(TextArg(argv[0]));
    const std::string schema = !name.empty() && name[0] == '#' ? "temp" : "main";
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    bool identity = false;
    const std::string table = "SELECT sql LIKE '%AUTOINCREMENT%' FROM " + schema +
                              ".sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
    if (sqlite3_prepare_v2(db, table.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        identity = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != 0;
    }
    sqlite3_finalize(st);
    if (!identity) return sqlite3_result_null(ctx);
    int64_t seq = 1;
    const std::string last = "SELECT seq FROM " + schema + ".sqlite_sequence WHERE name = ?1 COLLATE NOCASE";
    if (sqlite3_prepare_v2(db, last.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) seq = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_result_int64(ctx, seq);
}

// The table, view, trigger or procedure an object id stands for ("" for none).
std::string ObjectNameOfId(sqlite3* db, int64_t id) {
    std::string found;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM main.sqlite_schema WHERE type IN ('table','view','trigger') "
                           "UNION ALL SELECT name FROM temp.sqlite_schema WHERE type IN ('table','view')",
                           -1, &st, nullptr) == SQLITE_OK) {
        while (found.empty() && sqlite3_step(st) == SQLITE_ROW) {
            const char* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (n && ObjectIdOf(n) == id) found = n;
        }
    }
    sqlite3_finalize(st);
    if (found.empty())
        for (const std::string& p : ProcedureNames())
            if (ObjectIdOf(p) == id) return p;
    return found;
}

// OBJECT_NAME(id): the object's name; NULL for an id no object has.
void FnObjectName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string name = ObjectNameOfId(sqlite3_context_db_handle(ctx), sqlite3_value_int64(argv[0]));
    if (name.empty()) return sqlite3_result_null(ctx);
    ResultText(ctx, name);
}

// COL_NAME(table id, column id): the column's name; NULL where there is none.
void FnColName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const std::string table = ObjectNameOfId(db, sqlite3_value_int64(argv[0]));
    if (table.empty()) return sqlite3_result_null(ctx);
    sqlite3_stmt* st = nullptr;
    std::string name;
    const char* sql = table[0] == '#' ? "SELECT name FROM pragma_table_info(?1, 'temp') WHERE cid = ?2 - 1"
                                      : "SELECT name FROM pragma_table_info(?1) WHERE cid = ?2 - 1";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), int(table.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, sqlite3_value_int64(argv[1]));
        if (sqlite3_step(st) == SQLITE_ROW) name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    if (name.empty()) return sqlite3_result_null(ctx);
    ResultText(ctx, name);
}

void FnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    int64_t id = sqlite3_value_int64(argv[0]);
    std::string prop = Lower(TextArg(argv[1]));
    sqlite3* db = sqlite3_context_db_handle(ctx);
    std::string kind;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name, type FROM main.sqlite_schema WHERE type IN ('table','view','trigger') "
                           "UNION ALL SELECT name, type FROM temp.sqlite_schema WHERE type IN ('table','view')",
                           -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (ObjectIdOf(n) == id) {
                kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                break;
            }
        }
    }
    sqlite3_finalize(st);
    if (kind.empty()) {
        for (const std::string& p : ProcedureNames())
            if (ObjectIdOf(p) == id) kind = "procedure";
    }
    if (kind.empty()) return sqlite3_result_null(ctx);
    if (prop == "isusertable" || prop == "istable") return sqlite3_result_int(ctx, kind == "table");
    if (prop == "isview") return sqlite3_result_int(ctx, kind == "view");
    if (prop == "isprocedure") return sqlite3_result_int(ctx, kind == "procedure");
    if (prop == "istrigger") return sqlite3_result_int(ctx, kind == "trigger");
    sqlite3_result_null(ctx);
}

}  // namespace

int XType(std::string_view decl) {
    SType t = TypeFromDecl(decl);
    std::string d = Lower(decl);
    std::string base = d.substr(0, d.find('('));
    static const std::pair<const char*, int> codes[] = {
        {"int", 56},       {"integer", 56},   {"smallint", 52},  {"tinyint", 48},    {"bigint", 127},
        {"bit", 104},      {"money", 60},     {"smallmoney", 122}, {"decimal", 106}, {"numeric", 108},
        {"float", 62},     {"real", 59},      {"datetime", 61},  {"smalldatetime", 58}, {"char", 175},
        {"varchar", 167},  {"nchar", 239},    {"nvarchar", 231}, {"text", 35},       {"ntext", 99},
        {"image", 34},     {"binary", 173},   {"varbinary", 165}, {"uniqueidentifier", 36}, {"sysname", 231}};
    for (const auto& c : codes)
        if (base == c.first) return c.second;
    (void)t;
    return 0;
}

int ColLength(std::string_view decl) {
    SType t = TypeFromDecl(decl);
    std::string d = Lower(decl);
    std::string base = d.substr(0, d.find('('));
    if (base == "int" || base == "integer" || base == "real" || base == "smallmoney" || base == "smalldatetime") return 4;
    if (base == "smallint") return 2;
    if (base == "tinyint" || base == "bit") return 1;
    if (base == "bigint" || base == "money" || base == "datetime" || base == "float") return 8;
    if (base == "decimal" || base == "numeric") return t.prec <= 9 ? 5 : t.prec <= 19 ? 9 : t.prec <= 28 ? 13 : 17;
    if (base == "date") return 3;
    if (base == "time") return 5;
    if (base == "datetime2" || base == "timestamp" || base == "rowversion") return 8;
    if (base == "binary" || base == "varbinary") return t.len < 0 ? -1 : t.len == 0 ? 1 : t.len;
    if (base == "text" || base == "ntext" || base == "image") return 16;
    if (base == "uniqueidentifier") return 16;
    if (t.ty == Ty::Text) {
        int n = t.len < 0 ? -1 : t.len == 0 ? 1 : t.len;
        if (n > 0 && base[0] == 'n') n *= 2;
        return n;
    }
    return 0;
}

namespace {

// Stretches of a long operator chain. SQLite takes expressions only so deep
// (and nested calls only so many), so the translation writes a chain longer
// than that as
//   (first stretch) MATCH tsql_pack(v1, ..., vn) ESCAPE 'SELECT ?1 op ?2 ...' MATCH ...
// which SQLite reads left to right without nesting: each MATCH runs the step
// "SELECT ..." here, by SQLite itself, on the value so far (?1) and the
// stretch's operands (?2 ...), so every operator keeps SQLite's own meaning
// and the chain still reads left to right.
constexpr char kPackMark[4] = {'Q', 'P', 'K', '1'};

// tsql_pack(v1, ..., vn): the values, each with its storage class, in a blob.
void FnPack(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string out(kPackMark, sizeof kPackMark);
    auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    for (int i = 0; i < argc; ++i) {
        const char type = char(sqlite3_value_type(argv[i]));
        out += type;
        if (type == SQLITE_INTEGER) {
            const int64_t v = sqlite3_value_int64(argv[i]);
            put(&v, sizeof v);
        } else if (type == SQLITE_FLOAT) {
            const double v = sqlite3_value_double(argv[i]);
            put(&v, sizeof v);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[i]))
                                                   : sqlite3_value_blob(argv[i]);
            const uint32_t n = uint32_t(sqlite3_value_bytes(argv[i]));
            put(&n, sizeof n);
            if (n) put(data, n);
        }
    }
    sqlite3_result_blob64(ctx, out.data(), out.size(), SQLITE_TRANSIENT);
}

// Binds the values of a tsql_pack blob from parameter `first` on; false when
// the blob is no such pack.
bool BindPack(sqlite3_stmt* st, sqlite3_value* pack, int first) {
    if (sqlite3_value_type(pack) != SQLITE_BLOB) return false;
    const auto* p = static_cast<const char*>(sqlite3_value_blob(pack));
    const size_t size = size_t(sqlite3_value_bytes(pack));
    if (size < sizeof kPackMark || std::memcmp(p, kPackMark, sizeof kPackMark) != 0) return false;
    size_t at = sizeof kPackMark;
    auto take = [&](void* to, size_t n) {
        if (size - at < n) return false;
        std::memcpy(to, p + at, n);
        at += n;
        return true;
    };
    for (int i = first; at < size; ++i) {
        const int type = p[at++];
        if (type == SQLITE_INTEGER) {
            int64_t v;
            if (!take(&v, sizeof v)) return false;
            sqlite3_bind_int64(st, i, v);
        } else if (type == SQLITE_FLOAT) {
            double v;
            if (!take(&v, sizeof v)) return false;
            sqlite3_bind_double(st, i, v);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            uint32_t n;
            if (!take(&n, sizeof n) || size - at < n) return false;
            if (type == SQLITE_TEXT) sqlite3_bind_text64(st, i, p + at, n, SQLITE_TRANSIENT, SQLITE_UTF8);
            else sqlite3_bind_blob64(st, i, p + at, n, SQLITE_TRANSIENT);
            at += n;
        } else if (type == SQLITE_NULL) {
            sqlite3_bind_null(st, i);
        } else {
            return false;
        }
    }
    return true;
}

// value MATCH tsql_pack(...) ESCAPE 'SELECT ...': match(pack, value, step).
// The prepared step is kept with the calling statement while it runs.
void FnChainStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    auto* st = static_cast<sqlite3_stmt*>(sqlite3_get_auxdata(ctx, 2));
    bool fresh = false;
    if (!st) {
        std::string_view step = TextArg(argv[2]);
        const char* tail = nullptr;
        if (sqlite3_value_type(argv[2]) != SQLITE_TEXT || step.rfind("SELECT ", 0) != 0 ||
            sqlite3_prepare_v2(db, step.data(), int(step.size()), &st, &tail) != SQLITE_OK) {
            const std::string msg = st ? "" : sqlite3_errmsg(db);
            sqlite3_finalize(st);
            return sqlite3_result_error(ctx, ("MATCH: not a step of an operator chain " + msg).c_str(), -1);
        }
        // Only a one-column reading of the parameters, nothing after it.
        if (!sqlite3_stmt_readonly(st) || sqlite3_column_count(st) != 1 || (tail && *tail)) {
            sqlite3_finalize(st);
            return sqlite3_result_error(ctx, "MATCH: not a step of an operator chain", -1);
        }
        fresh = true;
    }
    sqlite3_bind_value(st, 1, argv[1]);
    if (!BindPack(st, argv[0], 2)) {
        sqlite3_result_error(ctx, "MATCH: not a step of an operator chain", -1);
    } else {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
        } else {
            sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
            sqlite3_result_error_code(ctx, rc == SQLITE_DONE ? SQLITE_ERROR : rc);
        }
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (fresh) sqlite3_set_auxdata(ctx, 2, st, [](void* p) { sqlite3_finalize(static_cast<sqlite3_stmt*>(p)); });
}

void FnXType(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_int(ctx, XType(TextArg(argv[0]))); }

void FnColLength(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc == 1) return sqlite3_result_int(ctx, ColLength(TextArg(argv[0])));
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::string table = ObjectNameOf(TextArg(argv[0]));
    std::string col(TextArg(argv[1]));
    sqlite3_stmt* st = nullptr;
    bool found = false;
    int result = 0;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx),
                           "SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, col.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            result = ColLength(t ? reinterpret_cast<const char*>(t) : "");
            found = true;
        }
    }
    sqlite3_finalize(st);
    if (!found) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, result);
}

}  // namespace

void RegisterFunctions(sqlite3* db) {
    RegisterDecimalFunctions(db);
    struct Fn {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    static const Fn fns[] = {
        {"tsql_add", 2, FnAdd, true},
        {"tsql_bitxor", 2, FnBitXor, true},
        {"tsql_pack", -1, FnPack, true},
        {"tsql_dt", 1, FnDt, true},
        {"tsql_convert", 4, FnConvert, true},
        {"tsql_store", 4, FnStore, true},
        {"tsql_fit", 3, FnFit, true},
        {"tsql_fit", 4, FnFit, true},
        {"tsql_many", 0, FnMany, false},
        {"tsql_recursion", 2, FnRecursion, true},
        {"tsql_calc", -1, FnCalc, true},
        {"tsql_eval", -1, FnEval, false},
        {"tsql_datepart", 2, FnDatePart, true},
        {"tsql_datepart", 3, FnDatePart, true},
        {"tsql_datename", 2, FnDateName, true},
        {"tsql_datediff", 3, FnDateDiff, true},
        {"tsql_datediff", 4, FnDateDiff, true},
        {"tsql_dateadd", 3, FnDateAdd, true},
        {"tsql_left", 2, FnLeft, true},
        {"tsql_right", 2, FnRight, true},
        {"tsql_substring", 3, FnSubstring, true},
        {"tsql_charindex", 2, FnCharIndex, true},
        {"tsql_charindex", 3, FnCharIndex, true},
        {"tsql_patindex", 2, FnPatIndex, true},
        {"tsql_replace", 3, FnReplace, true},
        {"tsql_replicate", 2, FnReplicate, true},
        {"tsql_reverse", 1, FnReverse, true},
        {"tsql_str", 1, FnStr, true},
        {"tsql_str", 2, FnStr, true},
        {"tsql_str", 3, FnStr, true},
        {"tsql_isnumeric", 1, FnIsNumeric, true},
        {"tsql_isdate", 1, FnIsDate, true},
        {"tsql_div", 4, FnDiv, true},
        {"tsql_mod", 4, FnMod, true},
        {"tsql_int", 2, FnInt, true},
        {"tsql_float", 1, FnFloat, true},
        {"tsql_power", 3, FnPower, true},
        {"tsql_math", 2, FnMath, true},
        {"tsql_datearith", 3, FnDateArith, true},
        {"tsql_datalength", 2, FnDataLength, true},
        {"tsql_round", 2, FnRound, true},
        {"tsql_round", 3, FnRound, true},
        {"tsql_round", 5, FnRound, true},
        {"tsql_like", 2, FnLike, true},
        {"tsql_like", 3, FnLike, true},
        {"tsql_newid", 0, FnNewId, false},
        {"tsql_object_id", 1, FnObjectId, false},
        {"tsql_object_id", 2, FnObjectId, false},
        {"tsql_objectproperty", 2, FnObjectProperty, false},
        {"tsql_ident_current", 1, FnIdentCurrent, false},
        {"tsql_object_name", 1, FnObjectName, false},
        {"tsql_col_name", 2, FnColName, false},
        {"tsql_xtype", 1, FnXType, true},
        {"tsql_collength", 1, FnColLength, true},
        {"tsql_col_length", 2, FnColLength, false},
    };
    for (const Fn& f : fns) {
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0);
        sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
    static int padded = 1;
    for (int args : {2, 3})
        sqlite3_create_function_v2(db, "tsql_like_padded", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   &padded, FnLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_try_convert", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               &kTryConvert, FnConvert, nullptr, nullptr, nullptr);
    RegisterBuiltins(db);
    UseDateFirst(db, nullptr);
    // Runs the text it is given, so not innocuous. MATCH with ESCAPE is no
    // T-SQL, and SQLite has no meaning of its own for it.
    sqlite3_create_function_v2(db, "match", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FnChainStep, nullptr,
                               nullptr, nullptr);
}

void UseDateFirst(sqlite3* db, const int* dateFirst) {
    sqlite3_create_function_v2(db, "tsql_datefirst", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, const_cast<int*>(dateFirst),
                               FnDateFirst, nullptr, nullptr, nullptr);
}

int64_t TextUnits(std::string_view s, bool wide) {
    int64_t n = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t len = CharLen(static_cast<unsigned char>(s[i]));
        n += wide ? (len == 4 ? 2 : 1) : (len == 1 ? 1 : 2);
        i += len;
    }
    return n;
}

std::string PadToUnits(std::string s, int64_t units, bool wide) {
    for (int64_t have = TextUnits(s, wide); have < units; ++have) s += ' ';
    return s;
}

bool IsFixedText(std::string_view decl, bool* wide) {
    const bool n = IsBase(decl, "nchar");
    if (wide) *wide = n;
    return n || IsBase(decl, "char") || IsBase(decl, "character");
}

}  // namespace ado::tsql::detail
