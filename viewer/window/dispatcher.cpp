// The tool dispatcher of the report window: one click handler for every
// tool, the small commands it carries itself (switches, decimals, columns,
// publishing, calculator, mail, cost bills) and the MenuClickEx notice.
#include <algorithm>

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/controls.h"
#include "platform/vb/convert.h"
#include "platform/vb/strings.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/window_detail.h"

namespace viewer {

using com::Variant;
using ui::bars::Tool;
using namespace viewer::window;

namespace {
constexpr const char* kPrompt = "程序提示";

bool HasList(const Variant& list) { return list.IsObject() && !list.IsNothing(); }
}  // namespace

void frmReportData::ShowMessage(const std::string& text, const std::string& title) { Inform(text, title); }

bool frmReportData::ToggleSwitch(Tool* tool) {
    const bool on = !tool->Checked();
    tool->Checked(on);
    Guarded([&] { BarList->GetTools()->Item(std::string_view(tool->Name()))->Checked(on); });
    return on;
}

void frmReportData::SavePrinterSettings() {
    com::Call(m_List, "SaveLdgPrinterSetting", "ReportView", Variant(ldgMain.get()));
    com::Call(m_List, "SaveHeadFoot");
}

void frmReportData::SaveDecimals() {
    com::Call(m_List, "SaveDecimal", com::Get(m_List, "m_PriceDecimal"), com::Get(m_List, "m_QtyDecimal"));
}

void frmReportData::GridRefresh() { ldgMain->RefreshRows(); }

void frmReportData::BarList_ToolClick(Tool* Tool) {
    if (!Tool || !Tool->Visible()) return;
    // The window stays alive until the notice is out, also when the command closes it.
    com::Ptr<frmReportData> keep(this);
    com::Ptr<ui::bars::Tool> clicked(Tool);
    const std::string key = Tool->Name();
    bool exit = false;

    try {
        if (key == "PageSetting") {
            ldgMain->Printer().PageSetupDialog();
            SavePrinterSettings();
            ApplyFrozenColumns();
        } else if (key == "ReportDistribute") {
            PublishReport();
        } else if (key == "iHideCol") {
            ShowColumnsDialog();
            TimerSave->Enabled(true);
            ApplyFrozenColumns();
        } else if (key == "iFirst" || key == "iPrevious" || key == "iNext" || key == "iLast") {
            MoveItem(key);
        } else if (key == "iToolBar") {
            ToggleSwitch(Tool);
            LayoutControls();
        } else if (key == "iTitle") {
            PicTop->Visible(ToggleSwitch(Tool));
            LayoutControls();
        } else if (key == "iShowChart") {
            ShowReportChart();
        } else if (key == "iSelectReport") {
            RaiseEvent("RequestShowRptList");
        } else if (key == "iExport") {
            ExportReport();
        } else if (key == "iRefresh") {
            RefreshReport();
        } else if (key == "iFilter") {
            DoFilter();
        } else if (key == "iPrint" || key == "iPrintPreView" || key == "iMutilPagePrint" ||
                   key == "iMutilPagePrintView") {
            if (CheckRight(8192)) {
                const bool preview = key == "iPrintPreView" || key == "iMutilPagePrintView";
                m_MultiPage = key == "iMutilPagePrint" || key == "iMutilPagePrintView";
                if (key == "iPrintPreView") com::Call(m_List, "Save", lblTitle->Caption());
                PrintReport(preview);
                SavePrinterSettings();
            }
        } else if (key == "iPrintSetup") {
            ldgMain->Printer().PrinterSetupDialog();
            SavePrinterSettings();
        } else if (key == "iFindItem") {
            FindReportItem();
        } else if (key == "iRestoreFormat") {
            m_RestoreFormat = true;
            BuildList();
            TimerSave->Enabled(true);
            ApplyFrozenColumns();
        } else if (key == "iZeroShowNull") {
            const bool on = ToggleSwitch(Tool);
            if (HasList(m_List)) {
                com::Let(m_List, "m_ZeroShowNull", on ? 1 : 0);
                SaveDecimals();
            }
            RefreshReport();
            GridRefresh();
        } else if (key == "iNumWarnBound") {
            const bool on = ToggleSwitch(Tool);
            if (HasList(m_List)) {
                com::Let(m_List, "m_NumWarnBound", on ? 1 : 0);
                SaveDecimals();
                ldgMain->SetFaceSwitch(ui::grid::kSwitchWidthWarning, on);
            }
        } else if (key == "iExit") {
            exit = true;
        } else if (key == "UnShowZero") {
            const bool on = ToggleSwitch(Tool);
            if (HasList(m_List)) {
                com::Let(m_List, "UnShowZero", on);
                SaveDecimals();
            }
            GridRefresh();
        } else if (key == "iDecimal") {
            ShowDecimalDialog();
        } else if (key == "iViewBillUp" || key == "iViewBillDown") {
            ViewLinkedBill(key == "iViewBillUp" ? 0 : 1);
        } else if (key == "iIcmoAppend") {
            AppendProductionOrder();
        } else if (key == "iRestoreFoot") {
            RestoreHeadFoot();
        } else if (key == "mnuFilterWithBOM") {
            FilterWithBOM();
        } else if (key == "viewcrp" || key == "iSMDP" || key == "MenuCallBills") {
            m_MouseButton = 1;
        } else if (key == "mnuCaculate") {
            ShowCalculator();
        } else if (key == "mmuSendMainRP") {
            com::Call(m_Report, "SendMail", Variant(ldgMain.get()));
        } else if (key == "iOutBill") {
            HandOutBill();
        } else if (key == "mnuFrozenColumn") {
            ShowFrozenColumnDialog();
        } else if (key == "mnuLockCols") {
            const bool on = ToggleSwitch(Tool);
            com::Call(m_List, "LockGridCols", on);
            GridRefresh();
            com::Let(m_List, "mintLockCols", on ? 1 : 0);
            com::Call(m_List, "Save", lblTitle->Caption());
        }
        // iBack, iDetail and any other key: only the notice.
    } catch (const vb::Error& e) {
        ShowMessage(e.Description(), Txt(kPrompt));
    }

    auto dict = trellis::Dictionary::New();
    dict->Set("Key", key);
    RaiseEvent("MenuClickEx", Variant(dict.get()));
    dict = nullptr;
    // Closing comes after the notice, so no one is told about a window
    // that is already gone.
    if (exit) Unload();
}

void frmReportData::PublishReport() {
    try {
        int32_t id = 0;
        Guarded([&] { id = vb::CLng(com::Get(m_Report, "SubSysID")); });
        std::string props = PropsStr();
        if (id == 0) {
            ParseConnectProps(props);
            const std::string subID = mColConnect.Exists("SubID") ? mColConnect.Item("SubID") : std::string();
            Variant cn = com::CreateObject("TEVConnection.AppConnection");
            Variant sql = "Select FSubSysID From t_SubSystem Where FNumber =" + ado::Quote(subID);
            Variant rs = com::Call(cn, "Execute", com::ByRef(sql));
            if (rs.IsNothing() || vb::CLng(com::Get(rs, "RecordCount")) < 1) {
                ShowMessage(Txt("该报表所在的子系统信息在子系统登记表(t_SubSystem)里没有记录!"), Txt(kPrompt));
                return;
            }
            id = vb::CLng(com::Get(com::Call(com::Get(rs, "Fields"), "Item", 0), "Value"));
        }
        Variant deploy = com::CreateObject("ZQRSDeployClient.RptDeploy");
        com::Set(deploy, "RptCtrl", Variant(ldgMain.get()));
        Variant p = props;
        Variant subSys = Variant::Long(id);
        Variant dict = Variant(trellis::Dictionary::New().get());
        const std::string name = Prop(m_Report, "Name").ToString();
        const std::string result =
            com::Call(deploy, "Deploy", com::ByRef(p), com::ByRef(subSys), name, com::ByRef(dict),
                      Variant::Integer(4), true)
                .ToString();
        if (vb::LCase(result) != "ok") ShowMessage(result, Txt(kPrompt));
        else ShowMessage(Txt("发布成功!"), Txt(kPrompt));
    } catch (const vb::Error& e) {
        ShowMessage(e.Description(), Txt(kPrompt));
    }
}

void frmReportData::ShowDecimalDialog() {
    int16_t qty = vb::CInt(com::Get(m_List, "m_QtyDecimal"));
    int16_t price = vb::CInt(com::Get(m_List, "m_PriceDecimal"));
    DecimalDialog(qty, price);
    ui::DoEvents();
    com::Call(m_List, "SaveDecimal", Variant::Integer(price), Variant::Integer(qty));
    BuildList();
}

void frmReportData::ShowColumnsDialog() {
    Guarded([&] {
        ColumnsDialog(Variant(ldgMain.get()), com::Get(m_Report, "Header"));
        TimerSave->Enabled(true);
    });
}

double frmReportData::ShowCalculator() {
    double value = 0;
    Guarded([&] {
        Variant calc = com::CreateObject("TEVCalc.calc");
        com::Call(calc, "Show");
        value = vb::CDbl(com::Get(calc, "Value"));
    });
    return value;
}

void frmReportData::HandOutBill() {
    Variant mask = Variant::Long(0x10000);
    const Variant answer =
        com::Call(GLData(), "AccessCheck", Variant::Integer(1002),
                  Variant(vb::CLng(com::Get(m_Report, "RptID")) - 2147), com::ByRef(mask));
    if (answer.IsNull() || !vb::CBool(answer)) {
        ShowMessage(Txt("您没有相应的权限！"), Txt(kPrompt));
        return;
    }
    if (ldgMain->State().rows > 2) {
        com::Call(m_Report, "OutBill", com::Get(Variant(ldgMain.get()), "Selection"));
        RefreshReport();
    }
}

}  // namespace viewer
