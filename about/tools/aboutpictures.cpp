// aboutpictures <program folder>: draws the about box's background picture,
// Graphics/BMP/about.jpg, into the program folder.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: aboutpictures <program folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Graphics/BMP");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "aboutpictures: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    // 588 x 260 pixels: the text lines start at 212/588 of the width, the
    // buttons sit in the bottom band.
    QImage img(588, 260, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 260);
    sky.setColorAt(0, QColor(24, 74, 146));
    sky.setColorAt(0.52, QColor(92, 150, 214));
    sky.setColorAt(0.53, QColor(236, 242, 250));
    sky.setColorAt(1, QColor(214, 226, 242));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // Shop fronts of a chain along the horizon.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        const int x = 20 + i * 82, h = 40 + (i * 37) % 45;
        p.setBrush(QColor(255, 255, 255, 60 + i * 10));
        p.drawRect(x, 137 - h, 60, h);
        p.setBrush(QColor(255, 196, 60, 140));
        p.drawRect(x + 8, 137 - h + 10, 44, 8);
    }
    QFont title(QStringLiteral("WenQuanYi Micro Hei"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(40, 22, 520, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TEV零售版"));
    QFont sub(QStringLiteral("WenQuanYi Micro Hei"));
    sub.setPixelSize(16);
    p.setFont(sub);
    p.drawText(QRect(44, 70, 520, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("连锁零售管理系统 · 总部与门店"));
    p.end();
    const QString file = folder + QStringLiteral("/about.jpg");
    if (!img.save(file, "JPG", 90)) {
        std::fprintf(stderr, "aboutpictures: cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
