/*
 * Adjusts the designed menu bar to the edition, the branch state and the closing state by showing,
 * hiding or recaptioning tools. MDIMain calls the rules with its Bar; they keep no state of their
 * own and find tools by band and name, or by position in the mnuInit band.
 */
#include "console/menurules.h"

#include <string>

#include "platform/ui/bars/activebar.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

using ui::bars::ActiveBar;
using ui::bars::Tool;

namespace console::Menus {

namespace {

// Callers use the result directly, so the band and tool names must match the bar's design.
Tool* ToolOf(ActiveBar& bar, std::string_view band, std::string_view tool) {
    return bar.GetBands()->Item(band)->GetTools()->Item(tool);
}

// "反" before the caption while the flag is set; any "反" it held is dropped first.
void MarkReversed(Tool& tool, bool closed) {
    // Dropping first keeps repeated calls from piling up: "反结账" stays "反结账" while closed and
    // becomes "结账" when not.
    tool.Caption(std::string(closed ? "反" : "") + vb::Replace(tool.Caption(), "反", "", 1, -1, vb::vbTextCompare));
}

}  // namespace

bool ProfileFlag(const com::Variant& systemProfile, std::string_view category, std::string_view key,
                 const vb::Variant& def) {
    return com::Call(systemProfile, "GetSystemProfile", std::string(category), std::string(key), def).ToBool();
}

void ApplyMenuRules(ActiveBar& bar, const MenuState& state) {
    const bool retail = state.retailEnabled;
    ToolOf(bar, "mnuBase", "RetailData")->Visible(retail);
    ToolOf(bar, "mnuReport", "mnuReportLS")->Visible(retail);

    // The detail list's last group, with the separator that opens it.
    auto* view = bar.GetBands()->Item("mnuReportView")->GetTools();
    // Walks backwards up to and including the nearest separator: in A, separator, B, C it sets C,
    // B and the separator and leaves A alone.
    for (int i = view->Count() - 1; i >= 0; --i) {
        Tool* t = view->Item(i);
        t->Visible(retail);
        if (t->ControlType() == ui::bars::ToolSeparator) break;
    }

    // A branch never gets these two entries, even with glAndICUnite set.
    const bool unite = state.glAndICUnite && !state.isBranch;
    vb::StepRunner steps;
    steps.Step([&] { ToolOf(bar, "MF_CW", "MF_CW7")->Visible(unite); });
    steps.Step([&] { ToolOf(bar, "MF_CW", "MF_CW10")->Visible(unite); });
    steps.Step([&] { ToolOf(bar, "mnuStorehouse", "InStoreType")->Visible(true); });

    // Other types keep the caption they have; nothing here sets it back.
    if (state.appType == 1) ToolOf(bar, "mnuSystem", "UserDefine")->Caption("单据自定义");
}

void EnableMenusByState(ActiveBar& bar) {
    for (const char* name : {"mnuInit", "mnuFunction", "mnuReport"}) ToolOf(bar, "Menu", name)->Visible(true);
}

void SetInitMenuState(ActiveBar& bar, const com::Variant& systemProfile) {
    const bool stockClosed = ProfileFlag(systemProfile, "IC", "ICClosed", "0");
    const bool initClosed = ProfileFlag(systemProfile, "GL", "InitClosed", vb::Variant::Integer(0));
    auto* tools = bar.GetBands()->Item("mnuInit")->GetTools();
    const int n = tools->Count();
    // Goes by position: with 5 tools, index 4 follows the GL flag and index 3 the IC flag. A tool
    // appended to this band would shift both, and the count checks cover a shorter band.
    if (n >= 1) MarkReversed(*tools->Item(n - 1), initClosed);
    if (n >= 2) MarkReversed(*tools->Item(n - 2), stockClosed);
}

}  // namespace console::Menus
