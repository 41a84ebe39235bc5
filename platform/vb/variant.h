#pragma once
// VB's Variant: the one value type that crosses every late-bound call.
// Text is UTF-8; string functions count characters, not bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace com { class Object; }

namespace vb {

// VarType values as VB reports them.
enum VarType : int {
    vbEmpty = 0, vbNull = 1, vbInteger = 2, vbLong = 3, vbSingle = 4, vbDouble = 5,
    vbCurrency = 6, vbDate = 7, vbString = 8, vbObject = 9, vbError = 10,
    vbBoolean = 11, vbVariant = 12, vbByte = 17, vbArray = 8192
};

// Currency: a 64-bit integer scaled by 10,000.
struct Currency {
    int64_t scaled = 0;
    static Currency FromDouble(double d);
    double ToDouble() const { return double(scaled) / 10000.0; }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

// Date: the automation serial date (days since 1899-12-30, time as fraction).
struct DateTime {
    double serial = 0;
    friend bool operator==(DateTime a, DateTime b) { return a.serial == b.serial; }
};

// Error value of a Variant; DISP_E_PARAMNOTFOUND marks an omitted argument.
constexpr int32_t kParamNotFound = int32_t(0x80020004u);

class Array;

// Intrusive reference to a counted object; the Variant's object subtype.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(com::Object* p);            // takes a new reference
    ObjectRef(const ObjectRef& o);
    ObjectRef(ObjectRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ObjectRef& operator=(ObjectRef o) noexcept { std::swap(p_, o.p_); return *this; }
    ~ObjectRef();
    com::Object* get() const { return p_; }
    com::Object* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.p_ == b.p_; }
private:
    com::Object* p_ = nullptr;
};

class Variant {
public:
    Variant() = default;                                   // Empty
    Variant(bool b) : type_(vbBoolean) { u_.b = b; }
    Variant(int v) : type_(vbLong) { u_.l = v; }           // Long (32-bit)
    Variant(unsigned v) : type_(vbDouble) { u_.d = v; }
    Variant(long v);                                       // Long when it fits, else Double
    Variant(long long v);                                  // Long when it fits, else Double
    Variant(unsigned long v);                              // Long when it fits, else Double (size_t counts)
    Variant(unsigned long long v);                         // Long when it fits, else Double
    Variant(float v) : type_(vbSingle) { u_.f = v; }
    Variant(double v) : type_(vbDouble) { u_.d = v; }
    Variant(Currency c) : type_(vbCurrency) { u_.c = c.scaled; }
    Variant(DateTime d) : type_(vbDate) { u_.d = d.serial; }
    Variant(const char* s);
    Variant(std::string s);
    Variant(std::string_view s) : Variant(std::string(s)) {}
    Variant(ObjectRef o);
    Variant(com::Object* o);                               // Object; nullptr is Nothing
    Variant(Array a);

    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant();

    static Variant Null();
    static Variant Missing();                              // omitted optional argument
    static Variant ErrorValue(int32_t scode);
    static Variant Integer(int16_t v);
    static Variant Long(int32_t v) { return Variant(int(v)); }
    static Variant Byte(uint8_t v);
    static Variant Nothing() { return Variant(static_cast<com::Object*>(nullptr)); }

    VarType Type() const { return type_; }                 // the element type for arrays is vbArray|elem
    bool IsEmpty() const { return type_ == vbEmpty; }
    bool IsNull() const { return type_ == vbNull; }
    bool IsMissing() const { return type_ == vbError && u_.l == kParamNotFound; }
    bool IsObject() const { return type_ == vbObject; }
    bool IsNothing() const { return type_ == vbObject && !obj_; }
    bool IsArray() const { return type_ == vbArray; }
    bool IsString() const { return type_ == vbString; }
    bool IsNumericType() const;                            // Integer..Currency, Byte, Boolean excluded

    // Raw access; the caller has checked Type().
    bool RawBool() const { return u_.b; }
    int32_t RawLong() const { return u_.l; }
    int16_t RawInteger() const { return int16_t(u_.l); }
    uint8_t RawByte() const { return uint8_t(u_.l); }
    float RawSingle() const { return u_.f; }
    double RawDouble() const { return u_.d; }
    int64_t RawCurrency() const { return u_.c; }
    DateTime RawDate() const { return DateTime{u_.d}; }
    int32_t RawError() const { return u_.l; }
    const std::string& RawString() const { return str_; }
    const ObjectRef& RawObject() const { return obj_; }
    const Array& RawArray() const { return *arr_; }
    Array& RawArray() { return *arr_; }

    // In-place assignment for loops that read many values into one Variant:
    // no temporary, and a text reuses this value's buffer. SetRaw takes a
    // number's type and its eight bytes as this value holds them (Empty,
    // Null, Integer, Long, Byte, Boolean, Single, Double, Currency, Date).
    [[gnu::always_inline]] void SetRaw(VarType t, uint64_t bits) {
        if (type_ != t) {
            if (type_ == vbObject || type_ == vbArray) Clear();
            else if (type_ == vbString) str_.clear();
            type_ = t;
        }
        static_assert(sizeof(u_) == sizeof(bits), "one 8-byte union");
        __builtin_memcpy(&u_, &bits, sizeof bits);
    }
    [[gnu::always_inline]] void SetText(std::string_view s) {
        if (type_ == vbObject || type_ == vbArray) Clear();
        type_ = vbString;
        const size_t n = s.size();
        if (n > 16 || n > str_.capacity()) return (void)str_.assign(s.data(), n);
        str_.resize(n);
        CopyShort(str_.data(), s.data(), n);
    }
    // Copies n bytes; short runs, the usual texts, without a call: two moves
    // that may overlap, each of a fixed width.
    [[gnu::always_inline]] static void CopyShort(char* to, const char* from, size_t n) {
        if (n >= 8 && n <= 16) {
            uint64_t first, last;
            __builtin_memcpy(&first, from, 8);
            __builtin_memcpy(&last, from + n - 8, 8);
            __builtin_memcpy(to, &first, 8);
            __builtin_memcpy(to + n - 8, &last, 8);
        } else if (n >= 4 && n < 8) {
            uint32_t first, last;
            __builtin_memcpy(&first, from, 4);
            __builtin_memcpy(&last, from + n - 4, 4);
            __builtin_memcpy(to, &first, 4);
            __builtin_memcpy(to + n - 4, &last, 4);
        } else if (n > 16) {
            __builtin_memcpy(to, from, n);
        } else {
            for (size_t i = 0; i < n; ++i) to[i] = from[i];
        }
    }

    // Conversions with VB's rules (raise vb::Error 13, 6 or 94 as VB does).
    bool ToBool() const;                  // CBool
    int16_t ToInteger() const;            // CInt
    int32_t ToLong() const;               // CLng
    float ToSingle() const;               // CSng
    double ToDouble() const;              // CDbl
    Currency ToCurrency() const;          // CCur
    DateTime ToDate() const;              // CDate
    std::string ToString() const;         // CStr
    ObjectRef ToObject() const;           // object or Nothing; 13 for other values

    // Lenient readers: Null and Empty give the fallback instead of raising.
    std::string Str(std::string_view ifNull = "") const;
    int32_t Lng(int32_t ifNull = 0) const;
    double Dbl(double ifNull = 0) const;
    bool Bool(bool ifNull = false) const;

    // Default-member access: v("key") reads Item/the default member of an object.
    Variant operator()(const Variant& key) const;

private:
    void Clear() noexcept;
    void CopyFrom(const Variant& o);
    VarType type_ = vbEmpty;
    union { bool b; int32_t l; float f; double d; int64_t c; } u_{};
    std::string str_;
    ObjectRef obj_;
    std::unique_ptr<Array> arr_;
};

// A VB array of Variants, any number of dimensions, each with its own bounds.
// Arrays copy by value, as VB assigns them.
class Array {
public:
    Array() = default;
    explicit Array(std::vector<Variant> items, int32_t lbound = 0);
    Array(std::vector<std::pair<int32_t, int32_t>> bounds);   // (lower, upper) per dimension
    int Dims() const { return int(bounds_.size()); }
    int32_t LBound(int dim = 1) const;
    int32_t UBound(int dim = 1) const;
    Variant& At(std::initializer_list<int32_t> idx);          // raises 9 out of range
    const Variant& At(std::initializer_list<int32_t> idx) const;
    Variant& operator[](int32_t i) { return At({i}); }
    const Variant& operator[](int32_t i) const { return At({i}); }
    size_t size() const { return items_.size(); }
    std::vector<Variant>& items() { return items_; }
    const std::vector<Variant>& items() const { return items_; }
    void Redim(int32_t lower, int32_t upper, bool preserve);   // one dimension
private:
    size_t Offset(std::initializer_list<int32_t> idx) const;
    std::vector<std::pair<int32_t, int32_t>> bounds_;
    std::vector<Variant> items_;
};

// VB's comparison and arithmetic of Variants.
Variant Add(const Variant& a, const Variant& b);          // + (text joins)
Variant Concat(const Variant& a, const Variant& b);       // &
Variant Sub(const Variant& a, const Variant& b);
Variant Mul(const Variant& a, const Variant& b);
Variant Div(const Variant& a, const Variant& b);          // /, 11 on zero
Variant IntDiv(const Variant& a, const Variant& b);       // backslash
Variant Mod(const Variant& a, const Variant& b);
Variant Neg(const Variant& a);
// Comparison: -1, 0, 1; Null operands give Null in VB, reported here as nullopt-like 2.
int Compare(const Variant& a, const Variant& b, bool textCompare = false);
Variant Eq(const Variant& a, const Variant& b);           // Boolean or Null
bool Same(const Variant& a, const Variant& b);            // Is (object identity)

}  // namespace vb
