#pragma once
// The font object of the grids and of their print header and footer slots:
// Name, Size, Bold, Italic, Underline, Strikethrough and Charset, read and
// written late-bound. Changes reach the owner through a callback.
#include <functional>

#include <QFont>

#include "platform/com/object.h"

namespace ui::grid {

class FontObject : public com::Object {
    COM_DECLARE_MEMBERS(Font)
public:
    FontObject();
    explicit FontObject(const QFont& f);

    const QFont& font() const { return font_; }
    void SetFont(const QFont& f);
    int Charset() const { return charset_; }
    void SetCharset(int c) { charset_ = c; Changed(); }
    // Copies every property of another font object (ours or any object with
    // the same members); members the other object lacks are left alone.
    void CopyFrom(const com::Variant& other);
    void OnChange(std::function<void()> f) { onChange_ = std::move(f); }

    void SetName(const QString& n);
    void SetSize(double pt);
    void SetBold(bool b);
    void SetItalic(bool b);
    void SetUnderline(bool b);
    void SetStrikeOut(bool b);

private:
    void Changed() { if (onChange_) onChange_(); }
    QFont font_;
    int charset_ = 134;
    std::function<void()> onChange_;
};

// The font a caller's value stands for: a font object is copied, anything
// else raises 13.
QFont FontFromVariant(const com::Variant& v);

}  // namespace ui::grid
