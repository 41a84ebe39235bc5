// The console page: its design, loading, activation, layout, keys, skin,
// bill search and unloading, and the catalogue record sets of the user's
// modules and of the edition's functions.
#include "console/page/frmmainconsole.h"

#include <cctype>
#include <string_view>

#include "console/page/consolelink.h"
#include "console/page/frmremark.h"
#include "console/page/pictures.h"
#include "platform/ado/ado.h"
#include "platform/ui/app.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/small/common.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/error.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace console {

using namespace console::page;
using com::Variant;

namespace {

constexpr const char* kProductID = "R7R008R001";
constexpr const char* kProductVersion = "4.2";
// The page's least size (pixels), within the work area of the main window
// at its least size with a window frame around it.
constexpr int kLeastWidth = 980, kLeastHeight = 600;

ui::PicturePtr Stored(const QImage& img) { return com::New<ui::Picture>(QPixmap::fromImage(img)); }

int Px(int twips) { return ui::TwipsToPixelsX(twips); }
int TwX(int px) { return ui::PixelsToTwipsX(px); }
int TwY(int px) { return ui::PixelsToTwipsY(px); }

// The user's module list as it may stand in the module query: a
// parenthesised list of module numbers, written back in its plain form. Any
// other text is refused, so that nothing stored in the list becomes SQL.
std::string ModuleList(std::string_view text) {
    std::string out = "(";
    size_t i = 0;
    auto blanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    auto refuse = [&]() -> std::string {
        vb::Raise(vb::errInvalidProcedureCall, "frmMainConsole",
                  "用户的业务模块设置无效（应为括号内以逗号分隔的模块编号）：" + std::string(text));
    };
    blanks();
    if (i >= text.size() || text[i] != '(') return refuse();
    ++i;
    for (bool first = true;; first = false) {
        blanks();
        const size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i == start || i - start > 9) return refuse();
        if (!first) out += ',';
        out += std::string(text.substr(start, i - start));
        blanks();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        break;
    }
    if (i >= text.size() || text[i] != ')') return refuse();
    ++i;
    blanks();
    if (i != text.size()) return refuse();
    return out + ")";
}

}  // namespace

void frmMainConsole::ShowErrorOf(const vb::Error& e) {
    if (e.Number() != 0 || !e.Description().empty()) ui::MessageHelper::ShowError(e);
}

frmMainConsole::frmMainConsole() : Form("frmMainConsole") {
    MDIChild(true);
    Caption("主控台");
    KeyPreview(true);
    ClientSize(TwX(1024), TwY(700));
    // The main window at its least size (a screen of 1024 x 768) shows the
    // whole page: its panels scroll their own items. In a smaller work area
    // (larger fonts) the page scrolls rather than cut off its lists.
    ui::ScrollWhenSmaller(*this, TwX(kLeastWidth), TwY(kLeastHeight));
    // The page is the main window's home, kept maximised: 层叠 and the
    // tilings arrange the function windows over it.
    ui::StayMaximised(*this);

    picTitle = Add<ui::PictureBox>("picTitle");
    picTitle->BorderStyle(0);
    picTitle->Align(ui::vbAlignTop);
    picTitle->Height(TwY(120));
    picTitle->Picture(Stored(TitlePicture()));
    picTitle->Paint = [this] { picTitle_Paint(); };
    picTitle->Resize = [this] { picTitle_Resize(); };

    picTop = Add<ui::PictureBox>("picTop", picTitle);
    picTop->BorderStyle(0);
    picTop->Move(TwX(1024 - 180), TwY(120 - 52), TwX(180), TwY(52));
    picTop->Picture(Stored(TopPicture()));

    imgFunc = Array<ui::Image>("imgFunc");
    const ui::PicturePtr pointer = Stored(ButtonPointer());
    for (int i : {0, 1}) {
        ui::Image* img = imgFunc.Add(i, picTitle);
        img->Tag(i == 0 ? "ShowHelp" : "TevLink");
        img->Picture(Stored(ButtonPicture(i, false)));
        img->MousePointer(ui::vbCustom);
        img->MouseIcon(pointer);
    }
    imgFunc.On(&ui::Image::Click, [this](int Index) { imgFunc_Click(Index); });
    imgFunc.On(&ui::Image::MouseMove,
               [this](int Index, int Button, int Shift, float X, float Y) { imgFunc_MouseMove(Index, Button, Shift, X, Y); });

    CloudSearch = Add<ui::small::CloudSearch>("CloudSearch", picTitle);
    CloudSearch->Move(TwX(416), TwY(36), TwX(329), TwY(32));

    dfConsole = Add<ui::frame::PlatFrame>("dfConsole");
    dfConsole->FrameTypeID(1);
    dfConsole->FixLayout(true);
    dfConsole->AsPlugInTest(false);
    dfConsole->IsAppPlat(false);
    dfConsole->BandMargin(4);
    dfConsole->BackPicStyle(3);
    dfConsole->Font()->Name("宋体");
    dfConsole->Font()->Size(9);
    dfConsole->Advise([this](std::string_view name, com::Args& args) { dfConsole_Event(name, args); });

    // Over the frame: it covers the diagram while module 16 is selected.
    CloudView = Add<ui::small::CloudView>("CloudView");

    tmrOperation = Add<ui::Timer>("tmrOperation");
    tmrOperation->Interval(500);
    tmrOperation->Enabled(false);
    tmrOperation->TimerEvent = [this] { tmrOperation_Timer(); };

    trCheckPosition = Add<ui::Timer>("trCheckPosition");
    trCheckPosition->Interval(10);
    trCheckPosition->Enabled(false);
    trCheckPosition->TimerEvent = [this] { trCheckPosition_Timer(); };
}

frmMainConsole::~frmMainConsole() = default;

void frmMainConsole::Form_Load() {
    ShowErrorOf(vb::TryRun([this] {
        const Session session = CurrentSession();
        Connection = session.connection;
        UserID = session.userId;
        ChildFunctionPicture = ui::LoadPicture(SkinFolder() + "ico_jt2.bmp");
        LoadUserModules();
        dfConsole->FramePicture(SkinFolder() + "Frame.bmp");
        dfConsole->HostProps(session.contextText + ";ProductID=" + kProductID + ";ProductVersion=" + kProductVersion);
        dfConsole->Initialize();
        CloudSearch->BoundPanel = Variant(static_cast<com::Object*>(PanelOf("MainFunction")));
        CloudView->BoundFrame = Variant(static_cast<com::Object*>(dfConsole.get()));
        com::Call(Variant(static_cast<com::Object*>(CloudView.get())), "Start");
        LoadUserModules();
    }));
}

// The page reads through the session's connection, and a re-login (to
// another account set, as another user) gives the session a new one and may
// close the old: before it reads, the page takes the current session and,
// when that changed, the new user's modules. True when the module list was
// filled anew.
bool frmMainConsole::FollowSession() {
    const Session session = CurrentSession();
    if (session.connection == Connection && session.userId == UserID) return false;
    Connection = session.connection;
    UserID = session.userId;
    dfConsole->HostProps(session.contextText + ";ProductID=" + kProductID + ";ProductVersion=" + kProductVersion);
    if (ui::frame::FramePanel* modules = PanelOf("MainFunction")) ReloadModules(*modules);
    else LoadUserModules();
    return true;
}

void frmMainConsole::LoadUserModules() {
    try {
        if (!Connection) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole", "没有账套连接");
        com::Ptr<ado::Recordset> rs = Connection->Execute(
            "select FUserID,FSubFNCString,FSeperaterPos from t_UserMainIsShow where FUserID = " + std::to_string(UserID));
        if (rs && rs->State() != 0 && !rs->Eof()) {
            const std::string appType = std::to_string(Env::AppType());
            const std::string modules = ModuleList(rs->Value("FSubFNCString").Str());
            ModuleRows = Connection->Execute("Select * From t_MF_SubModule Where FAppType = " + appType +
                                             " and (FModuleID=16 or FModuleID in " + modules + ")" + " Order By FPosition");
            FunctionRows = Connection->Execute(
                "Select a.*,b.* From t_MF_FuncInfo a inner join t_MF_ModuleFunc b on a.FFuncID=b.FFuncID Where  b.FAppType = " +
                appType + " Order By b.FModuleID, b.FIndex");
        }
    } catch (const std::exception&) {
        ModuleRows = nullptr;
        FunctionRows = nullptr;
        const vb::Error e = vb::CaughtError();
        vb::Raise(e.Number(), "frmMainConsole", e.Description());
    }
}

void frmMainConsole::Form_Activate() {
    WatchWindowState();
    ShowErrorOf(vb::TryRun([this] { FollowSession(); }));
    ShowErrorOf(vb::TryRun([this] {
        ui::MDIForm* main = ui::MDIForm::Instance();
        if (main && main->ActiveForm() == this) {
            com::Call(Variant(static_cast<com::Object*>(main)), "SetToolBar", Variant::Nothing());
            main->Caption(Env::AppName());
            if (WindowState() != ui::vbMaximized) WindowState(ui::vbMaximized);
        }
        if (ui::frame::FramePanel* modules = PanelOf("MainFunction"))
            if (ui::frame::ViewItem* selected = modules->View()->Items()->SelectedItem()) ShowModulePeriod(*selected);
    }));
}

void frmMainConsole::FollowLogin() {
    ShowErrorOf(vb::TryRun([this] {
        FollowSession();
        if (!IsActiveChild()) return;
        if (ui::frame::FramePanel* modules = PanelOf("MainFunction"))
            if (ui::frame::ViewItem* selected = modules->View()->Items()->SelectedItem()) ShowModulePeriod(*selected);
    }));
}

void frmMainConsole::Form_Resize() {
    // Each step on its own: a minimised page fails some and not others.
    vb::StepRunner steps;
    steps.Step([this] {
        dfConsole->Move(0, picTitle->Height(), ScaleWidth(), ScaleHeight() - picTitle->Height());
    });
    int x = 0, top = 0;
    steps.Step([&] {
        ui::frame::FramePanel* flow = PanelOf("SubFunction");
        if (!flow) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole");
        x = flow->ContentLeft();
        top = Px(dfConsole->Top()) - 52;
    });
    steps.Step([&] {
        CloudView->Move(TwX(x), TwY(top), ScaleWidth() - TwX(x), ScaleHeight() - TwY(top));
    });
    KeepMaximised();
}

// The page is kept maximised while it is the main window's active child: a
// page restored while it is active is maximised again once the change is
// done. A minimised page stays so.
void frmMainConsole::KeepMaximised() {
    if (WindowState() != ui::vbNormal || !IsActiveChild()) return;
    QPointer<QWidget> alive(widget());
    QTimer::singleShot(0, widget(), [this, alive] {
        if (!alive || !IsLoaded()) return;
        vb::TryRun([this] {
            if (WindowState() == ui::vbNormal && IsActiveChild()) WindowState(ui::vbMaximized);
        });
    });
}

// The page's window in the main window: its state changes (the user
// restores it) call for the page's keeping maximised, also where the page,
// scrolled at its least size, is not resized with its window.
void frmMainConsole::WatchWindowState() {
    if (watching_) return;
    for (QWidget* w = widget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            watching_ = true;
            QObject::connect(sub, &QMdiSubWindow::windowStateChanged, widget(),
                             [this](Qt::WindowStates, Qt::WindowStates) { KeepMaximised(); });
            return;
        }
    }
}

bool frmMainConsole::IsActiveChild() {
    ui::MDIForm* main = ui::MDIForm::Instance();
    return main && main->ActiveForm() == this;
}

void frmMainConsole::Form_KeyDown(int& KeyCode, int& Shift) {
    (void)Shift;
    ShowErrorOf(vb::TryRun([&] {
        if (KeyCode != 112) return;   // F1
        std::string action = "ShowHelp", title;
        ActionTool(&action, nullptr, &title);
        KeyCode = 0;
    }));
}

void frmMainConsole::Form_KeyUp(int& KeyCode, int& Shift) {
    ShowErrorOf(vb::TryRun([&] {
        if (KeyCode != 121 || Shift != ui::vbAltMask) return;   // Alt+F10 goes to the main menu bar
        ui::MDIForm* main = ui::MDIForm::Instance();
        if (!main) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole", "主窗口未加载");
        Variant code(KeyCode), shift(Shift);
        com::Call(com::Get(Variant(static_cast<com::Object*>(main)), "Bar"), "OnKeyUp", com::ByRef(code),
                  com::ByRef(shift));
        KeyCode = code.ToLong();
        Shift = shift.ToLong();
    }));
}

void frmMainConsole::Form_Unload(int& Cancel) {
    (void)Cancel;
    vb::TryRun([] { frmRemark::UnloadInstance(); });
    ModuleRows = nullptr;
    FunctionRows = nullptr;
    Connection = nullptr;
    ChildFunctionPicture = nullptr;
}

void frmMainConsole::tmrOperation_Timer() { tmrOperation->Enabled(false); }

void frmMainConsole::ChangeSkin(const std::string& sSkinName) {
    (void)sSkinName;   // every skin uses the one frame picture
    vb::TryRun([this] { dfConsole->FramePicture(SkinFolder() + "Frame.bmp"); });
}

void frmMainConsole::SearchBill(const std::string& sText, int32_t Index) {
    (void)Index;
    SearchKeyWord(sText);
}

ui::frame::FramePanel* frmMainConsole::PanelOf(const char* key) const { return dfConsole->Item(key); }

void frmMainConsole::dfConsole_Event(std::string_view name, com::Args& args) {
    auto panel = [&]() -> ui::frame::FramePanel* {
        return args.size() > 0 && args[0].IsObject() ? dynamic_cast<ui::frame::FramePanel*>(args[0].RawObject().get())
                                                     : nullptr;
    };
    if (name == "PanelSetup") dfConsole_PanelSetup(panel());
    else if (name == "PanelItemsNeeded") dfConsole_PanelItemsNeeded(panel());
    else if (name == "PanelPaint") dfConsole_PanelPaint(panel(), args.size() > 1 ? args[1].ToLong() : 0);
    else if (name == "ItemClick") {
        auto* item = args.size() > 1 && args[1].IsObject()
                         ? dynamic_cast<ui::frame::ViewItem*>(args[1].RawObject().get())
                         : nullptr;
        dfConsole_ItemClick(panel(), item, args.size() > 2 ? args[2].ToLong() : 0);
    }
}

const com::Members* frmMainConsole::GetMembers() const {
    static const com::Members m = com::MakeMembers<frmMainConsole>({
        {"LoadGraphic", com::Method, [](frmMainConsole& f, com::Args& a) -> Variant {
             std::string name = a[0].ToString();
             ui::PicturePtr p = f.LoadGraphic(name);
             if (a.IsByRef(0)) a[0] = name;
             return Variant(static_cast<com::Object*>(p.get()));
         }},
        {"GetHelpFile", com::Method, [](frmMainConsole& f, com::Args&) -> Variant { return f.GetHelpFile(); }},
        {"ActionTool", com::Method, [](frmMainConsole& f, com::Args& a) -> Variant {
             std::string name = a.Opt(0, "").ToString(), title = a.Opt(2, "").ToString();
             const Variant dct = a.Opt(1, Variant::Nothing());
             f.ActionTool(&name, dct.IsObject() ? dct.RawObject().get() : nullptr, &title);
             if (a.IsByRef(0)) a[0] = name;
             if (a.IsByRef(2)) a[2] = title;
             return {};
         }},
        {"ChangeSkin", com::Method, [](frmMainConsole& f, com::Args& a) -> Variant {
             f.ChangeSkin(a.Opt(0, "").ToString());
             return {};
         }},
        {"SearchBill", com::Method, [](frmMainConsole& f, com::Args& a) -> Variant {
             f.SearchBill(a[0].ToString(), a.Opt(1, 0).ToLong());
             return {};
         }},
        {"WriteMGLog", com::Method, [](frmMainConsole& f, com::Args&) -> Variant { f.WriteMGLog(); return {}; }},
    }, Form::BaseMembers());
    return &m;
}

}  // namespace console
