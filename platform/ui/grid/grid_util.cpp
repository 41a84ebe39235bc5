#include "platform/ui/grid/grid_util.h"

namespace ui::grid {

QStringList SplitRowText(const QString& text) {
    if (text.isEmpty()) return {};
    QStringList cells = text.split(QLatin1Char('|'));
    if (text.endsWith(QLatin1Char('|'))) cells.removeLast();
    return cells;
}

}  // namespace ui::grid
