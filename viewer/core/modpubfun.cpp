/*
 * Prepares text for the report grid, for paths and for number display. MergeHeaderRow makes one
 * pass over the header text, merging grid cells as it goes and collecting the text it returns; the
 * other two functions only build new strings. No state is kept between calls.
 */
#include "viewer/core/modpubfun.h"

#include "platform/ui/grid/gridmere.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"

namespace viewer::ModPubFun {

// Old merges go first, so an empty text still leaves the grid unmerged. With row 1 and "A$|B+|C|",
// column 1 is merged over rows 1 and 2, columns 2 to 3 are merged within row 1, and the result is
// "A|B|C|".
std::string MergeHeaderRow(ui::Gridmere& grid, int32_t row, std::string_view text) {
    grid.UnMergeAll();
    std::string result;
    if (text.empty()) return result;
    // The separator is one character; texts are UTF-8, so take the last code point.
    size_t sepStart = text.size() - 1;
    while (sepStart > 0 && (static_cast<unsigned char>(text[sepStart]) & 0xC0) == 0x80) --sepStart;
    const std::string_view sep = text.substr(sepStart);

    int32_t column = 1;
    std::string cell;
    bool runOpen = false;
    int32_t runStart = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, sep.size(), sep) != 0) {
            cell += text[i++];
            continue;
        }
        i += sep.size();
        if (!cell.empty() && cell.back() == '$') {
            cell.pop_back();
            // The fixed row count is only raised here; a larger one set earlier stays.
            if (grid.State().fixedRows < row + 1) grid.SetFixedRows(row + 1);
            grid.MergeCells(row, column, row + 1, column);
        } else if (!cell.empty() && cell.back() == '+') {
            cell.pop_back();
            if (!runOpen) {
                runStart = column;
                runOpen = true;
            }
        } else if (runOpen) {
            grid.MergeCells(row, runStart, row, column);
            runOpen = false;
        }
        result += cell;
        result += sep;
        ++column;
        cell.clear();
    }
    return result;
}

std::string AddBackslash(std::string_view path) {
    if (!path.empty() && path.back() == '\\') return std::string(path);
    return std::string(path) + "\\";
}

std::string FormatNumber(std::string_view value, int16_t decimals) {
    if (decimals == 0) return vb::Format(vb::Variant(value), "#,##0");
    std::string text = vb::Format(vb::Variant(value), "#,##0." + std::string(size_t(decimals > 0 ? decimals : 0), '0'));
    const size_t point = text.find('.');
    // Without a point there is no decimal part, and trimming would eat integer zeros. With one,
    // "1,234.50" becomes "1,234.5", and "12.00" loses its zeros and then the point.
    if (point == std::string::npos) return text;
    size_t end = text.size();
    while (end > point + 1 && text[end - 1] == '0') --end;
    if (end == point + 1) --end;
    text.erase(end);
    return text;
}

}  // namespace viewer::ModPubFun
