// Exact decimals: T-SQL's decimal and money as integers of up to 38 digits
// scaled by their type's scale, with the SQL functions that add, subtract,
// multiply, divide, compare, round and sum them.
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "platform/tsql/tsql_internal.h"

namespace ado::tsql::detail {

namespace {

using U128 = unsigned __int128;

// 10^0 .. 10^38.
struct Powers {
    Int128 p[39];
    Powers() {
        p[0] = 1;
        for (int i = 1; i < 39; ++i) p[i] = p[i - 1] * 10;
    }
};
const Powers kPowers;
inline Int128 Pow10(int n) { return kPowers.p[n]; }

const double kPow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline U128 Magnitude(Int128 v) { return v < 0 ? U128(0) - U128(v) : U128(v); }

// Whether n fits 38 digits: the widest decimal.
inline bool Within38(U128 n) { return n < U128(Pow10(38)); }

// n * 10^k, false past 38 digits.
bool ScaleUp(Int128 n, int k, Int128& out) {
    if (k == 0) {
        out = n;
        return Within38(Magnitude(n));
    }
    if (k > 38) {
        out = 0;
        return n == 0;
    }
    Int128 r;
    if (__builtin_mul_overflow(n, Pow10(k), &r) || !Within38(Magnitude(r))) return false;
    out = r;
    return true;
}

// n / 10^k, rounded half away from zero or cut toward zero.
Int128 ScaleDown(Int128 n, int k, bool cut) {
    if (k <= 0) return n;
    if (k > 38) return 0;
    if (n >= INT64_MIN + 1 && n <= INT64_MAX && k <= 18) {
        // Within 64 bits: the machine's own division, not the 128-bit routine.
        const int64_t v = int64_t(n), d = int64_t(Pow10(k));
        int64_t q = v / d;
        const int64_t r = v % d;
        if (!cut && (r < 0 ? -r : r) >= d - (r < 0 ? -r : r)) q += v < 0 ? -1 : 1;
        return q;
    }
    const Int128 d = Pow10(k);
    Int128 q = n / d;
    const Int128 r = n % d;
    if (!cut && Magnitude(r) * 2 >= U128(d)) q += n < 0 ? -1 : 1;
    return q;
}

// ---------------------------------------------------------------- 256 bits

// The product of two magnitudes and its quotient by a third, for the steps
// whose intermediate passes 128 bits.
struct U256 {
    U128 hi = 0, lo = 0;
};

U256 Mul(U128 a, U128 b) {
    const uint64_t a0 = uint64_t(a), a1 = uint64_t(a >> 64), b0 = uint64_t(b), b1 = uint64_t(b >> 64);
    const U128 p00 = U128(a0) * b0, p01 = U128(a0) * b1, p10 = U128(a1) * b0, p11 = U128(a1) * b1;
    const U128 mid = (p00 >> 64) + uint64_t(p01) + uint64_t(p10);
    U256 r;
    r.lo = (mid << 64) | uint64_t(p00);
    r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
    return r;
}

// n / d (d > 0): the quotient, false when it passes 128 bits; rem the remainder.
bool Div(U256 n, U128 d, U128& q, U128& rem) {
    if (n.hi == 0) {
        q = n.lo / d;
        rem = n.lo - q * d;   // one 128-bit division, not two
        return true;
    }
    if (n.hi >= d) return false;
    U128 r = n.hi;
    q = 0;
    for (int i = 127; i >= 0; --i) {
        const bool carry = (r >> 127) != 0;
        r = (r << 1) | ((n.lo >> i) & 1);
        q <<= 1;
        if (carry || r >= d) {
            r -= d;
            q |= 1;
        }
    }
    rem = r;
    return true;
}

bool Less(U256 a, U256 b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }
U256 Plus(U256 a, U256 b) {
    U256 r;
    r.lo = a.lo + b.lo;
    r.hi = a.hi + b.hi + (r.lo < a.lo);
    return r;
}
U256 Minus(U256 a, U256 b) {   // a >= b
    U256 r;
    r.lo = a.lo - b.lo;
    r.hi = a.hi - b.hi - (a.lo < b.lo);
    return r;
}

// n = q * d + r for any 256-bit n and d > 0, one bit at a time: only the
// steps whose intermediate passes 128 bits come here.
void DivMod(U256 n, U256 d, U256& q, U256& r) {
    q = U256{};
    r = U256{};
    for (int i = 255; i >= 0; --i) {
        r.hi = (r.hi << 1) | (r.lo >> 127);
        r.lo = (r.lo << 1) | ((i >= 128 ? n.hi >> (i - 128) : n.lo >> i) & 1);
        if (!Less(r, d)) {
            r = Minus(r, d);
            if (i >= 128) q.hi |= U128(1) << (i - 128);
            else q.lo |= U128(1) << i;
        }
    }
}

// A magnitude of up to 77 digits divided by 10^k (k up to 76), rounded half
// away from zero or cut, once; false when the quotient passes 38 digits.
bool ScaleDownWide(U256 m, int k, bool cut, U128& out) {
    if (k > 76) {
        out = 0;
        return true;
    }
    U256 q, r;
    if (k > 38) {
        // By 10^(k-38) cut, then by 10^38: the remainder of the second step
        // alone says whether the whole remainder reaches half of 10^k.
        DivMod(m, U256{0, U128(Pow10(k - 38))}, q, r);
        m = q;
        k = 38;
    }
    const U128 d = U128(Pow10(k));
    DivMod(m, U256{0, d}, q, r);
    if (!cut && k > 0 && r.lo >= d - r.lo) q = Plus(q, U256{0, 1});
    if (q.hi != 0 || !Within38(q.lo)) return false;
    out = q.lo;
    return true;
}

// a * b / 10^k, rounded or cut; false past 38 digits.
bool MulScaled(Int128 a, Int128 b, int k, bool cut, Int128& out) {
    const bool neg = (a < 0) != (b < 0);
    Int128 direct;
    if (k <= 38 && !__builtin_mul_overflow(a, b, &direct)) {
        out = ScaleDown(direct, k, cut);
        return Within38(Magnitude(out));
    }
    U128 q;
    if (!ScaleDownWide(Mul(Magnitude(a), Magnitude(b)), k, cut, q)) return false;
    out = neg ? -Int128(q) : Int128(q);
    return true;
}

// ---------------------------------------------------------------- reading values

// x at scale places: the nearest double of a decimal of up to 15 digits gives
// that decimal. A fraction within a few units of the double's last place of
// a half counts as the half (of a whole unit, as the unit when cut).
DecStatus FromDouble(double x, int scale, Int128& out, bool cut) {
    if (!std::isfinite(x)) return DecStatus::Overflow;
    if (scale >= 0 && scale <= 22) {
        const double y = x * kPow10d[scale];
        // Below 10^14 the scaled double is off by less than a tenth of a unit;
        // past it the slack would swallow the half unit, and the text decides.
        if (std::fabs(y) < 1e14) {
            double t = std::trunc(y);
            const double f = std::fabs(y - t), slack = std::fabs(y) * 8.9e-16;
            if (cut ? f >= 1 - slack : f >= 0.5 - slack) t += y < 0 ? -1 : 1;
            out = Int128(int64_t(t));
            return DecStatus::Ok;
        }
    }
    // Else the decimal of 15 significant digits whose nearest double is x,
    // when there is one (the text below finds the same), without the text:
    // its digits are x scaled to 15 places, if they give x back.
    if (scale >= 0 && x != 0) {
        const double a = std::fabs(x);
        const int p = 14 - int(std::floor(std::log10(a)));
        if (p >= 0 && p <= 22) {
            const double r = std::nearbyint(a * kPow10d[p]);
            if (r >= 1e14 && r < 1e15 && r / kPow10d[p] == a) {
                const Int128 m = Int128(int64_t(r));
                Int128 v;
                if (scale < p) v = ScaleDown(m, p - scale, cut);
                else if (!ScaleUp(m, scale - p, v)) return DecStatus::Overflow;
                out = x < 0 ? -v : v;
                return DecStatus::Ok;
            }
        }
    }
    // The shortest text that reads back as x.
    char buf[40];
    for (int prec = 15; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*e", prec - 1, x);
        if (std::strtod(buf, nullptr) == x) break;
    }
    return DecimalOfText(buf, scale, out, cut);
}

}  // namespace

bool IsLongDecimal(std::string_view text) {
    return text.size() > 1 && text.back() == kLongDecimalMark && text[text.size() - 2] >= '0' &&
           text[text.size() - 2] <= '9';
}

DecStatus DecimalOfText(std::string_view text, int scale, Int128& out, bool cut) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    if (n > i && text[n - 1] == kLongDecimalMark) --n;
    bool neg = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    Int128 acc = 0;
    uint64_t small = 0;
    int digits = 0, pieceDigits = 0, fraction = 0, exponent = 0;
    bool any = false, point = false, roundUp = false, overflow = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        any = true;
        if (point && fraction >= scale) {
            // Past the scale: the first such digit decides the rounding.
            if (fraction == scale && c >= '5') roundUp = true;
            ++fraction;
            continue;
        }
        if (point) ++fraction;
        if (digits == 0 && c == '0') continue;
        // The digits in pieces of 18 in 64 bits, each piece added to the
        // 128-bit number at once.
        if (++digits > 38) {
            overflow = true;
            continue;
        }
        small = small * 10 + uint64_t(c - '0');
        if (++pieceDigits == 18) {
            acc = acc * Int128(1000000000000000000) + Int128(small);
            small = 0;
            pieceDigits = 0;
        }
    }
    if (pieceDigits > 0) acc = acc * Pow10(pieceDigits) + Int128(small);
    if (!any) return DecStatus::NotNumber;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        // An exponent: the digits so far were read at the scale given; read
        // them again as a whole number and shift.
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) eneg = text[i++] == '-';
        if (i == n) return DecStatus::NotNumber;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            if (exponent < 1000) exponent = exponent * 10 + (text[i] - '0');
        if (i != n) return DecStatus::NotNumber;
        if (eneg) exponent = -exponent;
        // Mantissa digits and its own scale.
        std::string_view body = text.substr(0, text.find_first_of("eE"));
        Int128 m = 0;
        int places = 0, count = 0;
        bool seenPoint = false;
        for (char c : body) {
            if (c == '.') seenPoint = true;
            else if (c >= '0' && c <= '9') {
                if (m == 0 && c == '0') {
                    if (seenPoint) ++places;
                    continue;
                }
                if (count >= 38) {
                    if (!seenPoint) --places;   // whole digits dropped: the value is that much larger
                    continue;
                }
                m = m * 10 + (c - '0');
                ++count;
                if (seenPoint) ++places;
            }
        }
        // value = m * 10^(exponent - places), wanted at scale.
        const int shift = scale + exponent - places;
        Int128 r;
        if (shift >= 0) {
            if (m != 0 && !ScaleUp(m, shift, r)) return DecStatus::Overflow;
            if (m == 0) r = 0;
        } else {
            r = ScaleDown(m, -shift, cut);
        }
        out = neg ? -r : r;
        return DecStatus::Ok;
    }
    if (i != n) return DecStatus::NotNumber;
    if (overflow) return DecStatus::Overflow;
    if (point && fraction < scale) {
        if (!ScaleUp(acc, scale - fraction, acc)) return DecStatus::Overflow;
    } else if (!point && scale > 0) {
        if (!ScaleUp(acc, scale, acc)) return DecStatus::Overflow;
    }
    if (roundUp && !cut) {
        ++acc;
        if (!Within38(U128(acc))) return DecStatus::Overflow;
    }
    out = neg ? -acc : acc;
    return DecStatus::Ok;
}

DecStatus DecimalOfDouble(double x, int scale, Int128& out, bool cut) { return FromDouble(x, scale, out, cut); }

DecStatus DecimalOfValue(sqlite3_value* v, int scale, Int128& out, bool cut) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const int64_t i = sqlite3_value_int64(v);
        if (scale == 0) {
            out = i;
            return DecStatus::Ok;
        }
        return ScaleUp(i, scale, out) ? DecStatus::Ok : DecStatus::Overflow;
    }
    case SQLITE_FLOAT: return FromDouble(sqlite3_value_double(v), scale, out, cut);
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return DecimalOfText(std::string_view(t ? t : "", size_t(sqlite3_value_bytes(v))), scale, out, cut);
    }
    default: return DecStatus::NotNumber;
    }
}

// n at scale places into out (room for 84 characters): its length.
static size_t WriteDecimal(Int128 n, int scale, char* out) {
    // The digits in pieces of 19, each a 64-bit number: a 128-bit division
    // per piece rather than per digit.
    U128 m = Magnitude(n);
    constexpr uint64_t kPiece = 10000000000000000000ull;
    uint64_t pieces[3];
    int count = 0;
    if (m <= U128(UINT64_MAX)) {
        pieces[count++] = uint64_t(m);
    } else {
        do {
            const U128 q = m / kPiece;
            pieces[count++] = uint64_t(m - q * kPiece);
            m = q;
        } while (m != 0);
    }
    char digits[64];
    int len = int(std::to_chars(digits, digits + 20, pieces[count - 1]).ptr - digits);
    for (int i = count - 2; i >= 0; --i) {
        // 19 digits, leading zeros included.
        uint64_t v = pieces[i];
        for (int k = 18; k >= 0; --k, v /= 10) digits[len + k] = char('0' + v % 10);
        len += 19;
    }
    char* p = out;
    if (n < 0) *p++ = '-';
    if (scale <= 0) {
        std::memcpy(p, digits, size_t(len));
        return size_t(p + len - out);
    }
    if (len <= scale) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', size_t(scale - len));
        p += scale - len;
        std::memcpy(p, digits, size_t(len));
        return size_t(p + len - out);
    }
    std::memcpy(p, digits, size_t(len - scale));
    p += len - scale;
    *p++ = '.';
    std::memcpy(p, digits + len - scale, size_t(scale));
    return size_t(p + scale - out);
}

std::string DecimalText(Int128 n, int scale) {
    std::string out(size_t(std::max(scale, 0)) + 44, '\0');
    out.resize(WriteDecimal(n, scale, out.data()));
    return out;
}

bool DecimalFits(Int128 n, int precision) {
    return precision >= 38 ? Within38(Magnitude(n)) : Magnitude(n) < U128(Pow10(std::max(precision, 0)));
}

// The digits of n at scale places without the trailing zeros of the fraction.
static void WithoutTrailingZeros(Int128& n, int& scale) {
    if (n == 0) {
        scale = 0;
        return;
    }
    // Eight zeros at a time while the value is past 64 bits, then one at a
    // time in 64 bits; its last digit first, from its two halves (2^64 ends
    // in 6) without a 128-bit division.
    auto lastDigit = [](Int128 v) {
        const U128 m = Magnitude(v);
        return (uint64_t(m >> 64) % 10 * 6 + uint64_t(m) % 10) % 10;
    };
    while (scale >= 8 && (n > INT64_MAX || n < -INT64_MAX) && lastDigit(n) == 0 && n % 100000000 == 0) {
        n /= 100000000;
        scale -= 8;
    }
    while (scale > 0 && (n > INT64_MAX || n < -INT64_MAX) && lastDigit(n) == 0) {
        n /= 10;
        --scale;
    }
    if (n > INT64_MAX || n < -INT64_MAX) return;
    int64_t v = int64_t(n);
    while (scale > 0 && v % 10 == 0) {
        v /= 10;
        --scale;
    }
    n = v;
}

// One form for each value whatever its scale, so that SQLite's own equality
// (IN, GROUP BY, DISTINCT, UNION) holds between decimals exactly where their
// values are equal: a whole number within 64 bits is an INTEGER, another of
// up to 15 significant digits the REAL nearest it, and any other the long
// form without the trailing zeros of its fraction.
// The form's kind, with its number; a long form's digits are m at k places.
static DecimalForm::Kind FormOf(Int128 n, int scale, DecimalForm& f, Int128& m, int& k) {
    if (scale == 0 && n >= INT64_MIN && n <= INT64_MAX) {
        f.i = int64_t(n);
        return f.type = DecimalForm::Integer;
    }
    m = n;
    k = scale;
    WithoutTrailingZeros(m, k);
    if (k == 0 && m >= INT64_MIN && m <= INT64_MAX) {
        f.i = int64_t(m);
        return f.type = DecimalForm::Integer;
    }
    if (Magnitude(m) < U128(Pow10(15))) {
        f.d = double(int64_t(m));
        if (k <= 22) f.d /= kPow10d[k];
        else f.d = std::strtod(DecimalText(m, k).c_str(), nullptr);
        f.d += 0.0;   // no negative zero
        return f.type = DecimalForm::Real;
    }
    return f.type = DecimalForm::Long;
}

DecimalForm DecimalFormOf(Int128 n, int scale) {
    DecimalForm f;
    Int128 m;
    int k;
    if (FormOf(n, scale, f, m, k) == DecimalForm::Long) f.s = DecimalText(m, k) + kLongDecimalMark;
    return f;
}

std::string DecimalLiteral(Int128 n, int scale) {
    const DecimalForm f = DecimalFormOf(n, scale);
    switch (f.type) {
    case DecimalForm::Integer: return std::to_string(f.i);
    case DecimalForm::Real: {
        // The shortest digits SQLite reads back as that double.
        Int128 m = n;
        int k = scale;
        WithoutTrailingZeros(m, k);
        std::string t = DecimalText(m, k);
        return t.find('.') == std::string::npos ? t + ".0" : t;
    }
    case DecimalForm::Long: break;
    }
    std::string q = "'";
    q += f.s;
    return q + "'";
}

void DecimalResult(sqlite3_context* ctx, Int128 n, int scale) {
    DecimalForm f;
    Int128 m;
    int k;
    switch (FormOf(n, scale, f, m, k)) {
    case DecimalForm::Integer: return sqlite3_result_int64(ctx, f.i);
    case DecimalForm::Real: return sqlite3_result_double(ctx, f.d);
    case DecimalForm::Long: {
        // The text written in place: no string of its own per value.
        char buf[96];
        if (k > 40) {
            const std::string t = DecimalText(m, k) + kLongDecimalMark;
            return sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
        }
        size_t len = WriteDecimal(m, k, buf);
        buf[len++] = kLongDecimalMark;
        return sqlite3_result_text(ctx, buf, int(len), SQLITE_TRANSIENT);
    }
    }
}

namespace {

void Overflow(sqlite3_context* ctx, bool money) {
    sqlite3_result_error(ctx,
                         money ? "Arithmetic overflow error converting expression to data type money."
                               : "Arithmetic overflow error converting expression to data type numeric.",
                         -1);
}

// A value read as a decimal at a scale; false after an error is given.
bool Read(sqlite3_context* ctx, sqlite3_value* v, int scale, Int128& out, bool money, bool cut = false) {
    switch (DecimalOfValue(v, scale, out, cut)) {
    case DecStatus::Ok: return true;
    case DecStatus::Overflow: Overflow(ctx, money); return false;
    case DecStatus::NotNumber: {
        const unsigned char* t = sqlite3_value_text(v);
        const std::string msg =
            "Error converting data type varchar to numeric: '" + std::string(t ? reinterpret_cast<const char*>(t) : "") + "'.";
        sqlite3_result_error(ctx, msg.c_str(), -1);
        return false;
    }
    }
    return false;
}

// The code of a step: ((left scale * 100 + right scale) * 100 + precision) * 100
// + scale of the result, plus 10^8 for money.
struct Code {
    int ls, rs, p, s;
    bool money;
    explicit Code(int64_t c) {
        money = c >= 100000000;
        c %= 100000000;
        s = int(c % 100);
        p = int(c / 100 % 100);
        rs = int(c / 10000 % 100);
        ls = int(c / 1000000 % 100);
    }
};

// A value's exact decimal at its own scale: an integer at 0, a number's text
// at its places; false for a double (and a text in exponent form).
bool OwnDecimal(sqlite3_value* v, Int128& out, int& scale) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = sqlite3_value_int64(v); scale = 0; return true;
    case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const std::string_view t(p ? p : "", size_t(sqlite3_value_bytes(v)));
        if (t.find_first_of("eE") != std::string_view::npos) return false;
        const size_t dot = t.find('.');
        scale = 0;
        if (dot != std::string_view::npos)
            for (size_t i = dot + 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++scale;
        scale = std::min(scale, 38);
        return DecimalOfText(t, scale, out) == DecStatus::Ok;
    }
    default: return false;
    }
}

// A step's operands at their scales; an operand of no known type (scale
// 99) at its own, a double there at the result's. False after an error is given.
bool Operand(sqlite3_context* ctx, sqlite3_value* v, int& scale, Int128& out, const Code& c) {
    if (scale == kOwnScale) {
        if (OwnDecimal(v, out, scale)) return true;
        scale = c.s;
    }
    return Read(ctx, v, scale, out, c.money);
}
bool Operands(sqlite3_context* ctx, sqlite3_value** argv, Code& c, Int128& a, Int128& b) {
    return Operand(ctx, argv[0], c.ls, a, c) && Operand(ctx, argv[1], c.rs, b, c);
}

bool Finish(sqlite3_context* ctx, Int128 r, const Code& c) {
    if (!DecimalFits(r, c.p)) {
        Overflow(ctx, c.money);
        return false;
    }
    DecimalResult(ctx, r, c.s);
    return true;
}

// The decimal an INTEGER or a REAL stands for, at the fewest places up to
// most: m at k places; false for any other value (the reading at the
// operand's scale decides). A REAL is the decimal of up to 15 significant
// digits whose nearest double it is: the only one there is.
bool ShortDecimal(sqlite3_value* v, int most, int64_t& m, int& k) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: m = sqlite3_value_int64(v); k = 0; return true;
    case SQLITE_FLOAT: {
        const double x = sqlite3_value_double(v);
        for (k = 0; k <= most && k <= 22; ++k) {
            const double r = std::nearbyint(x * kPow10d[k]);
            if (!(std::fabs(r) < 1e15)) return false;
            if (r / kPow10d[k] == x) {
                m = int64_t(r);
                return true;
            }
        }
        return false;
    }
    default: return false;
    }
}

// a + b or a - b: exact at the larger scale, then brought to the result's:
// out at scale places, or false after a result (NULL or an error) is given.
bool AddSub(sqlite3_context* ctx, sqlite3_value** argv, bool minus, Int128& out, int& scale) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return false;
    }
    Code c(sqlite3_value_int64(argv[2]));
    if (c.ls != kOwnScale && c.rs != kOwnScale) {
        // Numbers of a few places each, as most are: their sum at the places
        // it needs, within 64 bits, when those are within the result's scale
        // (it is then exact there, and the same value in the same form).
        int64_t ma, mb, x, y, r;
        int ka, kb;
        if (ShortDecimal(argv[0], c.ls, ma, ka) && ShortDecimal(argv[1], c.rs, mb, kb)) {
            const int k = std::max(ka, kb);
            if (k <= c.s && k - ka <= 18 && k - kb <= 18 && !__builtin_mul_overflow(ma, int64_t(Pow10(k - ka)), &x) &&
                !__builtin_mul_overflow(mb, int64_t(Pow10(k - kb)), &y) &&
                !(minus ? __builtin_sub_overflow(x, y, &r) : __builtin_add_overflow(x, y, &r)) &&
                DecimalFits(r, c.p - c.s + k)) {
                out = r;
                scale = k;
                return true;
            }
        }
    }
    Int128 a, b;
    if (!Operands(ctx, argv, c, a, b)) return false;
    const int common = std::max(c.ls, c.rs);
    if (minus) b = -b;
    Int128 x, y, r;
    if (ScaleUp(a, common - c.ls, x) && ScaleUp(b, common - c.rs, y)) {
        r = ScaleDown(x + y, common - c.s, false);
    } else {
        // Past 38 digits at the larger scale: the exact sum in 256 bits,
        // rounded once to the result's scale.
        if (common - c.ls > 38 || common - c.rs > 38) return Overflow(ctx, c.money), false;
        const U256 mx = Mul(Magnitude(a), U128(Pow10(common - c.ls))), my = Mul(Magnitude(b), U128(Pow10(common - c.rs)));
        const bool nx = a < 0, ny = b < 0;
        U256 m;
        bool neg;
        if (nx == ny) {
            m = Plus(mx, my);
            neg = nx;
        } else if (Less(mx, my)) {
            m = Minus(my, mx);
            neg = ny;
        } else {
            m = Minus(mx, my);
            neg = nx;
        }
        U128 q;
        if (!ScaleDownWide(m, common - c.s, false, q)) return Overflow(ctx, c.money), false;
        r = neg ? -Int128(q) : Int128(q);
    }
    if (!DecimalFits(r, c.p)) return Overflow(ctx, c.money), false;
    out = r;
    scale = c.s;
    return true;
}

bool DecAdd(sqlite3_context* ctx, sqlite3_value** argv, Int128& out, int& scale) {
    return AddSub(ctx, argv, false, out, scale);
}
bool DecSub(sqlite3_context* ctx, sqlite3_value** argv, Int128& out, int& scale) {
    return AddSub(ctx, argv, true, out, scale);
}

// a * b: exact, rounded to the result's scale.
void FnDecMul(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Code c(sqlite3_value_int64(argv[2]));
    Int128 a, b, r;
    if (!Operands(ctx, argv, c, a, b)) return;
    const int k = c.ls + c.rs - c.s;
    if (k >= 0) {
        if (!MulScaled(a, b, k, false, r)) return Overflow(ctx, c.money);
    } else if (!MulScaled(a, b, 0, false, r) || !ScaleUp(r, -k, r)) {
        return Overflow(ctx, c.money);
    }
    Finish(ctx, r, c);
}

void DivideByZero(sqlite3_context* ctx) { sqlite3_result_error(ctx, "Divide by zero error encountered.", -1); }

// A step's operands, false after a result (NULL or an error) is given.
bool StepOperands(sqlite3_context* ctx, sqlite3_value** argv, Code& c, Int128& a, Int128& b) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return false;
    }
    return Operands(ctx, argv, c, a, b);
}

// a / b: the quotient cut at the result's scale; false after an error is given.
bool Quotient(sqlite3_context* ctx, Int128 a, Int128 b, const Code& c, Int128& out) {
    if (b == 0) {
        DivideByZero(ctx);
        return false;
    }
    // a / 10^ls / (b / 10^rs) * 10^s = a * 10^(s - ls + rs) / b
    const int k = c.s - c.ls + c.rs;
    const bool neg = (a < 0) != (b < 0);
    U128 q, rem;
    if (k >= 0) {
        if (k > 38 || !Div(Mul(Magnitude(a), U128(Pow10(k))), Magnitude(b), q, rem)) {
            Overflow(ctx, c.money);
            return false;
        }
    } else {
        const Int128 cutA = ScaleDown(a, -k, true);
        q = Magnitude(cutA) / Magnitude(b);
    }
    if (!Within38(q) || !DecimalFits(Int128(q), c.p)) {
        Overflow(ctx, c.money);
        return false;
    }
    out = neg ? -Int128(q) : Int128(q);
    return true;
}

void FnDecDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Code c(sqlite3_value_int64(argv[2]));
    Int128 a, b, q;
    if (StepOperands(ctx, argv, c, a, b) && Quotient(ctx, a, b, c, q)) DecimalResult(ctx, q, c.s);
}

// ROUND(a / b, places, cut) within 64 bits: a * 10^(places - ls + rs) / b
// rounded once (or cut) is the quotient cut at its scale and then rounded,
// as the remainder past the places reaches half a unit exactly when the
// exact quotient's does. False where the steps may pass 64 bits or the
// result's precision.
bool RoundedQuotient(Int128 a, Int128 b, const Code& c, int places, bool cut, Int128& out) {
    const int up = places - c.ls + c.rs;
    if (b == 0 || places < 0 || places > c.s || c.s - c.ls + c.rs < 0 || up < 0 || up > 18) return false;
    const U128 ma = Magnitude(a), mb = Magnitude(b);
    if (ma > UINT64_MAX || mb > UINT64_MAX) return false;
    const U128 num = ma * U128(Pow10(up));
    if (num > UINT64_MAX) return false;
    const uint64_t n = uint64_t(num), d = uint64_t(mb);
    uint64_t q = n / d;
    const uint64_t rem = n - q * d;
    // (At the quotient's own scale there is nothing past it to round.)
    if (!cut && places < c.s && rem >= d - rem) ++q;
    // Within the result's precision at its scale: q * 10^(s - places) < 10^p.
    const int digits = c.p - c.s + places;
    if (digits < 20 && q >= uint64_t(Pow10(std::max(digits, 0))) - 1) return false;
    out = (a < 0) != (b < 0) ? -Int128(q) : Int128(q);
    return true;
}

// tsql_decdiv(a, b, code, places, cut): ROUND(a / b, places, cut) in one
// step, the quotient not handed on between the two.
bool DecDivRound(sqlite3_context* ctx, sqlite3_value** argv, Int128& out, int& scale) {
    Code c(sqlite3_value_int64(argv[2]));
    Int128 a, b, q;
    if (!StepOperands(ctx, argv, c, a, b)) return false;
    const bool placesNull = sqlite3_value_type(argv[3]) == SQLITE_NULL;
    const int places = sqlite3_value_int(argv[3]);
    const bool cut = sqlite3_value_int(argv[4]) != 0;
    if (!placesNull && RoundedQuotient(a, b, c, places, cut, out)) {
        scale = places;
        return true;
    }
    if (!Quotient(ctx, a, b, c, q)) return false;
    if (placesNull) return sqlite3_result_null(ctx), false;
    RoundDecimalResult(ctx, q, c.s, places, cut, c.p);
    return false;
}

// tsql_dec(x, precision, scale, cut): a decimal brought to its scale
// (rounded, or cut toward zero when cut is 1), failing as T-SQL fails when its
// whole part has more digits than the precision leaves; with a fifth argument
// (1), a decimal the statement works out cast to a decimal type, failing as
// that CAST fails.
template <bool Cast>
bool DecScale(sqlite3_context* ctx, sqlite3_value** argv, Int128& out, int& scale) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx), false;
    const int prec = sqlite3_value_int(argv[1]);
    scale = sqlite3_value_int(argv[2]);
    const DecStatus st = DecimalOfValue(argv[0], scale, out, sqlite3_value_int(argv[3]) != 0);
    if (st == DecStatus::NotNumber) return sqlite3_result_value(ctx, argv[0]), false;
    if (st == DecStatus::Ok && DecimalFits(out, prec)) return true;
    sqlite3_result_error(ctx,
                         Cast ? "Arithmetic overflow error converting numeric to data type numeric."
                              : "Arithmetic overflow error converting expression to data type numeric.",
                         -1);
    return false;
}

void FnDec(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Int128 n;
    int scale;
    if (DecScale<false>(ctx, argv, n, scale)) DecimalResult(ctx, n, scale);
}

// The last few answers of a decimal step on a connection, by its arguments
// (numbers and NULLs): a derived table's column named in several places of
// a row is worked out in each from the same arguments. An answer or an
// argument in the long form is worked out each time.
struct RecentAnswers {
    static constexpr int kArgs = 5, kEntries = 4;
    struct Key {
        uint64_t shape = 0;   // the number of arguments, then each one's type, four bits each
        uint64_t bits[kArgs];
        // The arguments; false when one is no number or NULL.
        bool Read(int n, sqlite3_value** argv) {
            if (n > kArgs) return false;
            shape = uint64_t(n);
            for (int i = 0; i < n; ++i) {
                const int t = sqlite3_value_type(argv[i]);
                shape |= uint64_t(t) << (4 * i + 4);
                if (t == SQLITE_INTEGER) {
                    bits[i] = uint64_t(sqlite3_value_int64(argv[i]));
                } else if (t == SQLITE_FLOAT) {
                    const double d = sqlite3_value_double(argv[i]);
                    std::memcpy(&bits[i], &d, sizeof d);
                } else if (t == SQLITE_NULL) {
                    bits[i] = 0;
                } else {
                    return false;
                }
            }
            return true;
        }
        bool operator==(const Key& o) const {
            if (shape != o.shape) return false;
            for (uint64_t i = 0, n = shape & 15; i < n; ++i)
                if (bits[i] != o.bits[i]) return false;
            return true;
        }
    };
    // The kept answer for key given as the result, when there is one.
    bool Answer(sqlite3_context* ctx, const Key& key) const {
        for (int i = 0; i < used; ++i) {
            const Entry& e = entries[i];
            if (e.key == key) {
                if (e.real) sqlite3_result_double(ctx, e.d);
                else sqlite3_result_int64(ctx, e.i);
                return true;
            }
        }
        return false;
    }
    // n at scale places given as the result (as DecimalResult gives it), and
    // kept for key when there is one.
    void Give(sqlite3_context* ctx, const Key* key, Int128 n, int scale);

private:
    struct Entry {
        Key key;
        bool real = false;
        int64_t i = 0;
        double d = 0;
    };
    Entry entries[kEntries];
    int used = 0, next = 0;
};

// A step whose answer is kept for the same arguments on its connection: the
// step gives out at scale places, or false after it gave a result of its own.
template <bool (*Step)(sqlite3_context*, sqlite3_value**, Int128&, int&)>
void Remembered(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* recent = static_cast<RecentAnswers*>(sqlite3_user_data(ctx));
    RecentAnswers::Key key;
    const bool keyed = key.Read(argc, argv);
    if (keyed && recent->Answer(ctx, key)) return;
    Int128 n;
    int scale;
    if (Step(ctx, argv, n, scale)) recent->Give(ctx, keyed ? &key : nullptr, n, scale);
}

void RecentAnswers::Give(sqlite3_context* ctx, const Key* key, Int128 n, int scale) {
    DecimalForm f;
    Int128 m;
    int k;
    const DecimalForm::Kind kind = FormOf(n, scale, f, m, k);
    if (kind == DecimalForm::Long) return DecimalResult(ctx, n, scale);
    if (key) {
        Entry& e = entries[next];
        next = (next + 1) % kEntries;
        used = std::max(used, next == 0 ? kEntries : next);
        e.key = *key;
        e.real = kind == DecimalForm::Real;
        e.i = f.i;
        e.d = f.d;
    }
    if (kind == DecimalForm::Real) return sqlite3_result_double(ctx, f.d);
    sqlite3_result_int64(ctx, f.i);
}

// a % b: the remainder at the larger scale, with the dividend's sign.
void FnDecMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Code c(sqlite3_value_int64(argv[2]));
    Int128 a, b, x, y;
    if (!Operands(ctx, argv, c, a, b)) return;
    const int common = std::max(c.ls, c.rs);
    if (b == 0) return DivideByZero(ctx);
    if (ScaleUp(a, common - c.ls, x) && ScaleUp(b, common - c.rs, y))
        return void(Finish(ctx, ScaleDown(x % y, common - c.s, false), c));
    // Past 38 digits at the larger scale: the remainder of the exact values,
    // which is less than the divisor.
    if (common - c.ls > 38 || common - c.rs > 38) return Overflow(ctx, c.money);
    U256 q, rem;
    DivMod(Mul(Magnitude(a), U128(Pow10(common - c.ls))), Mul(Magnitude(b), U128(Pow10(common - c.rs))), q, rem);
    U128 m;
    if (!ScaleDownWide(rem, common - c.s, false, m)) return Overflow(ctx, c.money);
    Finish(ctx, a < 0 ? -Int128(m) : Int128(m), c);
}

// tsql_deccmp(a, b, code): -1, 0 or 1 as a is less than, equal to or
// greater than b; code is left scale * 100 + right scale, a scale of 99 for
// a value of no known type (a parameter), read as it comes: a double
// meeting a decimal compares as doubles, as T-SQL converts the decimal.
void FnDecCmp(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) return sqlite3_result_null(ctx);
    if ((ta == SQLITE_FLOAT || ta == SQLITE_INTEGER) && (tb == SQLITE_FLOAT || tb == SQLITE_INTEGER)) {
        // Two numbers of up to 15 digits (or integers) compare as SQLite compares them.
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
            const int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
            return sqlite3_result_int(ctx, (a > b) - (a < b));
        }
        if (ta == SQLITE_FLOAT && tb == SQLITE_FLOAT) {
            const double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
            return sqlite3_result_int(ctx, (a > b) - (a < b));
        }
    }
    const int code = sqlite3_value_int(argv[2]);
    int ls = code / 100, rs = code % 100;
    Int128 a, b, x, y;
    bool readA = true, readB = true;
    if (ls == kOwnScale) readA = !OwnDecimal(argv[0], a, ls);
    if (rs == kOwnScale) readB = !OwnDecimal(argv[1], b, rs);
    // A text that is no plain number is converted to the other side's
    // decimal, failing as that conversion fails.
    if (ls == kOwnScale && ta == SQLITE_TEXT && rs != kOwnScale) ls = rs;
    if (rs == kOwnScale && tb == SQLITE_TEXT && ls != kOwnScale) rs = ls;
    if (ls == kOwnScale || rs == kOwnScale) {
        const double da = sqlite3_value_double(argv[0]), db = sqlite3_value_double(argv[1]);
        return sqlite3_result_int(ctx, (da > db) - (da < db));
    }
    if ((readA && !Read(ctx, argv[0], ls, a, false)) || (readB && !Read(ctx, argv[1], rs, b, false))) return;
    const int common = std::max(ls, rs);
    if (ScaleUp(a, common - ls, x) && ScaleUp(b, common - rs, y))
        return sqlite3_result_int(ctx, (x > y) - (x < y));
    // Past 38 digits at the common scale: the whole parts first, then the fractions.
    const Int128 wa = a / Pow10(ls), wb = b / Pow10(rs);
    if (wa != wb) return sqlite3_result_int(ctx, (wa > wb) - (wa < wb));
    const Int128 fa = ScaleDown(a % Pow10(ls), ls - std::min(ls, rs), true);
    const Int128 fb = ScaleDown(b % Pow10(rs), rs - std::min(ls, rs), true);
    if (fa != fb) return sqlite3_result_int(ctx, (fa > fb) - (fa < fb));
    // Equal to the shorter scale: the longer one's further digits decide.
    const Int128 restA = ls > rs ? a % Pow10(ls - rs) : 0, restB = rs > ls ? b % Pow10(rs - ls) : 0;
    sqlite3_result_int(ctx, (restA > restB) - (restA < restB));
}

// tsql_deckey(x, scale): a key that SQLite's own ORDER BY sorts in the
// order of the decimals' values: 16 bytes, the value at the scale with its
// sign bit turned over, most significant first. A value that is no decimal
// of the type is left as it is.
void FnDecKey(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    Int128 x;
    if (DecimalOfValue(argv[0], sqlite3_value_int(argv[1]), x, false) != DecStatus::Ok)
        return sqlite3_result_value(ctx, argv[0]);
    U128 u = U128(x) ^ (U128(1) << 127);
    unsigned char key[16];
    for (int i = 15; i >= 0; --i, u >>= 8) key[i] = static_cast<unsigned char>(u);
    sqlite3_result_blob(ctx, key, sizeof key, SQLITE_TRANSIENT);
}

// tsql_decfloat(x): a decimal as a float: the double nearest its value.
void FnDecFloat(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const std::string_view t(p ? p : "", size_t(sqlite3_value_bytes(argv[0])));
        if (IsLongDecimal(t)) return sqlite3_result_double(ctx, std::strtod(std::string(t.substr(0, t.size() - 1)).c_str(), nullptr));
        return sqlite3_result_value(ctx, argv[0]);
    }
    default: return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    }
}

// tsql_decwhole(x, scale, precision, direction): CEILING (1) or FLOOR (-1) of a
// decimal, a decimal of no places.
void FnDecWhole(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const int s = sqlite3_value_int(argv[1]), p = sqlite3_value_int(argv[2]), dir = sqlite3_value_int(argv[3]);
    Int128 x;
    if (!Read(ctx, argv[0], s, x, false)) return;
    Int128 w = s > 38 ? 0 : x / Pow10(s);
    const Int128 r = s > 38 ? x : x % Pow10(s);
    if (dir > 0 && r > 0) ++w;
    if (dir < 0 && r < 0) --w;
    if (!DecimalFits(w, p)) return Overflow(ctx, false);
    DecimalResult(ctx, w, 0);
}

// tsql_decabs(x, scale): ABS of a decimal.
void FnDecAbs(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const int s = sqlite3_value_int(argv[1]);
    Int128 x;
    if (!Read(ctx, argv[0], s, x, false)) return;
    DecimalResult(ctx, x < 0 ? -x : x, s);
}

// SUM and AVG of decimals and money: tsql_decsum(x, code) and tsql_decavg(x,
// code), code as a step's (the values' scale as the left one's): a sum exact
// at the values' scale, an average cut at its own.
//
// SQLite's aggregate memory is aligned for 8 bytes only, and a 128-bit
// integer wants 16: the states below are copied in and out of it.
template <class State>
struct Kept {
    void* room = nullptr;
    State s{};
    Kept(sqlite3_context* ctx, bool make) {
        room = sqlite3_aggregate_context(ctx, make ? int(sizeof(State)) : 0);
        if (room) std::memcpy(&s, room, sizeof s);
        else if (make) sqlite3_result_error_nomem(ctx);
    }
    explicit Kept(const State& state) : s(state) {}
    void Save() { std::memcpy(room, &s, sizeof s); }
};

struct Sum {
    Int128 total;
    int64_t count;
    int64_t code;
    bool overflow;
};

void SumAdd(sqlite3_context* ctx, sqlite3_value** argv, bool inverse) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    Kept<Sum> acc(ctx, true);
    if (!acc.room) return;
    acc.s.code = sqlite3_value_int64(argv[1]);
    Int128 x;
    if (DecimalOfValue(argv[0], Code(acc.s.code).ls, x, false) != DecStatus::Ok) acc.s.overflow = !inverse || acc.s.overflow;
    else if (inverse) acc.s.total -= x;
    else if (__builtin_add_overflow(acc.s.total, x, &acc.s.total)) acc.s.overflow = true;
    acc.s.count += inverse ? -1 : 1;
    acc.Save();
}
void SumStep(sqlite3_context* ctx, int, sqlite3_value** argv) { SumAdd(ctx, argv, false); }
void SumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) { SumAdd(ctx, argv, true); }

void SumResult(sqlite3_context* ctx, const Sum& sum, bool average);
void SumResult(sqlite3_context* ctx, bool average, bool final) {
    Kept<Sum> acc(ctx, !final);
    if (!acc.room || acc.s.count == 0) return sqlite3_result_null(ctx);
    SumResult(ctx, acc.s, average);
}

// SUM(DISTINCT x) and AVG(DISTINCT x) of decimals: tsql_decsumd(x, code) and
// tsql_decavgd(x, code), each value counted once (SQLite's own DISTINCT
// takes aggregates of one argument only).
struct DistinctSum {
    Sum sum;
    std::set<Int128>* seen;
};
void DistinctStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    Kept<DistinctSum> acc(ctx, true);
    if (!acc.room) return;
    if (!acc.s.seen) acc.s.seen = new std::set<Int128>;
    acc.s.sum.code = sqlite3_value_int64(argv[1]);
    Int128 x;
    if (DecimalOfValue(argv[0], Code(acc.s.sum.code).ls, x, false) != DecStatus::Ok) {
        acc.s.sum.overflow = true;
        ++acc.s.sum.count;
    } else if (acc.s.seen->insert(x).second) {
        if (__builtin_add_overflow(acc.s.sum.total, x, &acc.s.sum.total)) acc.s.sum.overflow = true;
        ++acc.s.sum.count;
    }
    acc.Save();
}
void DistinctResult(sqlite3_context* ctx, bool average) {
    Kept<DistinctSum> acc(ctx, false);
    if (!acc.room) return sqlite3_result_null(ctx);
    delete acc.s.seen;
    if (acc.s.sum.count == 0) return sqlite3_result_null(ctx);
    SumResult(ctx, acc.s.sum, average);
}
void DistinctSumFinal(sqlite3_context* ctx) { DistinctResult(ctx, false); }
void DistinctAvgFinal(sqlite3_context* ctx) { DistinctResult(ctx, true); }

void SumResult(sqlite3_context* ctx, const Sum& sum, bool average) {
    Kept<Sum> acc{sum};
    const Code c(acc.s.code);
    if (acc.s.overflow || !Within38(Magnitude(acc.s.total))) return Overflow(ctx, c.money);
    Int128 r = acc.s.total;
    if (average) {
        // total / 10^ls / count at scale s: total * 10^(s - ls) / count, cut.
        const int k = c.s - c.ls;
        U128 q, rem;
        if (k >= 0) {
            if (k > 38 || !Div(Mul(Magnitude(r), U128(Pow10(k))), U128(acc.s.count), q, rem))
                return Overflow(ctx, c.money);
        } else {
            q = Magnitude(ScaleDown(r, -k, true)) / U128(acc.s.count);
        }
        if (!Within38(q)) return Overflow(ctx, c.money);
        r = r < 0 ? -Int128(q) : Int128(q);
    } else {
        r = ScaleDown(r, c.ls - c.s, false);
    }
    Finish(ctx, r, c);
}
void SumFinal(sqlite3_context* ctx) { SumResult(ctx, false, true); }
void SumValue(sqlite3_context* ctx) { SumResult(ctx, false, false); }
void AvgFinal(sqlite3_context* ctx) { SumResult(ctx, true, true); }
void AvgValue(sqlite3_context* ctx) { SumResult(ctx, true, false); }

// MIN and MAX of decimals past 15 digits: tsql_decmin(x, scale) and
// tsql_decmax(x, scale), compared exactly.
struct Extreme {
    Int128 best;
    int scale;
    bool any;
    bool bad;
};

void ExtremeStep(sqlite3_context* ctx, sqlite3_value** argv, bool greatest) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    Kept<Extreme> acc(ctx, true);
    if (!acc.room) return;
    acc.s.scale = sqlite3_value_int(argv[1]);
    Int128 x;
    if (DecimalOfValue(argv[0], acc.s.scale, x) != DecStatus::Ok) {
        acc.s.bad = true;
    } else if (!acc.s.any || (greatest ? x > acc.s.best : x < acc.s.best)) {
        acc.s.best = x;
        acc.s.any = true;
    }
    acc.Save();
}
void MinStep(sqlite3_context* ctx, int, sqlite3_value** argv) { ExtremeStep(ctx, argv, false); }
void MaxStep(sqlite3_context* ctx, int, sqlite3_value** argv) { ExtremeStep(ctx, argv, true); }
void ExtremeFinal(sqlite3_context* ctx) {
    Kept<Extreme> acc(ctx, false);
    if (!acc.room || !acc.s.any) return sqlite3_result_null(ctx);
    if (acc.s.bad) return Overflow(ctx, false);
    DecimalResult(ctx, acc.s.best, acc.s.scale);
}

}  // namespace

void RegisterDecimalFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct F {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const F fns[] = {{"tsql_decmul", 3, FnDecMul},     {"tsql_decdiv", 3, FnDecDiv},
                            {"tsql_decmod", 3, FnDecMod},     {"tsql_deccmp", 3, FnDecCmp},
                            {"tsql_deckey", 2, FnDecKey},     {"tsql_decfloat", 1, FnDecFloat},
                            {"tsql_decwhole", 4, FnDecWhole},
                            {"tsql_decabs", 2, FnDecAbs},     {"tsql_dec", 4, FnDec}};
    for (const F& f : fns) sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    // Each with its own answers kept, on this connection.
    const F remembered[] = {{"tsql_decadd", 3, Remembered<DecAdd>},
                            {"tsql_decsub", 3, Remembered<DecSub>},
                            {"tsql_decdiv", 5, Remembered<DecDivRound>},
                            {"tsql_dec", 5, Remembered<DecScale<true>>}};
    for (const F& f : remembered)
        sqlite3_create_function_v2(db, f.name, f.args, flags, new RecentAnswers, f.fn, nullptr, nullptr,
                                   [](void* p) { delete static_cast<RecentAnswers*>(p); });
    sqlite3_create_function_v2(db, "tsql_decmin", 2, flags, nullptr, nullptr, MinStep, ExtremeFinal, nullptr);
    sqlite3_create_function_v2(db, "tsql_decmax", 2, flags, nullptr, nullptr, MaxStep, ExtremeFinal, nullptr);
    sqlite3_create_window_function(db, "tsql_decsum", 2, flags, nullptr, SumStep, SumFinal, SumValue, SumInverse, nullptr);
    sqlite3_create_window_function(db, "tsql_decavg", 2, flags, nullptr, SumStep, AvgFinal, AvgValue, SumInverse, nullptr);
    sqlite3_create_function_v2(db, "tsql_decsumd", 2, flags, nullptr, nullptr, DistinctStep, DistinctSumFinal, nullptr);
    sqlite3_create_function_v2(db, "tsql_decavgd", 2, flags, nullptr, nullptr, DistinctStep, DistinctAvgFinal, nullptr);
}

}  // namespace ado::tsql::detail
