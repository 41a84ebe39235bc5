#pragma once
// What the dialogs take of the viewer's module-wide services: the viewer
// property string, the edition's general-ledger view object and the chart-plan
// routines of MRpt. The viewer wires them to its own modules when it loads;
// a service that is not wired raises 91 naming it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/object.h"
#include "platform/ui/controls.h"
#include "platform/vb/error.h"

namespace viewer {

struct DialogLinks {
    std::function<std::string()> PropsString;
    std::function<com::Variant()> GLView;
    std::function<com::Variant(int32_t, int32_t, const std::string&)> GetChartPlan;
    std::function<void(int32_t, int32_t, const std::string&)> DelChartPlan;
    std::function<com::Variant(const com::Variant&, const std::string&, const com::Variant&)> GetPlanValue;
};

// The one set of links of the process.
DialogLinks& Links();

namespace link {
std::string PropsString();
com::Variant GLView();
com::Variant GetChartPlan(int32_t rptID, int32_t typeID, const std::string& plan);
void DelChartPlan(int32_t rptID, int32_t typeID, const std::string& plan);
com::Variant GetPlanValue(const com::Variant& rs, const std::string& key, const com::Variant& def);
}  // namespace link

// The OK and Cancel buttons of a dialog side by side: the default and the
// cancel button.
void OKCancelButtons(ui::CommandButton& ok, ui::CommandButton& cancel, int left, int top);
// A look-up button beside a text box: the magnifier, no tab stop.
void LookUpButton(ui::CommandButton& b, int left, int top);
// Enter typed in a text box moves the focus on instead.
void EnterMovesOn(int& KeyAscii);

// The information box of the dialogs' messages.
void Prompt(const std::string& text);

// Runs one step whose errors are ignored; false when it failed.
template <class F>
bool Ignoring(F&& step) {
    try {
        step();
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

}  // namespace viewer
