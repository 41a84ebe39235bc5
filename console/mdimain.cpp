// The main window's form: its design (menu bar, status bar, skin control),
// the load, activation and minimum size, and the rules by which it closes.
#include "console/mdimain.h"

#include <QApplication>
#include <QWidget>

#include <filesystem>

#include "console/mainpage.h"
#include "console/mainwin_detail.h"
#include "console/mainwin_links.h"
#include "console/menus.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/tevpublic.h"
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/helpers.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/comctl.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace console {

using com::Variant;
using mainwin::FreezePainting;
using mainwin::LocalPath;
using ui::bars::ActiveBar;
using ui::bars::Band;
using ui::bars::Tool;

namespace {

// One flag for the whole process. MDIForm_QueryUnload reads it to skip the exit question; its
// other checks still run and can refuse the close.
bool g_noExitQuestion = false;

// The window may not be resized below 1024 x 734 units (pixels at 96 dpi).
constexpr int kMinWidthUnits = 1024;
constexpr int kMinHeightUnits = 734;

// Ends in a backslash, so a file name can be appended directly. The path must go through LocalPath
// before this system's file functions see it.
std::string SkinFolder() { return ui::App::Path() + "\\Graphics\\SkinFile\\"; }

// ---------------------------------------------------------------- design

struct DesignedTool {
    const char* band;      // "" for a tool of the bar that no band shows
    // Not unique: the four Arrange tools share one name and differ by their tags "0" to "3", so a
    // lookup by name alone cannot tell them apart.
    const char* name;
    const char* caption;   // "-" for a separator
    const char* tag;
};

// The designed tools of the window, help and service bands, and the designed
// tools of the bar that no band of the main window shows. The menu bar, the
// system and report bands and the bands the menu builders fill are designed
// with the builders (menus.h).
const DesignedTool kDesignedTools[] = {
    {"mnuWindow", "Arrange", "层叠(&C)", "0"},
    {"mnuWindow", "Arrange", "水平平铺(&H)", "1"},
    {"mnuWindow", "Arrange", "垂直平铺(&V)", "2"},
    {"mnuWindow", "Arrange", "重排图标(&A)", "3"},
    {"mnuWindow", "miChildWindow", "Child Windows List", ""},

    {"mnuService", "mnuSrvKnowledgeBases", "在线知识库(&K)", ""},
    {"mnuService", "mnuSrvQAOnline", "在线留言(Q)", ""},
    {"mnuService", "miSeparator", "-", ""},
    {"mnuService", "mnuSrvRomateAssistance", "远程协助(&A)", ""},
    {"mnuService", "miSeparator", "-", ""},
    {"mnuService", "mnuSrvPatchManage", "更新管理(&P)", ""},

    {"mnuHelp", "miSeparator", "-", ""},
    {"mnuHelp", "miHContents", "帮助手册(&C)", ""},
    {"mnuHelp", "Accumulation", "学习中心(&T)", ""},
    {"mnuHelp", "miSeparator", "-", ""},
    {"mnuHelp", "TevLink", "TEV网站(&K)", ""},
    {"mnuHelp", "Tev_OnLine", "在线服务(&O)", ""},
    {"mnuHelp", "Tev_Felmar", "Felmar网(&S)", ""},
    {"mnuHelp", "miSeparator", "-", ""},
    {"mnuHelp", "About", "关于(&A)", ""},

    // Designed tools of the bar that no band of the main window shows.
    {"", "RefreshSystem", "刷新系统参数", ""},
    {"", "mnuPurHisPrice", "采购历史价格资料", ""},
    {"", "mnuSaleHisPrice", "销售历史价格资料", ""},
    {"", "mnuItemPriceData", "商品价格资料", ""},
    {"", "mnuFuncPeriodEnd", "业务期末结账", "211703,Opt21103,业务期末结账,0,0,0,Opt21103,PAZStock.Application"},
    {"", "mnuFuncCalCost", "计算成本", "211704,Opt21104,计算成本,0,0,0,Opt21104,PAZStock.Application"},
    {"", "mnuFuncReCalCost", "重算本期成本", "211705,Opt21105,重算本期成本,0,0,0,Opt21105,PAZStock.Application"},
    {"", "mnuFuncPeriodReturn", "业务反结帐", "211706,Opt21106,业务反结帐,0,0,0,Opt21106,PAZStock.Application"},
};

}  // namespace

bool NoExitQuestion() { return g_noExitQuestion; }
void NoExitQuestion(bool v) { g_noExitQuestion = v; }

// The bar is designed before Advise connects its events, so tools made here raise nothing into the
// handlers. The handlers hold this window's address, and a ToolClick argument that is no Tool
// reaches Bar_ToolClick as null.
MDIMain::MDIMain() : MDIForm("MDIMain") {
    Caption(TEVPublic::kEditionTitle);
    Bar = Add<ActiveBar>("Bar");
    DesignBar();
    Bar->Advise([this](std::string_view ev, com::Args& a) {
        if (com::SameName(ev, "ToolClick")) {
            Bar_ToolClick(dynamic_cast<Tool*>(a[0].ToObject().get()));
        } else if (com::SameName(ev, "BandOpen")) {
            Bar_BandOpen(dynamic_cast<Band*>(a[0].ToObject().get()), a[1]);
        }
    });
    sb = Add<ui::StatusBar>("sb");
    DesignStatusBar();
    sb->PanelClick = [this](ui::Panel* p) { sb_PanelClick(p); };
    // The skin control is the outside control of its ProgID, as the form
    // was designed with it.
    com::Ptr<com::Object> skin = com::CreateObject("PAZ_VELD.Chameleon");
    cmlVELD = dynamic_cast<ui::Control*>(skin.get());
    // The load, the skin change and the close all call this control, so a window without it is not
    // allowed to come into being: an object that is no ui::Control ends the constructor with a
    // type mismatch.
    if (!cmlVELD) vb::Raise(vb::errTypeMismatch, "QELMain.MDIMain", "PAZ_VELD.Chameleon");
    AddControl(cmlVELD.get(), "cmlVELD", {});
}

MDIMain::~MDIMain() = default;

// The builders' bands must exist first, as the loops below look up mnuWindow, mnuService and
// mnuHelp by name. Ids then run on without gaps: the 28 rows of the table take 101 to 128, and the
// window list starts at 129.
void MDIMain::DesignBar() {
    Menus::DesignMenuBands(*Bar);
    // Numbered apart from the tools the builders design and make.
    int32_t id = 101;
    for (const DesignedTool& d : kDesignedTools) {
        // An empty band name starts with the terminating zero, so the test sends that row to the
        // bar's own tools instead of looking up a band called "".
        Tool* t = *d.band ? Bar->GetBands()->Item(d.band)->GetTools()->Add(id++, d.name)
                          : Bar->GetTools()->Add(id++, d.name);
        // Separators leave here, before a caption or tag is set; the "-" in the table is only a
        // mark and is not shown as text.
        if (std::string_view(d.caption) == "-") {
            t->ControlType(ui::bars::ToolSeparator);
            continue;
        }
        t->Caption(d.caption);
        if (*d.tag) t->Tag(std::string(d.tag));
    }
    // The open windows, listed when the window menu opens.
    Band* windows = Bar->GetBands()->Item("mnuWindow");
    // A fixed stock of hidden tools with one shared name. The tag holds the zero-based place in
    // the list as a Long, unlike the designed tags, which are strings.
    for (int i = 0; i < kListedWindows; ++i) {
        Tool* t = windows->GetTools()->Add(id++, kWindowListTool);
        t->Tag(Variant::Long(i));
        t->Visible(false);
    }
}

void MDIMain::DesignStatusBar() {
    struct PanelDesign {
        const char* key;
        const char* text;
        const char* tip;
        int autoSize;
        int width;   // twips
    };
    static const PanelDesign kPanels[] = {
        {"Status", "就绪", "状态", ui::sbrSpring, 2400},
        {"Company", "公司", "当前账套公司名", ui::sbrContents, 2400},
        {"DBName", "帐套", "当前账套名", ui::sbrContents, 2400},
        {"period", "", "", ui::sbrContents, 2400},
        {"User", "", "用户名称", ui::sbrContents, 1500},
    };
    // MinWidth equals the designed width, so a panel that sizes to its contents does not shrink
    // below it when its text is short or empty. The Status panel springs and takes up the spare
    // room.
    for (const PanelDesign& p : kPanels) {
        ui::Panel* panel = sb->AddPanel(p.key, p.text);
        panel->ToolTipText(p.tip);
        panel->MinWidth(p.width);
        panel->Width(p.width);
        panel->AutoSize(p.autoSize);
    }
}

// ---------------------------------------------------------------- load

void MDIMain::MDIForm_Load() {
    // A failed step is shown here rather than left to the start-up, which
    // passes over it: the window then stays closable, not half built and
    // refusing every close.
    const vb::Error e = vb::TryRun([this] { LoadSteps(); });
    if (Failed(e)) {
        // Lets MDIForm_QueryUnload accept a close although m_bLoaded was not set.
        m_bLoadFailed = true;
        ui::MessageHelper::ShowError(e);
    }
}

// Runs in a fixed order and stops at the first step that raises; MDIForm_Load then shows the
// error. The skin control is started before ShowMainConsole loads bitmaps into it, and m_bLoaded
// turns true only when the console page is up.
void MDIMain::LoadSteps() {
    LoadSystemParameters();
    com::Call(Variant(cmlVELD), "StartSkin", true);
    com::Let(Variant(cmlVELD), "SkinMode", int32_t(12));
    m_bLoaded = false;
    m_lAppType = TEVPublic::AppType();
    Caption(TEVPublic::AppName());
    ShowStatusInfo();
    LoadMenus();
    // A console entered by another program may run with per-user settings
    // it cannot write; the view flag is not worth stopping the load for.
    vb::TryRun([] { trellis::SaveSetting("UDA", "ToolBar", "ViewFlag", "1"); });
    // The result is dropped on purpose: the call is made so that the service object exists and is
    // published before the console page is shown.
    links::GetMainService();
    ApplyMenuRules();
    ShowMainConsole();
    // Pending events are handled while m_bLoaded is still false, so a close request waiting among
    // them is refused rather than taking the window down in the middle of its load.
    ui::DoEvents();
    m_bLoaded = true;
    // Comes after m_bLoaded is set, so the window already counts as loaded while the log message
    // is open.
    CheckLogCount();
}

void MDIMain::ShowMainConsole() {
    {
        // Painting stays off only inside this block. It comes back before DoEvents below, so the
        // finished window can be drawn, and also when a step in the block raises.
        FreezePainting freeze(widget());
        // Must be set before LoadUserMainSetting, which runs its statements through this
        // connection.
        m_cnnSession = CurrentConnection();
        if (!m_cnnSession) vb::Raise(vb::errObjectVariableNotSet, "QELMain.MDIMain", "尚未登录账套，没有账套连接。");
        LoadUserMainSetting();
        // Null keeps the current skin name. ApplySkin shows its own errors and does not pass them
        // on, so a missing skin folder does not stop the page from being loaded.
        ApplySkin(nullptr);
        com::Ptr<ui::Form> page = ConsolePage();
        page->Load();
        page->Show(ui::vbModeless);
        ConsolePageFollowsLogin();
    }
    ui::DoEvents();
    MDIForm_Resize();
    const int32_t frame = SkinCall("FrameWindow").ToLong();
    if (frame != 0 && widget()) widget()->update();
}

// Makes sure the user has a row in t_UserMainIsShow. The selected columns are constants, so the
// query only tells whether the row exists. A user 5 without one gets a copy of the row of user
// 16394 and is looked up again; user 16394 itself gets a row of fixed values instead, having no
// other to copy.
void MDIMain::LoadUserMainSetting() {
    // The id passes through a Long, so the text joined into the statements below can only be a
    // whole number.
    const int32_t userID = Variant(MMTS::GetPropValue(MMTS::PropsString(), "UserID", ";")).ToLong();
    const std::string user = std::to_string(userID);
    auto rs = m_cnnSession->Execute(
        "Select '' as FSkinSchema,0 as FDefaultEnterTable from t_UserMainIsShow where FUserID=" + user);
    if (rs->Eof()) {
        if (userID != 16394) {
            m_cnnSession->Execute("insert t_UserMainIsShow(FUserID,FSubFNCString,FSeperaterPos) select " + user +
                                  ",FSubFNCString,FSeperaterPos from t_UserMainIsShow where FUserID =16394");
        } else {
            m_cnnSession->Execute(
                "insert t_UserMainIsShow(FUserID,FSubFNCString,FSeperaterPos) select "
                "16394,'(0,1,2,3,4,5,6,11,14,17,18,19)',4");
        }
        rs = m_cnnSession->Execute(
            "Select ''as FSkinSchema,0 as FDefaultEnterTable from t_UserMainIsShow where FUserID=" + user);
        // Without a row of the template user there is nothing to copy.
        if (rs->Eof())
            vb::Raise(3021, "QELMain.MDIMain",
                      "无法建立用户 " + user + " 的主控台设置：模板用户 16394 没有主控台设置。");
    }
    m_sSkinName = "";
}

// With a tool, its Description becomes the current skin name; with null the name stays as it is.
// The frame bitmap goes to the skin control first, then the page is told the name. A failure is
// shown here and the caller carries on.
void MDIMain::ApplySkin(Tool* skinTool) {
    const vb::Error e = vb::TryRun([&] {
        if (skinTool) m_sSkinName = skinTool->Description();
        const std::string skinName = m_sSkinName;
        const std::string folder = SkinFolder();
        // The folder is tested with slashes, but the skin control is handed the path with its
        // backslashes.
        if (!std::filesystem::is_directory(LocalPath(folder)))
            vb::Raise(76, "QELMain.MDIMain", "路径未找到：" + LocalPath(folder));
        com::Call(Variant(cmlVELD), "LoadFrameBitmap", folder + "Form.bmp");
        com::Call(Variant(ConsolePage()), "ChangeSkin", skinName);
    });
    if (Failed(e)) ui::MessageHelper::ShowError(e);
}

void MDIMain::CheckLogCount() {
    // Errors, such as a log server that cannot be created, are shown here and go no further, so
    // they cannot turn a completed load into a failed one. A count of zero shows nothing.
    const vb::Error e = vb::TryRun([] {
        Variant log = com::Call(Variant(com::ObjectFactory()), "CreateObject", "QELJOSBase.LogServer");
        const int32_t count = com::Call(log, "GetLogCount", MMTS::PropsString()).ToLong();
        if (count > 0) {
            const std::string crlf = "\r\n";
            ui::MessageHelper::ShowText("该账套的日志记录已经达到" + std::to_string(count) + "条，" + crlf +
                                        "日志记录太多将影响操作性能。" + crlf + "请通知相关用户按以下步骤进行处理：" +
                                        crlf + "1.进入上机日志界面。" + crlf + "2.引出日志记录进行备份。" + crlf +
                                        "3.清除日志记录。");
        }
    });
    if (Failed(e)) ui::MessageHelper::ShowError(e);
}

// Calls a member of the skin control by name, without arguments. The caller converts the result to
// the type it expects, as with FrameWindow to a Long and QueryClose to a Boolean.
Variant MDIMain::SkinCall(const char* member) { return com::Call(Variant(cmlVELD), member); }

// Reads the connection from the current context afresh at each call. The result can be null, so it
// must be tested before use, as ShowMainConsole does.
com::Ptr<ado::Connection> MDIMain::CurrentConnection() {
    Variant holder(com::CreateObject("QELAppContext.Holder"));
    return com::QueryInterface<ado::Connection>(com::Get(com::Get(holder, "CurrentContext"), "Connection"));
}

// ---------------------------------------------------------------- activation and size

void MDIMain::MDIForm_Activate() { sb->Refresh(); }

void MDIMain::MDIForm_Resize() {
    vb::StepRunner steps;
    steps.Step([this] {
        // Only a window in its normal state is corrected; a minimized or maximized one keeps the
        // size its state gives it.
        if (WindowState() != ui::vbNormal) return;
        // Twips for one design unit. With 15 twips per pixel and a factor of 1 the minimum is
        // 15360 by 11010; with a unit of 18.75 the height comes to 13762.5 and the added half
        // rounds it to 13763.
        const double unit = ui::Screen::TwipsPerPixelX() * TEVPublic::GetDpiFactor(0, true);
        const int minHeight = int(kMinHeightUnits * unit + 0.5);
        const int minWidth = int(kMinWidthUnits * unit + 0.5);
        if (minHeight > Height()) Height(minHeight);
        if (minWidth > Width()) Width(minWidth);
    });
}

// ---------------------------------------------------------------- closing

void MDIMain::MDIForm_QueryUnload(int& Cancel, int& UnloadMode) {
    (void)UnloadMode;
    // While the load runs, a close is refused without a question. Once it has completed or failed,
    // the checks below decide.
    if (!m_bLoaded && !m_bLoadFailed) {
        Cancel = 1;
        return;
    }
    // With the flag set the question is not asked at all, because the second half of the test is
    // not evaluated.
    if (!NoExitQuestion() && !ui::MessageHelper::AskYesNo("是否确认退出" + TEVPublic::AppName() + "？")) {
        Cancel = 1;
        return;
    }
    // The skin control has the last word. Other windows are closed only after this point, so a
    // refused exit leaves them open.
    if (!SkinCall("QueryClose").ToBool()) {
        Cancel = 1;
        return;
    }
    // The console's ordinary modeless windows (not the MDI children, which
    // close with the frame) are asked to close, as the user would.
    for (const ui::FormPtr& f : ui::Forms()) {
        if (f.get() == this || f->MDIChild() || !f->IsLoaded()) continue;
        f->Unload(ui::vbFormControlMenu);
    }
}

void MDIMain::MDIForm_Unload(int& Cancel) {
    (void)Cancel;
    // The session, timer and cache are dealt with before the leftover windows are closed, and the
    // skin is released as the last step.
    vb::StepRunner steps;
    steps.Step([] { MMTS::Login(false, false); });
    steps.Step([this] { StopTimerService(); });
    steps.Step([this] { ClearCache(); });
    steps.Step([this] {
        m_dctBandTools = nullptr;
        m_dctToolIDs = nullptr;
    });
    steps.Step([] { Publics::CloseOfflineSyncWindow(); });
    steps.Step([] { Publics::KillClientCacheProcess(); });
    steps.Step([this] {
        // Required by the signature; its value is not used here.
        bool done = false;
        CloseWindowsByCaption("数据传输", done);
        CloseWindowsByCaption("日结", done);
    });
    steps.Step([this] { SkinCall("ReleaseSkin"); });
    // Nothing holds the window once it is unloaded: it ends here, not when
    // the last reference happens to go, which may be during a later load.
    MDIForm_Terminate();
}

void MDIMain::MDIForm_Terminate() {
    // The error is not looked at: the window is already going, and a failed release must not raise
    // out of the unload.
    vb::TryRun([] { TEVPublic::ReleaseAppEnvironment(); });
}

void MDIMain::CloseWindowsByCaption(const std::string& text, bool& result) {
    // Every top-level window of the console whose title holds the text; the
    // list is taken first, as each close may change it.
    std::vector<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows.push_back(w);
    for (QWidget* w : windows) {
        // An earlier close may have destroyed this window. The pointer is looked up in the live
        // list before anything is read through it.
        if (!QApplication::topLevelWidgets().contains(w)) continue;
        const std::string title = w->windowTitle().toStdString();
        // Letter case is ignored, and the text may stand anywhere in the title. InStr counts from
        // 1, so 0 means not found. Windows without a title are passed over.
        if (title.empty() || vb::InStr(1, title, text, vb::vbTextCompare) == 0) continue;
        ui::Form* form = nullptr;
        for (const ui::FormPtr& f : ui::Forms())
            if (f->widget() == w) form = f.get();
        // A window that belongs to a form is closed through the form, so that its own unload
        // handling runs; a bare widget is just closed.
        if (form) form->Unload(ui::vbFormControlMenu);
        else w->close();
        // Lets the effects of this close run before the list is checked for the next window.
        ui::DoEvents();
    }
    // Set even when no window matched: it tells that the pass is over, not that something was
    // closed.
    result = true;
    ui::DoEvents();
}

void MDIMain::StopTimerService() { links::StopTimerService(); }

void MDIMain::ClearCache() { links::ClearProcessCache(); }

// ---------------------------------------------------------------- late binding

const com::Members* MDIMain::MainMembers() {
    using com::Args;
    // Built once, on first use, and shared by all instances. The number closing each entry is its
    // member id, so both halves of PeriodString carry 10. The members of MDIForm are handed in as
    // the base table.
    static const com::Members m = com::MakeMembers<MDIMain>(
        {
            {"Bar_ToolClick", com::Method,
             [](MDIMain& f, Args& a) -> Variant {
                 f.Bar_ToolClick(dynamic_cast<Tool*>(a[0].ToObject().get()));
                 return Variant();
             },
             1},
            {"AccessCheck", com::Method,
             [](MDIMain& f, Args& a) -> Variant {
                 std::string props = a[0].ToString();
                 int32_t mask = a[3].ToLong();
                 const bool r = f.AccessCheck(props, a[1].ToLong(), a[2].ToLong(), mask, a.Opt(4, "").ToString());
                 // AccessCheck works on local copies. They go back only into arguments the caller
                 // passed by reference; the others are left as they were.
                 if (a.IsByRef(0)) a[0] = props;
                 if (a.IsByRef(3)) a[3] = mask;
                 return r;
             },
             2},
            {"NotifyActiveForm", com::Method,
             [](MDIMain& f, Args& a) -> Variant {
                 f.NotifyActiveForm(dynamic_cast<ui::Form*>(a[0].ToObject().get()));
                 return Variant();
             },
             3},
            {"RefreshEnvironment", com::Method,
             [](MDIMain& f, Args& a) -> Variant {
                 f.RefreshEnvironment(a.Opt(0, false).ToBool());
                 return Variant();
             },
             4},
            {"RefreshSystem", com::Method,
             [](MDIMain& f, Args&) -> Variant {
                 f.RefreshSystem();
                 return Variant();
             },
             5},
            {"SetModuleAndPeriod", com::Method,
             [](MDIMain& f, Args& a) -> Variant {
                 f.SetModuleAndPeriod(a[0].Str(), a[1].Str(), a[2].ToLong());
                 return Variant();
             },
             6},
            {"SetStatusString", com::Method,
             [](MDIMain& f, Args& a) -> Variant {
                 f.SetStatusString(a[0].Str());
                 return Variant();
             },
             7},
            {"SetToolBar", com::Method,
             [](MDIMain& f, Args& a) -> Variant {
                 // A call without an argument passes Nothing.
                 f.SetToolBar(a.Opt(0, Variant::Nothing()));
                 return Variant();
             },
             8},
            {"CallOnlineService", com::Method,
             [](MDIMain& f, Args& a) -> Variant {
                 std::string text = a[0].Str();
                 bool flag = a[1].ToBool();
                 f.CallOnlineService(text, flag);
                 if (a.IsByRef(0)) a[0] = text;
                 if (a.IsByRef(1)) a[1] = flag;
                 return Variant();
             },
             9},
            {"PeriodString", com::PropGet,
             [](MDIMain& f, Args&) -> Variant { return f.PeriodString(); }, 10},
            {"PeriodString", com::PropLet,
             [](MDIMain& f, Args& a) -> Variant {
                 f.PeriodString(a.Value().Str());
                 return Variant();
             },
             10},
            {"ShowPlat", com::Method, [](MDIMain& f, Args&) -> Variant { return Variant(f.ShowPlat()); }, 11},
        },
        MDIForm::MDIMembers());
    return &m;
}

const com::Members* MDIMain::GetMembers() const { return MainMembers(); }

// ---------------------------------------------------------------- the start-up's entry

void ShowMDIMain() {
    // Modeless, so this returns while the window stays open.
    auto main = com::New<MDIMain>();
    main->Show(ui::vbModeless);
}

// Gives null both when there is no MDI window and when it is not loaded, so callers need a single
// test.
ui::MDIForm* MainWindow() {
    ui::MDIForm* f = ui::MDIForm::Instance();
    return f && f->IsLoaded() ? f : nullptr;
}

// The cast passes a null through and also gives null for an MDI window of another class.
MDIMain* MainForm() { return dynamic_cast<MDIMain*>(MainWindow()); }

}  // namespace console
