// More of T-SQL's built-in functions, as custom reports call them: STUFF,
// CONCAT_WS, EOMONTH, DATEFROMPARTS, DATETIMEFROMPARTS, QUOTENAME and FORMAT
// in its common forms. Texts are UTF-8; positions and lengths count characters.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "platform/ado/tsql_internal.h"

namespace ado::tsql::detail {

namespace {

std::string_view Text(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return std::string_view(t ? reinterpret_cast<const char*>(t) : "", size_t(sqlite3_value_bytes(v)));
}

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void Result(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// Byte offsets of each character's start, and the text's size at the end.
std::vector<size_t> Starts(std::string_view s) {
    std::vector<size_t> out;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    out.push_back(s.size());
    return out;
}

int DaysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}

// A date argument: a date text, or days since 1900-01-01 as T-SQL counts a number.
bool DateArg(sqlite3_value* v, DateParts& p) {
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_TEXT) return ParseDate(Text(v), p);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        int64_t days = int64_t(std::floor(sqlite3_value_double(v))) + DaysFromCivil(1900, 1, 1);
        CivilFromDays(days, p.y, p.mo, p.d);
        p.h = p.mi = p.s = p.ms = 0;
        return p.y >= 1 && p.y <= 9999;
    }
    return false;
}

// STUFF(text, start, length, insert): NULL when start or length is out of range.
void FnStuff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) return sqlite3_result_null(ctx);
    std::string_view s = Text(argv[0]);
    std::vector<size_t> at = Starts(s);
    const int64_t chars = int64_t(at.size()) - 1;
    const int64_t start = sqlite3_value_int64(argv[1]), len = sqlite3_value_int64(argv[2]);
    if (start < 1 || start > chars || len < 0) return sqlite3_result_null(ctx);
    const int64_t end = std::min(chars, start - 1 + len);
    std::string out(s.substr(0, at[size_t(start - 1)]));
    if (!IsNull(argv[3])) out += Text(argv[3]);
    out += s.substr(at[size_t(end)]);
    Result(ctx, out);
}

// CONCAT_WS(separator, value, ...): the values that are not NULL, separated.
void FnConcatWs(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string sep = IsNull(argv[0]) ? std::string() : std::string(Text(argv[0]));
    std::string out;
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
    int64_t months = int64_t(p.y) * 12 + (p.mo - 1) + (argc > 1 ? sqlite3_value_int64(argv[1]) : 0);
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
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) return sqlite3_result_null(ctx);
    int64_t v[7] = {0, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < argc && i < 7; ++i) v[i] = sqlite3_value_int64(argv[i]);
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
    Result(ctx, FormatDate(p));
}

// QUOTENAME(name [, quote]): NULL for names over 128 characters or an unknown quote.
void FnQuoteName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) return sqlite3_result_null(ctx);
    std::string_view s = Text(argv[0]);
    if (Starts(s).size() - 1 > 128) return sqlite3_result_null(ctx);
    char open = '[', close = ']';
    if (argc > 1) {
        std::string_view q = Text(argv[1]);
        if (q.size() != 1) return sqlite3_result_null(ctx);
        switch (q[0]) {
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
    for (char c : s) {
        out += c;
        if (c == close) out += c;
    }
    out += close;
    Result(ctx, out);
}

// ---------------------------------------------------------------- FORMAT

// Digits of |v| rounded half away from zero at `decimals` places, grouped by
// thousands when asked.
std::string Fixed(double v, int decimals, bool group) {
    char buf[512];
    const double scale = std::pow(10.0, decimals);
    double r = std::round(std::fabs(v) * scale) / scale;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    std::string s = buf;
    if (group) {
        size_t dot = s.find('.');
        size_t intEnd = dot == std::string::npos ? s.size() : dot;
        std::string g;
        for (size_t i = 0; i < intEnd; ++i) {
            if (i && (intEnd - i) % 3 == 0) g += ',';
            g += s[i];
        }
        s = g + s.substr(intEnd);
    }
    return s;
}

bool AllZero(const std::string& s) {
    for (char c : s)
        if (c >= '1' && c <= '9') return false;
    return true;
}

// A custom number format such as "#,##0.00", "0.0", "0000" or "0%".
bool CustomNumber(double v, std::string_view f, std::string& out) {
    std::string prefix, suffix;
    size_t i = 0;
    while (i < f.size() && f[i] != '0' && f[i] != '#' && f[i] != ',' && f[i] != '.') prefix += f[i++];
    size_t j = i;
    while (j < f.size() && (f[j] == '0' || f[j] == '#' || f[j] == ',' || f[j] == '.')) ++j;
    std::string_view body = f.substr(i, j - i);
    suffix = std::string(f.substr(j));
    if (body.empty()) return false;
    if (suffix.find('%') != std::string::npos) v *= 100;
    const size_t dot = body.find('.');
    std::string_view ip = body.substr(0, dot), fp = dot == std::string::npos ? std::string_view() : body.substr(dot + 1);
    if (fp.find(',') != std::string_view::npos) return false;
    const bool group = ip.find(',') != std::string_view::npos;
    int minInt = 0;
    for (char c : ip) minInt += c == '0';
    int minFrac = 0, maxFrac = int(fp.size());
    for (char c : fp) {
        if (c != '0') break;
        ++minFrac;
    }
    std::string digits = Fixed(v, maxFrac, false);
    const size_t d = digits.find('.');
    std::string intPart = d == std::string::npos ? digits : digits.substr(0, d);
    std::string frac = d == std::string::npos ? "" : digits.substr(d + 1);
    while (int(frac.size()) > minFrac && frac.back() == '0') frac.pop_back();
    if (intPart == "0" && minInt == 0) intPart.clear();
    while (int(intPart.size()) < minInt) intPart.insert(0, "0");
    if (group) {
        std::string g;
        for (size_t k = 0; k < intPart.size(); ++k) {
            if (k && (intPart.size() - k) % 3 == 0) g += ',';
            g += intPart[k];
        }
        intPart = g;
    }
    std::string num = intPart + (frac.empty() ? "" : "." + frac);
    const bool negative = v < 0 && !AllZero(num);
    out = (negative ? "-" : "") + prefix + num + suffix;
    return true;
}

// The standard number formats N, F, D, P, C (with a precision) and the custom ones.
bool FormatNumberText(sqlite3_value* v, std::string_view f, std::string& out) {
    const double d = sqlite3_value_double(v);
    const bool isInt = sqlite3_value_type(v) == SQLITE_INTEGER;
    if (!f.empty() && std::isalpha(static_cast<unsigned char>(f[0])) &&
        (f.size() == 1 || std::isdigit(static_cast<unsigned char>(f[1])))) {
        const char kind = char(std::toupper(static_cast<unsigned char>(f[0])));
        int prec = -1;
        if (f.size() > 1) {
            prec = 0;
            for (size_t k = 1; k < f.size(); ++k) {
                if (!std::isdigit(static_cast<unsigned char>(f[k]))) return false;
                prec = std::min(99, prec * 10 + (f[k] - '0'));
            }
        }
        std::string body;
        switch (kind) {
        case 'N': body = Fixed(d, prec < 0 ? 2 : prec, true); break;
        case 'F': body = Fixed(d, prec < 0 ? 2 : prec, false); break;
        case 'C': body = "¥" + Fixed(d, prec < 0 ? 2 : prec, true); break;
        case 'P': body = Fixed(d * 100, prec < 0 ? 2 : prec, true) + "%"; break;
        case 'D': {
            if (!isInt) return false;
            int64_t i = sqlite3_value_int64(v);
            body = std::to_string(i < 0 ? uint64_t(0) - uint64_t(i) : uint64_t(i));
            while (int(body.size()) < prec) body.insert(0, "0");
            break;
        }
        case 'G': {
            if (isInt) body = std::to_string(sqlite3_value_int64(v));
            else {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.15g", std::fabs(d));
                body = buf;
            }
            if (!body.empty() && body[0] == '-') body.erase(0, 1);
            break;
        }
        default: return false;
        }
        const bool negative = d < 0 && !AllZero(body);
        out = (negative ? "-" : "") + body;
        return true;
    }
    return CustomNumber(d, f, out);
}

// A custom date format: yyyy yy MM M dd d HH H hh h mm m ss s fff tt, with
// '...' and "..." literal and \x escaping one character.
std::string FormatDateText(const DateParts& p, std::string_view f) {
    static const char* const kDays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    std::string out;
    char buf[16];
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        size_t n = 1;
        while (i + n < f.size() && f[i + n] == c) ++n;
        auto num = [&](int v, int width) {
            std::snprintf(buf, sizeof buf, "%0*d", width, v);
            out += buf;
        };
        switch (c) {
        case 'y':
            if (n <= 2) num(p.y % 100, int(n));
            else num(p.y, int(n));
            break;
        case 'M':
            if (n <= 2) num(p.mo, int(n));
            else out += std::to_string(p.mo) + "月";
            break;
        case 'd':
            if (n <= 2) num(p.d, int(n));
            else {
                const int64_t days = DaysFromCivil(p.y, p.mo, p.d);
                out += kDays[((days + 4) % 7 + 7) % 7];
            }
            break;
        case 'H': num(p.h, int(std::min<size_t>(n, 2))); break;
        case 'h': num(p.h % 12 == 0 ? 12 : p.h % 12, int(std::min<size_t>(n, 2))); break;
        case 'm': num(p.mi, int(std::min<size_t>(n, 2))); break;
        case 's': num(p.s, int(std::min<size_t>(n, 2))); break;
        case 'f': {
            std::snprintf(buf, sizeof buf, "%03d", p.ms);
            out += std::string(buf).substr(0, std::min<size_t>(n, 3));
            for (size_t k = 3; k < n && k < 7; ++k) out += '0';
            break;
        }
        case 't': out += p.h < 12 ? "上午" : "下午"; break;
        case '\'':
        case '"': {
            size_t end = f.find(c, i + 1);
            if (end == std::string_view::npos) end = f.size();
            out += f.substr(i + 1, end - i - 1);
            n = end + 1 - i;
            break;
        }
        case '\\':
            if (i + 1 < f.size()) out += f[i + 1];
            n = 2;
            break;
        default: out.append(n, c);
        }
        i += n;
    }
    return out;
}

// FORMAT(value, format [, culture]) for kind 'd' (a date-time), 'n' (a
// number) or '?' (told by the value). NULL for a format it cannot read, as
// T-SQL gives NULL for an invalid format.
void FnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
    const std::string_view kind = Text(argv[argc - 1]);
    const std::string_view f = Text(argv[1]);
    const int t = sqlite3_value_type(argv[0]);
    const bool asDate = kind == "d" || (kind != "n" && t == SQLITE_TEXT);
    std::string out;
    if (asDate) {
        DateParts p;
        if (t != SQLITE_TEXT || !ParseDate(Text(argv[0]), p)) return sqlite3_result_null(ctx);
        if (f == "d") out = FormatDateText(p, "yyyy/M/d");
        else if (f == "D") out = FormatDateText(p, "yyyy'年'M'月'd'日'");
        else if (f == "g") out = FormatDateText(p, "yyyy/M/d H:mm");
        else if (f == "G") out = FormatDateText(p, "yyyy/M/d H:mm:ss");
        else if (f == "t") out = FormatDateText(p, "H:mm");
        else if (f == "T") out = FormatDateText(p, "H:mm:ss");
        else if (f.size() == 1) return sqlite3_result_null(ctx);
        else out = FormatDateText(p, f);
    } else {
        if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) return sqlite3_result_null(ctx);
        if (!FormatNumberText(argv[0], f, out)) return sqlite3_result_null(ctx);
    }
    Result(ctx, out);
}

// tsql_typeinfo(declared type, what): INFORMATION_SCHEMA.COLUMNS's figures of
// a column type; what: 0 data type, 1 character length, 2 octet length,
// 3 numeric precision, 4 its radix, 5 numeric scale, 6 date-time precision.
void FnTypeInfo(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string_view decl = Text(argv[0]);
    const SType t = TypeFromDecl(decl);
    const std::string base = BaseName(decl);
    const int what = sqlite3_value_int(argv[1]);
    if (what == 0) return Result(ctx, base);
    const bool wide = base == "nchar" || base == "nvarchar" || base == "ntext" || base == "sysname";
    switch (what) {
    case 1:
    case 2: {
        if (base == "text" || base == "image") return sqlite3_result_int(ctx, 2147483647);
        if (base == "ntext") return sqlite3_result_int(ctx, what == 1 ? 1073741823 : 2147483646);
        if (base == "sysname") return sqlite3_result_int(ctx, what == 1 ? 128 : 256);
        const bool sized = (t.ty == Ty::Text && base != "uniqueidentifier") || base == "binary" || base == "varbinary";
        if (!sized) return sqlite3_result_null(ctx);
        const int len = t.len == 0 ? 1 : t.len;
        if (len < 0) return sqlite3_result_int(ctx, -1);
        return sqlite3_result_int(ctx, what == 2 && wide ? len * 2 : len);
    }
    case 3:
    case 4:
    case 5: {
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
        else return sqlite3_result_null(ctx);
        if (what == 3) return sqlite3_result_int(ctx, prec);
        if (what == 4) return sqlite3_result_int(ctx, radix);
        if (scale < 0) return sqlite3_result_null(ctx);
        return sqlite3_result_int(ctx, scale);
    }
    case 6:
        if (base == "datetime") return sqlite3_result_int(ctx, 3);
        if (base == "smalldatetime" || base == "date") return sqlite3_result_int(ctx, 0);
        if (base == "datetime2" || base == "time") return sqlite3_result_int(ctx, 7);
        return sqlite3_result_null(ctx);
    default: return sqlite3_result_null(ctx);
    }
}

// Counts the view rows an UPDATE or DELETE through a view writes (SQLite
// counts none for a statement on a view); its triggers call it once a row.
thread_local int64_t viewRows = 0;
void FnViewRow(sqlite3_context* ctx, int, sqlite3_value**) {
    ++viewRows;
    sqlite3_result_null(ctx);
}

}  // namespace

int64_t& ViewRowsWritten() { return viewRows; }

void RegisterBuiltins(sqlite3* db) {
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
        {"tsql_format", 3, FnFormat},
        {"tsql_typeinfo", 2, FnTypeInfo},
    };
    for (const Fn& f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   f.fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_view_row", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, FnViewRow, nullptr,
                               nullptr, nullptr);
}

}  // namespace ado::tsql::detail
