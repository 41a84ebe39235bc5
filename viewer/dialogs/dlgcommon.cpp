/*
 * Shared helpers that give the viewer's dialogs the same buttons, Enter key handling, resource
 * loading and message box.
 */
#include "viewer/dialogs/dlgcommon.h"

#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "viewer/core/mparse.h"
#include "viewer/dialogs/pictures.h"

namespace viewer {

void LoadFormRes(ui::Form& form, com::Ptr<trellis::Dictionary> options) {
    MParse::LoadFormRes(com::Variant(static_cast<com::Object*>(&form)), options, "M8INDUSTRY");
}

void OKCancelButtons(ui::CommandButton& ok, ui::CommandButton& cancel, int left, int top) {
    ok.Caption("确定(&O)");
    ok.Default(true);
    ok.Move(left, top, 1140, 375);
    cancel.Caption("取消(&C)");
    cancel.Cancel(true);
    // 1260 is the OK button's width of 1140 plus a gap of 120.
    cancel.Move(left + 1260, top, 1140, 375);
}

void LookUpButton(ui::CommandButton& b, int left, int top) {
    b.Style(1);
    b.Picture(LookUpPicture());
    b.TabStop(false);
    b.Move(left, top, 315, 315);
}

void EnterMovesOn(int& KeyAscii) {
    if (KeyAscii != 13) return;
    // Zero swallows the Enter, so the text box does not handle it as well as the Tab sent next.
    KeyAscii = 0;
    ui::SendKeys("{TAB}");
}

void Prompt(const std::string& text) { ui::MsgBox(MParse::GetLocalText(text), ui::vbInformation, "程序提示"); }

}  // namespace viewer
