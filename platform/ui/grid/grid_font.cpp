#include "platform/ui/grid/grid_font.h"

#include "platform/ui/small/common.h"
#include "platform/vb/error.h"

namespace ui::grid {

void CopyFont(small::StdFont& to, const com::Variant& from) {
    if (!from.IsObject()) vb::Raise(vb::errTypeMismatch);
    com::Object* o = from.RawObject().get();
    if (!o) vb::Raise(vb::errObjectVariableNotSet);
    // One change for the owner to apply, not one per property.
    auto changed = std::move(to.Changed);
    to.Changed = nullptr;
    auto read = [&](const char* name, auto apply) {
        if (!o->HasMember(name)) return;
        com::Args none;
        apply(o->Invoke(name, com::PropGet, none));
    };
    try {
        read("Name", [&](const com::Variant& v) { to.Name(v.ToString()); });
        read("Size", [&](const com::Variant& v) {
            if (v.ToDouble() > 0) to.Size(v.ToDouble());
        });
        read("Bold", [&](const com::Variant& v) { to.Bold(v.ToBool()); });
        read("Italic", [&](const com::Variant& v) { to.Italic(v.ToBool()); });
        read("Underline", [&](const com::Variant& v) { to.Underline(v.ToBool()); });
        read("Strikethrough", [&](const com::Variant& v) { to.Strikethrough(v.ToBool()); });
        read("Charset", [&](const com::Variant& v) { to.Charset(v.ToLong()); });
    } catch (...) {
        to.Changed = std::move(changed);
        if (to.Changed) to.Changed();
        throw;
    }
    to.Changed = std::move(changed);
    if (to.Changed) to.Changed();
}

}  // namespace ui::grid
