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

bool FindDialog(bool, std::string&) { vb::Raise(vb::errCantCreateObject, "frmReportData", "frmFind"); }
void DecimalDialog(int16_t&, int16_t&) { vb::Raise(vb::errCantCreateObject, "frmReportData", "frmSetDecimal"); }
void ColumnsDialog(const Variant&, const Variant&) { vb::Raise(vb::errCantCreateObject, "frmReportData", "frmSetColume"); }
int32_t FrozenColumnDialog(int32_t, int32_t) { vb::Raise(vb::errCantCreateObject, "frmReportData", "frmFrozenColumn"); }
com::Ptr<trellis::Dictionary> ChartPlanDialog(com::Ptr<ui::Form>&, const Variant&, int32_t, int32_t) {
    vb::Raise(vb::errCantCreateObject, "frmReportData", "frmCustomChart");
}
BomChoice BomDialog(const std::string&, int32_t, bool, bool) {
    vb::Raise(vb::errCantCreateObject, "frmReportData", "frmFilterWithBOM");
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
const bool registered = (SetReportWindowFactory(&MakeWindow), true);
}  // namespace

}  // namespace viewer::window
