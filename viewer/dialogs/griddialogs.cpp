/*
 * Holds four small dialogs around the report grid. frmSetColume reads and changes the grid itself,
 * while the other three only pass values through their public members. In the first three,
 * Form_Load fills the controls from those members, so they must be set before the form loads. The
 * dialogs end differently: frmSetColume and frmSetDecimal unload themselves, frmFrozenColumn only
 * hides, and frmDlg stays open and reports its state in x.
 */
#include "viewer/dialogs/griddialogs.h"
#include "viewer/core/mparse.h"
#include "viewer/dialogs/dlgcommon.h"

#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

using com::Variant;

namespace viewer {

namespace {

Variant Face(const Variant& grid) { return com::Get(grid, "Face"); }
std::string CellText(const Variant& grid, int row, int col) {
    return com::Get(com::Get(grid, "Cell", row, col), "Text").ToString();
}
constexpr int kHidden = 16;   // the column switch that hides a grid column

}  // namespace

// ---------------------------------------------------------------- frmSetColume

frmSetColume::frmSetColume() : Form("frmSetColume") {
    Caption("显示/隐藏列");
    BorderStyle(ui::vbSizable);
    StartUpPosition(ui::vbStartUpOwner);
    ClientSize(4500, 4350);
    Label1 = Add<ui::Label>("Label1");
    Label1->Caption("列(&L):");
    Label1->Move(120, 120, 1200, 255);
    ColList = Add<ui::ListBox>("ColList");
    ColList->Style(ui::vbListBoxCheckbox);
    ColList->Move(120, 420, 2880, 3500);
    Command = Array<ui::CommandButton>("Command");
    const char* captions[] = {"确定(&O)", "应用(&A)", "取消(&C)"};
    for (int i = 0; i < 3; ++i) {
        auto* b = Command.Add(i);
        b->Caption(captions[i]);
        b->Move(3180, 420 + i * 480, 1140, 375);
    }
    Command(0)->Default(true);
    Command(2)->Cancel(true);
    // OK applies and closes, the second button applies and stays open, and cancel only closes.
    // Cancel does not take back what was applied earlier.
    Command.On(&ui::CommandButton::Click, [this](int Index) {
        if (Index == 0 || Index == 1) Apply();
        if (Index == 0 || Index == 2) Unload();
    });
}

void frmSetColume::Form_Load() {
    LoadFormRes(*this);
    const int cols = com::Get(Face(Ledger), "Cols").ToLong();
    // With a single header row, its cells are the captions as they stand.
    if (com::Get(Face(Ledger), "FixedRows").ToLong() == 1) {
        for (int c = 1; c <= cols; ++c) AddColumn(c, CellText(Ledger, 1, c));
        return;
    }
    // Two header rows: a column whose first-row cell is empty belongs to the
    // last group caption seen.
    std::string group;
    // If row 1 reads "Qty", "" and row 2 reads "In", "Out", the captions become "QtyIn" and
    // "QtyOut". A column with an empty second cell uses its first-row text and leaves the group
    // unchanged. If both cells are empty, the caption is empty and AddColumn drops the column.
    for (int c = 1; c <= cols; ++c) {
        const std::string t1 = CellText(Ledger, 1, c), t2 = CellText(Ledger, 2, c);
        if (!vb::Trim(t1).empty() && !vb::Trim(t2).empty()) group = t1;
        AddColumn(c, vb::Trim(t2).empty() ? t1 : group + t2);
    }
}

// A column the report hides by force, or one without a caption, is not offered.
void frmSetColume::AddColumn(int col, const std::string& caption) {
    // The same number reaches the record in Header and the column in the grid, so both must count
    // their columns alike.
    Variant record = Header(col);
    if (com::Call(record, "GetValue", "FForceHide", 0).ToLong() != 0 || vb::Trim(caption).empty()) return;
    ColList->AddItem(caption);
    const int i = ColList->NewIndex();
    // Skipped columns make list positions and grid columns differ: if column 2 is left out, list
    // index 1 is column 3. Apply therefore goes by the item data.
    ColList->ItemData(i, col);
    // A tick means shown while the switch means hidden, so the value is negated here and again in
    // Apply.
    ColList->Selected(i, !com::Get(com::Get(Ledger, "Col", col), "Switch", kHidden).ToBool());
}

// Writes the switch of each listed column, changed or not. Columns that AddColumn left out are not
// touched.
void frmSetColume::Apply() {
    for (int i = 0; i < ColList->ListCount(); ++i) {
        Variant column = com::Get(Ledger, "Col", ColList->ItemData(i));
        // Switch is a property with an index, so the index comes first and the new value last.
        com::Args args = com::Args::Of(kHidden, !ColList->Selected(i));
        com::Invoke(column, "Switch", com::PropLet, args);
    }
}

void frmSetColume::Form_Resize() {
    // The buttons must move first, because the list's width is taken from their left edge. With
    // the sizes set in the constructor, a width of 6000 puts the buttons at 4660 and makes the
    // list 4340 wide.
    for (int i = 0; i < 3; ++i) Ignoring([&] { Command(i)->Left(Width() - Command(i)->Width() - 200); });
    Ignoring([&] { ColList->Width(Command(0)->Left() - ColList->Left() - 200); });
    Ignoring([&] { ColList->Height(Height() - ColList->Top() - 400); });
}

// ---------------------------------------------------------------- frmSetDecimal

frmSetDecimal::frmSetDecimal() : Form("frmSetDecimal") {
    Caption("汇总行精度设置 ");
    BorderStyle(ui::vbFixedDialog);
    StartUpPosition(ui::vbStartUpOwner);
    ClientSize(4200, 1800);
    Label1 = Array<ui::Label>("Label1");
    Label2 = Array<ui::Label>("Label2");
    cmbQtyDecimal = Array<ui::ComboBox>("cmbQtyDecimal");
    cmbPricedecimal = Array<ui::ComboBox>("cmbPricedecimal");
    Label1.Add(0)->Caption("数量精度:");
    Label1(0)->Move(240, 285, 1500, 255);
    cmbQtyDecimal.Add(0)->Style(ui::vbComboDropdownList);
    cmbQtyDecimal(0)->Move(1800, 240, 2160, 315);
    Label2.Add(0)->Caption("单价/成本精度:");
    Label2(0)->Move(240, 765, 1500, 255);
    cmbPricedecimal.Add(0)->Style(ui::vbComboDropdownList);
    cmbPricedecimal(0)->Move(1800, 720, 2160, 315);
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdCancel = Add<ui::CommandButton>("cmdCancel");
    OKCancelButtons(*cmdOK, *cmdCancel, 1560, 1290);
    // "自动" is -1; any other entry is the number it shows.
    auto chosen = [](ui::ComboBox* c) -> int16_t {
        // Both "自动" at index 0 and no selection at -1 give -1. Index 3 shows "2" and gives 2.
        return c->ListIndex() <= 0 ? int16_t(-1) : vb::CInt(Variant(c->List(c->ListIndex())));
    };
    cmdOK->Click = [this, chosen] {
        PriceDecimal = chosen(cmbPricedecimal(0));
        QtyDecimal = chosen(cmbQtyDecimal(0));
        Unload();
    };
    // Both members keep their values on cancel, and the shared instance carries them over to the
    // next time it is shown.
    cmdCancel->Click = [this] { Unload(); };
}

// Never released: a form must not be destroyed after the application object.
frmSetDecimal& frmSetDecimal::Shared() {
    static frmSetDecimal* shared = [] {
        auto* f = new frmSetDecimal();
        // This reference is never given back, so the count cannot reach zero when other holders
        // release theirs.
        f->AddRef();
        return f;
    }();
    return *shared;
}

void frmSetDecimal::Form_Load() {
    LoadFormRes(*this);
    for (auto* combo : {cmbQtyDecimal(0), cmbPricedecimal(0)}) {
        // The shared instance can load more than once, so the entries of an earlier load must go
        // first.
        combo->Clear();
        combo->AddItem("自动");
        for (int i = 0; i <= 10; ++i) combo->AddItem(std::to_string(i));
        combo->ListIndex(0);
    }
    // "自动" takes entry 0, so a value sits one place further down: -1 selects entry 0, 0 selects
    // entry 1 and 10 selects entry 11. The members must stay between -1 and 10.
    cmbQtyDecimal(0)->ListIndex(QtyDecimal + 1);
    cmbPricedecimal(0)->ListIndex(PriceDecimal + 1);
}

// ---------------------------------------------------------------- frmFrozenColumn

frmFrozenColumn::frmFrozenColumn() : Form("frmFrozenColumn") {
    BorderStyle(ui::vbFixedDialog);
    StartUpPosition(ui::vbStartUpOwner);
    ClientSize(3600, 1380);
    lblNote = Add<ui::Label>("lblNote");
    lblNote->Move(240, 285, 1200, 255);
    cobColNumber = Add<ui::ComboBox>("cobColNumber");
    cobColNumber->Style(ui::vbComboDropdownList);
    cobColNumber->Move(1500, 240, 1860, 315);
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdCancel = Add<ui::CommandButton>("cmdCancel");
    OKCancelButtons(*cmdOK, *cmdCancel, 960, 840);
    cmdOK->Click = [this] {
        // If the text does not convert, lColumnNumber keeps the value it came in with.
        Ignoring([&] { lColumnNumber = vb::CLng(Variant(cobColNumber->Text())); });
        Ignoring([&] { Hide(); });
    };
    cmdCancel->Click = [this] {
        // The list starts at 0, so -1 cannot be mistaken for a chosen count.
        lColumnNumber = -1;
        Ignoring([&] { Hide(); });
    };
}

void frmFrozenColumn::Form_Load() {
    Ignoring([&] { Caption(MParse::GetLocalText("冻结列设置")); });
    Ignoring([&] { cmdCancel->Caption(MParse::GetLocalText("取消(&C)")); });
    Ignoring([&] { cmdOK->Caption(MParse::GetLocalText("确定(&O)")); });
    Ignoring([&] { lblNote->Caption(MParse::GetLocalText("冻结列数：")); });
    Ignoring([&] { MParse::SetFormFont(Variant(static_cast<com::Object*>(this))); });
    Ignoring([&] {
        cobColNumber->Clear();
        // Zero is offered as well, so a total of 5 gives six entries, 0 to 5.
        for (int32_t i = 0; i <= lColumnTotalNumber; ++i) cobColNumber->AddItem(std::to_string(i));
    });
    Ignoring([&] {
        // A count that is not in the list, such as the -1 left by an earlier cancel, falls back to
        // the first entry, 0.
        int chosen = 0;
        for (int i = 0; i < cobColNumber->ListCount(); ++i)
            if (cobColNumber->List(i) == std::to_string(lColumnNumber)) chosen = i;
        if (cobColNumber->ListCount() > 0) cobColNumber->ListIndex(chosen);
    });
}

// ---------------------------------------------------------------- frmDlg

frmDlg::frmDlg() : Form("frmDlg") {
    Caption("关键字");
    BorderStyle(ui::vbFixedDialog);
    StartUpPosition(ui::vbStartUpOwner);
    ClientSize(3480, 3300);
    lstKeyWord = Add<ui::ListBox>("lstKeyWord");
    lstKeyWord->Move(120, 120, 2000, 3060);
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdOK->Caption("确定(&O)");
    cmdOK->Default(true);
    cmdOK->Move(2220, 120, 1140, 375);
    cmdCancel = Add<ui::CommandButton>("cmdCancel");
    cmdCancel->Caption("取消(&C)");
    cmdCancel->Cancel(true);
    cmdCancel->Move(2220, 600, 1140, 375);
    cmdOK->Click = [this] { Choose(); };
    lstKeyWord->DblClick = [this] { Choose(); };
    cmdCancel->Click = [this] { Cancelled(); };
}

void frmDlg::Form_Load() {
    LoadFormRes(*this);
    // Marks the dialog as undecided, so a result left from an earlier showing is not taken for a
    // new one.
    x = 2;
    KeyWord.clear();
    lstKeyWord->Clear();
    // These four go through GetLocalText, so KeyWord returns them in the local wording; the FTitle
    // names are added unchanged.
    for (const char* k : {"当前日期", "当前操作员", "页", "总页"}) lstKeyWord->AddItem(MParse::GetLocalText(k));
    for (int i = 1; i <= 11; ++i) lstKeyWord->AddItem("FTitle" + std::to_string(i));
}

// Neither button closes the dialog: its caller reads x and KeyWord and closes it.
void frmDlg::Choose() {
    x = 1;
    // With nothing selected the text is empty, so x can be 1 while KeyWord is "".
    KeyWord = lstKeyWord->Text();
}

void frmDlg::Cancelled() {
    x = 0;
    KeyWord.clear();
}

// Unloading resets x and KeyWord even after a choice, so both must be read before the form is
// unloaded.
void frmDlg::Form_Unload(int&) { Cancelled(); }

}  // namespace viewer
