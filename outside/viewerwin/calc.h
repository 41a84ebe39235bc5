#pragma once
// TEVCalc.calc: a small calculator. Show opens its window modally; Value is
// the number it shows when it closes (0 before any use).
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace outside {

class frmCalc : public ui::Form {
public:
    frmCalc();
    com::Ptr<ui::TextBox> txtValue;
    ui::ControlArray<ui::CommandButton> cmdKey;
    com::Ptr<ui::CommandButton> cmdOK;

    // One key: a digit, ".", an operator "+", "-", "*", "/", "=" or "C".
    void Press(const std::string& key);
    double Value() const { return value_; }

private:
    void Apply();
    double value_ = 0;       // the number shown
    double left_ = 0;        // the left operand of a pending operator
    char op_ = 0;
    std::string entry_;      // the number being typed
};

}  // namespace outside
