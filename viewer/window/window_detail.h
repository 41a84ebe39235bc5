#pragma once
// What the parts of the report window share: late-bound reads of the report
// object and calls on the list object, the text hook, and the few services
// of the viewer's entry class and modules that the window uses.
#include <functional>
#include <string>
#include <string_view>

#include "platform/com/object.h"
#include "platform/vb/error.h"

namespace ui {
class Gridmere;
}

namespace viewer::window {

using com::Variant;

// The report object's Property called with a key (its property dictionary's item).
Variant Prop(const Variant& report, std::string_view key);
// Runs step; an error is passed over. False when it raised.
bool Guarded(const std::function<void()>& step);

// Messages of the window: the text hook, then an information box.
std::string Txt(const std::string& text);
void Inform(const std::string& text, const std::string& title);

// The viewer's property string, as the entry class keeps it.
std::string PropsStr();

// The connection text of a property string: between its first "{" and the next "}".
std::string ConnectPart0(const std::string& props);

// A new report list object.
Variant NewList();
// The first header row's merges (the markers removed from the text).
std::string MergeHeaderRow(ui::Gridmere& grid, int row, const std::string& text);
// The viewer's dialogs, shown modally.
// Find: true when confirmed; the code entered (trimmed) in itemNumber.
bool FindDialog(bool longNumber, std::string& itemNumber);
// Decimals (the component's one dialog): the values it leaves (unchanged when cancelled).
void DecimalDialog(int16_t& qtyDecimal, int16_t& priceDecimal);
// Columns: the dialog hides and shows the grid's columns itself.
void ColumnsDialog(const Variant& grid, const Variant& header);
// Frozen columns: the chosen number, or -1 when cancelled.
int32_t FrozenColumnDialog(int32_t total, int32_t current);
// The edition's ledger data object (raises for an unknown edition).
Variant GLData();

}  // namespace viewer::window
