#pragma once
// What the viewer's dialogs share: their message box, their buttons and
// keys, and the steps whose errors they ignore.
#include <string>

#include "platform/trellis/dictionary.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/vb/error.h"

namespace viewer {

// Passes a form to the form-resource loader with the viewer's group.
void LoadFormRes(ui::Form& form, com::Ptr<trellis::Dictionary> options = nullptr);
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
