/*
 * Implements the VB Variant: a type tag that selects which payload holds the value, with
 * conversions, arrays and operators built on top. Copies and moves keep tag and payload in step,
 * and the conversions switch on the tag, reading an object through its default member first.
 * Arithmetic runs in stages: Null is answered up front, ToNum reduces each operand to a Num, a
 * result kind is chosen, and a result helper widens, range-checks or rounds before building the
 * new Variant. Failures leave through Raise and do not return, so a switch case ending in such a
 * call does not fall into the next.
 */
#include "platform/vb/variant.h"

#include <cmath>
#include <limits>

#include "platform/com/names.h"
#include "platform/com/object.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace vb {

namespace {

// The range of dates VB accepts: 100-01-01 .. 9999-12-31 23:59:59.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958465.999988426;
constexpr double kCurrencyLimit = 922337203685477.5807;

[[noreturn]] void Mismatch() { Raise(errTypeMismatch); }
[[noreturn]] void NullUse() { Raise(errInvalidUseOfNull); }
[[noreturn]] void Overflow() { Raise(errOverflow); }

// The test is written as a negated "in range" so that NaN, for which both comparisons are false,
// also overflows.
DateTime CheckedDate(double serial) {
    if (!(serial >= kMinDate && serial <= kMaxDate)) Overflow();
    return DateTime{serial};
}

// The value of an object's default member; Nothing raises 91.
Variant DefaultValue(const Variant& v) {
    if (!v.RawObject()) Raise(errObjectVariableNotSet);
    com::Args args;
    Variant r = com::Invoke(v, "", com::PropGet, args);
    // An object as default value is refused, so conversions that call themselves on this result
    // recurse one level at most.
    if (r.IsObject()) Mismatch();
    return r;
}

std::string CurrencyText(int64_t scaled) {
    // Negating in unsigned arithmetic keeps the lowest int64 value defined, as its magnitude does
    // not fit in int64_t.
    uint64_t mag = scaled < 0 ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    std::string s = scaled < 0 ? "-" : "";
    s += std::to_string(mag / 10000);
    unsigned frac = unsigned(mag % 10000);
    if (frac) {
        char buf[6];
        buf[0] = '.';
        // Digits are filled from the right so leading zeros survive: 10500 gives frac 500, the
        // buffer ".0500" and, once trailing zeros are cut, "1.05". The trimming loop stops on a
        // digit because frac was not zero.
        for (int i = 4; i >= 1; --i) { buf[i] = char('0' + frac % 10); frac /= 10; }
        int end = 5;
        while (buf[end - 1] == '0') --end;
        s.append(buf, size_t(end));
    }
    return s;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

double TextToDouble(const std::string& s) {
    double d;
    if (!ParseNumber(s, d)) Mismatch();
    return d;
}

// Rounding comes before the range check, so 32767.4 still fits an Integer while 32767.6 overflows.
// NaN is tested first because it would pass both comparisons and reach the cast, which is
// undefined for it.
int64_t RoundedToLimit(double d, double lo, double hi) {
    if (std::isnan(d)) Overflow();
    double r = RoundHalfEven(d);
    if (r < lo || r > hi) Overflow();
    return int64_t(r);
}

}  // namespace

// ---------------------------------------------------------------- numbers

Currency Currency::FromDouble(double d) {
    // Rejects NaN and infinities as well as values that are too large.
    if (!(std::fabs(d) <= kCurrencyLimit)) Overflow();
    double scaled = RoundHalfEven(d * 10000.0);
    // Needed besides the first check because kCurrencyLimit is itself rounded to a nearby double.
    // The upper literal becomes 2^63, which no longer fits int64_t, hence >=; the lower bound is
    // exact and does fit, hence <.
    if (scaled >= 9223372036854775807.0 || scaled < -9223372036854775808.0) Overflow();
    return Currency{int64_t(scaled)};
}

// ---------------------------------------------------------------- ObjectRef

ObjectRef::ObjectRef(com::Object* p) : p_(p) { if (p_) p_->AddRef(); }
// Each non-null reference owns one count, taken on construction and given back in the destructor.
// A null reference stands for Nothing and touches no count.
ObjectRef::ObjectRef(const ObjectRef& o) : p_(o.p_) { if (p_) p_->AddRef(); }
ObjectRef::~ObjectRef() { if (p_) p_->Release(); }

// ---------------------------------------------------------------- Variant

Variant::Variant(long v) {
    // Whole numbers outside 32 bits become Double: 3000000000 is stored as a Double, and beyond
    // 2^53 the low digits may be rounded.
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        type_ = vbLong; u_.l = int32_t(v);
    } else {
        type_ = vbDouble; u_.d = double(v);
    }
}

// The delegation narrows nothing as long as both types have the same size, which the assertion
// enforces.
Variant::Variant(long long v) : Variant(long(v)) {
    static_assert(sizeof(long) == sizeof(long long), "LP64 expected");
}

Variant::Variant(unsigned long v) {
    if (v <= static_cast<unsigned long>(std::numeric_limits<int32_t>::max())) {
        type_ = vbLong; u_.l = int32_t(v);
    } else {
        type_ = vbDouble; u_.d = double(v);
    }
}

Variant::Variant(unsigned long long v) : Variant(static_cast<unsigned long>(v)) {}

// A null pointer becomes a String with no characters, not Empty or Null.
Variant::Variant(const char* s) : type_(vbString), str_(s ? s : "") {}
Variant::Variant(std::string s) : type_(vbString), str_(std::move(s)) {}
Variant::Variant(ObjectRef o) : type_(vbObject), obj_(std::move(o)) {}
// A null pointer still gives type vbObject; that is Nothing, and reading its default member raises
// an error.
Variant::Variant(com::Object* o) : type_(vbObject), obj_(o) {}
Variant::Variant(Array a) : type_(vbArray), arr_(std::make_unique<Array>(std::move(a))) {}

// The tag and scalar payload are copied for all types, and the owning member only where the tag
// calls for it. An array is copied element by element, so the two Variants share no array storage.
// Code here relies on arr_ being set whenever the tag is vbArray.
Variant::Variant(const Variant& o) : type_(o.type_), u_(o.u_) {
    switch (type_) {
    case vbString: str_ = o.str_; break;
    case vbObject: obj_ = o.obj_; break;
    case vbArray: arr_ = std::make_unique<Array>(*o.arr_); break;
    default: break;
    }
}

Variant::Variant(Variant&& o) noexcept
    : type_(o.type_), u_(o.u_), str_(std::move(o.str_)), obj_(std::move(o.obj_)), arr_(std::move(o.arr_)) {
    // The source must become Empty, since its string, object or array has been taken and the old
    // tag would point at a payload that is gone.
    o.type_ = vbEmpty;
}

Variant& Variant::operator=(const Variant& o) {
    if (this == &o) return *this;
    // o may live inside the array or object this value is about to release.
    if (type_ == vbArray || type_ == vbObject || o.type_ == vbArray || o.type_ == vbObject) {
        // Copying first means o has been read in full before anything is released; the move below
        // then cannot fail halfway.
        Variant copy(o);
        return *this = std::move(copy);
    }
    if (o.type_ == vbString) str_ = o.str_;   // reuses this value's buffer
    else if (type_ == vbString) std::string().swap(str_);
    // The tag is overwritten after the string step because that step still tests the old type to
    // decide whether to free the buffer.
    type_ = o.type_;
    u_ = o.u_;
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
    if (this == &o) return *this;
    // If o is an element of this value's own array, moving the array into old leaves the element
    // at its address, so it can still be read below. Old contents are destroyed on return, when
    // this value is already complete.
    Variant old(std::move(*this));   // released after o has been taken over
    type_ = o.type_;
    u_ = o.u_;
    str_ = std::move(o.str_);
    obj_ = std::move(o.obj_);
    arr_ = std::move(o.arr_);
    o.type_ = vbEmpty;
    return *this;
}

Variant::~Variant() = default;

void Variant::Clear() noexcept {
    switch (type_) {
    // Swapping with a temporary frees the buffer, which clear() may keep.
    case vbString: std::string().swap(str_); break;
    case vbObject: obj_ = ObjectRef(); break;
    case vbArray: arr_.reset(); break;
    default: break;
    }
    type_ = vbEmpty;
    u_.c = 0;
}

void Variant::CopyFrom(const Variant& o) { *this = o; }

Variant Variant::Null() { Variant v; v.type_ = vbNull; return v; }
// A missing argument is an Error value with a reserved code, so numeric conversions of it raise a
// type mismatch.
Variant Variant::Missing() { return ErrorValue(kParamNotFound); }
Variant Variant::ErrorValue(int32_t scode) { Variant v; v.type_ = vbError; v.u_.l = scode; return v; }
// Integer and Byte are stored in the same field as Long, which lets the conversions handle the
// three in one case.
Variant Variant::Integer(int16_t x) { Variant v; v.type_ = vbInteger; v.u_.l = x; return v; }
Variant Variant::Byte(uint8_t x) { Variant v; v.type_ = vbByte; v.u_.l = x; return v; }

bool Variant::IsNumericType() const {
    // Relies on the subtypes from Integer to Currency having consecutive tag values; Byte lies
    // outside that run. Boolean and Date do not count as numeric here.
    return (type_ >= vbInteger && type_ <= vbCurrency) || type_ == vbByte;
}

Variant Variant::operator()(const Variant& key) const {
    // The key travels as the single argument of a property read, the same call DefaultValue makes
    // with no arguments.
    com::Args args{key};
    return com::Invoke(*this, "", com::PropGet, args);
}

// ---------------------------------------------------------------- conversions

bool Variant::ToBool() const {
    switch (type_) {
    case vbEmpty: return false;
    case vbNull: NullUse();
    case vbBoolean: return u_.b;
    case vbInteger: case vbLong: case vbByte: return u_.l != 0;
    case vbSingle: return u_.f != 0;
    case vbDouble: case vbDate: return u_.d != 0;
    case vbCurrency: return u_.c != 0;
    case vbString: {
        // The words are compared on trimmed text; other text has to parse as a number, so "0" is
        // False, "2" is True and "yes" is a type mismatch.
        std::string_view t = TrimBlanks(str_);
        if (com::SameName(t, "True")) return true;
        if (com::SameName(t, "False")) return false;
        return TextToDouble(str_) != 0;
    }
    case vbObject: return DefaultValue(*this).ToBool();
    default: Mismatch();
    }
}

int32_t Variant::ToLong() const {
    constexpr double lo = -2147483648.0, hi = 2147483647.0;
    switch (type_) {
    case vbEmpty: return 0;
    case vbNull: NullUse();
    case vbBoolean: return u_.b ? -1 : 0;
    case vbInteger: case vbLong: case vbByte: return u_.l;
    case vbSingle: return int32_t(RoundedToLimit(u_.f, lo, hi));
    case vbDouble: case vbDate: return int32_t(RoundedToLimit(u_.d, lo, hi));
    case vbCurrency: return int32_t(RoundedToLimit(double(u_.c) / 10000.0, lo, hi));
    case vbString: return int32_t(RoundedToLimit(TextToDouble(str_), lo, hi));
    case vbObject: return DefaultValue(*this).ToLong();
    default: Mismatch();
    }
}

int16_t Variant::ToInteger() const {
    if (type_ == vbObject) return DefaultValue(*this).ToInteger();
    // These types fit 16 bits already. A Long does not have to, so it goes through the range check
    // below: 40000 overflows.
    if (type_ == vbInteger || type_ == vbByte || type_ == vbBoolean || type_ == vbEmpty) return int16_t(ToLong());
    double d;
    if (type_ == vbLong) d = u_.l;
    else d = ToDouble();
    return int16_t(RoundedToLimit(d, -32768.0, 32767.0));
}

double Variant::ToDouble() const {
    switch (type_) {
    case vbEmpty: return 0;
    case vbNull: NullUse();
    case vbBoolean: return u_.b ? -1 : 0;
    case vbInteger: case vbLong: case vbByte: return u_.l;
    case vbSingle: return u_.f;
    case vbDouble: case vbDate: return u_.d;
    case vbCurrency: return double(u_.c) / 10000.0;
    case vbString: return TextToDouble(str_);
    case vbObject: return DefaultValue(*this).ToDouble();
    default: Mismatch();
    }
}

float Variant::ToSingle() const {
    double d = ToDouble();
    // A finite value too large for float, such as 1e39, overflows, while an infinity or NaN
    // already in the value passes through.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) Overflow();
    return float(d);
}

Currency Variant::ToCurrency() const {
    switch (type_) {
    case vbCurrency: return Currency{u_.c};
    // Whole numbers are scaled in 64-bit integers, which is exact and cannot overflow for 32-bit
    // input. Types not listed here go through Double and are rounded to four decimals.
    case vbInteger: case vbLong: case vbByte: return Currency{int64_t(u_.l) * 10000};
    case vbBoolean: return Currency{u_.b ? -10000 : 0};
    default: return Currency::FromDouble(ToDouble());
    }
}

DateTime Variant::ToDate() const {
    switch (type_) {
    // An existing Date is returned as it is; the range check applies to serials coming from other
    // types.
    case vbDate: return DateTime{u_.d};
    case vbNull: NullUse();
    case vbString: {
        DateTime d;
        if (!ParseDate(str_, d)) Mismatch();
        return d;
    }
    case vbObject: return DefaultValue(*this).ToDate();
    case vbError: case vbArray: Mismatch();
    // Empty arrives here as serial 0, and a number such as 3000000 overflows because it lies past
    // the last accepted date.
    default: return CheckedDate(ToDouble());
    }
}

std::string Variant::ToString() const {
    switch (type_) {
    case vbEmpty: return {};
    case vbNull: NullUse();
    case vbBoolean: return u_.b ? "True" : "False";
    case vbInteger: case vbLong: case vbByte: return std::to_string(u_.l);
    case vbSingle: return SingleText(u_.f);
    case vbDouble: return NumberText(u_.d);
    case vbCurrency: return CurrencyText(u_.c);
    case vbDate: return DateText(DateTime{u_.d});
    case vbString: return str_;
    case vbObject: return DefaultValue(*this).ToString();
    case vbError: return "Error " + std::to_string(u_.l);
    default: Mismatch();
    }
}

ObjectRef Variant::ToObject() const {
    // The check is on the tag alone, so the returned reference may be Nothing.
    if (type_ != vbObject) Mismatch();
    return obj_;
}

std::string Variant::Str(std::string_view ifNull) const {
    // Empty takes the replacement as well as Null; Lng, Dbl and Bool follow the same rule, and
    // other types convert as usual, errors included.
    if (type_ == vbNull || type_ == vbEmpty) return std::string(ifNull);
    if (type_ == vbString) return str_;
    return ToString();
}

int32_t Variant::Lng(int32_t ifNull) const {
    if (type_ == vbNull || type_ == vbEmpty) return ifNull;
    return ToLong();
}

double Variant::Dbl(double ifNull) const {
    if (type_ == vbNull || type_ == vbEmpty) return ifNull;
    return ToDouble();
}

bool Variant::Bool(bool ifNull) const {
    if (type_ == vbNull || type_ == vbEmpty) return ifNull;
    return ToBool();
}

// ---------------------------------------------------------------- Array

Array::Array(std::vector<Variant> items, int32_t lbound)
    : bounds_{{lbound, int32_t(lbound + int64_t(items.size()) - 1)}}, items_(std::move(items)) {}

Array::Array(std::vector<std::pair<int32_t, int32_t>> bounds) : bounds_(std::move(bounds)) {
    size_t n = 1;
    for (auto [lo, hi] : bounds_) {
        // An upper bound one below the lower is allowed and makes an empty dimension, so the total
        // is zero. The sums use 64 bits because bounds near the int32_t limits would overflow.
        if (int64_t(hi) < int64_t(lo) - 1) Raise(errSubscript);
        n *= size_t(int64_t(hi) - lo + 1);
    }
    // Without this, an array with no dimensions would keep the starting product of 1 and get one
    // element.
    if (bounds_.empty()) n = 0;
    items_.resize(n);
}

int32_t Array::LBound(int dim) const {
    // Dimensions are numbered from 1, as in VB.
    if (dim < 1 || dim > Dims()) Raise(errSubscript);
    return bounds_[size_t(dim - 1)].first;
}

int32_t Array::UBound(int dim) const {
    if (dim < 1 || dim > Dims()) Raise(errSubscript);
    return bounds_[size_t(dim - 1)].second;
}

// Elements are laid out with the first index running fastest, so ReDim
// Preserve of the last dimension keeps every element where it is.
size_t Array::Offset(std::initializer_list<int32_t> idx) const {
    if (idx.size() != bounds_.size() || bounds_.empty()) Raise(errSubscript);
    size_t off = 0, stride = 1;
    size_t k = 0;
    for (int32_t i : idx) {
        auto [lo, hi] = bounds_[k++];
        if (i < lo || i > hi) Raise(errSubscript);
        // With bounds 1 To 3 and 0 To 1, index (2, 1) gives 1 * 1 + 1 * 3 = 4: the stride grows to
        // 3 after the first dimension.
        off += size_t(int64_t(i) - lo) * stride;
        stride *= size_t(int64_t(hi) - lo + 1);
    }
    return off;
}

// The reference points into the element vector, so it must not be kept across a Redim, which may
// reallocate.
Variant& Array::At(std::initializer_list<int32_t> idx) { return items_[Offset(idx)]; }
const Variant& Array::At(std::initializer_list<int32_t> idx) const { return items_[Offset(idx)]; }

void Array::Redim(int32_t lower, int32_t upper, bool preserve) {
    if (int64_t(upper) < int64_t(lower) - 1) Raise(errSubscript);
    size_t count = size_t(int64_t(upper) - lower + 1);
    // A Redim without preserve leaves a one-dimensional array whatever its earlier shape. With
    // preserve, an array of at most one dimension is resized in place.
    if (!preserve || bounds_.size() <= 1) {
        bounds_.assign(1, {lower, upper});
        // Clearing first makes every element new; resize alone would keep the old values.
        if (!preserve) items_.clear();
        items_.resize(count);
        return;
    }
    // With several dimensions the new bounds replace those of the last one. Going from 3 by 2 to 3
    // by 4 keeps the first 6 elements in place and appends 6.
    bounds_.back() = {lower, upper};
    size_t n = 1;
    for (auto [lo, hi] : bounds_) n *= size_t(int64_t(hi) - lo + 1);
    items_.resize(n);
}

// ---------------------------------------------------------------- arithmetic

namespace {

// The numeric subtypes in order of precedence for + - *.
enum Kind { kByte, kInteger, kLong, kSingle, kDouble, kCurrency, kDate };

// An operand reduced to its kind and one number: i is used for whole numbers and scaled Currency,
// d for the rest. The order of Kind matters, since IsInt, ResultKind and the operators compare
// kinds with < and <=.
struct Num {
    Kind kind;
    int64_t i = 0;     // Byte, Integer, Long, Currency (scaled)
    double d = 0;      // Single, Double, Date
    double AsDouble() const {
        switch (kind) {
        case kSingle: case kDouble: case kDate: return d;
        case kCurrency: return double(i) / 10000.0;
        default: return double(i);
        }
    }
    bool IsInt() const { return kind <= kLong; }
};

// Callers answer Null before coming here, as it would be a type mismatch. Empty counts as Integer
// 0, True as Integer -1 and numeric text as Double, so "2" * 3 is a Double 6.
Num ToNum(const Variant& v) {
    switch (v.Type()) {
    case vbEmpty: return {kInteger};
    case vbBoolean: return {kInteger, v.RawBool() ? -1 : 0};
    case vbByte: return {kByte, v.RawLong()};
    case vbInteger: return {kInteger, v.RawLong()};
    case vbLong: return {kLong, v.RawLong()};
    case vbSingle: return {kSingle, 0, v.RawSingle()};
    case vbDouble: return {kDouble, 0, v.RawDouble()};
    case vbCurrency: return {kCurrency, v.RawCurrency()};
    case vbDate: return {kDate, 0, v.RawDate().serial};
    case vbString: return {kDouble, 0, TextToDouble(v.RawString())};
    case vbObject: return ToNum(DefaultValue(v));
    default: Mismatch();
    }
}

// An integer result in the narrowest subtype from `kind` up that holds it;
// Variant arithmetic widens on overflow instead of raising.
Variant IntResult(int64_t r, Kind kind) {
    // Byte 200 + 100 becomes Integer 300, Byte 1 - 2 becomes Integer -1, and Integer 30000 + 30000
    // becomes Long 60000. A Long past its range ends as a Double.
    if (kind == kByte && r >= 0 && r <= 255) return Variant::Byte(uint8_t(r));
    if (kind <= kInteger && r >= -32768 && r <= 32767) return Variant::Integer(int16_t(r));
    if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()) return Variant(int(r));
    return Variant(double(r));
}

Variant DoubleResult(double r) {
    // Catches results that left the range of Double, such as 1e308 * 10.
    if (!std::isfinite(r)) Overflow();
    return Variant(r);
}

// A result too large for Single widens to Double before overflow is considered: 1e38 * 10 in
// Singles returns a Double.
Variant SingleResult(double r) {
    if (std::isfinite(r) && std::fabs(r) <= double(std::numeric_limits<float>::max())) return Variant(float(r));
    return DoubleResult(r);
}

int64_t ScaledCurrency(const Num& n) {
    if (n.kind == kCurrency) return n.i;
    if (n.IsInt()) return n.i * 10000;
    return Currency::FromDouble(n.AsDouble()).scaled;
}

// The 128-bit parameter lets callers add, subtract or multiply two 64-bit amounts without
// wrapping, so the range is tested here on the exact result.
Variant CurrencyResult(__int128 scaled) {
    if (scaled > std::numeric_limits<int64_t>::max() || scaled < std::numeric_limits<int64_t>::min()) Overflow();
    return Variant(Currency{int64_t(scaled)});
}

Kind ResultKind(Kind a, Kind b) {
    Kind k = a > b ? a : b;
    // A Single has 24 bits of precision and cannot hold every Long, for example 16777217, so this
    // pair is computed as Double.
    if (k == kSingle && (a == kLong || b == kLong)) return kDouble;
    return k;
}

enum Op { opAdd, opSub, opMul };

Variant Arith(const Variant& a, const Variant& b, Op op) {
    Num x = ToNum(a), y = ToNum(b);
    Kind k = ResultKind(x.kind, y.kind);
    if (k == kDate) {
        // The product of a Date is a plain Double, and so is the difference of two Dates, which is
        // a number of days. Other sums and differences with a Date stay Dates and must pass the
        // range check.
        if (op == opMul) return DoubleResult(x.AsDouble() * y.AsDouble());
        if (op == opSub && x.kind == kDate && y.kind == kDate) return DoubleResult(x.d - y.d);
        double r = op == opAdd ? x.AsDouble() + y.AsDouble() : x.AsDouble() - y.AsDouble();
        return Variant(CheckedDate(r));
    }
    if (k == kCurrency) {
        __int128 p = ScaledCurrency(x), q = ScaledCurrency(y);
        if (op == opAdd) return CurrencyResult(p + q);
        if (op == opSub) return CurrencyResult(p - q);
        if (x.kind == kCurrency && y.kind == kCurrency) {
            // Scaled product back to four decimals, halves to even.
            __int128 prod = p * q, quot = prod / 10000, rem = prod % 10000;
            if (rem < 0) rem = -rem;
            // 0.0003 * 0.5 is 3 * 5000 = 15000, giving quotient 1 and remainder 5000; 1 is odd, so
            // it rounds to 2, or 0.0002. The direction comes from prod because quot can be 0 and
            // carry no sign, as with -6000.
            if (rem > 5000 || (rem == 5000 && (quot & 1))) quot += prod < 0 ? -1 : 1;
            return CurrencyResult(quot);
        }
        // With just one Currency operand the product is taken in Double, so the other factor is
        // not cut to four decimals first: 100 * 0.00015 gives 0.015.
        return Variant(Currency::FromDouble(x.AsDouble() * y.AsDouble()));
    }
    if (k <= kLong) {
        // Operands have at most 32 bits here, so even their product fits int64_t.
        int64_t r = op == opAdd ? x.i + y.i : op == opSub ? x.i - y.i : x.i * y.i;
        return IntResult(r, k);
    }
    double r = op == opAdd ? x.AsDouble() + y.AsDouble()
             : op == opSub ? x.AsDouble() - y.AsDouble() : x.AsDouble() * y.AsDouble();
    return k == kSingle ? SingleResult(r) : DoubleResult(r);
}

int64_t IntOperand(const Num& n) {
    if (n.IsInt()) return n.i;
    return RoundedToLimit(n.AsDouble(), -2147483648.0, 2147483647.0);
}

Variant IntegerOp(const Variant& a, const Variant& b, bool mod) {
    if (IsNull(a) || IsNull(b)) return Variant::Null();
    Num x = ToNum(a), y = ToNum(b);
    int64_t p = IntOperand(x), q = IntOperand(y);
    if (q == 0) Raise(errDivisionByZero);
    Kind k = x.kind <= kInteger && y.kind <= kInteger ? (x.kind == kByte && y.kind == kByte ? kByte : kInteger) : kLong;
    int64_t r = mod ? p % q : p / q;
    if (k == kLong && (r > std::numeric_limits<int32_t>::max())) Overflow();
    return IntResult(r, k);
}

int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Two Currency values or two whole numbers are compared as integers, which stays exact where a
// Double would lose digits of a large Currency.
int CompareNum(const Num& x, const Num& y) {
    if (x.kind == kCurrency && y.kind == kCurrency) return x.i < y.i ? -1 : x.i > y.i ? 1 : 0;
    if (x.IsInt() && y.IsInt()) return x.i < y.i ? -1 : x.i > y.i ? 1 : 0;
    return Sign(x.AsDouble() - y.AsDouble());
}

// A number against text: numeric text compares by value, date text against
// a date by date; any other text sorts after every number.
int CompareNumText(const Num& n, const std::string& s) {
    double d;
    if (ParseNumber(s, d)) return CompareNum(n, Num{kDouble, 0, d});
    DateTime dt;
    if (n.kind == kDate && ParseDate(s, dt)) return Sign(n.d - dt.serial);
    return -1;
}

}  // namespace

Variant Add(const Variant& a, const Variant& b) {
    if (IsNull(a) || IsNull(b)) return Variant::Null();
    bool sa = a.IsString(), sb = b.IsString();
    // Two strings are joined, so "1" + "2" is "12", while "1" + 2 goes to Arith and gives 3.
    if (sa && sb) return Variant(a.RawString() + b.RawString());
    if (sa && b.IsEmpty()) return a;
    if (sb && a.IsEmpty()) return b;
    return Arith(a, b, opAdd);
}

Variant Concat(const Variant& a, const Variant& b) {
    // Unlike +, a single Null operand is treated as having no text; both must be Null for a Null
    // result.
    if (IsNull(a) && IsNull(b)) return Variant::Null();
    std::string s = IsNull(a) ? std::string() : a.ToString();
    if (!IsNull(b)) s += b.IsString() ? b.RawString() : b.ToString();
    return Variant(std::move(s));
}

Variant Sub(const Variant& a, const Variant& b) {
    if (IsNull(a) || IsNull(b)) return Variant::Null();
    return Arith(a, b, opSub);
}

Variant Mul(const Variant& a, const Variant& b) {
    if (IsNull(a) || IsNull(b)) return Variant::Null();
    return Arith(a, b, opMul);
}

Variant Div(const Variant& a, const Variant& b) {
    if (IsNull(a) || IsNull(b)) return Variant::Null();
    Num x = ToNum(a), y = ToNum(b);
    double q = y.AsDouble();
    if (q == 0) {
        if (x.AsDouble() == 0) Overflow();   // 0 / 0 is an overflow in VB
        Raise(errDivisionByZero);
    }
    double r = x.AsDouble() / q;
    auto small = [](Kind k) { return k == kByte || k == kInteger || k == kSingle; };
    // The quotient is Single when at least one operand is Single and the other is Byte, Integer or
    // Single. Otherwise it is Double, even for whole results: 4 / 2 is a Double 2.
    if ((x.kind == kSingle || y.kind == kSingle) && small(x.kind) && small(y.kind)) return SingleResult(r);
    return DoubleResult(r);
}

Variant IntDiv(const Variant& a, const Variant& b) { return IntegerOp(a, b, false); }
Variant Mod(const Variant& a, const Variant& b) { return IntegerOp(a, b, true); }

Variant Neg(const Variant& a) {
    if (IsNull(a)) return Variant::Null();
    Num x = ToNum(a);
    switch (x.kind) {
    // Byte has no negative values, so its negation starts from Integer: Byte 5 gives Integer -5.
    // Integer -32768 widens to Long 32768.
    case kByte: case kInteger: return IntResult(-x.i, kInteger);
    case kLong: return IntResult(-x.i, kLong);
    case kSingle: return Variant(float(-x.d));
    case kDouble: return Variant(-x.d);
    case kCurrency:
        // The lowest scaled value has no positive counterpart in int64_t.
        if (x.i == std::numeric_limits<int64_t>::min()) Overflow();
        return Variant(Currency{-x.i});
    case kDate: return Variant(CheckedDate(-x.d));
    }
    Mismatch();
}

int Compare(const Variant& a, const Variant& b, bool textCompare) {
    // The value 2 means "unknown" and is kept apart from the ordering results; callers must test
    // for it before using the sign.
    if (IsNull(a) || IsNull(b)) return 2;
    // Starting over with the default value sends it through the Null and text rules too.
    if (a.IsObject()) return Compare(DefaultValue(a), b, textCompare);
    if (b.IsObject()) return Compare(a, DefaultValue(b), textCompare);
    bool sa = a.IsString(), sb = b.IsString();
    if (sa && sb) return StrComp(a.RawString(), b.RawString(), textCompare);
    // Empty takes on the type of the other side: text next to a string, and 0 next to a number
    // through ToNum.
    if (sa && b.IsEmpty()) return StrComp(a.RawString(), "", textCompare);
    if (sb && a.IsEmpty()) return StrComp("", b.RawString(), textCompare);
    // CompareNumText takes the number first, so the result is negated when the text is on the
    // left: "abc" against 5 gives 1.
    if (sa) return -CompareNumText(ToNum(b), a.RawString());
    if (sb) return CompareNumText(ToNum(a), b.RawString());
    return CompareNum(ToNum(a), ToNum(b));
}

Variant Eq(const Variant& a, const Variant& b) {
    int c = Compare(a, b);
    if (c == 2) return Variant::Null();
    return Variant(c == 0);
}

bool Same(const Variant& a, const Variant& b) {
    if (!a.IsObject() || !b.IsObject()) Raise(errObjectRequired);
    // Identity, not equality: default members are not read, and two Nothing references are the
    // same.
    return a.RawObject().get() == b.RawObject().get();
}

}  // namespace vb
