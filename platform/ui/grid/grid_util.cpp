#include "platform/ui/grid/grid_util.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace ui::grid {

QColor ToQColor(int32_t c) {
    // System colours (high bit set) have no meaning here; show them as grey.
    if (c < 0) return QColor(212, 208, 200);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }

namespace {
double ScreenDpi() {
    if (auto* s = QGuiApplication::primaryScreen()) return s->logicalDotsPerInch();
    return 96.0;
}
}  // namespace

int TwipsToPixels(double twips) { return int(twips * ScreenDpi() / 1440.0 + 0.5); }
double PixelsToTwips(int pixels) { return pixels * 1440.0 / ScreenDpi(); }

QStringList SplitRowText(const QString& text) {
    if (text.isEmpty()) return {};
    QStringList cells = text.split(QLatin1Char('|'));
    if (text.endsWith(QLatin1Char('|'))) cells.removeLast();
    return cells;
}

int VbKeyCode(const QKeyEvent& e) {
    const int k = e.key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 65 + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return 48 + (k - Qt::Key_0);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

int VbShiftMask(Qt::KeyboardModifiers m) {
    int r = 0;
    if (m & Qt::ShiftModifier) r |= 1;
    if (m & Qt::ControlModifier) r |= 2;
    if (m & Qt::AltModifier) r |= 4;
    return r;
}

int VbKeyAscii(const QKeyEvent& e) {
    switch (e.key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    const QString t = e.text();
    if (t.isEmpty() || (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return 0;
    return t.at(0).unicode();
}

}  // namespace ui::grid
