// The window's ties to the rest of the viewer: the entry class's property
// string, the list object, the module routines and the dialogs.
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/strings.h"
#include "viewer/window/window_detail.h"

namespace viewer::window {

Variant Prop(const Variant& report, std::string_view key) { return com::Get(report, "Property", std::string(key)); }

bool Guarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

std::string Txt(const std::string& text) { return text; }

void Inform(const std::string& text, const std::string& title) { ui::MsgBox(Txt(text), ui::vbInformation, Txt(title)); }

std::string ConnectPart0(const std::string& props) {
    const std::string head = props.substr(0, props.find('}'));
    const auto open = head.find('{');
    if (open == std::string::npos) return {};
    const std::string rest = head.substr(open + 1);
    return rest.substr(0, rest.find('{'));
}

std::string PropsStr() { return {}; }

Variant NewList() { vb::Raise(vb::errCantCreateObject, "frmReportData", "ICList"); }

std::string MergeHeaderRow(ui::Gridmere&, int, const std::string& text) { return text; }

Variant GLData() { vb::Raise(vb::errCantCreateObject, "frmReportData", "GLData"); }

bool FindDialog(bool, std::string&) { vb::Raise(vb::errCantCreateObject, "frmReportData", "frmFind"); }
void DecimalDialog(int16_t&, int16_t&) { vb::Raise(vb::errCantCreateObject, "frmReportData", "frmSetDecimal"); }
void ColumnsDialog(const Variant&, const Variant&) { vb::Raise(vb::errCantCreateObject, "frmReportData", "frmSetColume"); }
int32_t FrozenColumnDialog(int32_t, int32_t) { vb::Raise(vb::errCantCreateObject, "frmReportData", "frmFrozenColumn"); }

}  // namespace viewer::window

namespace viewer::window {
com::Ptr<trellis::Dictionary> FontProps() { return trellis::Dictionary::New(); }
void SetPrinterFonts(ui::Gridmere&) {}
std::string CurrentUserName() { return {}; }
int16_t CurrentUserID() { return 0; }
std::string LocalConnectString() { return {}; }
int16_t EditionIndex() { return -1; }
std::string KeyValue(const std::string&, const std::string&) { return {}; }
void ParseViewerProps() {}
void OpenDetailReport(const Variant&) {}
com::Ptr<trellis::Dictionary> ChartPlanDialog(com::Ptr<ui::Form>&, const Variant&, int32_t, int32_t) {
    vb::Raise(vb::errCantCreateObject, "frmReportData", "frmCustomChart");
}
BomChoice BomDialog(const std::string&, int32_t, bool, bool) {
    vb::Raise(vb::errCantCreateObject, "frmReportData", "frmFilterWithBOM");
}
}  // namespace viewer::window
