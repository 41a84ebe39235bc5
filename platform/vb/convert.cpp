#include "platform/vb/convert.h"

#include <charconv>
#include <cmath>

#include "platform/com/object.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"

namespace vb {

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
    if (s.size() >= 2 && s[0] == '&') {
        int base = 8;
        i = 1;
        if (s[1] == 'H' || s[1] == 'h') { base = 16; i = 2; }
        else if (s[1] == 'O' || s[1] == 'o') i = 2;
        uint64_t v = 0;
        for (; i < s.size(); ++i) {
            char c = s[i];
            int digit = c >= '0' && c <= '9' ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
            if (digit >= base) break;
            v = v * uint64_t(base) + uint64_t(digit);
            if (v > 0xFFFFFFFFull) Raise(errOverflow);
        }
        return v <= 0xFFFF ? double(int16_t(uint16_t(v))) : double(int32_t(uint32_t(v)));
    }
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) { if (s[i] == '-') num += '-'; ++i; }
    size_t digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) { num += s[i]; ++digits; }
    if (i < s.size() && s[i] == '.') {
        num += '.';
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) { num += s[i]; ++digits; }
    }
    if (digits == 0) return 0;
    if (i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (s[j] == '+' || s[j] == '-') exp += s[j++];
        size_t expStart = j;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) exp += s[j];
        if (j > expStart) num += exp;
    }
    double d = 0;
    auto r = std::from_chars(num.data(), num.data() + num.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
        if (std::fabs(d) > 1) Raise(errOverflow);
        return 0;
    }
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
