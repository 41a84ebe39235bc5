#pragma once
// Small pieces shared by the grid controls: VB colours, the "a|b|c|" row
// texts and the rule for numbers wider than their cell.
#include <cstdint>

#include <QString>
#include <QStringList>

class QFontMetricsF;

namespace ui::grid {

// VB's RGB(): a colour long &HBBGGRR.
constexpr int32_t Rgb(int r, int g, int b) { return int32_t(r | (g << 8) | (b << 16)); }

// A row text: cells separated by "|", with a "|" after the last cell.
QStringList SplitRowText(const QString& text);

// A cell text that is a formatted number: digits with thousands separators,
// a decimal point, a sign or a percent sign.
bool LooksNumeric(const QString& text);

// What a cell of the given width shows of its text: a number that does not
// fit shows as "#" across the cell, as spreadsheets do, never cut; any other
// text is shown as it is (and clipped).
QString FitCellText(const QString& text, double width, const QFontMetricsF& metrics);
// The same, given the widest character numbers are written with in that
// font (WidestNumberChar): a number that fits at that width a character is
// not measured.
QString FitCellText(const QString& text, double width, const QFontMetricsF& metrics, double widestNumberChar);
double WidestNumberChar(const QFontMetricsF& metrics);

}  // namespace ui::grid
