#include "platform/ui/grid/grid_util.h"

#include <algorithm>
#include <string_view>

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

namespace {
constexpr char16_t kNumberChars[] = u"0123456789,.-% ";
}

double WidestNumberChar(const QFontMetricsF& metrics) {
    double widest = 0;
    // Two of each, so spacing between characters counts.
    for (const char16_t* c = kNumberChars; *c; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QString(2, QChar(*c))) / 2);
    return widest;
}

QString FitCellText(const QString& text, double width, const QFontMetricsF& metrics, double widestNumberChar) {
    // One character to spare, for what the font may add between two others.
    if (widestNumberChar > 0 && (text.size() + 1) * widestNumberChar <= width) {
        const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
            return std::u16string_view(kNumberChars).find(c.unicode()) != std::u16string_view::npos;
        });
        if (plain) return text;
    }
    return FitCellText(text, width, metrics);
}

}  // namespace ui::grid
