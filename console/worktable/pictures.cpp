#include "console/worktable/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace console::worktable {

ui::PicturePtr WorkTableBackPicture() {
    constexpr int w = 1024, h = 768;
    QPixmap pm(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(0, 0, 0, h);
    wash.setColorAt(0.0, QColor(255, 255, 255));
    wash.setColorAt(1.0, QColor(226, 234, 242));
    p.fillRect(0, 0, w, h, wash);
    // Two wide, faint curves across the lower half.
    for (int i = 0; i < 2; ++i) {
        QPainterPath band;
        const double y = h * (0.62 + 0.12 * i);
        band.moveTo(0, y);
        band.cubicTo(w * 0.3, y - 70, w * 0.6, y + 60, w, y - 30);
        band.lineTo(w, h);
        band.lineTo(0, h);
        band.closeSubpath();
        p.fillPath(band, QColor(190, 206, 222, 40 + 20 * i));
    }
    p.end();
    return com::New<ui::Picture>(pm);
}

}  // namespace console::worktable
