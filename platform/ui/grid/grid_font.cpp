#include "platform/ui/grid/grid_font.h"

#include <QCoreApplication>
#include <QFont>

#include "platform/ui/small/common.h"
#include "platform/vb/error.h"

namespace ui::grid {

namespace {

// The system's forms and reports are laid out in 宋体, whose digits are half
// as wide as its Chinese characters; the column widths in twips are made for
// that. On Linux the name is served by an installed Song-style face with the
// same half-width digits, not by whatever sans-serif face the system picks.
void MapSongFace() {
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")});
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(MapSongFace)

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
