#pragma once
// The export's direct row hand-over: instead of raising its per-row event
// for the caller to fill the cells one late-bound call at a time, an export
// object given a row source asks it for each row's cells by position, each
// a text, a number (for the columns the export writes as numbers) or a date.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace com {

struct ExportCell {
    std::string text;
    double number = 0;
    bool isNumber = false;
    // A date: number is its serial (days from 1899-12-30), dateFormat the
    // pattern the grid shows it in, and text that shown text (what a file
    // without date cells writes).
    bool isDate = false;
    const char* dateFormat = nullptr;
    void SetText(std::string_view t) {
        text.assign(t);
        isNumber = false;
        isDate = false;
    }
    void SetNumber(double v) {
        text.clear();
        number = v;
        isNumber = true;
        isDate = false;
    }
    void SetDate(std::string_view shown, double serial, const char* format) {
        text.assign(shown);
        number = serial;
        isNumber = false;
        isDate = true;
        dateFormat = format;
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
