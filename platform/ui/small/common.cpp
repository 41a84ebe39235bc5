// The font object of the maker's controls, picture conversion and the
// guard around handlers that Qt calls.
#include "platform/ui/small/common.h"

#include <QFont>
#include <QPixmap>
#include <QString>

#include "platform/ui/interaction.h"
#include "platform/ui/picture.h"
#include "platform/vb/error.h"

namespace ui::small {

// Fills the members directly, so building a font does not call Changed; the setters below store
// first and then call Touch.
StdFont::StdFont(std::string name, double size) : name_(std::move(name)), size_(size) {}

// Changed may be unset, hence the test. It runs after the new value is stored, so a handler that
// reads the font back sees the change. Setting a value equal to the old one notifies too.
void StdFont::Touch() {
    if (Changed) Changed();
}
void StdFont::Name(std::string v) { name_ = std::move(v); Touch(); }
void StdFont::Size(double v) {
    // Checked before the store: a size of 0 or -1 raises, keeps the old size and notifies nobody.
    if (v <= 0) vb::Raise(vb::errInvalidProcedureCall, "StdFont", "字号必须大于零");
    size_ = v;
    Touch();
}
void StdFont::Bold(bool v) { bold_ = v; Touch(); }
void StdFont::Italic(bool v) { italic_ = v; Touch(); }
void StdFont::Underline(bool v) { underline_ = v; Touch(); }
void StdFont::Strikethrough(bool v) { strikethrough_ = v; Touch(); }
void StdFont::Charset(int v) { charset_ = v; Touch(); }

// Builds a new QFont on each call, so one fetched earlier does not follow later changes. The size
// is in points and may be fractional, such as 10.5.
QFont StdFont::ToQFont() const {
    QFont f(QString::fromStdString(name_));
    f.setPointSizeF(size_);
    f.setBold(bold_);
    f.setItalic(italic_);
    f.setUnderline(underline_);
    f.setStrikeOut(strikethrough_);
    return f;
}

const com::Members* StdFont::GetMembers() const {
    // Built on the first call and shared by all fonts; each entry gets its font as an argument.
    // Writes go through the setters, so a late-bound Size of 0 raises as well.
    static const com::Members m = com::MakeMembers<StdFont>({
        {"Name", com::PropGet | com::Default, [](StdFont& f, com::Args&) -> com::Variant { return f.Name(); }},
        {"Name", com::PropLet, [](StdFont& f, com::Args& a) -> com::Variant { f.Name(a.Value().ToString()); return {}; }},
        {"Size", com::PropGet, [](StdFont& f, com::Args&) -> com::Variant { return f.Size(); }},
        {"Size", com::PropLet, [](StdFont& f, com::Args& a) -> com::Variant { f.Size(a.Value().ToDouble()); return {}; }},
        {"Bold", com::PropGet, [](StdFont& f, com::Args&) -> com::Variant { return f.Bold(); }},
        {"Bold", com::PropLet, [](StdFont& f, com::Args& a) -> com::Variant { f.Bold(a.Value().ToBool()); return {}; }},
        {"Italic", com::PropGet, [](StdFont& f, com::Args&) -> com::Variant { return f.Italic(); }},
        {"Italic", com::PropLet, [](StdFont& f, com::Args& a) -> com::Variant { f.Italic(a.Value().ToBool()); return {}; }},
        {"Underline", com::PropGet, [](StdFont& f, com::Args&) -> com::Variant { return f.Underline(); }},
        {"Underline", com::PropLet, [](StdFont& f, com::Args& a) -> com::Variant { f.Underline(a.Value().ToBool()); return {}; }},
        {"Strikethrough", com::PropGet, [](StdFont& f, com::Args&) -> com::Variant { return f.Strikethrough(); }},
        {"Strikethrough", com::PropLet, [](StdFont& f, com::Args& a) -> com::Variant { f.Strikethrough(a.Value().ToBool()); return {}; }},
        {"Charset", com::PropGet, [](StdFont& f, com::Args&) -> com::Variant { return f.Charset(); }},
        {"Charset", com::PropLet, [](StdFont& f, com::Args& a) -> com::Variant { f.Charset(a.Value().ToLong()); return {}; }},
    });
    return &m;
}

QPixmap PixmapOf(const vb::Variant& picture) {
    // No picture is a valid value and gives a null pixmap, not an error.
    if (picture.IsEmpty() || picture.IsNull() || picture.IsMissing() || picture.IsNothing()) return QPixmap();
    if (picture.IsObject()) {
        // An object of another class makes the cast null and falls through to the type mismatch,
        // as a number or string does.
        if (auto* p = dynamic_cast<ui::Picture*>(picture.RawObject().get())) return p->Pixmap();
    }
    vb::Raise(vb::errTypeMismatch, "Picture", "不是图片对象");
}

// Called only for the error PixmapOf raises; an absent picture passes.
void CheckPicture(const vb::Variant& picture) { PixmapOf(picture); }

vb::Variant PictureFrom(const QPixmap& pixmap) {
    return vb::Variant(static_cast<com::Object*>(new ui::Picture(pixmap)));
}

// Exceptions must not unwind through Qt's event dispatch, so whatever the handler throws ends
// here. What it did before throwing stays done.
void GuardEvent(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        // Takes no argument, so it has to run inside the catch block, while the exception is still
        // current.
        ui::Interaction::ReportUnhandled(vb::CaughtError());
    }
}

}  // namespace ui::small
