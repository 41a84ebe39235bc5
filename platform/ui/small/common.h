#pragma once
// Small pieces shared by the maker's controls: the font object that a
// control hands out (panel.Font.Size = 11 reaches the panel at once), and the
// conversion between picture objects and pixmaps.
#include <functional>
#include <string>

#include "platform/com/object.h"

class QFont;
class QPixmap;

namespace ui::small {

class StdFont : public com::Object {
    COM_DECLARE_MEMBERS(StdFont)
public:
    StdFont(std::string name = "宋体", double size = 9);
    const std::string& Name() const { return name_; }
    void Name(std::string v);
    double Size() const { return size_; }
    void Size(double v);
    bool Bold() const { return bold_; }
    void Bold(bool v);
    bool Italic() const { return italic_; }
    void Italic(bool v);
    bool Underline() const { return underline_; }
    void Underline(bool v);
    bool Strikethrough() const { return strikethrough_; }
    void Strikethrough(bool v);
    // The character set VB fonts carry (134 for GB2312); kept, not drawn.
    int Charset() const { return charset_; }
    void Charset(int v);
    // The font as Qt draws it.
    QFont ToQFont() const;
    // Called after every change, so the owner repaints.
    std::function<void()> Changed;

private:
    void Touch();
    std::string name_;
    double size_;
    bool bold_ = false, italic_ = false, underline_ = false, strikethrough_ = false;
    int charset_ = 134;
};

// The pixmap of a picture object; an empty pixmap for Nothing, Empty or an
// empty picture. A value that is no picture raises 13 (type mismatch).
QPixmap PixmapOf(const vb::Variant& picture);
// Raises 13 when the value is neither a picture object nor empty.
void CheckPicture(const vb::Variant& picture);
// A picture object holding the pixmap.
vb::Variant PictureFrom(const QPixmap& pixmap);

// Runs a handler that Qt called (a click, a paint): an error it raises has
// no caller to return to, so it is reported here instead of ending the
// program.
void GuardEvent(const std::function<void()>& handler);

}  // namespace ui::small
