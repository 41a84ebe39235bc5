#include "platform/ui/picture.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include "platform/ui/qt_detail.h"
#include "platform/vb/error.h"

namespace ui {

struct Picture::Impl {
    QPixmap pixmap;
    QIcon icon;
    int type = 0;
};

Picture::Picture() : d_(std::make_unique<Impl>()) {}

Picture::Picture(const QPixmap& pixmap) : d_(std::make_unique<Impl>()) {
    d_->pixmap = pixmap;
    d_->type = pixmap.isNull() ? 0 : 1;
}

Picture::~Picture() = default;

namespace {
// HiMetric (0.01 mm) of a pixel at 96 dots per inch: 2540 / 96.
int HiMetric(int pixels) { return int(pixels * 2540.0 / 96.0 + 0.5); }
}  // namespace

int Picture::Width() const { return HiMetric(d_->pixmap.width()); }
int Picture::Height() const { return HiMetric(d_->pixmap.height()); }
int Picture::WidthTwips() const { return PixelsToTwipsX(d_->pixmap.width()); }
int Picture::HeightTwips() const { return PixelsToTwipsY(d_->pixmap.height()); }
bool Picture::IsEmpty() const { return d_->pixmap.isNull(); }
int Picture::Type() const { return d_->type; }
const QPixmap& Picture::Pixmap() const { return d_->pixmap; }
QIcon Picture::Icon() const { return d_->icon.isNull() ? QIcon(d_->pixmap) : d_->icon; }

const com::Members* Picture::GetMembers() const {
    static const com::Members m = com::MakeMembers<Picture>({
        {"Width", com::PropGet, [](Picture& p, com::Args&) -> com::Variant { return p.Width(); }},
        {"Height", com::PropGet, [](Picture& p, com::Args&) -> com::Variant { return p.Height(); }},
        {"Type", com::PropGet, [](Picture& p, com::Args&) -> com::Variant { return p.Type(); }},
        {"Handle", com::PropGet | com::Default, [](Picture& p, com::Args&) -> com::Variant {
             return p.IsEmpty() ? 0 : int(p.Pixmap().cacheKey() & 0x7FFFFFFF);
         }},
    });
    return &m;
}

PicturePtr LoadPicture(const std::string& path) {
    if (path.empty()) return com::New<Picture>();
    QString file = detail::Q(path);
    file.replace('\\', '/');
    if (!QFileInfo::exists(file)) vb::Raise(vb::errFileNotFound, "LoadPicture", vb::ErrorText(vb::errFileNotFound) + ": " + path);
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull()) vb::Raise(481, "LoadPicture", "Invalid picture");
    auto p = com::New<Picture>(QPixmap::fromImage(img));
    if (file.endsWith(".ico", Qt::CaseInsensitive)) {
        p->d_->type = 3;
        p->d_->icon = QIcon(file);
    }
    return p;
}

}  // namespace ui
