#pragma once
// Small conversions shared by the grid controls: VB colours (0x00BBGGRR),
// twips, VB key codes and the "a|b|c|" row texts.
#include <cstdint>

#include <QColor>
#include <QString>
#include <QStringList>

class QKeyEvent;

namespace ui::grid {

constexpr int32_t Rgb(int r, int g, int b) { return int32_t(r | (g << 8) | (b << 16)); }
QColor ToQColor(int32_t vbColor);
int32_t FromQColor(const QColor& c);

// Twips at the screen's resolution (15 twips per pixel at 96 dpi).
int TwipsToPixels(double twips);
double PixelsToTwips(int pixels);

// A row text: cells separated by "|", with a "|" after the last cell.
QStringList SplitRowText(const QString& text);

// The key code a VB key event reports for a Qt key (0 when it has none), and
// the shift mask (1 Shift, 2 Ctrl, 4 Alt).
int VbKeyCode(const QKeyEvent& e);
int VbShiftMask(Qt::KeyboardModifiers m);
// The character code of VB's KeyPress (0 when the key types nothing).
int VbKeyAscii(const QKeyEvent& e);

}  // namespace ui::grid
