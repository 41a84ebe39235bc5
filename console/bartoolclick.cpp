// The command dispatcher of the main window's menus: every click of a tool
// of Bar arrives in Bar_ToolClick, which decides by the tool's name. Function
// tools carry a MenuToolTag from which RunMenuFunction builds the call
// dictionary; tools a child window merged into Bar are handed back to it.
#include <algorithm>
#include <vector>

#include <QWidget>

#include "console/mainpage.h"
#include "console/mainwin_detail.h"
#include "console/mainwin_links.h"
#include "console/mdimain.h"
#include "console/menutooltag.h"
#include "console/mmts.h"
#include "console/tevpublic.h"
#include "console/zqloginhelper.h"
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/helpers.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/comctl.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace console {

using com::ByRef;
using com::Variant;
using ui::bars::Band;
using ui::bars::Tool;
using mainwin::Contains;
using mainwin::IsSub;

namespace {

constexpr const char* kZQESC = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC";

}  // namespace

void MDIMain::Bar_ToolClick(Tool* Tool) {
    const vb::Error e = vb::TryRun([&] { DispatchTool(Tool); });
    if (Failed(e)) ui::MessageHelper::ShowError(e);
}

void MDIMain::DispatchTool(Tool* tool) {
    if (!tool) vb::Raise(vb::errObjectVariableNotSet, "QELMain.MDIMain");
    const std::string name = tool->Name();
    auto is = [&](const char* n) { return com::SameName(name, n); };
    if (is("UserDefine")) {
        ShowModuleSetting();
    } else if (is("KillTaskByUserID")) {
        KillUserTasks();
    } else if (is("Quit")) {
        Unload();
    } else if (is("ChangeSystem")) {
        // The next login shows the dialog instead of the command line's straight login.
        trellis::RegWriteValue(kZQESC, "STRCMD", "");
        RefreshEnvironment(true);
    } else if (is("miHContents")) {
        auto context = trellis::Dictionary::New();
        ui::Form* child = ActiveForm();
        if (!child) return;
        if (IsSub(child)) {
            context->Set("HelpFile", com::Get(Variant(child), "G_helpFile"));
            links::DoShellAction("ShowHelp", Variant(context));
        } else if (com::SameName(child->Name(), "frmMainConsole")) {
            links::DoShellAction("ShowHelp", Variant::Nothing());
        }
    } else if (is("Accumulation")) {
        links::DoShellAction("ShowTip", Variant::Nothing());
    } else if (is("RefreshSystem")) {
        RefreshSystem();
    } else if (is("About")) {
        links::DoShellAction("ShowAbout", Variant::Nothing());
    } else if (is("miChildWindow")) {
        ui::Form* child = ActiveForm();
        if (child && child->WindowState() != ui::vbMaximized) child->WindowState(ui::vbMaximized);
    } else if (is(kWindowListTool)) {
        BringWindowForward(tool->Tag().ToLong());
    } else if (is("Arrange")) {
        Arrange(tool->Tag().ToLong());
    } else if (is("TevLink")) {
        links::DoShellAction("TevLink", Variant::Nothing());
    } else if (is("Tev_OnLine")) {
        links::DoShellAction("Tev_OnLine", Variant::Nothing());
    } else if (is("Tev_Felmar")) {
        links::DoShellAction("Felmar", Variant::Nothing());
    } else if (is("AssemblyTemplate")) {
        RunAssemblyTemplate();
    } else if (Contains(name, "MF_") || Contains(name, "mnuReport") || Contains(name, "mnuSystem")) {
        RunMenuFunction(tool->Tag().Str());
    } else if (Contains(name, "mnuSrv")) {
        // The service menu's tools do nothing.
    } else if (Contains(name, "mnuInit")) {
        const std::string tag = tool->Tag().Str();
        const std::vector<std::string> fields = MenuToolTag::Split(tag);
        if (fields.size() < 2) vb::Raise(vb::errSubscript, "QELMain.MDIMain");
        if (vb::IsNumeric(Variant(vb::Replace(fields[1], "#", "")))) links::RunBuiltinFunc(fields[1]);
        else RunMenuFunction(tag);
    } else if (Contains(name, "mnuFunc")) {
        RunMenuFunction(tool->Tag().Str());
    } else {
        if (!m_dctToolIDs) return;
        // A tool whose ID the main window recorded under another name came
        // with a child window's toolbar.
        const std::string own = m_dctToolIDs->GetValue(std::to_string(tool->ID()), "").Str();
        if (!com::SameName(own, name)) ForwardToolClick(tool);
        else RunToolFunction(tool);
    }
}

void MDIMain::RunMenuFunction(const std::string& tag) {
    auto params = trellis::Dictionary::New();
    bool go = true;
    bool canRunWritten = false;
    const vb::Error e = vb::TryRun([&] {
        params->Set("AppType", Variant::Long(TEVPublic::AppType()));
        params->Set("ISRT", TEVPublic::ISRT());
        std::string text = tag;
        if (com::SameName(text, "mnuReportCenter")) {
            Variant gl(com::CreateObject("QELJOCGLView.GLData"));
            if (!com::Call(gl, "AccessCheck", Variant::Long(27), Variant::Long(100), Variant::Long(32)).ToBool()) {
                ui::MessageHelper::ShowText("对不起，您没有相应的权限！");
                go = false;
                return;
            }
            Variant center(com::CreateObject("QELReport.ReportCenter"));
            // The report centre hands back the tag of the chosen function.
            text = com::Call(center, "Show").Str();
            if (text.empty()) {
                go = false;
                return;
            }
        }
        canRunWritten = MenuToolTag::WriteCallParams(*params, text);
    });
    if (Failed(e)) {
        ui::MessageHelper::ShowError(e);
        return;
    }
    if (!go) return;
    // A function of the console's own class opens as it does from the page.
    if (links::IsBuiltin(*params)) {
        links::RunBuiltinFunc(params->Item("FClassParam").Str());
        return;
    }
    // A function that needs an enabled account set waits for it.
    if (canRunWritten && !params->Item("FCanRunInInit").ToBool() && !TEVPublic::ICClosed()) {
        ui::MessageHelper::ShowText("该功能在启用账套后才可使用。");
        return;
    }

    // From here on a failing step is passed over.
    vb::StepRunner steps;
    const std::string classParam = params->Item("FClassParam").Str();
    if (com::SameName(classParam, "Other")) {
        steps.Step([&] {
            params->Set("LoginType", "-Straight");
            params->Set("AcctID", Variant::Long(MMTS::SessionAcctID()));
            params->Set("UserName", MMTS::UserName());
            Variant component(com::CreateObject(params->Item("FClassName").Str()));
            Variant dict(params);
            com::Call(component, "loadAPPfunc", ByRef(dict));
        });
        return;
    }
    steps.Step([&] {
        if (!com::SameName(params->Item("FFuncName").Str(), "零售日结")) return;
        com::Call(Variant(ConsolePage()), "WriteMGLog");
    });
    steps.Step([&] { links::LoadAppFunc(params); });
}

void MDIMain::RunToolFunction(Tool* tool) {
    const std::string name = tool->Name();
    for (const char* price : {"mnuPurHisPrice", "mnuSaleHisPrice", "mnuItemPriceData"}) {
        if (com::SameName(name, price)) {
            links::RunBuiltinFunc(name);
            return;
        }
    }
    // Base-data tools describe their function as class parameter ";" type.
    const std::string description = tool->Description();
    const std::string piece = description.substr(0, description.find(';'));
    if (vb::InStr(piece, "#") >= 2) links::RunBuiltinFunc(piece);
    else links::RunBuiltinFunc(std::to_string(Variant(vb::Val(std::string_view(piece))).ToLong()));
}

void MDIMain::ForwardToolClick(Tool* tool) {
    ui::Form* child = ActiveForm();
    if (!IsSub(child)) return;
    Variant thisForm = com::Get(Variant(child), "ThisForm");
    Variant t(tool);
    com::Call(thisForm, "FireToolBarClick", ByRef(t));
}

void MDIMain::ShowModuleSetting() {
    Variant cn(CurrentConnection());
    Variant mode = Variant::Long(TEVPublic::AppType() == 1 ? 2 : 0);
    Variant setting(com::CreateObject("QELDataTabFlowSetting.TabViewSetting"));
    com::Call(setting, "ShowForm", MMTS::PropsString(), ByRef(cn), ByRef(mode));
    const Variant changed = com::Get(setting, "ModeChanged");
    if (changed.IsNull() || !changed.ToBool()) return;
    if (ui::MsgBox("设置成功，模块显示设置将在下次登录后生效，点击确定立即重新登录。", ui::vbOKCancel | ui::vbInformation,
                   ui::App::Title()) == ui::vbOK)
        RefreshEnvironment(true);
}

void MDIMain::KillUserTasks() { com::New<ZQLoginHelper>()->KillTaskByUserID(); }

void MDIMain::RunAssemblyTemplate() {
    Variant plugin(com::CreateObject("QEL_CC_PlugIns.clsStockInfo"));
    Variant shown = false;
    Variant id = Variant::Long(0);
    com::Call(plugin, "ShowTemplate", Variant::Integer(0), ByRef(shown), ByRef(id), false);
}

void MDIMain::Bar_BandOpen(Band* band, const Variant& cancel) {
    // While a child changes its toolbar, no band opens.
    if (com::SameName(sb->Tag(), "Cancel")) {
        com::Let(cancel, "Value", true);
        return;
    }
    if (band && com::SameName(band->Name(), "mnuWindow")) ListOpenWindows(*band);
    ui::Form* child = ActiveForm();
    if (!IsSub(child)) return;
    const vb::Error e = vb::TryRun([&] {
        Variant thisForm = com::Get(Variant(child), "ThisForm");
        Variant b(band);
        com::Args args;
        args.AddRef(b);
        // The first operation of the sub-application's form object: it may
        // adjust the band before it opens.
        com::InvokeId(thisForm, 1, com::Method, args);
    });
    if (Failed(e)) ui::MessageHelper::ShowError(e);
}

std::vector<ui::Form*> MDIMain::OpenWindows() {
    std::vector<ui::Form*> open;
    for (const ui::FormPtr& f : ui::Forms()) {
        if (f.get() == this || !f->IsLoaded() || !f->Visible()) continue;
        const QWidget* w = f->widget();
        const bool owned = w && w->isWindow() && widget() && w->parentWidget() == widget();
        if (f->MDIChild() || owned) open.push_back(f.get());
    }
    return open;
}

void MDIMain::ListOpenWindows(Band& band) {
    m_listedWindows = OpenWindows();
    if (m_listedWindows.size() > size_t(kListedWindows)) m_listedWindows.resize(size_t(kListedWindows));
    ui::Form* active = ui::ActiveForm();
    for (const auto& t : band.GetTools()->items()) {
        if (!com::SameName(t->Name(), kWindowListTool)) continue;
        const size_t i = size_t(t->Tag().ToLong());
        const bool listed = i < m_listedWindows.size();
        t->Visible(listed);
        if (!listed) continue;
        ui::Form* f = m_listedWindows[i];
        t->Caption("&" + std::to_string(i + 1) + " " + f->Caption());
        t->Checked(f == active);
    }
}

void MDIMain::BringWindowForward(int32_t index) {
    if (index < 0 || size_t(index) >= m_listedWindows.size()) return;
    ui::Form* chosen = m_listedWindows[size_t(index)];
    // The window may have closed since the menu listed it.
    const std::vector<ui::Form*> open = OpenWindows();
    if (std::find(open.begin(), open.end(), chosen) == open.end()) return;
    if (chosen->WindowState() == ui::vbMinimized) chosen->WindowState(ui::vbNormal);
    chosen->SetFocus();
}

}  // namespace console
