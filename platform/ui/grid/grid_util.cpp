#include "platform/ui/grid/grid_util.h"

#include <algorithm>

#include <QFontMetricsF>

namespace ui::grid {

QStringList SplitRowText(const QString& text) {
    if (text.isEmpty()) return {};
    QStringList cells = text.split(QLatin1Char('|'));
    if (text.endsWith(QLatin1Char('|'))) cells.removeLast();
    return cells;
}

bool LooksNumeric(const QString& t) {
    bool digit = false;
    for (QChar c : t) {
        if (c.isDigit()) digit = true;
        else if (c != u',' && c != u'.' && c != u'-' && c != u'%' && c != u' ') return false;
    }
    return digit;
}

QString FitCellText(const QString& text, double width, const QFontMetricsF& metrics) {
    if (!LooksNumeric(text) || metrics.horizontalAdvance(text) <= width) return text;
    const double hash = std::max(1.0, metrics.horizontalAdvance(u'#'));
    return QString(std::max(1, int(width / hash)), u'#');
}

}  // namespace ui::grid
