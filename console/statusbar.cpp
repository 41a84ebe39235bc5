// The main window's status bar, the merging of the active child's toolbar
// into the main menu control, the view-menu styling of a child's toolbar,
// re-login and the refresh of the environment, and the small public members
// other windows and components call.
#include <filesystem>
#include <vector>

#include "console/callfunc.h"
#include "console/mainpage.h"
#include "console/mainwin_detail.h"
#include "console/mainwin_links.h"
#include "console/mdimain.h"
#include "console/mdllanguage.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/tevpublic.h"
#include "console/worktable/frmworktable.h"
#include "console/worktable/worktablehost.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/comctl.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/small/common.h"
#include "platform/vb/convert.h"
#include "platform/win/paths.h"
#include "platform/vb/format.h"

namespace console {

using com::ByRef;
using com::Variant;
using mainwin::Contains;
using mainwin::IsSub;
using ui::bars::ActiveBar;
using ui::bars::Band;
using ui::bars::Tool;

namespace {

// The period texts the console page shows per business module.
struct ModulePeriod {
    const char* code;
    const char* caption;
};
const ModulePeriod kModulePeriods[] = {
    {"cg", "采购管理："}, {"csh", "初始化："}, {"ls", "零售管理："}, {"jg", "价格管理："},
    {"fl", "返利管理："}, {"mc", "会员管理："}, {"jc", "系统管理："}, {"xs", "批发管理："},
    {"cc", "库存管理："}, {"arap", "结算管理："},
};
constexpr const char* kPeriodCategory = "Sys_PeriodStringList";
constexpr const char* kPeriodTemplate = "%1年第%2期";

// The child's menu and toolbar control given as an object.
ActiveBar* AsBar(const Variant& toolbar) {
    auto* bar = dynamic_cast<ActiveBar*>(toolbar.ToObject().get());
    if (!bar) vb::Raise(vb::errTypeMismatch, "QELMain.MDIMain", "工具栏控件类型不符。");
    return bar;
}

// The application-context holder's fifth operation: a cancelled login goes
// back to the context it had.
void CancelLoginContext() {
    Variant holder(com::CreateObject("QELAppContext.Holder"));
    com::Args none;
    com::InvokeId(holder, 5, com::Method, none);
}

// A tool that no band of the bar shows any more leaves the bar.
void DropFromBar(ActiveBar& bar, Tool* tool) {
    for (const auto& b : bar.GetBands()->items())
        if (b->GetTools()->IndexOf(tool) >= 0) return;
    const int at = bar.GetTools()->IndexOf(tool);
    if (at >= 0) bar.GetTools()->RemoveAt(at);
}

}  // namespace

// ---------------------------------------------------------------- status texts

void MDIMain::SetStatusString(const std::string& text) {
    sb->Panels("Status")->Text(text.empty() ? "就绪" : text);
}

std::string MDIMain::PeriodString() const { return sb->Panels("period")->Text(); }

void MDIMain::PeriodString(const std::string& v) { sb->Panels("period")->Text(v); }

void MDIMain::SetModuleAndPeriod(const std::string& module, const std::string& period, int32_t which) {
    if (which & 1) m_sModule = module;
    if (which & 2) m_sPeriod = period;
    std::string shown = period;
    const int32_t colon = vb::InStr(shown, ":");
    const int32_t slash = vb::InStr(m_sModule, "/");
    if (colon >= 1 && slash >= 1) {
        // The period is shown under the module's own name.
        const std::string name = vb::Mid(m_sModule, slash + 1);
        if (vb::StrComp(name, vb::Left(shown, colon - 1), vb::vbTextCompare) != 0)
            shown = name + "：" + vb::Mid(shown, colon + 1);
    }
    PeriodString(shown);
}

void MDIMain::ShowStatusInfo() {
    const vb::Error e = vb::TryRun([this] {
        const Variant profile = SysObjects::SystemProfile();
        sb->Panels("DBName")->Text("");
        sb->Panels("Company")->Text(com::Get(profile, "CompanyName").Str());
        sb->Panels("DBName")->Text(vb::Trim(MMTS::AcctName()));
        const std::string business = mdlLanguage::FormatMsg(
            kPeriodTemplate, com::Call(profile, "GetSystemProfile", "IC", "CurrentYear", "0000"),
            com::Call(profile, "GetSystemProfile", "IC", "CurrentPeriod", "0"));
        for (const ModulePeriod& m : kModulePeriods)
            links::AddCacheItem(kPeriodCategory, m.code, std::string(m.caption) + business);
        const std::string ledger =
            mdlLanguage::FormatMsg(kPeriodTemplate, vb::Format(com::Call(profile, "glGetCurrentYear"), "0000"),
                                   vb::Format(com::Call(profile, "glGetCurrentPeriod"), "0"));
        links::AddCacheItem(kPeriodCategory, "gl", "财务管理：" + ledger);
        SetModuleAndPeriod("", business, 2);
        sb->Panels("User")->Text(MMTS::UserName());
        const std::string picture = ui::App::Path() + "\\Graphics\\SkinFile\\" + "tev.jpg";
        if (ui::MessageHelper::FileExists(picture)) sb->Panels(1)->Picture(ui::LoadPicture(picture));
    });
    if (Failed(e)) ui::MessageHelper::ShowError(e);
}

void MDIMain::sb_PanelClick(ui::Panel* panel) {
    if (panel && panel->Index() == 5) RefreshEnvironment(true);
}

// ---------------------------------------------------------------- the active child

void MDIMain::NotifyActiveForm(ui::Form* window) {
    if (!window) {
        SetToolBar(Variant::Nothing());
        SetStatusString("");
    } else {
        const Variant thisForm = com::Get(Variant(window), "ThisForm");
        SetStatusString(com::Get(thisForm, "StatusString").Str());
        SetToolBar(com::Get(thisForm, "ToolBar"));
    }
    Caption(TEVPublic::AppName());
}

void MDIMain::SetToolBar(const Variant& toolbar) {
    {
        mainwin::FreezePainting freeze(widget());
        // A merge that fails ends where it got to, without a message.
        vb::TryRun([&] { MergeToolBar(toolbar); });
    }
    // Painting and the band event come back whatever the merge did.
    sb->Tag("");
}

void MDIMain::MergeToolBar(const Variant& toolbar) {
    RemoveForeignTools();
    ShowOwnMenus(true);
    if (toolbar.IsObject() && !toolbar.IsNothing()) {
        ActiveBar* child = AsBar(toolbar);
        const std::vector<ui::bars::BandPtr> childBands = child->GetBands()->items();
        for (const auto& band : childBands) {
            if (band->Type() == ui::bars::BandNormal) continue;
            if (!m_dctBandTools->Exists(band->Name())) {
                // A band the main window does not have is copied whole
                // through the layout file, in the user's own data folder:
                // the program folder is not the user's to write.
                const std::string file = win::DataDir() + "/TemptbBend.tb3";
                win::EnsureDir(win::DataDir());
                std::error_code ec;
                if (std::filesystem::exists(file, ec))
                    std::filesystem::permissions(file,
                                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                                 std::filesystem::perm_options::add, ec);
                child->Save(band->Name(), file, 1);
                Bar->Load(band->Name(), file, 1);
                Band* loaded = Bar->GetBands()->Item(std::string_view(band->Name()));
                for (int i = 0; i < band->GetTools()->Count(); ++i) {
                    Tool* own = loaded->GetTools()->Item(i);
                    own->Visible(band->GetTools()->Item(i)->Visible());
                    own->Enabled(band->GetTools()->Item(i)->Enabled());
                }
                continue;
            }
            // The child lends the tools the main band lacks.
            Band* own = Bar->GetBands()->Item(std::string_view(band->Name()));
            const Variant recorded = m_dctBandTools->Item(band->Name());
            auto* names = dynamic_cast<trellis::Dictionary*>(recorded.ToObject().get());
            if (!names) vb::Raise(vb::errObjectVariableNotSet, "QELMain.MDIMain");
            const std::vector<ui::bars::ToolPtr> childTools = band->GetTools()->items();
            for (const auto& ct : childTools) {
                if (names->Exists(ct->Name())) continue;
                const std::vector<ui::bars::ToolPtr>& mine = own->GetTools()->items();
                int position;
                const bool leading = ct->PlacementStyle() == 3;
                if (leading) {
                    position = int(mine.size());
                    for (size_t i = 0; i < mine.size(); ++i) {
                        const int s = mine[i]->PlacementStyle();
                        if (s != 3 && s != 1) {
                            position = int(i);
                            break;
                        }
                    }
                } else {
                    position = -1;
                    for (size_t i = mine.size(); i-- > 0;) {
                        const int s = mine[i]->PlacementStyle();
                        if (s != 4 && s != 2) {
                            position = int(i) + 1;
                            break;
                        }
                    }
                }
                Tool* inserted = own->GetTools()->Insert(position, ct.get());
                if (!leading) inserted->PlacementStyle(0);
                if (Contains(inserted->Caption(), "编辑")) inserted->Caption("编辑(&E)");
            }
        }
        ShowOwnMenus(false);
        child->Font()->Name("宋体");
        child->Font()->Size(9);
    }
    AddViewMenu();
    Bar->RecalcLayout();
}

void MDIMain::RemoveForeignTools() {
    ui::bars::Bands* bands = Bar->GetBands();
    for (int i = bands->Count() - 1; i >= 0; --i) {
        Band* band = bands->Item(i);
        if (!m_dctBandTools->Exists(band->Name())) {
            const std::vector<ui::bars::ToolPtr> tools = band->GetTools()->items();
            bands->RemoveAt(i);
            for (const auto& t : tools) DropFromBar(*Bar, t.get());
            continue;
        }
        const Variant recorded = m_dctBandTools->Item(band->Name());
        auto* names = dynamic_cast<trellis::Dictionary*>(recorded.ToObject().get());
        if (!names) vb::Raise(vb::errObjectVariableNotSet, "QELMain.MDIMain");
        ui::bars::Tools* tools = band->GetTools();
        for (int j = tools->Count() - 1; j >= 0; --j) {
            ui::bars::ToolPtr t = tools->Item(j);
            if (names->Exists(t->Name())) continue;
            tools->RemoveAt(j);
            DropFromBar(*Bar, t.get());
        }
    }
}

// The main window's own function menus: shown while the console page is
// active, hidden while a child's menus stand in the bar.
void MDIMain::ShowOwnMenus(bool visible) {
    for (const auto& t : Bar->GetBands()->Item("mnuSystem")->GetTools()->items())
        if (Contains(t->Name(), "mnuSystem")) t->Visible(visible);
    ui::bars::Tools* menu = Bar->GetBands()->Item("Menu")->GetTools();
    for (const char* name : {"mnuBase", "mnuFunction", "mnuReport"}) menu->Item(name)->Visible(visible);
    menu->Item("mnuInit")->Visible(visible && !TEVPublic::ISBranch());
}

void MDIMain::AddViewMenu() {
    bool found = false;
    for (const auto& b : Bar->GetBands()->items())
        found = found || com::SameName(b->Name(), "mnuView") || com::SameName(b->Caption(), "查看");
    if (!found) return;
    ui::Form* child = ActiveForm();
    if (!IsSub(child)) return;
    const Variant toolbar = com::Get(com::Get(Variant(child), "ThisForm"), "ToolBar");
    vb::TryRun([&] { LayoutChildToolbar(toolbar, 2, "bndTool"); });
}

void MDIMain::LayoutChildToolbar(const Variant& toolbar, int32_t mode, const std::string& bandName) {
    (void)bandName;
    ActiveBar* bar = AsBar(toolbar);
    Band* first = nullptr;
    for (const auto& b : bar->GetBands()->items()) {
        if (b->Type() == ui::bars::BandNormal) {
            first = b.get();
            break;
        }
    }
    if (first) {
        first->Flags((first->Flags() & ~64) | 512);
        for (const auto& t : first->GetTools()->items()) {
            const bool button = t->ControlType() == ui::bars::ToolButton;
            if (mode != 0) {
                if (button) {
                    t->PlacementStyle(4);
                    t->CaptionMode(3);
                }
                t->ButtonSize(34);
            } else {
                if (button) {
                    t->PlacementStyle(0);
                    t->CaptionMode(0);
                }
                t->ButtonSize(16);
            }
        }
    }
    bar->RecalcLayout();
}

// ---------------------------------------------------------------- re-login and refresh

void MDIMain::RefreshEnvironment(bool bReLogin) {
    bool mayClose = false;
    vb::TryRun([&] { mayClose = SkinCall("QueryClose").ToBool(); });
    if (!mayClose) return;
    if (!CloseSessionWindows()) return;
    const vb::Error e = vb::TryRun([&] { RefreshSteps(bReLogin); });
    if (!Failed(e)) return;
    vb::StepRunner exit;
    exit.Step([&] { ui::MessageHelper::ShowError(e); });
    exit.Step([] { CancelLoginContext(); });
    exit.Step([this] { Unload(); });
}

bool MDIMain::CloseSessionWindows() {
    // What a window of the session shows, and what it may still do (print,
    // export, open documents), belongs to the user who opened it: every one
    // closes, not only the sub-applications. The page stays and is shown
    // again for the next user.
    auto ofSession = [this](const ui::Form* f) {
        return f != this && f->IsLoaded() && !com::SameName(f->Name(), "frmMainConsole");
    };
    vb::StepRunner steps;
    for (const ui::FormPtr& f : ui::Forms())
        if (ofSession(f.get())) steps.Step([&] { f->Unload(); });
    // A window that would not close (its user kept it open) keeps the session.
    for (const ui::FormPtr& f : ui::Forms())
        if (ofSession(f.get())) return false;
    return true;
}

void MDIMain::RefreshSteps(bool bReLogin) {
    ClearCache();
    if (bReLogin && !MMTS::Login(true, true)) CancelLoginContext();
    RefreshSystem();
    LoadSystemParameters();
    ApplyMenuRules();
    SetInitMenuState();
    ShowMainConsole();
}

void MDIMain::RefreshSystem() {
    Variant gl(Publics::CreateObjectSafe("QELJOCGLView.GLData", true));
    Variant all = true;
    com::Call(gl, "Refresh", ByRef(all));
    SysObjects::ReleaseSysObjects();
    com::Call(SysObjects::SystemProfile(), "Refresh");
    ShowStatusInfo();
    gl = Variant();
    EnableMenusByState();
}

// ---------------------------------------------------------------- services for other windows

bool MDIMain::AccessCheck(std::string& props, int32_t objectType, int32_t objectID, int32_t& mask,
                          const std::string& caller) {
    bool allowed = false;
    const vb::Error e = vb::TryRun([&] {
        Variant security = com::Call(Variant(com::ObjectFactory()), "CreateObject", "QELJOSBase.SecurityInfo");
        Variant p = props, type = Variant::Long(objectType), id = Variant::Long(objectID), m = Variant::Long(mask),
                c = caller;
        allowed = com::Call(security, "AccessCheck", ByRef(p), ByRef(type), ByRef(id), ByRef(m), true, ByRef(c))
                      .ToBool();
        props = p.Str();
        mask = m.ToLong();
    });
    if (!Failed(e)) return allowed;
    ui::MessageHelper::ShowError(e);
    return false;
}

void MDIMain::CallOnlineService(std::string& text, bool& flag) {
    int32_t product = 0;
    switch (TEVPublic::AppType()) {
        case 1: product = 100; break;
        case 2: product = 101; break;
        case 4: product = TEVPublic::ISRT() ? 103 : 102; break;
        default: return;
    }
    vb::TryRun([&] {
        Variant online(com::CreateObject("TEVOnlineUpdateLib.clsOnlineUpdate"));
        Variant t = text, code = Variant::Long(product), f = flag;
        com::Call(online, "CallOnlineService", ByRef(t), ByRef(code), ByRef(f));
        text = t.Str();
        flag = f.ToBool();
    });
}

com::Ptr<ui::Form> MDIMain::ShowPlat() {
    // The work table runs its items through the function runner and closes
    // the main window itself for its online upgrade.
    worktable::WorkTableHost host = worktable::GetWorkTableHost();
    if (!host.runFuncItem)
        host.runFuncItem = [](ui::frame::ViewItem& item) { CallFunc::RunFuncItem(Variant(&item)); };
    if (!host.runTableItem)
        host.runTableItem = [](ui::frame::ViewItem& item) { return CallFunc::RunTableItem(Variant(&item)); };
    if (!host.setNoExitQuestion) host.setNoExitQuestion = [](bool v) { NoExitQuestion(v); };
    worktable::SetWorkTableHost(host);
    return com::Ptr<ui::Form>(worktable::ShowWorkTable());
}

}  // namespace console
