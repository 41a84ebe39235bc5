// Draws the work table's pictures into program folders:
//   Graphics/SkinFile/subfunction.bmp  background of a function under the pointer
//   Graphics/SkinFile/report.bmp       background of a list item under the pointer
//   Graphics/MainForm/TAB_<PANEL>.ico  the panels' icons
// Usage: wtpictures <program folder>...
// report.bmp is also the console page's; an existing one is left as it is.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

const QColor kInk(52, 101, 164);
const QColor kLight(222, 235, 250);

QImage Highlight(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(240, 247, 255));
    g.setColorAt(1, QColor(205, 225, 247));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(150, 185, 225));
    p.drawRect(0, 0, w - 1, h - 1);
    return img;
}

QImage Icon(const std::function<void(QPainter&)>& draw) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 2));
    p.setBrush(kLight);
    draw(p);
    return img;
}

void BaseInfo(QPainter& p) {   // a card with lines
    p.drawRoundedRect(QRectF(4, 6, 24, 20), 3, 3);
    p.drawEllipse(QRectF(8, 11, 6, 6));
    p.drawLine(QPointF(17, 12), QPointF(24, 12));
    p.drawLine(QPointF(17, 17), QPointF(24, 17));
    p.drawLine(QPointF(8, 21), QPointF(24, 21));
}

void SeqBook(QPainter& p) {    // an open book
    QPainterPath left, right;
    left.moveTo(16, 9); left.cubicTo(12, 6, 7, 6, 4, 8); left.lineTo(4, 25); left.cubicTo(7, 23, 12, 23, 16, 26);
    left.closeSubpath();
    right.moveTo(16, 9); right.cubicTo(20, 6, 25, 6, 28, 8); right.lineTo(28, 25); right.cubicTo(25, 23, 20, 23, 16, 26);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
}

void Report(QPainter& p) {     // a bar chart
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(6, 17, 5, 9));
    p.drawRect(QRectF(13.5, 10, 5, 16));
    p.drawRect(QRectF(21, 6, 5, 20));
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(4, 27), QPointF(28, 27));
}

void PendingRemind(QPainter& p) {   // a clip board with ticks
    p.drawRoundedRect(QRectF(6, 5, 20, 23), 2, 2);
    p.setBrush(kInk);
    p.drawRect(QRectF(12, 3, 8, 4));
    p.setBrush(Qt::NoBrush);
    for (int y : {13, 20}) {
        p.drawPolyline(QPolygonF({QPointF(9, y), QPointF(11, y + 2), QPointF(14, y - 2)}));
        p.drawLine(QPointF(16, y), QPointF(23, y));
    }
}

void Warning(QPainter& p) {    // a triangle with an exclamation mark
    p.setPen(QPen(QColor(196, 120, 16), 2));
    p.setBrush(QColor(255, 226, 150));
    p.drawPolygon(QPolygonF({QPointF(16, 4), QPointF(29, 27), QPointF(3, 27)}));
    p.setPen(QPen(QColor(150, 80, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 12), QPointF(16, 19));
    p.drawPoint(QPointF(16, 23.5));
}

void Schedule(QPainter& p) {   // a calendar page
    p.drawRoundedRect(QRectF(4, 6, 24, 22), 2, 2);
    p.setBrush(kInk);
    p.drawRect(QRectF(4, 6, 24, 6));
    p.setPen(Qt::NoPen);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p.drawRect(QRectF(7 + c * 5.5, 14.5 + r * 4.3, 3, 2.6));
}

bool Save(const QImage& img, const QString& file, const char* format) {
    QDir().mkpath(QFileInfo(file).path());
    QImageWriter w(file, format);
    if (w.write(img)) return true;
    std::fprintf(stderr, "wtpictures: %s: %s\n", qPrintable(file), qPrintable(w.errorString()));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: wtpictures <program folder>...\n");
        return 2;
    }
    const std::pair<const char*, void (*)(QPainter&)> icons[] = {
        {"BASEINFO", BaseInfo}, {"SEQBOOK", SeqBook}, {"REPORT", Report},
        {"PENDINGREMIND", PendingRemind}, {"WARNING", Warning}, {"SCHEDULE", Schedule},
    };
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const QString root = QString::fromLocal8Bit(argv[i]);
        ok = Save(Highlight(96, 96), root + "/Graphics/SkinFile/subfunction.bmp", "bmp") && ok;
        const QString report = root + "/Graphics/SkinFile/report.bmp";
        if (!QFileInfo::exists(report)) ok = Save(Highlight(200, 24), report, "bmp") && ok;
        for (const auto& [name, draw] : icons)
            ok = Save(Icon(draw), root + "/Graphics/MainForm/TAB_" + name + ".ico", "ico") && ok;
    }
    return ok ? 0 : 1;
}
