#pragma once
// What the parts of the report window share: late-bound reads of the report
// object and calls on the list object, the text hook, and the few services
// of the viewer's entry class and modules that the window uses.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"
#include "platform/vb/error.h"

namespace ui {
class Gridmere;
class Form;
}
namespace trellis {
class Dictionary;
}

namespace viewer::window {

using com::Variant;

// The report object's Property called with a key (its property dictionary's item).
Variant Prop(const Variant& report, std::string_view key);
// The elements of a list object (For Each); 424 for a value that is no object.
std::vector<Variant> Items(const Variant& list);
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
// The form-resource font properties ("Font.Name", "Font.Charset").
com::Ptr<trellis::Dictionary> FontProps();
// The font name and character set of the printer's twenty slots.
void SetPrinterFonts(ui::Gridmere& grid);
// The user name of the viewer's property string.
std::string CurrentUserName();
// The user id and name of the viewer's property string, for the document list.
int16_t CurrentUserID();
// The local switch database's connection text (empty without one).
std::string LocalConnectString();
// The viewer's edition index (0, 1, 2, or -1).
int16_t EditionIndex();
// Parses the viewer's property string into the viewer's key collection.
void ParseViewerProps();
// Opens a report in a new window through the viewer's entry class.
void OpenDetailReport(const Variant& report);
// GetKeyValue of a property string.
std::string KeyValue(const std::string& text, const std::string& key);

// The viewer's dialogs, shown modally.
// Find: true when confirmed; the code entered (trimmed) in itemNumber.
bool FindDialog(bool longNumber, std::string& itemNumber);
// Decimals (the component's one dialog): the values it leaves (unchanged when cancelled).
void DecimalDialog(int16_t& qtyDecimal, int16_t& priceDecimal);
// Columns: the dialog hides and shows the grid's columns itself.
void ColumnsDialog(const Variant& grid, const Variant& header);
// Frozen columns: the chosen number, or -1 when cancelled.
int32_t FrozenColumnDialog(int32_t total, int32_t current);
// The chart-plan dialog of one chart run: made on the first showing, shown
// again on each further one; the plan result of the showing.
com::Ptr<trellis::Dictionary> ChartPlanDialog(com::Ptr<ui::Form>& dialog, const Variant& colInfo, int32_t rptID,
                                              int32_t typeID);
// The customer-BOM dialog: an item to show (when found), and what the user confirmed.
struct BomChoice {
    bool ok = false;
    int32_t itemID = 0;
    Variant batches;
};
BomChoice BomDialog(const std::string& itemNumber, int32_t itemID, bool found, bool longNumber);
// The edition's ledger data object (raises for an unknown edition).
Variant GLData();

}  // namespace viewer::window
