#pragma once
// Small pieces shared by the grid controls: VB colours and the "a|b|c|" row
// texts.
#include <cstdint>

#include <QString>
#include <QStringList>

namespace ui::grid {

// VB's RGB(): a colour long &HBBGGRR.
constexpr int32_t Rgb(int r, int g, int b) { return int32_t(r | (g << 8) | (b << 16)); }

// A row text: cells separated by "|", with a "|" after the last cell.
QStringList SplitRowText(const QString& text);

}  // namespace ui::grid
