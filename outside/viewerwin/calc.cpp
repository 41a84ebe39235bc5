// TEVCalc.calc: the calculator the report window offers. Four operations on
// numbers typed with its keys; "=" applies the pending operation.
#include "outside/viewerwin/calc.h"

#include "platform/com/component.h"
#include "platform/vb/convert.h"

namespace outside {

namespace {
constexpr const char* kKeys[] = {"7", "8", "9", "/", "4", "5", "6", "*", "1", "2", "3", "-", "0", ".", "=", "+", "C"};

class Calc : public com::Object {
    COM_DECLARE_MEMBERS(Calc)
public:
    double value = 0;
};

const com::Members* Calc::GetMembers() const {
    static const com::Members m = com::MakeMembers<Calc>({
        {"Show", com::Method,
         [](Calc& c, com::Args&) -> com::Variant {
             auto form = com::New<frmCalc>();
             form->Show(ui::vbModal);
             c.value = form->Value();
             form->Unload();
             return {};
         }},
        {"Value", com::PropGet, [](Calc& c, com::Args&) -> com::Variant { return c.value; }},
    });
    return &m;
}
}  // namespace

frmCalc::frmCalc() : Form("frmCalc") {
    Caption("计算器");
    ClientSize(3000, 3300);
    BorderStyle(ui::vbFixedDialog);
    txtValue = Add<ui::TextBox>("txtValue");
    txtValue->Move(120, 120, 2760, 315);
    txtValue->Alignment(ui::vbRightJustify);
    txtValue->Locked(true);
    txtValue->Text("0");
    cmdKey = Array<ui::CommandButton>("cmdKey");
    for (int i = 0; i < int(std::size(kKeys)); ++i) {
        auto* b = cmdKey.Add(i);
        b->Caption(kKeys[i]);
        b->Move(120 + (i % 4) * 690, 540 + (i / 4) * 480, 630, 420);
    }
    cmdKey.On(&ui::CommandButton::Click, [this](int index) { Press(kKeys[index]); });
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdOK->Caption("确定(&O)");
    cmdOK->Move(1500, 2460, 1380, 420);
    cmdOK->Default(true);
    cmdOK->Click = [this] { Hide(); };
}

void frmCalc::Apply() {
    switch (op_) {
        case '+': value_ = left_ + value_; break;
        case '-': value_ = left_ - value_; break;
        case '*': value_ = left_ * value_; break;
        case '/': value_ = value_ == 0 ? 0 : left_ / value_; break;
        default: break;
    }
    op_ = 0;
}

void frmCalc::Press(const std::string& key) {
    const char k = key.empty() ? 0 : key[0];
    if ((k >= '0' && k <= '9') || k == '.') {
        if (k == '.' && entry_.find('.') != std::string::npos) return;
        entry_ += k;
        value_ = vb::Val(std::string_view(entry_));
        txtValue->Text(entry_);
        return;
    }
    if (k == 'C') {
        value_ = left_ = 0;
        op_ = 0;
        entry_.clear();
    } else {
        Apply();
        entry_.clear();
        if (k != '=') {
            op_ = k;
            left_ = value_;
        }
    }
    txtValue->Text(vb::NumberText(value_));
}

}  // namespace outside

QEL_COMPONENT("TEVCalc", {"calc", com::Create<outside::Calc>})
