#pragma once
// The export's direct row hand-over: instead of raising its per-row event
// for the caller to fill the cells one late-bound call at a time, an export
// object given a row source asks it for each row's cells by position, each
// a text or a number (for the columns the export writes as numbers).
#include <cstdint>
#include <string>
#include <vector>

namespace com {

struct ExportCell {
    std::string text;
    double number = 0;
    bool isNumber = false;
    void SetText(std::string_view t) {
        text.assign(t);
        isNumber = false;
    }
    void SetNumber(double v) {
        text.clear();
        number = v;
        isNumber = true;
    }
};

class ExportRowSource {
public:
    virtual ~ExportRowSource() = default;
    // Fills the cells (as many as the export declared) of row nRow, counted
    // from 1 from the first data row.
    virtual void ExportRow(int32_t nRow, std::vector<ExportCell>& cells) = 0;
};

}  // namespace com
