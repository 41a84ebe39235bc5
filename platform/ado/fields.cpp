// Fields and Field of a record set, and the data types of fields.
#include <cmath>
#include <string>
#include <vector>

#include "platform/ado/messages.h"
#include "platform/ado/recordset_data.h"
#include "platform/vb/error.h"

namespace ado {

namespace detail {

int FieldList::IndexOf(std::string_view name) const {
    if (!set_) return -1;
    auto it = set_->byName.find(com::FoldName(name));
    return it == set_->byName.end() ? -1 : it->second;
}

void FieldSet::Add(FieldDef f) {
    byName.emplace(com::FoldName(f.name), int(defs.size()));   // an earlier field of that name keeps it
    defs.push_back(std::move(f));
}

void FieldList::Add(FieldDef f) { Own().Add(std::move(f)); }

const std::vector<FieldDef>& FieldList::Defs() const {
    static const std::vector<FieldDef> none;
    return set_ ? set_->defs : none;
}

FieldSet& FieldList::Own() {
    if (!set_) set_ = std::make_shared<FieldSet>();
    else if (set_.use_count() > 1) set_ = std::make_shared<FieldSet>(*set_);
    // Only this list holds it now.
    return const_cast<FieldSet&>(*set_);
}

int RowStore::IndexOf(std::string_view name) const { return fields.IndexOf(name); }

void RowStore::AddField(FieldDef f) {
    fields.Add(std::move(f));
    rows.SetWidth(fields.size());
    Changed();
}

namespace {

// The number arguments of a declared type: "(50)" or "(18, 2)".
void TypeArguments(std::string_view args, DeclaredType& t, bool scaled) {
    int n[2] = {0, 0};
    int k = 0;
    bool any = false, max = false;
    for (char c : args) {
        if (c >= '0' && c <= '9') {
            n[k] = n[k] * 10 + (c - '0');
            any = true;
        } else if (c == ',' && k == 0) {
            k = 1;
        } else if (c == 'm' || c == 'M') {
            max = true;
        }
    }
    if (scaled) {
        if (any) t.precision = n[0], t.scale = n[1];
    } else if (max) {
        t.size = 2147483647;
    } else if (any) {
        t.size = n[0];
    }
}

struct TypeName {
    const char* name;
    int type;
    int64_t size;
};

constexpr TypeName kTypes[] = {
    {"int", adInteger, 4}, {"integer", adInteger, 4}, {"smallint", adSmallInt, 2},
    {"tinyint", adUnsignedTinyInt, 1}, {"bigint", adBigInt, 8}, {"bit", adBoolean, 2},
    {"boolean", adBoolean, 2}, {"float", adDouble, 8}, {"double", adDouble, 8}, {"real", adSingle, 4},
    {"money", adCurrency, 8}, {"smallmoney", adCurrency, 8}, {"decimal", adNumeric, 19},
    {"numeric", adNumeric, 19}, {"datetime", adDBTimeStamp, 16}, {"smalldatetime", adDBTimeStamp, 16},
    {"datetime2", adDBTimeStamp, 16}, {"date", adDBDate, 6}, {"time", adDBTime, 6}, {"char", adChar, 1},
    {"nchar", adWChar, 1}, {"varchar", adVarChar, 1}, {"nvarchar", adVarWChar, 1},
    {"text", adLongVarChar, 2147483647}, {"ntext", adLongVarWChar, 1073741823},
    {"uniqueidentifier", adGUID, 16}, {"binary", adBinary, 1}, {"varbinary", adVarBinary, 1},
    {"image", adLongVarBinary, 2147483647},
};

}  // namespace

namespace {

DeclaredType ReadDeclaration(std::string_view decl);

}  // namespace

DeclaredType TypeOfDeclaration(std::string_view decl) {
    // Every statement a report runs again asks the same few declarations
    // once per column: the last ones read are kept, per thread.
    struct Kept {
        std::string decl;
        DeclaredType type;
    };
    constexpr size_t kKept = 32;
    thread_local std::vector<Kept> kept;
    thread_local size_t next = 0;
    for (const Kept& k : kept)
        if (k.decl == decl) return k.type;
    const DeclaredType t = ReadDeclaration(decl);
    if (kept.size() < kKept) kept.push_back({std::string(decl), t});
    else kept[next++ % kKept] = {std::string(decl), t};
    return t;
}

namespace {

DeclaredType ReadDeclaration(std::string_view decl) {
    DeclaredType t;
    size_t paren = decl.find('(');
    std::string base = com::FoldName(decl.substr(0, paren));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!base.empty() && base.front() == ' ') base.erase(0, 1);
    // "nvarchar collate ..." and "double precision": the first word names the type.
    const size_t sp = base.find(' ');
    if (sp != std::string::npos) base.resize(sp);
    if (base.empty()) return t;
    bool known = false;
    for (const auto& k : kTypes) {
        if (base == k.name) {
            t.type = k.type;
            t.size = k.size;
            known = true;
            break;
        }
    }
    if (!known) {
        // Other spellings by SQLite's affinity rules.
        if (base.find("int") != std::string::npos) t.type = adInteger, t.size = 4;
        else if (base.find("char") != std::string::npos || base.find("clob") != std::string::npos ||
                 base.find("text") != std::string::npos)
            t.type = adVarWChar;
        else if (base.find("real") != std::string::npos || base.find("floa") != std::string::npos ||
                 base.find("doub") != std::string::npos)
            t.type = adDouble, t.size = 8;
        return t;
    }
    if (paren != std::string_view::npos)
        TypeArguments(decl.substr(paren), t, t.type == adNumeric);
    if (t.type == adNumeric && t.precision == 0) t.precision = 18;
    return t;
}

bool IsTextType(int type) {
    switch (type) {
    case adBSTR: case adChar: case adWChar: case adVarChar: case adLongVarChar: case adVarWChar:
    case adLongVarWChar: case adGUID: return true;
    default: return false;
    }
}

vb::Variant Converted(const vb::Variant& v, int type) {
    switch (type) {
    case adSmallInt: return vb::Variant::Integer(v.ToInteger());
    case adInteger: case adUnsignedSmallInt: return vb::Variant(int(v.ToLong()));
    case adTinyInt: case adUnsignedTinyInt: {
        const int16_t i = v.ToInteger();
        if (i < 0 || i > 255) vb::Raise(vb::errOverflow);
        return vb::Variant::Byte(uint8_t(i));
    }
    case adBigInt: case adUnsignedInt: {
        const double d = v.ToDouble();
        return vb::Variant(static_cast<long long>(std::llround(d)));
    }
    case adSingle: return vb::Variant(v.ToSingle());
    case adDouble: case adDecimal: case adNumeric: case adVarNumeric: return vb::Variant(v.ToDouble());
    case adCurrency: return vb::Variant(v.ToCurrency());
    case adBoolean: return vb::Variant(v.ToBool());
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: return vb::Variant(v.ToDate());
    default:
        if (IsTextType(type)) return vb::Variant(v.ToString());
        return v;
    }
}

}  // namespace

vb::Variant ConvertForField(const vb::Variant& v, int adoType) {
    if (v.IsNull() || v.IsMissing()) return vb::Variant::Null();
    if (v.IsEmpty()) return adoType == adVariant ? v : vb::Variant::Null();
    if (v.IsObject()) {
        // A Field assigned to a field gives its value.
        return ConvertForField(v.IsNothing() ? vb::Variant::Null() : com::Get(v, ""), adoType);
    }
    try {
        return Converted(v, adoType);
    } catch (const vb::Error&) {
        vb::Raise(adErrMultipleStep, "ADODB.Field",
                  "Multiple-step operation generated errors. Check each status value.");
    }
}

}  // namespace detail

using detail::RecordsetData;

namespace {

[[noreturn]] void ItemNotFound() { detail::RaiseItemNotFound("ADODB.Fields"); }

}  // namespace

// ---------------------------------------------------------------- Field

Field::Field(std::shared_ptr<RecordsetData> data, int index) : data_(std::move(data)), index_(index) {}

const vb::Variant& Field::Value() const { return data_->ValueAt(index_); }

void Field::SetValue(const vb::Variant& v) { data_->SetValue(index_, v); }

const detail::FieldDef& Field::Def() const {
    data_->CheckField(index_);
    return data_->store->fields[size_t(index_)];
}

const std::string& Field::Name() const { return Def().name; }

int Field::Type() const { return Def().type; }

int64_t Field::DefinedSize() const { return Def().definedSize; }

int64_t Field::ActualSize() const {
    const vb::Variant& v = Value();
    if (v.IsNull() || v.IsEmpty()) return 0;
    if (v.IsString()) {
        int64_t n = 0;
        for (unsigned char c : v.RawString())
            if ((c & 0xC0) != 0x80) ++n;
        return n;
    }
    return DefinedSize();
}

int Field::Precision() const { return Def().precision; }

int Field::NumericScale() const { return Def().scale; }

int Field::Attributes() const { return Def().attributes; }

vb::Variant Field::OriginalValue() const {
    const uint32_t row = data_->CurrentRow();
    const auto& s = *data_->store;
    auto it = s.changes.find(row);
    if (it != s.changes.end()) return it->second.original[size_t(index_)];
    return s.rows.Get(row, size_t(index_));
}

const com::Members* Field::GetMembers() const {
    static const com::Members m = com::MakeMembers<Field>({
        {"Value", com::PropGet | com::Default, [](Field& f, com::Args&) -> vb::Variant { return f.Value(); }},
        {"Value", com::PropLet, [](Field& f, com::Args& a) -> vb::Variant { f.SetValue(a.Value()); return {}; }},
        {"Name", com::PropGet, [](Field& f, com::Args&) -> vb::Variant { return f.Name(); }},
        {"Type", com::PropGet, [](Field& f, com::Args&) -> vb::Variant { return f.Type(); }},
        {"DefinedSize", com::PropGet,
         [](Field& f, com::Args&) -> vb::Variant { return static_cast<long long>(f.DefinedSize()); }},
        {"ActualSize", com::PropGet,
         [](Field& f, com::Args&) -> vb::Variant { return static_cast<long long>(f.ActualSize()); }},
        {"Precision", com::PropGet, [](Field& f, com::Args&) -> vb::Variant { return f.Precision(); }},
        {"NumericScale", com::PropGet, [](Field& f, com::Args&) -> vb::Variant { return f.NumericScale(); }},
        {"Attributes", com::PropGet, [](Field& f, com::Args&) -> vb::Variant { return f.Attributes(); }},
        {"OriginalValue", com::PropGet, [](Field& f, com::Args&) -> vb::Variant { return f.OriginalValue(); }},
        {"UnderlyingValue", com::PropGet, [](Field& f, com::Args&) -> vb::Variant { return f.OriginalValue(); }},
    });
    return &m;
}

// ---------------------------------------------------------------- Fields

Fields::Fields(std::shared_ptr<RecordsetData> data) : data_(std::move(data)) {}

int Fields::Count() const { return int(data_->store->fields.size()); }

int Fields::IndexOf(std::string_view name) const { return data_->store->IndexOf(name); }

com::Ptr<Field> Fields::Item(int index) {
    if (index < 0 || index >= Count()) ItemNotFound();
    // Field objects are kept per set of columns, so rs("x") is the same object each time.
    if (cachedGeneration_ != data_->generation || cache_.size() != data_->store->fields.size()) {
        cache_.assign(data_->store->fields.size(), nullptr);
        cachedGeneration_ = data_->generation;
    }
    auto& slot = cache_[size_t(index)];
    if (!slot) slot = com::New<Field>(data_, index);
    return slot;
}

com::Ptr<Field> Fields::Item(std::string_view name) {
    const int i = IndexOf(name);
    if (i < 0) ItemNotFound();
    return Item(i);
}

com::Ptr<Field> Fields::Item(const vb::Variant& key) {
    if (key.IsString()) return Item(std::string_view(key.RawString()));
    if (key.IsObject()) return Item(std::string_view(key.ToString()));
    return Item(int(key.ToLong()));
}

void Fields::Append(std::string_view name, int type, int64_t definedSize, int attributes,
                    const vb::Variant& fieldValue) {
    if (data_->open)
        vb::Raise(adErrIllegalOperation, "ADODB.Fields", "Operation is not allowed in this context.");
    if (data_->store->fromQuery) {
        // Closed after a query: the fields are built anew.
        data_->store = std::make_shared<detail::RowStore>();
    }
    data_->generation = detail::NewFieldsGeneration();
    detail::FieldDef f;
    f.name = std::string(name);
    f.type = type;
    f.definedSize = definedSize;
    if (definedSize <= 0) {
        for (const auto& k : detail::kTypes)
            if (k.type == type) { f.definedSize = k.size; break; }
    }
    if (attributes != adFldUnspecified) f.attributes = attributes | adFldIsNullable | adFldMayBeNull;
    f.attributes |= adFldUpdatable;
    if (type == adNumeric || type == adDecimal) f.precision = 18;
    (void)fieldValue;
    data_->store->AddField(std::move(f));
}

std::vector<vb::Variant> Fields::Enumerate() {
    std::vector<com::Ptr<Field>> all;
    for (int i = 0; i < Count(); ++i) all.push_back(Item(i));
    return detail::AsVariants(all);
}

const com::Members* Fields::GetMembers() const {
    static const com::Members m = com::MakeMembers<Fields>({
        {"Item", com::PropGet | com::Default,
         [](Fields& f, com::Args& a) -> vb::Variant { return f.Item(a[0]); }},
        {"Item", com::PropLet,
         [](Fields& f, com::Args& a) -> vb::Variant { f.Item(a[0])->SetValue(a.Value()); return {}; }},
        {"Count", com::PropGet, [](Fields& f, com::Args&) -> vb::Variant { return f.Count(); }},
        {"Append", com::Method,
         [](Fields& f, com::Args& a) -> vb::Variant {
             f.Append(a[0].ToString(), int(a[1].ToLong()), int64_t(a.Opt(2, 0).ToDouble()),
                      int(a.Opt(3, int(adFldUnspecified)).ToLong()), a.Opt(4, vb::Variant::Missing()));
             return {};
         }},
    });
    return &m;
}

}  // namespace ado
