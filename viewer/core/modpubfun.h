#pragma once
// ModPubFun: header merging of the report grid, path and number formatting.
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {
class Gridmere;
}

namespace viewer::ModPubFun {

// Merges the grid's header cells of `row` from the markers at the end of the
// cells of `text` ("$": the cell spans row and row + 1; "+": the cell opens or
// continues a run across the row, closed by the next unmarked cell). The
// separator is the text's last character. Gives the text without markers.
std::string MergeHeaderRow(ui::Gridmere& grid, int32_t row, std::string_view text);

// The path with a "\" appended unless it ends with one.
std::string AddBackslash(std::string_view path);

// The value as "#,##0" (decimals 0) or with that many decimals, trailing
// zeros of the decimal part (and a bare point) removed.
std::string FormatNumber(std::string_view value, int16_t decimals);

}  // namespace viewer::ModPubFun
