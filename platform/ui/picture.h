#pragma once
// A picture (bitmap, icon, GIF, JPEG, PNG) as VB's Picture objects carry it:
// Image, PictureBox, a form's Icon, status-bar panels and image lists hold one.
#include <memory>
#include <string>

#include "platform/com/object.h"

class QPixmap;
class QIcon;

namespace ui {

class Picture : public com::Object {
    COM_DECLARE_MEMBERS(Picture)
public:
    Picture();
    explicit Picture(const QPixmap& pixmap);
    ~Picture() override;
    // Size in HiMetric units (0.01 mm), as VB's Picture.Width/Height.
    int Width() const;
    int Height() const;
    // Size in twips, for placing the picture on a form.
    int WidthTwips() const;
    int HeightTwips() const;
    bool IsEmpty() const;
    // 1 bitmap, 3 icon, 0 none (VB's PictureTypeConstants).
    int Type() const;
    const QPixmap& Pixmap() const;
    QIcon Icon() const;
private:
    friend com::Ptr<Picture> LoadPicture(const std::string& path);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

using PicturePtr = com::Ptr<Picture>;

// LoadPicture: an empty path gives an empty picture; a missing file raises 53,
// a file that is no picture raises 481 ("Invalid picture").
PicturePtr LoadPicture(const std::string& path = {});

}  // namespace ui
