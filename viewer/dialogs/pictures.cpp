/*
 * Paints the dialogs' small pictures in code: the look-up symbol, the chart samples and the plan
 * icons. Each public function passes its painting steps to Draw, which sets up the pixmap and
 * painter and wraps the result as a picture. The chart painters use fixed coordinates on a canvas
 * of 160 by 120 and share the kSeries colours. Their values are invented samples and do not come
 * from a report.
 */
#include "viewer/dialogs/pictures.h"

#include <functional>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace viewer {

namespace {

ui::PicturePtr Draw(int w, int h, const std::function<void(QPainter&)>& paint) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // The painter must let go of the pixmap before it is handed on.
    p.end();
    return com::New<ui::Picture>(pm);
}

// Pie uses all four colours, stacked bars three and lines two. A further slice or series needs a
// further colour here.
const QColor kSeries[] = {QColor(70, 120, 200), QColor(230, 140, 50), QColor(90, 170, 90), QColor(200, 70, 80)};

void Pie(QPainter& p, bool depth) {
    const QRectF r(20, depth ? 14 : 10, 120, depth ? 70 : 100);
    // The degrees must add up to 360 to close the circle: 140 + 100 + 70 + 50.
    const int spans[] = {140, 100, 70, 50};
    if (depth)
        for (int d = 14; d > 0; --d) {
            // The darker copies run from 14 pixels down to 1 and together form the rim. The bright
            // pie is drawn last and covers all but their lower edge.
            int start = 0;
            for (int i = 0; i < 4; ++i) {
                p.setPen(Qt::NoPen);
                p.setBrush(kSeries[i].darker(140));
                p.drawPie(r.translated(0, d), start * 16, spans[i] * 16);
                start += spans[i];
            }
        }
    int start = 0;
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(kSeries[i]);
        // Qt counts angles in sixteenths of a degree, so the first slice spans 140 * 16 = 2240 and
        // the second starts there.
        p.drawPie(r, start * 16, spans[i] * 16);
        start += spans[i];
    }
}

void Axes(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(14, 108, 150, 108);
    p.drawLine(14, 8, 14, 108);
}

void Bars(QPainter& p, bool depth, bool stacked) {
    Axes(p);
    const int values[3][4] = {{40, 70, 55, 85}, {30, 20, 35, 15}, {15, 10, 12, 5}};
    for (int x = 0; x < 4; ++x) {
        // One pixel above the axis line at 108, so the bars stand on it.
        int base = 107;
        for (int s = 0; s < (stacked ? 3 : 1); ++s) {
            const int h = values[s][x];
            QRect bar(24 + x * 32, base - h, 18, h);
            if (depth) {
                // The top and side faces lean up and to the right and are painted before the
                // front, whose outline then covers the seams. QRect's right and bottom corners lie
                // one pixel inside left plus width and top plus height.
                QPolygon top, side;
                top << bar.topLeft() << bar.topLeft() + QPoint(6, -6) << bar.topRight() + QPoint(7, -6) << bar.topRight();
                side << bar.topRight() << bar.topRight() + QPoint(7, -6) << bar.bottomRight() + QPoint(7, -6)
                     << bar.bottomRight();
                p.setPen(Qt::NoPen);
                p.setBrush(kSeries[s].lighter(130));
                p.drawPolygon(top);
                p.setBrush(kSeries[s].darker(140));
                p.drawPolygon(side);
            }
            p.setPen(QPen(kSeries[s].darker(160), 1));
            p.setBrush(kSeries[s]);
            p.drawRect(bar);
            // The next series starts where this one ends. In the first stacked bar, heights 40, 30
            // and 15 move the base from 107 to 67, 37 and 22.
            base -= h;
        }
    }
}

void Lines(QPainter& p) {
    Axes(p);
    const int values[2][5] = {{30, 60, 45, 80, 70}, {20, 35, 55, 40, 60}};
    for (int s = 0; s < 2; ++s) {
        QPainterPath path;
        for (int x = 0; x < 5; ++x) {
            // Values are heights above the base at 107, and y grows downwards, so 30 lands at y
            // 77. The points are 30 apart, from x 22 to 142.
            QPointF pt(22 + x * 30, 107 - values[s][x]);
            x == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        p.setPen(QPen(kSeries[s], 2));
        // drawPath also fills with the current brush, so the brush must be off for the path to
        // stay a plain line.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

}  // namespace

ui::PicturePtr LookUpPicture() {
    return Draw(16, 16, [](QPainter& p) {
        p.setPen(QPen(QColor(40, 60, 110), 2));
        p.setBrush(QColor(200, 225, 250));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.drawLine(QPointF(9, 9), QPointF(14, 14));
    });
}

ui::PicturePtr ChartSample(int type) {
    return Draw(160, 120, [type](QPainter& p) {
        // The numbers are positions in ChartTypeNames, so the cases must follow that order.
        // Anything outside 0 to 5 gets stacked bars with depth.
        switch (type) {
            case 0: Pie(p, false); break;
            case 1: Pie(p, true); break;
            case 2: Bars(p, false, false); break;
            case 3: Bars(p, true, false); break;
            case 4: Lines(p); break;
            case 5: Bars(p, false, true); break;
            default: Bars(p, true, true); break;
        }
    });
}

ui::PicturePtr PlanIcon(bool crossTab) {
    return Draw(16, 16, [crossTab](QPainter& p) {
        p.setPen(QPen(QColor(60, 80, 120), 1));
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 13, 13);
        if (crossTab) {
            // Lines at 5, 9 and 13 in both directions make the grid of a cross table; the other
            // icon has three text-like lines at 4, 7 and 10.
            for (int i = 5; i < 14; i += 4) {
                p.drawLine(1, i, 14, i);
                p.drawLine(i, 1, i, 14);
            }
        } else {
            p.setPen(QPen(QColor(70, 120, 200), 1));
            for (int y = 4; y < 13; y += 3) p.drawLine(4, y, 12, y);
        }
    });
}

}  // namespace viewer
