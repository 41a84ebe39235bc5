#include "platform/vb/convert.h"

#include <charconv>
#include <cmath>

#include "platform/com/object.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"

namespace vb {

namespace {

// Reads "&H1F" / "&O17" / "&17" from s[i]; false when no digit follows or
// the value passes 32 bits. Stops at the first character that is no digit.
bool ReadRadix(std::string_view s, size_t& i, uint64_t& v) {
    ++i;   // the '&'
    int base = 8;
    if (i < s.size() && (s[i] == 'H' || s[i] == 'h')) { base = 16; ++i; }
    else if (i < s.size() && (s[i] == 'O' || s[i] == 'o')) ++i;
    size_t start = i;
    v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        if (digit >= base) break;
        v = v * uint64_t(base) + uint64_t(digit);
        if (v > 0xFFFFFFFFull) return false;
    }
    return i > start;
}

// As VB reads such literals: up to four hex digits make an Integer, more a Long.
double RadixValue(uint64_t v) {
    return v <= 0xFFFF ? double(int16_t(uint16_t(v))) : double(int32_t(uint32_t(v)));
}

std::string FloatText(char* buf, char* end) {
    std::string s(buf, end);
    for (char& c : s) if (c == 'e') c = 'E';
    if (s == "-0") s = "0";
    return s;
}

// Reads a decimal number from s[i] into buf in the form from_chars takes:
// sign, digits (with ',' groups when `groups`), decimal point, and an
// exponent (E or D) only when digits follow it. Returns the mantissa's digit count.
size_t ScanDecimal(std::string_view s, size_t& i, bool groups, std::string& buf) {
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) { if (s[i] == '-') buf += '-'; ++i; }
    size_t digits = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') { buf += c; ++digits; }
        else if (c == ',' && groups && digits > 0) continue;
        else break;
    }
    if (i < s.size() && s[i] == '.') {
        buf += '.';
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) { buf += s[i]; ++digits; }
    }
    if (digits == 0 || i >= s.size()) return digits;
    char e = s[i];
    if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return digits;
    size_t j = i + 1;
    std::string exp = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
    size_t start = j;
    for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) exp += s[j];
    if (j > start) { buf += exp; i = j; }
    return digits;
}

// The value of what ScanDecimal read; false when it is too large for a Double.
bool DecimalValue(const std::string& buf, double& out) {
    double d = 0;
    auto res = std::from_chars(buf.data(), buf.data() + buf.size(), d);
    if (res.ec == std::errc::result_out_of_range) {
        if (std::fabs(d) > 1) return false;
        d = 0;   // too small rounds to zero
    }
    out = d;
    return true;
}

}  // namespace

double RoundHalfEven(double d) {
    double r = std::round(d);                     // halves away from zero
    if (std::fabs(d - std::trunc(d)) == 0.5) r = 2.0 * std::round(d / 2.0);
    return r;
}

bool ParseNumber(std::string_view text, double& out) {
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.empty()) return false;
    if (s[0] == '&') {
        size_t i = 0;
        uint64_t v = 0;
        if (!ReadRadix(s, i, v) || i != s.size()) return false;
        out = RadixValue(v);
        return true;
    }
    std::string buf;
    buf.reserve(s.size());
    size_t i = 0;
    if (ScanDecimal(s, i, true, buf) == 0 || i != s.size()) return false;
    return DecimalValue(buf, out);
}

std::string NumberText(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    return FloatText(buf, r.ptr);
}

std::string SingleText(float f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::general, 7);
    return FloatText(buf, r.ptr);
}

bool CBool(const Variant& v) { return v.ToBool(); }
int16_t CInt(const Variant& v) { return v.ToInteger(); }
int32_t CLng(const Variant& v) { return v.ToLong(); }
float CSng(const Variant& v) { return v.ToSingle(); }
double CDbl(const Variant& v) { return v.ToDouble(); }
Currency CCur(const Variant& v) { return v.ToCurrency(); }
DateTime CDate(const Variant& v) { return v.ToDate(); }
std::string CStr(const Variant& v) { return v.ToString(); }

uint8_t CByte(const Variant& v) {
    int16_t i = v.ToInteger();
    if (i < 0 || i > 255) Raise(errOverflow);
    return uint8_t(i);
}

double Val(std::string_view text) {
    // Blanks, tabs and line feeds are passed over wherever they stand.
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
    size_t i = 0;
    if (!s.empty() && s[0] == '&') {
        uint64_t v = 0;
        if (!ReadRadix(s, i, v)) {
            if (v > 0xFFFFFFFFull) Raise(errOverflow);
            return 0;
        }
        return RadixValue(v);
    }
    std::string num;
    double d = 0;
    if (ScanDecimal(s, i, false, num) == 0) return 0;
    if (!DecimalValue(num, d)) Raise(errOverflow);
    return d;
}

double Val(const Variant& v) {
    if (v.IsNull()) Raise(errInvalidUseOfNull);
    return Val(v.IsString() ? std::string_view(v.RawString()) : std::string_view(v.ToString()));
}

bool IsNumeric(const Variant& v) {
    switch (v.Type()) {
    case vbEmpty: case vbBoolean: case vbByte: case vbInteger: case vbLong:
    case vbSingle: case vbDouble: case vbCurrency:
        return true;
    case vbString: {
        double d;
        return ParseNumber(v.RawString(), d);
    }
    default:
        return false;
    }
}

bool IsDate(const Variant& v) {
    if (v.Type() == vbDate) return true;
    if (v.Type() != vbString) return false;
    DateTime d;
    return ParseDate(v.RawString(), d);
}

bool IsError(const Variant& v) { return v.Type() == vbError; }

std::string TypeName(const Variant& v) {
    switch (v.Type()) {
    case vbEmpty: return "Empty";
    case vbNull: return "Null";
    case vbInteger: return "Integer";
    case vbLong: return "Long";
    case vbSingle: return "Single";
    case vbDouble: return "Double";
    case vbCurrency: return "Currency";
    case vbDate: return "Date";
    case vbString: return "String";
    case vbObject: return v.RawObject() ? v.RawObject()->TypeName() : "Nothing";
    case vbError: return "Error";
    case vbBoolean: return "Boolean";
    case vbByte: return "Byte";
    case vbArray: return "Variant()";
    default: return "Unknown";
    }
}

int VarType(const Variant& v) {
    return v.IsArray() ? vbArray | vbVariant : v.Type();
}

}  // namespace vb
