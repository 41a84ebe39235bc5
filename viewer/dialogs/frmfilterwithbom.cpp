/*
 * Asks for a configurable item and a customer BOM and collects the batch numbers recorded for that
 * pair. Both can be typed or picked through a look-up; typed values are checked when the box loses
 * focus, and OK checks both again. The checks turn the typed codes into ItemID and m_BomID, which
 * the batch query uses. ISPZL records that an item has been accepted and opens the way to the BOM
 * look-up. The caller reads OK and VectBatch after the dialog has unloaded.
 */
#include "viewer/dialogs/frmfilterwithbom.h"

#include <cmath>

#include <QTimer>
#include <QWidget>

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "viewer/core/mrpt.h"
#include "viewer/dialogs/dlgcommon.h"

using com::Variant;

namespace viewer {

namespace {

constexpr int kF7 = 118;
constexpr int kCustomerBOM = 3;
constexpr const char* kNotConfigured = "当前物料不是配置类物料";
constexpr const char* kNoBOM = "当前BOM不存在，请重新选择！";
constexpr const char* kNotCustomer = "当前BOM不是客户BOM，请重新选择！";

// The rows of an SQL text through the edition's connection object.
com::Ptr<ado::Recordset> Select(const std::string& sql) {
    // ByRef needs a variable to refer to, so the text is copied into a Variant first.
    Variant text = sql;
    Variant rs = com::Call(com::CreateObject("TEVConnection.AppConnection"), "GetAnyRecordset", com::ByRef(text));
    return com::QueryInterface<ado::Recordset>(rs);
}

// Moves the focus once the focus change under way has ended: a box is
// validated while the focus is already on its way to another control.
void FocusLater(ui::Control& c) {
    // The reference keeps the control object alive until the timer fires. With the widget as
    // context, Qt drops the call if the widget is destroyed first.
    com::Ptr<ui::Control> keep(&c);
    QTimer::singleShot(0, c.widget(), [keep] { Ignoring([&] { keep->SetFocus(); }); });
}

// The order matters: the pointer is tested before the state, and Eof is asked only of an open
// recordset.
bool HasRow(const com::Ptr<ado::Recordset>& rs) { return rs && rs->State() == ado::adStateOpen && !rs->Eof(); }

}  // namespace

frmFilterWithBOM::frmFilterWithBOM() : Form("frmFilterWithBOM") {
    Caption("按客户BOM过滤");
    BorderStyle(ui::vbFixedDialog);
    StartUpPosition(ui::vbStartUpOwner);
    // Lets the form see keys before its text boxes do; Form_KeyPress needs this to filter them.
    KeyPreview(true);
    ClientSize(4680, 1920);
    fraInput = Add<ui::Frame>("fraInput");
    fraInput->Move(120, 60, 4440, 1215);
    lblItem = Add<ui::Label>("lblItem", fraInput);
    lblItem->Caption("物料代码:");
    lblItem->Move(180, 330, 900, 255);
    txtItem = Add<ui::TextBox>("txtItem", fraInput);
    txtItem->Move(1140, 285, 2820, 315);
    cmdItem = Add<ui::CommandButton>("cmdItem", fraInput);
    lblBOM = Add<ui::Label>("lblBOM", fraInput);
    lblBOM->Caption("客户BOM:");
    lblBOM->Move(180, 750, 900, 255);
    txtBOM = Add<ui::TextBox>("txtBOM", fraInput);
    txtBOM->Move(1140, 705, 2820, 315);
    cmdBOM = Add<ui::CommandButton>("cmdBOM", fraInput);
    LookUpButton(*cmdItem, 3990, 285);
    LookUpButton(*cmdBOM, 3990, 705);
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdCancel = Add<ui::CommandButton>("cmdCancel");
    OKCancelButtons(*cmdOK, *cmdCancel, 2160, 1425);
    cmdOK->Enabled(false);

    // OK is available while both boxes hold more than blanks. This says nothing about whether the
    // codes exist; cmdOK_Click finds that out.
    auto change = [this] {
        cmdOK->Enabled(!vb::Trim(txtItem->Text()).empty() && !vb::Trim(txtBOM->Text()).empty());
    };
    txtItem->Change = change;
    txtBOM->Change = change;
    txtItem->KeyPress = EnterMovesOn;
    txtBOM->KeyPress = EnterMovesOn;
    txtItem->KeyDown = [this](int& KeyCode, int&) {
        if (KeyCode == kF7) cmdItem_Click();
    };
    txtBOM->KeyDown = [this](int& KeyCode, int&) {
        if (KeyCode == kF7) cmdBOM_Click();
    };
    txtItem->Validate = [this](bool& Cancel) { txtItem_Validate(Cancel); };
    txtBOM->Validate = [this](bool& Cancel) { txtBOM_Validate(Cancel); };
    cmdItem->Click = [this] { cmdItem_Click(); };
    cmdBOM->Click = [this] { cmdBOM_Click(); };
    cmdOK->Click = [this] { cmdOK_Click(); };
    cmdCancel->Click = [this] {
        OK = false;
        Unload();
    };
}

void frmFilterWithBOM::Form_Load() {
    LoadFormRes(*this);
    VectBatch = trellis::Vector::New();
    // Fills in the text alone; the item's id is looked up later, by CheckItem.
    if (!ItemNumber.empty()) txtItem->Text(ItemNumber);
}

// Apostrophes and double quotes cannot be typed anywhere in the dialog.
void frmFilterWithBOM::Form_KeyPress(int& KeyAscii) {
    if (KeyAscii == 39 || KeyAscii == 34) KeyAscii = 0;
}

// The code is taken as typed, quoted, so a pasted apostrophe stays part of it.
std::string frmFilterWithBOM::CheckItem() {
    const std::string code = ado::Quote(txtItem->Text());
    // Either the full or the short number matches, but just for items of class 7, the same
    // condition cmdItem_Click gives the look-up.
    auto rs = Select("SELECT * FROM t_ICItem WHERE (FNumber=" + code + " OR FShortNumber=" + code +
                     ") AND FErpClsID =7");
    if (!HasRow(rs)) return kNotConfigured;
    // Reached when a row was found; after a failed check ItemID keeps its former value.
    ItemID = rs->Value("FItemID").ToLong();
    return {};
}

// Returns an empty text when the BOM is accepted, otherwise the message to show. m_BomID changes
// on acceptance only, so an unknown number or a BOM of another type leaves the former id in place.
std::string frmFilterWithBOM::CheckBOM() {
    auto rs = Select("SELECT * FROM ICBOM WHERE FBOMNumber=" + ado::Quote(txtBOM->Text()));
    if (!HasRow(rs)) return kNoBOM;
    if (rs->Value("FBOMType").ToLong() != kCustomerBOM) return kNotCustomer;
    m_BomID = rs->Value("FInterID").ToLong();
    return {};
}

void frmFilterWithBOM::cmdItem_Click() {
    try {
        Variant cls = Variant::Integer(4), omitted = Variant::Missing(), condition = "FErpClsID=7";
        auto options = trellis::Dictionary::New();
        options->Set("GetDataType", 1);
        Variant opts = Variant(options);
        Variant found = com::Call(MRpt::GLView(), "ItemLookUp", com::ByRef(cls), com::ByRef(omitted),
                                  com::ByRef(condition), com::ByRef(opts));
        if (found.IsObject() && !found.IsNothing() && com::Get(found, "ReturnOK").ToBool()) {
            Variant item = com::Get(found, "ReturnObject");
            txtItem->Text(com::Get(item, "Number").ToString());
            ItemNumber = txtItem->Text();
            ItemID = int32_t(std::trunc(vb::CDbl(com::Get(item, "ItemID"))));
            // The look-up was limited to class 7, so a picked item counts as accepted without a
            // further query.
            ISPZL = true;
        }
    } catch (const vb::Error& e) {
        Prompt(e.Description());
    }
    // Runs after a pick, a cancelled look-up or a reported vb::Error alike, so the user is back in
    // the box.
    txtItem->SetFocus();
}

void frmFilterWithBOM::cmdBOM_Click() {
    // The BOM list is filtered by ItemID, so it stays shut until an item has been accepted. For
    // item 1052 the filter reads "t1.FItemID=1052".
    if (!ISPZL) return;
    try {
        auto options = trellis::Dictionary::New();
        options->Set("ShowMode", 1);
        options->Set("Filter", "t1.FItemID=" + std::to_string(ItemID));
        options->Set("Filter1", std::string());
        Variant opts = Variant(options);
        Variant bom = com::Call(com::CreateObject("TEVBOM.GetBomInfo"), "GetBomList", com::ByRef(opts));
        if (bom.IsObject() && !bom.IsNothing()) {
            // This id is provisional: cmdOK_Click looks the number in the box up again and sets
            // m_BomID from that.
            m_BomID = int32_t(std::trunc(vb::CDbl(bom("FInterID"))));
            txtBOM->Text(bom("FBOMNUMBER").ToString());
        }
    } catch (const vb::Error& e) {
        Prompt(e.Description());
    }
    txtBOM->SetFocus();
}

// The cancel argument is left alone, so a wrong code does not hold the focus in the box. The user
// gets the message and the focus then goes to the look-up button; an empty box may be left without
// a check.
void frmFilterWithBOM::txtItem_Validate(bool&) {
    if (txtItem->Text().empty()) return;
    try {
        const std::string message = CheckItem();
        // A refused code also closes the BOM look-up again.
        ISPZL = message.empty();
        if (ISPZL) return;
        Prompt(message);
        FocusLater(*cmdItem);
    } catch (const vb::Error& e) {
        Prompt(e.Description());
    }
}

void frmFilterWithBOM::txtBOM_Validate(bool&) {
    if (txtBOM->Text().empty()) return;
    try {
        const std::string message = CheckBOM();
        if (message.empty()) return;
        Prompt(message);
        // Deferred for the same reason as for the item: setting the focus here would collide with
        // the change still under way.
        FocusLater(*cmdBOM);
    } catch (const vb::Error& e) {
        Prompt(e.Description());
    }
}

// Validation warns but lets the user go on, so both codes are checked again here, BOM first. Each
// refusal returns with the dialog still open and the focus where the entry can be corrected.
void frmFilterWithBOM::cmdOK_Click() {
    try {
        if (txtBOM->Text().empty()) {
            Prompt("请输入客户BOM号");
            txtBOM->SetFocus();
            return;
        }
        if (std::string message = CheckBOM(); !message.empty()) {
            Prompt(message);
            cmdBOM->SetFocus();
            return;
        }
        if (txtItem->Text().empty()) {
            Prompt("请输入物料代码");
            cmdItem->SetFocus();
            return;
        }
        if (std::string message = CheckItem(); !message.empty()) {
            Prompt(message);
            cmdItem->SetFocus();
            return;
        }
        ISPZL = true;
        // Uses the ids the two checks have just set: item 1052 with BOM 88 selects the rows where
        // both match. DISTINCT yields a batch once even when several rows name it.
        auto rs = Select("SELECT DISTINCT FBatchNo FROM ICOrderBatchTrace WHERE FItemID=" + std::to_string(ItemID) +
                         " AND FCustBOMID=" + std::to_string(m_BomID));
        if (rs && rs->State() == ado::adStateOpen)
            for (; !rs->Eof(); rs->MoveNext()) VectBatch->Add(rs->Value("FBatchNo"));
    } catch (const vb::Error& e) {
        Prompt(e.Description());
        // After an error the dialog stays open, and OK is not set.
        return;
    }
    // Three batches found give True; none gives a message and False, and the dialog closes in both
    // cases.
    OK = VectBatch->Count() > 0;
    if (!OK) Prompt("当前物料在客户BOM批次对应表中不存在相关记录");
    Unload();
}

}  // namespace viewer
