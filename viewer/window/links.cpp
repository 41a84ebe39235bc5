// The window's ties to the rest of the viewer: the entry class's property
// string and window registration, the list object, the module routines and
// the dialogs.
#include "platform/trellis/dictionary.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "viewer/core/application.h"
#include "viewer/core/iclist.h"
#include "viewer/core/modpubfun.h"
#include "viewer/core/modreportpublic.h"
#include "viewer/core/mparse.h"
#include "viewer/core/mrpt.h"
#include "viewer/core/viewerstate.h"
#include "viewer/dialogs/chartplans.h"
#include "viewer/dialogs/frmfilterwithbom.h"
#include "viewer/dialogs/frmfind.h"
#include "viewer/dialogs/griddialogs.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/window_detail.h"

namespace viewer::window {

Variant Prop(const Variant& report, std::string_view key) { return com::Get(report, "Property", std::string(key)); }

std::vector<Variant> Items(const Variant& list) {
    if (!list.IsObject()) vb::Raise(vb::errObjectRequired, "frmReportData");
    if (list.IsNothing()) vb::Raise(vb::errObjectVariableNotSet, "frmReportData");
    return list.RawObject()->Enumerate();
}

bool Guarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

std::string Txt(const std::string& text) { return MParse::GetLocalText(text); }

void Inform(const std::string& text, const std::string& title) { ui::MsgBox(Txt(text), ui::vbInformation, Txt(title)); }

std::string ConnectPart0(const std::string& props) { return modReportPublic::GetConnectPart(props, 0); }

std::string PropsStr() { return viewer::PropsStr(); }

Variant NewList() { return Variant(com::New<ICList>().get()); }

std::string MergeHeaderRow(ui::Gridmere& grid, int row, const std::string& text) {
    return ModPubFun::MergeHeaderRow(grid, row, text);
}

Variant GLData() { return MRpt::GLData(); }

bool FindDialog(bool longNumber, std::string& itemNumber) {
    auto dlg = com::New<frmFind>();
    dlg->gbLongNumber = longNumber;
    dlg->Show(ui::vbModal);
    itemNumber = dlg->ItemNumber;
    const bool ok = dlg->OK;
    dlg->Unload();
    return ok;
}

void DecimalDialog(int16_t& qtyDecimal, int16_t& priceDecimal) {
    frmSetDecimal& dlg = frmSetDecimal::Shared();
    dlg.QtyDecimal = qtyDecimal;
    dlg.PriceDecimal = priceDecimal;
    dlg.Show(ui::vbModal);
    qtyDecimal = dlg.QtyDecimal;
    priceDecimal = dlg.PriceDecimal;
}

void ColumnsDialog(const Variant& grid, const Variant& header) {
    auto dlg = com::New<frmSetColume>();
    dlg->Ledger = grid;
    dlg->Header = header;
    dlg->Show(ui::vbModal);
    dlg->Unload();
}

int32_t FrozenColumnDialog(int32_t total, int32_t current) {
    auto dlg = com::New<frmFrozenColumn>();
    dlg->lColumnTotalNumber = total;
    dlg->lColumnNumber = current;
    dlg->Show(ui::vbModal);
    const int32_t chosen = dlg->lColumnNumber;
    dlg->Unload();
    return chosen;
}

com::Ptr<trellis::Dictionary> ChartPlanDialog(com::Ptr<ui::Form>& dialog, const Variant& colInfo, int32_t rptID,
                                              int32_t typeID) {
    if (!dialog) {
        auto d = com::New<frmCustomChart>();
        d->ColInfo = colInfo;
        d->RptID = rptID;
        d->TypeID = typeID;
        dialog = com::Ptr<ui::Form>(d.get());
    }
    auto& d = dynamic_cast<frmCustomChart&>(*dialog);
    d.Show(ui::vbModal);
    return d.m_Result;
}

BomChoice BomDialog(const std::string& itemNumber, int32_t itemID, bool found, bool longNumber) {
    auto dlg = com::New<frmFilterWithBOM>();
    if (found) {
        dlg->ItemNumber = itemNumber;
        dlg->ItemID = itemID;
        dlg->ISPZL = true;
    }
    dlg->gbLongNumber = longNumber;
    dlg->Show(ui::vbModal);
    BomChoice choice;
    choice.ok = dlg->OK;
    if (choice.ok) {
        choice.itemID = dlg->ItemID;
        choice.batches = Variant(dlg->VectBatch.get());
    }
    dlg->Unload();
    return choice;
}

com::Ptr<trellis::Dictionary> FontProps() { return MParse::GetFontProps(); }
void SetPrinterFonts(ui::Gridmere& grid) { MParse::SetPrinterFonts(grid); }
std::string CurrentUserName() {
    MParse::ParseProps(viewer::PropsStr());
    return MRpt::UserName();
}
int16_t CurrentUserID() { return MRpt::UserID(); }
std::string LocalConnectString() { return MRpt::GetLocalConnectString(); }
int16_t EditionIndex() { return viewer::EditionIndex(); }
std::string KeyValue(const std::string& text, const std::string& key) { return modReportPublic::GetKeyValue(text, key); }
void ParseViewerProps() { MParse::ParseProps(viewer::PropsStr()); }
void OpenDetailReport(const Variant& report) {
    auto app = com::New<Application>();
    app->PropsString(viewer::PropsStr());
    app->ShowReport(viewer::PropsStr(), report);
}

namespace {
// The entry class opens this window for every report it is asked to show.
com::Ptr<ui::Form> MakeWindow() { return com::Ptr<ui::Form>(com::New<frmReportData>().get()); }
bool Register() {
    SetReportWindowFactory(&MakeWindow);
    return true;
}
const bool registered = Register();
}  // namespace

}  // namespace viewer::window
