#include "platform/trellis/vector.h"

#include "platform/com/factory.h"
#include "platform/vb/error.h"

namespace trellis {

namespace {
const bool registered = [] {
    com::RegisterClass("Trellis.Vector", [] { return com::Ptr<com::Object>(Vector::New()); });
    return true;
}();
}  // namespace

size_t Vector::Checked(int index) const {
    if (index < 1 || size_t(index) > items_.size()) vb::Raise(vb::errSubscript);
    return size_t(index - 1);
}

const Variant& Vector::Item(int index) const { return items_[Checked(index)]; }
void Vector::SetItem(int index, Variant v) { items_[Checked(index)] = std::move(v); }
void Vector::Remove(int index) { items_.erase(items_.begin() + long(Checked(index))); }

const com::Members* Vector::GetMembers() const {
    using com::Args;
    static const com::Members m = com::MakeMembers<Vector>({
        {"Item", com::PropGet | com::PropLet | com::PropSet | com::Default,
         [](Vector& v, Args& a) -> Variant {
             if (a.size() >= 2) {
                 v.SetItem(a[0].ToLong(), a.Value());
                 return Variant();
             }
             return v.Item(a[0].ToLong());
         }},
        {"Add", com::Method, [](Vector& v, Args& a) -> Variant { v.Add(a[0]); return Variant(); }},
        {"Count", com::PropGet, [](Vector& v, Args&) -> Variant { return v.Count(); }},
        {"Remove", com::Method, [](Vector& v, Args& a) -> Variant { v.Remove(a[0].ToLong()); return Variant(); }},
        {"Clear", com::Method, [](Vector& v, Args&) -> Variant { v.Clear(); return Variant(); }},
    });
    return &m;
}

}  // namespace trellis
