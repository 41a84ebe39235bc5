#include "outside/common/recordrows.h"

#include "platform/ado/recordset_data.h"
#include "platform/vb/error.h"
#include "platform/com/names.h"

namespace outside {

using com::Args;
using com::Variant;

int32_t RecordRows::Count() const {
    const auto& d = *rs_->Data();
    return d.open ? int32_t(d.view.size()) : 0;
}

com::Ptr<trellis::Dictionary> RecordRows::Item(int32_t index) const {
    auto& d = *rs_->Data();
    d.SyncDeletions();
    if (!d.open || index < 1 || size_t(index) > d.view.size()) vb::Raise(vb::errSubscript, "RecordRows");
    const auto& store = *d.store;
    const auto& values = store.rows[d.view[size_t(index) - 1]];
    auto row = trellis::Dictionary::New();
    for (size_t f = 0; f < store.fields.size() && f < values.size(); ++f) row->Set(store.fields[f].name, values[f]);
    return row;
}

int RecordRows::FieldIndex(std::string_view name) const {
    const auto& fields = rs_->Data()->store->fields;
    const std::string folded = com::FoldName(name);
    for (size_t f = fields.size(); f-- > 0;)
        if (com::FoldName(fields[f].name) == folded) return int(f);
    return -1;
}

uint64_t RecordRows::FieldsVersion() const {
    return rs_->Data()->generation;
}

bool RecordRows::ReadField(int32_t index, int field, vb::Variant& out) const {
    auto& d = *rs_->Data();
    d.SyncDeletions();
    const auto& store = *d.store;
    if (!d.open || index < 1 || size_t(index) > d.view.size() || field < 0 || size_t(field) >= store.fields.size())
        return false;
    store.rows.Read(d.view[size_t(index) - 1], size_t(field), out);
    return true;
}

const com::Members* RecordRows::GetMembers() const {
    static const com::Members m = com::MakeMembers<RecordRows>({
        {"Count", com::PropGet, [](RecordRows& r, Args&) -> Variant { return r.Count(); }},
        {"Item", com::PropGet | com::Method | com::Default,
         [](RecordRows& r, Args& a) -> Variant { return Variant(r.Item(a[0].ToLong())); }},
    });
    return &m;
}

}  // namespace outside
