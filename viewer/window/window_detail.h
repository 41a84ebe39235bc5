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
// A new instance of one of the viewer's dialogs, by its form name.
Variant NewDialog(std::string_view name);
// The component's one decimals dialog (made on first use).
Variant DecimalDialog();
// The edition's ledger data object (raises for an unknown edition).
Variant GLData();

}  // namespace viewer::window
