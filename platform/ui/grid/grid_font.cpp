#include "platform/ui/grid/grid_font.h"

#include "platform/vb/error.h"

namespace ui::grid {

namespace {

QFont DefaultFont() {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(9);
    return f;
}

}  // namespace

FontObject::FontObject() : font_(DefaultFont()) {}
FontObject::FontObject(const QFont& f) : font_(f) {}

void FontObject::SetFont(const QFont& f) { font_ = f; Changed(); }
void FontObject::SetName(const QString& n) { font_.setFamily(n); Changed(); }
void FontObject::SetSize(double pt) {
    if (pt <= 0) vb::Raise(vb::errInvalidProcedureCall);
    font_.setPointSizeF(pt);
    Changed();
}
void FontObject::SetBold(bool b) { font_.setBold(b); Changed(); }
void FontObject::SetItalic(bool b) { font_.setItalic(b); Changed(); }
void FontObject::SetUnderline(bool b) { font_.setUnderline(b); Changed(); }
void FontObject::SetStrikeOut(bool b) { font_.setStrikeOut(b); Changed(); }

void FontObject::CopyFrom(const com::Variant& other) {
    if (other.IsNothing()) vb::Raise(vb::errObjectVariableNotSet);
    if (auto* f = dynamic_cast<FontObject*>(other.ToObject().get())) {
        font_ = f->font_;
        charset_ = f->charset_;
        Changed();
        return;
    }
    com::Object* o = other.ToObject().get();
    auto read = [&](const char* name, auto apply) {
        if (!o->HasMember(name)) return;
        com::Args none;
        apply(o->Invoke(name, com::PropGet, none));
    };
    read("Name", [&](const com::Variant& v) { font_.setFamily(QString::fromStdString(v.ToString())); });
    read("Size", [&](const com::Variant& v) { if (v.ToDouble() > 0) font_.setPointSizeF(v.ToDouble()); });
    read("Bold", [&](const com::Variant& v) { font_.setBold(v.ToBool()); });
    read("Italic", [&](const com::Variant& v) { font_.setItalic(v.ToBool()); });
    read("Underline", [&](const com::Variant& v) { font_.setUnderline(v.ToBool()); });
    read("Strikethrough", [&](const com::Variant& v) { font_.setStrikeOut(v.ToBool()); });
    read("Charset", [&](const com::Variant& v) { charset_ = v.ToLong(); });
    Changed();
}

QFont FontFromVariant(const com::Variant& v) {
    FontObject tmp;
    tmp.CopyFrom(v);
    return tmp.font();
}

const com::Members* FontObject::GetMembers() const {
    using F = FontObject;
    using com::Args;
    using com::Variant;
    static const com::Members m = com::MakeMembers<F>({
        {"Name", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.font_.family().toStdString()); }},
        {"Name", com::PropLet, [](F& f, Args& a) -> Variant { f.SetName(QString::fromStdString(a.Value().ToString())); return {}; }},
        {"Size", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.font_.pointSizeF()); }},
        {"Size", com::PropLet, [](F& f, Args& a) -> Variant { f.SetSize(a.Value().ToDouble()); return {}; }},
        {"Bold", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.font_.bold()); }},
        {"Bold", com::PropLet, [](F& f, Args& a) -> Variant { f.SetBold(a.Value().ToBool()); return {}; }},
        {"Italic", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.font_.italic()); }},
        {"Italic", com::PropLet, [](F& f, Args& a) -> Variant { f.SetItalic(a.Value().ToBool()); return {}; }},
        {"Underline", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.font_.underline()); }},
        {"Underline", com::PropLet, [](F& f, Args& a) -> Variant { f.SetUnderline(a.Value().ToBool()); return {}; }},
        {"Strikethrough", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.font_.strikeOut()); }},
        {"Strikethrough", com::PropLet, [](F& f, Args& a) -> Variant { f.SetStrikeOut(a.Value().ToBool()); return {}; }},
        {"Charset", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.charset_); }},
        {"Charset", com::PropLet, [](F& f, Args& a) -> Variant { f.SetCharset(a.Value().ToLong()); return {}; }},
    });
    return &m;
}

}  // namespace ui::grid
