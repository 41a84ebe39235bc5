/*
 * Asks for one item code and hands it back trimmed. The constructor builds the controls and wires
 * their events, so the handlers are in place before the form loads. A click on the small button
 * and the F7 and F8 keys all end in cmdItem_Click, which reads m_Key to choose between two
 * look-ups and puts the picked number into the text box. Only the OK handler copies the text to
 * ItemNumber.
 */
#include "viewer/dialogs/frmfind.h"

#include "platform/com/factory.h"
#include "platform/ui/app.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "viewer/core/mrpt.h"
#include "viewer/dialogs/dlgcommon.h"

using com::Variant;

namespace viewer {

namespace {
constexpr int kF7 = 118, kF8 = 119;
constexpr int kGoods = 4;
}  // namespace

frmFind::frmFind() : Form("frmFind") {
    Caption("查找");
    BorderStyle(ui::vbFixedDialog);
    StartUpPosition(ui::vbStartUpOwner);
    ClientSize(4680, 1500);
    fraInput = Add<ui::Frame>("fraInput");
    fraInput->Move(120, 60, 4440, 795);
    Label4 = Add<ui::Label>("Label4", fraInput);
    Label4->Caption("物料代码:");
    Label4->Move(180, 330, 900, 255);
    txtItem = Add<ui::TextBox>("txtItem", fraInput);
    txtItem->Move(1140, 285, 2820, 315);
    cmdItem = Add<ui::CommandButton>("cmdItem", fraInput);
    LookUpButton(*cmdItem, 3990, 285);
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdCancel = Add<ui::CommandButton>("cmdCancel");
    OKCancelButtons(*cmdOK, *cmdCancel, 2160, 1005);
    // The Change handler below switches the button on once the trimmed text is not empty, so a
    // code of blanks alone cannot be confirmed.
    cmdOK->Enabled(false);

    txtItem->Change = [this] { cmdOK->Enabled(!vb::Trim(txtItem->Text()).empty()); };
    txtItem->KeyDown = [this](int& KeyCode, int& Shift) { txtItem_KeyDown(KeyCode, Shift); };
    txtItem->KeyPress = EnterMovesOn;
    cmdItem->Click = [this] { cmdItem_Click(); };
    cmdOK->Click = [this] {
        OK = true;
        ItemNumber = vb::Trim(txtItem->Text());
        Unload();
    };
    cmdCancel->Click = [this] {
        OK = false;
        Unload();
    };
}

void frmFind::Form_Load() { LoadFormRes(*this); }

void frmFind::txtItem_KeyDown(int& KeyCode, int&) {
    if (KeyCode == kF7 || KeyCode == kF8) {
        // The key must be stored before the call, because cmdItem_Click takes no argument and
        // reads m_Key to choose the look-up.
        m_Key = KeyCode;
        cmdItem_Click();
    }
}

// F8 opens the goods list with the typed text as its keyword; a click or F7
// the item look-up, which fills the full or the short number.
void frmFind::cmdItem_Click() {
    try {
        // Both look-ups get this by reference and may write to it; being local, it starts at
        // kGoods again each time.
        Variant cls = Variant::Integer(kGoods);
        if (m_Key == kF8) {
            Variant list = com::CreateObject("TEVBaseList.BaseList");
            com::Let(list, "KeyWord", txtItem->Text());
            com::Let(list, "Filter", std::string());
            Variant row = com::Call(list, "Show", 0, com::ByRef(cls));
            if (row.IsObject() && !row.IsNothing()) txtItem->Text(row("FNumber").ToString());
        } else {
            Variant found = com::Call(MRpt::GLView(), "ItemLookUp", com::ByRef(cls));
            // The object tests come first so that ReturnOK is read only from a real object. Any
            // other result leaves the typed text as it was.
            if (found.IsObject() && !found.IsNothing() && com::Get(found, "ReturnOK").ToBool()) {
                Variant item = com::Get(found, "ReturnObject");
                txtItem->Text(gbLongNumber ? com::Get(item, "Number").ToString()
                                           : com::Get(item, "Properties")("FShortNumber").ToString());
            }
        }
        ui::DoEvents();
    } catch (const vb::Error& e) {
        Prompt(e.Description());
    }
    // This is also reached after a caught error. Without the reset, a plain click after F8 would
    // open the goods list again.
    m_Key = 0;
}

}  // namespace viewer
