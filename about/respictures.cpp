#include "about/respictures.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QString>

namespace about {

namespace {

struct ButtonDesign {
    const char* key;
    const char* caption;
};

constexpr ButtonDesign kButtons[] = {{"CLOSE", "关 闭"}, {"SYS", "系统信息"}, {"WEB", "访问网站"}};
constexpr int kWidth = 79, kHeight = 21;

QPixmap DrawButton(const char* caption, int state) {
    QPixmap pm(kWidth, kHeight);
    const QColor face = state == 2 ? QColor(236, 244, 255) : state == 3 ? QColor(196, 212, 235) : QColor(222, 231, 245);
    pm.fill(face);
    QPainter p(&pm);
    const QColor light(255, 255, 255), dark(110, 130, 160);
    // A raised edge, sunken while pressed.
    p.setPen(state == 3 ? dark : light);
    p.drawLine(0, 0, kWidth - 1, 0);
    p.drawLine(0, 0, 0, kHeight - 1);
    p.setPen(state == 3 ? light : dark);
    p.drawLine(0, kHeight - 1, kWidth - 1, kHeight - 1);
    p.drawLine(kWidth - 1, 0, kWidth - 1, kHeight - 1);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(state == 2 ? QColor(0, 70, 160) : QColor(20, 40, 70));
    const int shift = state == 3 ? 1 : 0;
    p.drawText(QRect(shift, shift, kWidth, kHeight), Qt::AlignCenter, QString::fromUtf8(caption));
    return pm;
}

}  // namespace

ui::PicturePtr LoadResPicture(const std::string& name) {
    const QString wanted = QString::fromStdString(name).toUpper();
    for (const ButtonDesign& b : kButtons)
        for (int state = 1; state <= 3; ++state)
            if (wanted == QStringLiteral("%1%2_CHS").arg(QLatin1String(b.key)).arg(state))
                return com::New<ui::Picture>(DrawButton(b.caption, state));
    return nullptr;
}

}  // namespace about
