#pragma once
// VB's conversion and inspection functions (CInt, Val, IsNumeric, TypeName ...).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vb/variant.h"

namespace vb {

// Numeric text as the conversions read it: blanks around, a sign, digits
// (',' groups allowed), a decimal point, an exponent (E or D), or &H/&O.
bool ParseNumber(std::string_view text, double& out);
// CStr of a Double (15 significant digits) and of a Single (7).
std::string NumberText(double d);
std::string SingleText(float f);
// Round to a whole number, halves to the even neighbour.
double RoundHalfEven(double d);

bool CBool(const Variant& v);
uint8_t CByte(const Variant& v);
int16_t CInt(const Variant& v);
int32_t CLng(const Variant& v);
float CSng(const Variant& v);
double CDbl(const Variant& v);
Currency CCur(const Variant& v);
DateTime CDate(const Variant& v);
std::string CStr(const Variant& v);

// Val: the leading number of the text; blanks anywhere are skipped
// (Val(" 1 2") = 12), "&H10" = 16, no number gives 0. Null raises 94.
double Val(std::string_view text);
double Val(const Variant& v);

bool IsNumeric(const Variant& v);
bool IsDate(const Variant& v);
inline bool IsNull(const Variant& v) { return v.IsNull(); }
inline bool IsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool IsObject(const Variant& v) { return v.IsObject(); }
inline bool IsMissing(const Variant& v) { return v.IsMissing(); }
inline bool IsArray(const Variant& v) { return v.IsArray(); }
bool IsError(const Variant& v);

// TypeName: "Integer", "String", "Nothing", the class name of an object,
// "Variant()" for arrays ...
std::string TypeName(const Variant& v);
int VarType(const Variant& v);

}  // namespace vb
