// More of T-SQL's built-in functions, as custom reports call them: STUFF,
// CONCAT_WS, EOMONTH, DATEFROMPARTS, DATETIMEFROMPARTS, QUOTENAME, PARSENAME and FORMAT
// in its common forms. Texts are UTF-8; positions and lengths count characters.
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "platform/tsql/tsql_internal.h"

namespace ado::tsql::detail {

namespace {

// The text call comes first because it may convert the value to UTF-8, and the byte count must be
// that of the converted text. The view points into memory SQLite owns, so it holds until the value
// is converted again or the SQL function returns. A NULL value reads as an empty text, which is
// why callers test IsNull where the difference matters.
std::string_view Text(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return std::string_view(t ? reinterpret_cast<const char*>(t) : "", size_t(sqlite3_value_bytes(v)));
}

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass local strings that
// are destroyed as they return, so a pointer kept without copying would dangle.
void Result(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// Byte offsets of each character's start, and the text's size at the end.
std::vector<size_t> Starts(std::string_view s) {
    // A byte of the form 10xxxxxx continues a character and is skipped. "é1" is three bytes and
    // gives {0, 2, 3}: two characters, then the end. The character count is therefore size() - 1,
    // and an empty text gives {0}.
    std::vector<size_t> out;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    out.push_back(s.size());
    return out;
}

// The month must already be 1 to 12, since it indexes the table directly. The leap rule gives 29
// days to February 2024 and 2000, but 28 to 1900.
int DaysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}

// A date argument: a date text, or days since 1900-01-01 as T-SQL counts a number.
bool DateArg(sqlite3_value* v, DateParts& p) {
    // NULL and blob values match neither branch and fall through to false.
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_TEXT) return ParseDate(Text(v), p);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        // The floor moves a fraction down to the start of its day, also before the epoch: 1.75
        // gives 1900-01-02 and -0.5 gives 1899-12-31. Adding the day number of 1900-01-01 turns
        // the T-SQL count into the one CivilFromDays takes.
        int64_t days = int64_t(std::floor(sqlite3_value_double(v))) + DaysFromCivil(1900, 1, 1);
        CivilFromDays(days, p.y, p.mo, p.d);
        p.h = p.mi = p.s = p.ms = 0;
        // A number can land outside the years a T-SQL date can hold, so the range is tested after
        // the conversion.
        return p.y >= 1 && p.y <= 9999;
    }
    return false;
}

// STUFF(text, start, length, insert): NULL when start or length is out of range.
void FnStuff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The insert text is left out of this test on purpose: a NULL there still deletes, see below.
    if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) return sqlite3_result_null(ctx);
    std::string_view s = Text(argv[0]);
    std::vector<size_t> at = Starts(s);
    // Starts adds an entry for the end of the text, so there is one entry more than there are
    // characters.
    const int64_t chars = int64_t(at.size()) - 1;
    const int64_t start = sqlite3_value_int64(argv[1]), len = sqlite3_value_int64(argv[2]);
    // With an empty text chars is 0, so no start passes and the result is NULL.
    if (start < 1 || start > chars || len < 0) return sqlite3_result_null(ctx);
    // A length that runs past the text is cut to its end. STUFF('abcdef', 2, 3, 'X') has end =
    // min(6, 1 + 3) = 4, keeps 'a', adds 'X' and goes on at character index 4, giving 'aXef'.
    const int64_t end = std::min(chars, start - 1 + len);
    std::string out(s.substr(0, at[size_t(start - 1)]));
    // A NULL insert adds nothing, so the call just deletes the range.
    if (!IsNull(argv[3])) out += Text(argv[3]);
    out += s.substr(at[size_t(end)]);
    Result(ctx, out);
}

// CONCAT_WS(separator, value, ...): the values that are not NULL, separated.
void FnConcatWs(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A NULL separator joins the values with nothing between them instead of making the result
    // NULL.
    std::string sep = IsNull(argv[0]) ? std::string() : std::string(Text(argv[0]));
    std::string out;
    // A flag is needed because testing whether out is empty would lose separators: an empty string
    // is a value, so CONCAT_WS(',', '', 'a') gives ',a'.
    bool first = true;
    for (int i = 1; i < argc; ++i) {
        if (IsNull(argv[i])) continue;
        if (!first) out += sep;
        out += Text(argv[i]);
        first = false;
    }
    Result(ctx, out);
}

// EOMONTH(date [, months to add]): the month's last day.
void FnEomonth(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) return sqlite3_result_null(ctx);
    DateParts p;
    if (!DateArg(argv[0], p))
        return sqlite3_result_error(ctx, "Conversion failed when converting date and/or time from character string.",
                                    -1);
    // The date becomes a count of months with January as 0, so adding months needs no carry. For
    // 2024-01-31 plus 1 this is 2024 * 12 + 0 + 1 = 24289, which splits back into year 2024 and
    // month 2, and DaysIn then gives day 29. The day of the input plays no part.
    int64_t months = int64_t(p.y) * 12 + (p.mo - 1) + (argc > 1 ? sqlite3_value_int64(argv[1]) : 0);
    // Counts below 12 would be year 0 or earlier, and 120000 is January of year 10000. The test
    // also comes before the division, so the remainder below is not negative.
    if (months < 12 || months >= 10000 * 12)
        return sqlite3_result_error(ctx, "Adding a value to a 'date' column caused an overflow.", -1);
    DateParts r;
    r.y = int(months / 12);
    r.mo = int(months % 12) + 1;
    r.d = DaysIn(r.y, r.mo);
    Result(ctx, FormatDate(r));
}

// DATEFROMPARTS(y, m, d) and DATETIMEFROMPARTS(y, m, d, h, mi, s, ms).
void FnFromParts(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // NULL in one argument makes the result NULL, even if another argument is out of range.
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) return sqlite3_result_null(ctx);
    // The defaults stand for the arguments the three-argument form leaves out, so a date gets
    // midnight as its time and passes the same range checks as a datetime.
    int64_t v[7] = {0, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < argc && i < 7; ++i) v[i] = sqlite3_value_int64(argv[i]);
    // The order of the tests matters: DaysIn is reached only once year and month are known to be
    // in range, because it indexes its table by the month. The int64 values are also compared
    // before they are narrowed to int.
    const bool ok = v[0] >= 1 && v[0] <= 9999 && v[1] >= 1 && v[1] <= 12 && v[2] >= 1 &&
                    v[2] <= DaysIn(int(v[0]), int(v[1])) && v[3] >= 0 && v[3] <= 23 && v[4] >= 0 && v[4] <= 59 &&
                    v[5] >= 0 && v[5] <= 59 && v[6] >= 0 && v[6] <= 999;
    if (!ok) {
        std::string msg = std::string("Cannot construct data type ") + (argc == 3 ? "date" : "datetime") +
                          ", some of the arguments have values which are not valid.";
        return sqlite3_result_error(ctx, msg.c_str(), -1);
    }
    DateParts p;
    p.y = int(v[0]);
    p.mo = int(v[1]);
    p.d = int(v[2]);
    p.h = int(v[3]);
    p.mi = int(v[4]);
    p.s = int(v[5]);
    p.ms = int(v[6]);
    // Rounding can still fail after the separate ranges have passed, so its result is checked
    // before the parts are written.
    if (!RoundToTicks(p)) return sqlite3_result_error(ctx, "Cannot construct data type datetime, some of the arguments have values which are not valid.", -1);
    Result(ctx, FormatDate(p));
}

// QUOTENAME(name [, quote]): NULL for names over 128 characters or an unknown quote.
void FnQuoteName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) return sqlite3_result_null(ctx);
    std::string_view s = Text(argv[0]);
    // The limit is on characters, not bytes, so 128 Chinese characters still pass although they
    // take 384 bytes.
    if (Starts(s).size() - 1 > 128) return sqlite3_result_null(ctx);
    char open = '[', close = ']';
    if (argc > 1) {
        std::string_view q = Text(argv[1]);
        // The quote must be a single byte. An empty text, a longer one and a non-ASCII character
        // give NULL.
        if (q.size() != 1) return sqlite3_result_null(ctx);
        switch (q[0]) {
        // Either half of a pair may be given and selects the whole pair. Square brackets are what
        // open and close already hold.
        case '[': case ']': break;
        case '\'': open = close = '\''; break;
        case '"': open = close = '"'; break;
        case '(': case ')': open = '('; close = ')'; break;
        case '<': case '>': open = '<'; close = '>'; break;
        case '{': case '}': open = '{'; close = '}'; break;
        case '`': open = close = '`'; break;
        default: return sqlite3_result_null(ctx);
        }
    }
    std::string out(1, open);
    // The closing quote is doubled inside the name so that it does not end it: 'a]b' becomes
    // '[a]]b]'. The opening one needs no doubling. Going byte by byte is sound because the quotes
    // are ASCII, which does not occur inside a multi-byte UTF-8 character.
    for (char c : s) {
        out += c;
        if (c == close) out += c;
    }
    out += close;
    Result(ctx, out);
}

// PARSENAME(name, part): part 1 the object, 2 the schema, 3 the database, 4
// the server of a name of up to four parts, each bare or in [] or "";
// NULL for a part the name lacks or for a name that is none.
void FnParseName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
    const std::string_view s = Text(argv[0]);
    const int64_t part = sqlite3_value_int64(argv[1]);
    // The parts are collected from left to right and start with one empty part, so parts.back()
    // exists from the first character on.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == '.') {
            parts.emplace_back();
            // A fifth part means the text is no valid name, so the answer is NULL whichever part
            // was asked for.
            if (parts.size() > 4) return sqlite3_result_null(ctx);
        } else if ((ch == '[' || ch == '"') && parts.back().empty()) {
            const char close = ch == '[' ? ']' : '"';
            size_t j = i + 1;
            std::string name;
            for (;; ++j) {
                // The text ended before the closing quote.
                if (j >= s.size()) return sqlite3_result_null(ctx);
                if (s[j] == close) {
                    // A doubled closing quote stands for one such character in the name, so [a]]b]
                    // reads as a]b. The extra step of j passes over the second one.
                    if (j + 1 < s.size() && s[j + 1] == close) {
                        name += close;
                        ++j;
                        continue;
                    }
                    break;
                }
                name += s[j];
            }
            // After a closing quote there may be only a dot or the end of the text, so [a]b is
            // refused.
            if (j + 1 < s.size() && s[j + 1] != '.') return sqlite3_result_null(ctx);
            // The single NUL character marks a part written as [] or "". A part left empty, as the
            // middle of db..t, stays an empty string, and the two are told apart at the end.
            parts.back() = name.empty() ? std::string(1, '\0') : name;   // a quoted empty name is a name
            // This leaves i on the closing quote, and the loop's own step moves on to the dot.
            i = j;
        } else {
            parts.back() += ch;
        }
    }
    if (part < 1 || part > int64_t(parts.size())) return sqlite3_result_null(ctx);
    // Parts are numbered from the right. In 'a.b.c' part 1 is parts[3 - 1], 'c', and part 3 is
    // parts[0], 'a'.
    const std::string& out = parts[parts.size() - size_t(part)];
    // In db..t part 2 is empty because it was left out, which gives NULL, while a quoted empty
    // name gives an empty text.
    if (out.empty()) return sqlite3_result_null(ctx);
    if (out == std::string(1, '\0')) return Result(ctx, "");
    Result(ctx, out);
}

// tsql_raiserror_text(message, argument ...): RAISERROR's message with its
// arguments put in as its %d %i %u %o %x %X %s placeholders ask (flags -, +,
// 0, # and blank, a width and a precision, * taking them from the
// arguments); a missing argument is written (null). A message given by its
// number is one T-SQL does not find.
void FnRaiserrorText(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The type of the first argument decides: a number is taken as a message number and gives a
    // fixed sentence, without looking at the other arguments.
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        const std::string msg = "Error " + std::to_string(sqlite3_value_int64(argv[0])) +
                                " was raised, but no message with that error number was found in sys.messages.";
        return Result(ctx, msg);
    }
    const std::string_view f = Text(argv[0]);
    std::string out;
    int next = 1;
    // Arguments are used up in the order the placeholders ask for them, beginning after the
    // message. Once they run out the result is nullptr, which is later written as (null).
    auto arg = [&]() -> sqlite3_value* { return next < argc ? argv[next++] : nullptr; };
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // From here j reads ahead through the placeholder while i stays on its %, so an incomplete
        // or unknown one can be copied out unchanged. The parts are read in printf's order: flags,
        // width, precision, size prefix, type. spec gathers those that are passed on to snprintf.
        size_t j = i + 1;
        std::string spec = "%";
        while (j < f.size() && std::string_view("-+0# ").find(f[j]) != std::string_view::npos) spec += f[j++];
        // Reads one number, the width or the precision, either from digits or from an argument. It
        // takes the argument for * before the value itself is fetched, so "%*d" uses up the width
        // first and the number second.
        auto count = [&](bool precision) {
            if (j < f.size() && f[j] == '*') {
                ++j;
                sqlite3_value* v = arg();
                // A negative width is passed on and makes snprintf align to the left, as "%-5d"
                // does. A negative precision becomes 0. A missing argument counts as 0.
                spec += std::to_string(v ? std::clamp<int64_t>(sqlite3_value_int64(v), precision ? 0 : -400, 400) : 0);
                return;
            }
            // Starting at -1 tells "no digits" from a written 0. The cap of 400 is applied at each
            // digit, so a long run of digits cannot overflow.
            int64_t n = -1;
            while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j])))
                n = std::min<int64_t>(400, std::max<int64_t>(n, 0) * 10 + (f[j++] - '0'));
            if (n >= 0) spec += std::to_string(n);
        };
        count(false);
        if (j < f.size() && f[j] == '.') {
            spec += f[j++];
            count(true);
        }
        // The size prefix is read but not added to spec, because integers are fetched as 64 bits
        // and get their own "ll" below.
        if (f.substr(j, 3) == "I64") j += 3;
        else if (j < f.size() && (f[j] == 'h' || f[j] == 'l')) ++j;
        // The message ended inside a placeholder, so what was written is kept as it is.
        if (j >= f.size()) {
            out += f.substr(i);
            break;
        }
        const char type = f[j];
        // Widths and precisions are at most 400, so a piece fits; a longer text goes whole.
        char buf[1024];
        if (type == 'd' || type == 'i' || type == 'u' || type == 'o' || type == 'x' || type == 'X' || type == 's') {
            sqlite3_value* v = arg();
            if (!v || IsNull(v)) {
                out += "(null)";
            } else if (type == 's') {
                const std::string text(Text(v));
                // Such a text is longer than the widest padding, so without a precision there is
                // nothing to cut or fill. With a precision the result is at most 400 bytes, which
                // fits the buffer.
                if (text.size() > 400 && spec.find('.') == std::string::npos) {
                    out += text;
                } else {
                    std::snprintf(buf, sizeof buf, (spec + "s").c_str(), text.c_str());
                    out += buf;
                }
            } else {
                const char conv = type == 'i' ? 'd' : type;
                std::snprintf(buf, sizeof buf, (spec + "ll" + conv).c_str(), static_cast<long long>(sqlite3_value_int64(v)));
                out += buf;
            }
        } else {
            // An unknown type letter leaves the placeholder in the text unchanged and takes no
            // value for it.
            out += f.substr(i, j + 1 - i);
        }
        // This leaves i on the type letter, and the loop's step moves past it.
        i = j;
    }
    Result(ctx, out);
}

// tsql_xml_escape(text): a text as FOR XML writes it inside an element.
void FnXmlEscape(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) return sqlite3_result_null(ctx);
    std::string out;
    // Each input character is translated once and the output is not read again, so the & of an
    // added &lt; is not escaped a second time. Quotes stay as they are because they need escaping
    // only in attributes.
    for (char ch : Text(argv[0])) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // An XML parser turns a raw carriage return into a line feed, so it is written as a
        // character reference to survive being read back.
        case '\r': out += "&#x0D;"; break;
        default: out += ch;
        }
    }
    Result(ctx, out);
}

// ---------------------------------------------------------------- FORMAT
// FORMAT writes a value as .NET writes it for a culture: its separators, its
// currency and percent patterns, its names of days and months and its
// standard date patterns. Without a culture it is the session's language,
// the server's Simplified Chinese.

struct Culture {
    // The views in the tables below point at string literals, which live as long as the program,
    // so a Culture owns nothing.
    std::string_view decimal, group, currency;
    // The four pattern fields are indexes into kCurrencyPositive, kCurrencyNegative,
    // kPercentPositive and kPercentNegative. A value must lie within its table, as StandardNumber
    // does not check it. currencyDigits is the number of decimals C uses when no precision is
    // given.
    int currencyPositive, currencyNegative, currencyDigits, percentPositive, percentNegative;
    // Replaces a / in a date pattern, so one pattern can follow the separator of its culture.
    std::string_view dateSep;
    std::string_view shortDate, longDate, shortTime, longTime, monthDay, yearMonth;
    std::string_view am, pm, era;
    // Points at 7 names with Sunday first. FormatDateText relies on that order when it computes
    // the weekday.
    const std::string_view* days;
    const std::string_view* shortDays;
    // Points at 12 names, with January at index 0, so they are read with the month minus 1.
    const std::string_view* months;
    const std::string_view* shortMonths;
};

const std::string_view kEnDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const std::string_view kEnShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::string_view kEnMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
const std::string_view kEnShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::string_view kZhDays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
const std::string_view kZhShortDays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
const std::string_view kZhMonths[] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                      "七月", "八月", "九月", "十月", "十一月", "十二月"};
const std::string_view kZhShortMonths[] = {"1月", "2月", "3月", "4月",  "5月",  "6月",
                                           "7月", "8月", "9月", "10月", "11月", "12月"};
const std::string_view kDeDays[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const std::string_view kDeShortDays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const std::string_view kDeMonths[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                      "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const std::string_view kDeShortMonths[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                           "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

// Negative currency pattern 2 is "$-n", so -1234.5 as C reads ¥-1,234.50. The characters for year,
// month and day stand in quotes so that they are copied as literal text.
const Culture kZhCn{".", ",", "¥", 0, 2, 2, 1, 1, "/", "yyyy/M/d", "yyyy'年'M'月'd'日'", "H:mm", "H:mm:ss",
                    "M'月'd'日'", "yyyy'年'M'月'", "上午", "下午", "公元", kZhDays, kZhShortDays, kZhMonths,
                    kZhShortMonths};
// Negative currency pattern 0 is "($n)", so -5 as C reads ($5.00). Percent pattern 0 is "n %",
// with a blank before the sign.
const Culture kEnUs{".", ",", "$", 0, 0, 2, 0, 0, "/", "M/d/yyyy", "dddd, MMMM dd, yyyy", "h:mm tt", "h:mm:ss tt",
                    "MMMM dd", "MMMM, yyyy", "AM", "PM", "A.D.", kEnDays, kEnShortDays, kEnMonths, kEnShortMonths};
const Culture kEnGb{".", ",", "£", 0, 1, 2, 1, 1, "/", "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm", "HH:mm:ss",
                    "dd MMMM", "MMMM yyyy", "AM", "PM", "A.D.", kEnDays, kEnShortDays, kEnMonths, kEnShortMonths};
// Group and decimal separators are swapped against English, and currency patterns 3 and 8 put the
// symbol last: -1234.5 as C reads -1.234,50 €. The day-half marks are empty, so t and tt write
// nothing.
const Culture kDeDe{",", ".", "€", 3, 8, 2, 0, 0, ".", "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm", "HH:mm:ss",
                    "dd MMMM", "MMMM yyyy", "", "", "n. Chr.", kDeDays, kDeShortDays, kDeMonths, kDeShortMonths};
// The culture-invariant forms (s, u, o, r) write English names.
const Culture kInvariant{".", ",", "¤", 0, 0, 2, 0, 0, "/", "MM/dd/yyyy", "dddd, dd MMMM yyyy", "HH:mm",
                         "HH:mm:ss", "MMMM dd", "yyyy MMMM", "AM", "PM", "A.D.", kEnDays, kEnShortDays,
                         kEnMonths, kEnShortMonths};

// The cultures by name (any case), neutral names included; nullptr for one not carried.
const Culture* FindCulture(std::string_view name) {
    // The lookup is an exact match after lowering ASCII letters. A region that is not listed, such
    // as en-AU, does not fall back to its language, and FnFormat turns the nullptr into an error.
    // The pointers returned refer to constants and are not to be freed.
    std::string n(name);
    for (char& ch : n) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (n == "zh-cn" || n == "zh-hans-cn" || n == "zh-hans" || n == "zh-chs" || n == "zh") return &kZhCn;
    if (n == "en-us" || n == "en") return &kEnUs;
    if (n == "en-gb") return &kEnGb;
    if (n == "de-de" || n == "de") return &kDeDe;
    return nullptr;
}

// |v| rounded half away from zero at `decimals` places ("1234.50"); a double
// counts as the decimal of 15 digits nearest it, as .NET reads a double.
std::string Digits(double v, int decimals) {
    char buf[512];
    // The sign is dropped here and callers put it back in their own pattern. A double has at most
    // 309 digits before the point, so with the 99 decimals that precisions and custom sections are
    // held to, the text fits the buffer.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, RoundDecimal(std::fabs(v), decimals));
    return buf;
}

// Used to decide on the sign after rounding: -0.001 with two places gives "0.00", which is then
// written without a minus.
bool AllZero(std::string_view s) {
    for (char c : s)
        if (c >= '1' && c <= '9') return false;
    return true;
}

// Takes plain integer digits without a sign. A separator goes before a digit when the number of
// digits left is a multiple of 3, except at the start: "1234567" gets one with 6 and with 3 left,
// giving "1,234,567", while "123" gets none.
std::string Grouped(std::string_view digits, std::string_view sep) {
    std::string g;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) g += sep;
        g += digits[i];
    }
    return g;
}

// "1234.50" in the culture's separators.
std::string Localized(const std::string& digits, bool group, const Culture& c) {
    // Without a point the whole text is the integer part and no decimal separator is written.
    // Whatever follows the point is copied as it is, including an exponent that format G may have
    // left there.
    const size_t dot = digits.find('.');
    const std::string ip = digits.substr(0, dot);
    std::string out = group ? Grouped(ip, c.group) : ip;
    if (dot != std::string::npos) out += std::string(c.decimal) + digits.substr(dot + 1);
    return out;
}

// A currency or percent pattern: n the number, $ or % the symbol.
std::string Pattern(std::string_view pattern, const std::string& number, std::string_view symbol) {
    std::string out;
    // The loop runs over the pattern, not over the result, so characters in the number or the
    // symbol are not taken for placeholders. "-n $" with "5,00" and "€" gives "-5,00 €".
    for (char ch : pattern) {
        if (ch == 'n') out += number;
        else if (ch == '$' || ch == '%') out += symbol;
        else out += ch;
    }
    return out;
}

const char* const kCurrencyPositive[] = {"$n", "n$", "$ n", "n $"};
const char* const kCurrencyNegative[] = {"($n)", "-$n", "$-n", "$n-", "(n$)", "-n$", "n-$", "n$-",
                                         "-n $", "-$ n", "n $-", "$ n-", "$ -n", "n- $", "($ n)", "(n $)"};
const char* const kPercentPositive[] = {"n %", "n%", "%n", "% n"};
const char* const kPercentNegative[] = {"-n %", "-n%", "-%n", "%-n", "%n-", "n-%", "n%-", "-% n", "n %-", "% n-",
                                        "% -n", "n- %"};

// A number as FORMAT sees it: an integer, a double, or a decimal (money too)
// of a scale, which .NET writes with all its places.
struct Number {
    double d = 0;
    // Keeps an integer exactly. The double above cannot hold every integer beyond 2 to the power
    // 53.
    int64_t i = 0;
    bool integer = false;
    int scale = -1;   // a decimal's scale; -1 for others
};

// The standard number formats: C, D, E, F, G, N, P with a precision.
bool StandardNumber(const Number& n, char spec, int prec, const Culture& c, std::string& out) {
    // C and P put the sign where their culture's pattern wants it and return at once. The other
    // formats build the magnitude in body and share the sign step at the end. A negative prec
    // means none was given, so each format picks its own default.
    const double d = n.d;
    std::string body;
    switch (std::toupper(static_cast<unsigned char>(spec))) {
    case 'C': {
        const std::string digits = Digits(d, prec < 0 ? c.currencyDigits : prec);
        const std::string num = Localized(digits, true, c);
        out = d < 0 && !AllZero(digits) ? Pattern(kCurrencyNegative[c.currencyNegative], num, c.currency)
                                        : Pattern(kCurrencyPositive[c.currencyPositive], num, c.currency);
        return true;
    }
    case 'P': {
        // The value is scaled before it is rounded, so the precision applies to the percentage:
        // 0.12345 with two places is rounded as 12.345.
        const std::string digits = Digits(d * 100, prec < 0 ? 2 : prec);
        const std::string num = Localized(digits, true, c);
        out = d < 0 && !AllZero(digits) ? Pattern(kPercentNegative[c.percentNegative], num, "%")
                                        : Pattern(kPercentPositive[c.percentPositive], num, "%");
        return true;
    }
    case 'N': body = Localized(Digits(d, prec < 0 ? 2 : prec), true, c); break;
    case 'F': body = Localized(Digits(d, prec < 0 ? 2 : prec), false, c); break;
    case 'D': {
        // A decimal or money value may be stored as an SQLite integer, and its scale shows that it
        // is still not an integer type.
        if (!n.integer || n.scale >= 0) return false;   // integers only, as .NET
        // Subtracting as unsigned gives the magnitude of the smallest int64 too, whose plain
        // negation would overflow.
        body = std::to_string(n.i < 0 ? uint64_t(0) - uint64_t(n.i) : uint64_t(n.i));
        while (int(body.size()) < prec) body.insert(0, "0");
        break;
    }
    case 'E': {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%.*e", prec < 0 ? 6 : prec, std::fabs(d));
        std::string s = buf;
        // snprintf's exponent has at least two digits, and .NET writes at least three, so the
        // exponent is taken off and written anew. 1234.5 as E2 comes as "1.23e+03" and leaves as
        // "1.23E+003". Using spec itself keeps the case the caller wrote.
        const size_t e = s.find('e');
        const int exp = std::atoi(s.c_str() + e + 1);
        char tail[16];
        std::snprintf(tail, sizeof tail, "%c%c%03d", spec, exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        body = Localized(s.substr(0, e), false, c) + tail;
        break;
    }
    case 'G': {
        // Without a precision, an integer is written from its exact int64 and a decimal with its
        // full scale, so 12.5 of scale 2 reads 12.50. The rest goes through the double.
        if (prec < 0 && n.integer && n.scale < 0) {
            body = std::to_string(n.i < 0 ? uint64_t(0) - uint64_t(n.i) : uint64_t(n.i));
        } else if (prec < 0 && n.scale >= 0) {
            body = Localized(Digits(d, n.scale), false, c);
        } else {
            char buf[64];
            // A precision of 0 counts as none and gives 15 significant digits. More than 17 are
            // not asked for, since 17 are enough to tell two doubles apart.
            std::snprintf(buf, sizeof buf, "%.*G", prec <= 0 ? 15 : std::min(prec, 17), std::fabs(d));
            body = Localized(buf, false, c);
            if (spec == 'g')
                for (char& ch : body)
                    if (ch == 'E') ch = 'e';
        }
        break;
    }
    default: return false;
    }
    // The sign depends on the digits actually written, so a negative value that rounds to zero
    // gets no minus.
    out = (d < 0 && !AllZero(body) ? "-" : "") + body;
    return true;
}

// One section of a custom number format (0 # . , % ‰ 'text' "text" \x) for
// |v|; zero tells whether the number written has no digit but 0. False for
// a form this does not write (exponents).
bool CustomSection(double v, std::string_view f, const Culture& c, std::string& out, bool& zero) {
    // Inside this function Text names this token kind and hides the helper of the same name.
    enum Kind { Zero, Hash, Point, Comma, Percent, Permille, Text };
    struct Tok {
        Kind k;
        std::string text;
    };
    std::vector<Tok> toks;
    // The first point splits the format into integer and fraction. Later points are dropped
    // without a token.
    bool point = false;
    for (size_t i = 0; i < f.size(); ++i) {
        const char ch = f[i];
        if (ch == '0') toks.push_back({Zero, {}});
        else if (ch == '#') toks.push_back({Hash, {}});
        else if (ch == '.') {
            if (!point) toks.push_back({Point, {}});
            point = true;
        } else if (ch == ',') toks.push_back({Comma, {}});
        else if (ch == '%') toks.push_back({Percent, {}});
        else if (f.substr(i, 3) == "\xE2\x80\xB0") {
            toks.push_back({Permille, {}});
            i += 2;
        } else if ((ch == 'E' || ch == 'e') && i + 1 < f.size() &&
                   (f[i + 1] == '0' || ((f[i + 1] == '+' || f[i + 1] == '-') && i + 2 < f.size() && f[i + 2] == '0')))
            return false;
        else if (ch == '\'' || ch == '"') {
            // Without a closing quote the literal runs to the end of the section.
            size_t end = f.find(ch, i + 1);
            if (end == std::string_view::npos) end = f.size();
            toks.push_back({Text, std::string(f.substr(i + 1, end - i - 1))});
            i = end;
        } else if (ch == '\\') {
            if (i + 1 < f.size()) toks.push_back({Text, std::string(1, f[++i])});
        } else {
            // Text is stored byte by byte. A multi-byte character comes out whole because its
            // tokens are written in the same order.
            toks.push_back({Text, std::string(1, ch)});
        }
    }
    // The integer part's placeholders, its group and scaling commas, the fraction's.
    size_t pointAt = toks.size();
    for (size_t k = 0; k < toks.size(); ++k)
        if (toks[k].k == Point) pointAt = k;
    int nInt = 0, minInt = 0, maxFrac = 0, minFrac = 0, scaling = 0;
    bool group = false, seenZero = false;
    for (size_t k = 0; k < pointAt; ++k) {
        if (toks[k].k == Zero || toks[k].k == Hash) {
            ++nInt;
            // From the first 0 on, later # placeholders also demand a digit. "#,##0" has nInt 4
            // and minInt 1, while "0##" has minInt 3.
            seenZero = seenZero || toks[k].k == Zero;
            if (seenZero) ++minInt;
        } else if (toks[k].k == Comma) {
            bool placeholderBefore = false, placeholderAfter = false;
            for (size_t j = 0; j < k; ++j) placeholderBefore = placeholderBefore || toks[j].k == Zero || toks[j].k == Hash;
            for (size_t j = k + 1; j < pointAt; ++j) placeholderAfter = placeholderAfter || toks[j].k == Zero || toks[j].k == Hash;
            // A comma between two integer placeholders turns on grouping, and one after the last
            // of them divides by 1000. "#,##0," does both: 1234567 becomes 1234.567 and is written
            // as 1,235. A comma before the first placeholder has no effect.
            if (placeholderBefore && placeholderAfter) group = true;
            else if (placeholderBefore) ++scaling;
        }
    }
    for (size_t k = pointAt; k < toks.size(); ++k) {
        if (toks[k].k == Zero || toks[k].k == Hash) {
            ++maxFrac;
            // The last 0 sets how many decimals must be written, so ".0#0#" needs three and allows
            // a fourth.
            if (toks[k].k == Zero) minFrac = maxFrac;
        }
    }
    if (maxFrac > 99 || minInt > 400) return false;   // past what a number's digits can fill
    // Scaling has to come before Digits, so that rounding applies to the number as it will be
    // shown. A sign that appears twice scales twice.
    for (const Tok& t : toks) {
        if (t.k == Percent) v *= 100;
        if (t.k == Permille) v *= 1000;
    }
    for (int s = 0; s < scaling; ++s) v /= 1000;
    const std::string digits = Digits(v, maxFrac);
    const size_t dot = digits.find('.');
    std::string ip = digits.substr(0, dot), fp = dot == std::string::npos ? "" : digits.substr(dot + 1);
    // This looks at the rounded digits, so 0.001 under "0.00" counts as zero. CustomNumber uses it
    // for the third section and for the minus.
    zero = AllZero(digits);
    // A lone 0 before the point is not wanted unless a 0 placeholder asks for it: "#.##" writes
    // 0.5 as ".5", and "0.##" gets the digit back from the padding that follows.
    if (ip == "0") ip.clear();
    while (int(ip.size()) < minInt) ip.insert(0, "0");
    while (int(fp.size()) > minFrac && fp.back() == '0') fp.pop_back();
    // Grouping comes after the padding, so added zeros are grouped too: 12 under "0,000" is padded
    // to "0012" and becomes "0,012".
    if (group) ip = Grouped(ip, c.group);
    out.clear();
    int intSeen = 0;
    size_t fracSeen = 0;
    for (size_t k = 0; k < toks.size(); ++k) {
        const Tok& t = toks[k];
        switch (t.k) {
        case Zero:
        case Hash:
            if (k < pointAt) {
                // Digits right-aligned over the placeholders; the first takes any the others have no room for.
                if (group) {
                    // Grouped text contains separators and no longer matches the placeholders one
                    // to one, so it is written whole at the first one.
                    if (intSeen == 0) out += ip;
                } else {
                    // The index into ip is counted from the right. Under "000-0000" the number
                    // 15551234 has eight digits for seven places: the first placeholder has
                    // fromRight 6 and at 1, so it writes "15", and the result is 1555-1234. A
                    // negative index means the number has no digit for that place.
                    const int fromRight = nInt - 1 - intSeen;
                    const int at = int(ip.size()) - 1 - fromRight;
                    if (intSeen == 0 && at >= 0) out += ip.substr(0, size_t(at) + 1);
                    else if (at >= 0) out += ip[size_t(at)];
                }
                ++intSeen;
            } else {
                if (fracSeen < fp.size()) out += fp[fracSeen];
                ++fracSeen;
            }
            break;
        case Point:
            // Without integer placeholders nothing else would write the integer part, so it goes
            // before the point: 12.5 under ".00" gives 12.50.
            if (nInt == 0) out += ip;
            // When trimming left no decimals the point is left out too, so 3 under "0.##" is plain
            // 3.
            if (!fp.empty()) out += c.decimal;
            break;
        case Comma: break;
        case Percent: out += '%'; break;
        case Permille: out += "\xE2\x80\xB0"; break;
        case Text: out += t.text; break;
        }
    }
    return true;
}

// A custom number format of up to three sections: positive;negative;zero.
bool CustomNumber(double v, std::string_view f, const Culture& c, std::string& out) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    // Semicolons in quotes or after a backslash belong to the text and do not split the format.
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '\\') ++i;
        else if (f[i] == '\'' || f[i] == '"') {
            const size_t end = f.find(f[i], i + 1);
            i = end == std::string_view::npos ? f.size() : end;
        } else if (f[i] == ';') {
            sections.push_back(f.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last section is added even when it is empty, so sections[0] exists for an empty format
    // too. Sections after the third are not used.
    sections.push_back(f.substr(start < f.size() ? start : f.size()));
    bool zero = false;
    // A negative section of its own is expected to show the sign itself, so no minus is added: -5
    // under "0;(0)" gives (5). If that section is empty, the first one is used with a minus in
    // front.
    const bool ownNegative = v < 0 && sections.size() >= 2 && !sections[1].empty();
    if (!CustomSection(std::fabs(v), ownNegative ? sections[1] : sections[0], c, out, zero)) return false;
    // The test is on what the first pass wrote, so a small value that rounds to zero also takes
    // the third section.
    if (zero && sections.size() >= 3 && !sections[2].empty()) return CustomSection(0, sections[2], c, out, zero);
    if (v < 0 && !ownNegative && !zero) out.insert(0, "-");
    return true;
}

bool FormatNumberText(const Number& n, std::string_view f, const Culture& c, std::string& out) {
    // A letter alone or followed by digits up to the end is a standard format. "N2" is one, while
    // "N2x" turns out to be custom once the loop meets the x. A lone letter that StandardNumber
    // does not know fails instead of being written as text.
    if (!f.empty() && std::isalpha(static_cast<unsigned char>(f[0])) &&
        (f.size() == 1 || std::isdigit(static_cast<unsigned char>(f[1])))) {
        int prec = -1;
        if (f.size() > 1) {
            prec = 0;
            for (size_t k = 1; k < f.size(); ++k) {
                if (!std::isdigit(static_cast<unsigned char>(f[k]))) return CustomNumber(n.d, f, c, out);
                // The cap at each digit prevents overflow and keeps the number within the buffers
                // of Digits and of format E.
                prec = std::min(99, prec * 10 + (f[k] - '0'));
            }
        }
        return StandardNumber(n, f[0], prec, c, out);
    }
    return CustomNumber(n.d, f, c, out);
}

// A custom date format: d M y h H m s f F t g, the culture's / and :, '...'
// and "..." literal, \x one character, %x a specifier standing alone.
std::string FormatDateText(const DateParts& p, std::string_view f, const Culture& c) {
    std::string out;
    char buf[16];
    size_t i = 0;
    while (i < f.size()) {
        const char ch = f[i];
        // n is the length of the run of equal characters, which selects the form, as in d, dd, ddd
        // and dddd. Cases that cover a different stretch of the format reset n, because the loop
        // advances by it.
        size_t n = 1;
        while (i + n < f.size() && f[i + n] == ch) ++n;
        auto num = [&](int v, int width) {
            std::snprintf(buf, sizeof buf, "%0*d", width, v);
            out += buf;
        };
        switch (ch) {
        case 'y':
            // One or two y give the year within its century, so 2005 is 5 or 05. Longer runs give
            // the full year padded to the run's length.
            if (n <= 2) num(p.y % 100, int(n));
            else num(p.y, int(n));
            break;
        case 'M':
            if (n <= 2) num(p.mo, int(n));
            else out += (n == 3 ? c.shortMonths : c.months)[p.mo - 1];
            break;
        case 'd':
            if (n <= 2) num(p.d, int(n));
            else {
                const int64_t days = DaysFromCivil(p.y, p.mo, p.d);
                // Day number 0 is a Thursday, index 4 in the tables that begin with Sunday. The
                // second + 7 and % 7 keep the index from being negative for earlier dates: day -5
                // gives -1, then 6, a Saturday.
                out += (n == 3 ? c.shortDays : c.days)[((days + 4) % 7 + 7) % 7];
            }
            break;
        case 'H': num(p.h, int(std::min<size_t>(n, 2))); break;
        // The 12-hour clock shows hours 0 and 12 as 12, and 13 as 1.
        case 'h': num(p.h % 12 == 0 ? 12 : p.h % 12, int(std::min<size_t>(n, 2))); break;
        case 'm': num(p.mi, int(std::min<size_t>(n, 2))); break;
        case 's': num(p.s, int(std::min<size_t>(n, 2))); break;
        case 'f':
        case 'F': {
            // Milliseconds are the finest part held, so four zeros fill up to the seven digits a
            // format can ask for. 7 ms is "0070000", of which "fff" takes "007".
            std::snprintf(buf, sizeof buf, "%03d0000", p.ms);
            std::string frac = std::string(buf).substr(0, std::min<size_t>(n, 7));
            if (ch == 'F') {
                while (!frac.empty() && frac.back() == '0') frac.pop_back();
                // With nothing left, the decimal point written just before goes too.
                if (frac.empty() && !out.empty() && out.back() == '.') out.pop_back();
            }
            out += frac;
            break;
        }
        case 't': {
            const std::string_view mark = p.h < 12 ? c.am : c.pm;
            if (n == 1) {
                size_t len = mark.empty() ? 0 : 1;   // the designator's first character
                while (len < mark.size() && (static_cast<unsigned char>(mark[len]) & 0xC0) == 0x80) ++len;
                out += mark.substr(0, len);
            } else {
                out += mark;
            }
            break;
        }
        case 'g': out += c.era; break;
        case '/': for (size_t k = 0; k < n; ++k) out += c.dateSep; break;
        // Steps over the % alone, so the specifier behind it starts a run of its own. This is how
        // "%d" gives the bare day number, while FnFormat takes "d" by itself as the standard short
        // date.
        case '%': n = 1; break;
        case '\'':
        case '"': {
            // The search starts right after the opening quote and n is computed anew, because the
            // run length counted above would be wrong for two quotes in a row. Without a closing
            // quote n goes past the end, which ends the loop.
            size_t end = f.find(ch, i + 1);
            if (end == std::string_view::npos) end = f.size();
            out += f.substr(i + 1, end - i - 1);
            n = end + 1 - i;
            break;
        }
        case '\\':
            if (i + 1 < f.size()) out += f[i + 1];
            n = 2;
            break;
        default: out.append(n, ch);
        }
        i += n;
    }
    return out;
}

// A standard date format (one letter) as its culture's pattern; false for a letter .NET does not know.
bool StandardDate(const DateParts& p, char spec, const Culture& c, std::string& out) {
    const std::string s(1, ' ');
    switch (spec) {
    case 'd': out = FormatDateText(p, c.shortDate, c); return true;
    case 'D': out = FormatDateText(p, c.longDate, c); return true;
    // The combined formats join two of the culture's patterns with a blank and run them through
    // FormatDateText as one.
    case 'f': out = FormatDateText(p, std::string(c.longDate) + s + std::string(c.shortTime), c); return true;
    case 'F': out = FormatDateText(p, std::string(c.longDate) + s + std::string(c.longTime), c); return true;
    case 'g': out = FormatDateText(p, std::string(c.shortDate) + s + std::string(c.shortTime), c); return true;
    case 'G': out = FormatDateText(p, std::string(c.shortDate) + s + std::string(c.longTime), c); return true;
    case 'm':
    case 'M': out = FormatDateText(p, c.monthDay, c); return true;
    case 'y':
    case 'Y': out = FormatDateText(p, c.yearMonth, c); return true;
    case 't': out = FormatDateText(p, c.shortTime, c); return true;
    case 'T': out = FormatDateText(p, c.longTime, c); return true;
    case 's': out = FormatDateText(p, "yyyy'-'MM'-'dd'T'HH':'mm':'ss", kInvariant); return true;
    // The Z here and the GMT in r are literal text, and the time is not shifted to UTC. The quotes
    // matter in GMT, where a bare M would be read as the month.
    case 'u': out = FormatDateText(p, "yyyy'-'MM'-'dd HH':'mm':'ss'Z'", kInvariant); return true;
    case 'o':
    case 'O': out = FormatDateText(p, "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffff", kInvariant); return true;
    case 'r':
    case 'R': out = FormatDateText(p, "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'", kInvariant); return true;
    default: return false;
    }
}

// FORMAT(value, format [, culture]) as tsql_format(value, format, [culture,]
// kind), kind telling the value's type: 'd' a date-time, 'n' a number (an
// integer or a float as the value is stored), 'm' and a scale a decimal or
// money, '?' told by the value. NULL for a format it cannot read, as T-SQL
// gives NULL for an invalid format; a culture it does not know is T-SQL's
// error.
void FnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A culture is passed exactly when there are four arguments, as the kind is the last argument
    // in both forms.
    const Culture* c = &kZhCn;
    if (argc == 4) {
        // A culture given as NULL is refused like an unknown name. This happens before the NULL
        // test on the value, so a bad culture is an error even when the value is NULL.
        c = IsNull(argv[2]) ? nullptr : FindCulture(Text(argv[2]));
        if (!c) {
            const std::string msg = "The culture parameter '" +
                                    (IsNull(argv[2]) ? std::string("NULL") : std::string(Text(argv[2]))) +
                                    "' provided in the function call is not supported.";
            return sqlite3_result_error(ctx, msg.c_str(), -1);
        }
    }
    if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
    const std::string_view kind = Text(argv[argc - 1]);
    const std::string_view f = Text(argv[1]);
    const int t = sqlite3_value_type(argv[0]);
    const bool asDate = kind == "d" || (kind == "?" && t == SQLITE_TEXT);
    std::string out;
    if (asDate) {
        DateParts p;
        if (t != SQLITE_TEXT || !ParseDate(Text(argv[0]), p)) return sqlite3_result_null(ctx);
        // A format of one character is a standard one, and an unknown letter there gives NULL. To
        // use a single specifier as a custom format, it is written with a % before it.
        if (f.size() == 1) {
            if (!StandardDate(p, f[0], *c, out)) return sqlite3_result_null(ctx);
        } else {
            out = FormatDateText(p, f, *c);
        }
    } else {
        if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) return sqlite3_result_null(ctx);
        Number n;
        n.d = sqlite3_value_double(argv[0]);
        n.integer = t == SQLITE_INTEGER;
        // For a float this is a truncated value, but StandardNumber reads i only when integer is
        // set.
        n.i = sqlite3_value_int64(argv[0]);
        // The digits after the m are the scale: "m4" gives 4. Setting it to 0 or more is what
        // marks the number as a decimal.
        if (!kind.empty() && kind[0] == 'm') n.scale = std::atoi(std::string(kind.substr(1)).c_str());
        if (!FormatNumberText(n, f, *c, out)) return sqlite3_result_null(ctx);
    }
    Result(ctx, out);
}

// tsql_typeinfo(declared type, what): see TypeFigure.
void FnTypeInfo(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string_view decl = Text(argv[0]);
    const int what = sqlite3_value_int(argv[1]);
    // Figure 0 is the base type's name and is a text, so it is answered here. The numbered figures
    // come from TypeFigure and are integers, with NULL for one the type lacks.
    if (what == 0) return Result(ctx, BaseName(decl));
    const std::optional<int> figure = TypeFigure(decl, what);
    if (!figure) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, *figure);
}

// Counts the view rows an UPDATE or DELETE through a view writes (SQLite
// counts none for a statement on a view); its triggers call it once a row.
thread_local int64_t viewRows = 0;
void FnViewRow(sqlite3_context* ctx, int, sqlite3_value**) {
    ++viewRows;
    sqlite3_result_null(ctx);
}

}  // namespace

// Gives a reference so that the caller can set the count as well as read it. FnViewRow just adds
// to it, so the count must be set to zero before a statement whose rows are to be counted.
int64_t& ViewRowsWritten() { return viewRows; }

// INFORMATION_SCHEMA.COLUMNS's figures of a column type; what: 1 character
// length, 2 octet length, 3 numeric precision, 4 its radix, 5 numeric scale,
// 6 date-time precision (none where the type has no such figure).
std::optional<int> TypeFigure(std::string_view decl, int what) {
    const SType t = TypeFromDecl(decl);
    const std::string base = BaseName(decl);
    // These types take two bytes a character, which makes the octet length differ from the
    // character length.
    const bool wide = base == "nchar" || base == "nvarchar" || base == "ntext" || base == "sysname";
    switch (what) {
    case 1:
    case 2: {
        // The large-object types and sysname have fixed figures, so they are answered before the
        // declared length is looked at.
        if (base == "text" || base == "image") return 2147483647;
        if (base == "ntext") return what == 1 ? 1073741823 : 2147483646;
        if (base == "sysname") return what == 1 ? 128 : 256;
        // uniqueidentifier is held as text here but has no character length, so it is excepted.
        const bool sized = (t.ty == Ty::Text && base != "uniqueidentifier") || base == "binary" || base == "varbinary";
        if (!sized) return std::nullopt;
        // A length of 0 counts as 1, and a negative one is reported as -1 for both figures.
        // nvarchar(50) gives 50 characters and 100 octets.
        const int len = t.len == 0 ? 1 : t.len;
        if (len < 0) return -1;
        return what == 2 && wide ? len * 2 : len;
    }
    case 3:
    case 4:
    case 5: {
        // A scale of -1 marks the approximate types, which have a precision counted in binary
        // digits (radix 2) but no scale. Names with fixed figures are tested before the general
        // decimal case, which takes precision and scale from the declaration.
        int prec = 0, scale = 0, radix = 10;
        if (base == "bigint") prec = 19;
        else if (base == "int" || base == "integer") prec = 10;
        else if (base == "smallint") prec = 5;
        else if (base == "tinyint") prec = 3;
        else if (base == "money") { prec = 19; scale = 4; }
        else if (base == "smallmoney") { prec = 10; scale = 4; }
        else if (t.ty == Ty::Num) { prec = t.prec; scale = t.scale; }
        else if (base == "float") { prec = 53; radix = 2; scale = -1; }
        else if (base == "real") { prec = 24; radix = 2; scale = -1; }
        else return std::nullopt;
        if (what == 3) return prec;
        if (what == 4) return radix;
        if (scale < 0) return std::nullopt;
        return scale;
    }
    case 6:
        if (base == "datetime") return 3;
        if (base == "smalldatetime" || base == "date") return 0;
        if (base == "datetime2" || base == "time") return 7;
        return std::nullopt;
    default: return std::nullopt;
    }
}

void RegisterBuiltins(sqlite3* db) {
    // An args of -1 accepts any number of arguments. A name listed with two counts is registered
    // twice with the same function, which tells the forms apart by argc.
    struct Fn {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Fn fns[] = {
        {"tsql_stuff", 4, FnStuff},
        {"tsql_concat_ws", -1, FnConcatWs},
        {"tsql_eomonth", 1, FnEomonth},
        {"tsql_eomonth", 2, FnEomonth},
        {"tsql_datefromparts", 3, FnFromParts},
        {"tsql_datetimefromparts", 7, FnFromParts},
        {"tsql_quotename", 1, FnQuoteName},
        {"tsql_quotename", 2, FnQuoteName},
        {"tsql_parsename", 2, FnParseName},
        {"tsql_xml_escape", 1, FnXmlEscape},
        {"tsql_format", 3, FnFormat},
        {"tsql_format", 4, FnFormat},
        {"tsql_typeinfo", 2, FnTypeInfo},
    };
    // DETERMINISTIC lets SQLite reuse a result for equal arguments, so a function added to this
    // table must depend on its arguments alone.
    for (const Fn& f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   f.fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_raiserror_text", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, FnRaiserrorText, nullptr, nullptr, nullptr);
    // Registered without DETERMINISTIC because it is called for its side effect. SQLite could
    // otherwise evaluate a call without arguments once and reuse the result, and rows would go
    // uncounted.
    sqlite3_create_function_v2(db, "tsql_view_row", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, FnViewRow, nullptr,
                               nullptr, nullptr);
}

}  // namespace ado::tsql::detail
