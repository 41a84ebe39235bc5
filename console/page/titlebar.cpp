// The console page's title bar: its stretched picture, the layout of the
// corner picture and the two buttons, their hover pictures, and the tools
// behind them (help, web site), with the help topic of the page's state.
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cmath>

#include "console/callfunc.h"
#include "console/page/consolelink.h"
#include "console/page/frmmainconsole.h"
#include "console/page/helpviewer.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/shell.h"

namespace console {

using namespace console::page;

namespace {

// A HIMETRIC length (0.01 mm) in whole screen pixels.
int HimetricToPixels(int himetric) {
    const float perInch = 1440.0f / float(ui::Screen::TwipsPerPixelX());
    return int(std::nearbyint(float(himetric) * perInch / 2540.0f));
}

// The topic part of the page's help text, which may begin with a module's
// own help file name.
std::string HelpTopic(const std::string& helpText) {
    std::string topic = vb::Trim(helpText);
    const std::string lower = vb::LCase(topic);
    if (const size_t chm = lower.find(".chm"); chm != std::string::npos && lower.find("::") > chm)
        topic = vb::Trim(topic.substr(chm + 4));
    return topic;
}

}  // namespace

void frmMainConsole::picTitle_Paint() {
    const ui::PicturePtr picture = picTitle->Picture();
    if (!picture || picture->IsEmpty()) return;
    const int w = HimetricToPixels(picture->Width());
    QWidget* box = picTitle->widget();
    const QRect inner = box->contentsRect();
    const int W = inner.width(), H = inner.height();
    if (W <= w) return;
    // The picture's left 501 pixels stay; its right 500 end the bar and a
    // strip of 24 from its middle fills the space between.
    const QPixmap& source = picture->Pixmap();
    QPainter p(box);
    p.translate(inner.topLeft());
    p.drawPixmap(QRect(W - 500, 0, 500, H), source, QRect(w - 500, 0, 500, H));
    p.drawPixmap(QRect(501, 0, W - 1000, H), source, QRect(501, 0, 24, H));
}

void frmMainConsole::picTitle_Resize() {
    vb::StepRunner steps;
    steps.Step([this] {
        picTop->Move(picTitle->ScaleWidth() - picTop->Width(), picTitle->ScaleHeight() - picTop->Height());
    });
    steps.Step([this] {
        ui::Image* link = imgFunc(1);
        link->Move(picTitle->ScaleWidth() - link->Width() - ui::PixelsToTwipsX(10),
                   picTitle->Top() + ui::PixelsToTwipsY(25));
    });
    steps.Step([this] {
        ui::Image* help = imgFunc(0);
        help->Move(imgFunc(1)->Left() - help->Width() - ui::PixelsToTwipsX(5), imgFunc(1)->Top());
    });
}

void frmMainConsole::imgFunc_MouseMove(int Index, int Button, int Shift, float X, float Y) {
    (void)Button;
    (void)Shift;
    (void)X;
    (void)Y;
    if (Index != HoverIndex) HoverSwapped = false;
    HoverIndex = Index;
    trCheckPosition->Enabled(true);
}

void frmMainConsole::trCheckPosition_Timer() {
    if (!imgFunc.Exists(HoverIndex)) return;
    ui::Image* button = imgFunc(HoverIndex);
    const QPoint at = picTitle->widget()->mapFromGlobal(QCursor::pos());
    const QRect r = button->widget()->geometry();
    const bool inside = at.x() >= r.left() && at.x() <= r.left() + r.width() && at.y() >= r.top() &&
                        at.y() <= r.top() + r.height();
    if (inside == HoverSwapped) return;
    // A picture file that cannot be read leaves the button as it is; the
    // hover state moves on all the same.
    std::string name = vb::Trim(button->Tag()) + (inside ? "2.GIF" : "1.GIF");
    ui::PicturePtr picture;
    vb::TryRun([&] { picture = LoadGraphic(name); });
    if (picture) button->Picture(picture);
    if (!inside) trCheckPosition->Enabled(false);
    HoverSwapped = inside;
}

void frmMainConsole::imgFunc_Click(int Index) {
    std::string action = Index == 0 ? "ShowHelp" : Index == 1 ? "TevLink" : "";
    std::string title;
    ActionTool(&action, nullptr, &title);
}

void frmMainConsole::ActionTool(std::string* sFuncName, com::Object* dct, std::string* sHelpTitle) {
    (void)dct;
    const std::string action = sFuncName ? *sFuncName : std::string();
    std::string ownTitle;
    std::string& title = sHelpTitle ? *sHelpTitle : ownTitle;
    if (action == "ShowHelp") {
        ShowHelp(title);
        return;
    }
    ShowErrorOf(vb::TryRun([&] {
        if (action != "TevLink") return;   // "ShowTip" and others: nothing
        OpenAddress(CallFunc::kTevLink, "frmMainConsole");
    }));
}

void frmMainConsole::ShowHelp(std::string& sHelpTitle) {
    // Help never stops the user: whatever fails here is passed over.
    vb::StepRunner steps;
    steps.Step([this] { CloseHelpWindow(); });
    steps.Step([&] {
        if (sHelpTitle.empty()) sHelpTitle = GetHelpFile();
    });
    steps.Step([&] {
        const std::string file = ProgramFolder() + (Env::ISBranch() ? "/TEVRetailB.chm" : "/TEVRetail.chm");
        const std::string target = JoinHelpTopic(file, HelpTopic(sHelpTitle));
        OpenHelp(target);
    });
}

std::string frmMainConsole::GetHelpFile() {
    std::string title, file;
    auto firstOf = [](ui::frame::FramePanel* panel, bool activeToo) -> ui::frame::ViewItem* {
        if (!panel) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole");
        for (const auto& it : panel->View()->Items()->items())
            if (it->Selected() || (activeToo && it->Active())) return it.get();
        return nullptr;
    };
    for (const char* key : {"SubFunction", "REMARK", "Report"})
        if (ui::frame::ViewItem* it = firstOf(PanelOf(key), true)) title = it->Data()->Item("FHelpTitle").Str();
    if (ui::frame::ViewItem* module = firstOf(PanelOf("MainFunction"), false)) {
        file = module->Data()->Item("FHelpFile").Str();
        if (title.empty()) title = module->Data()->Item("FHelpTitle").Str();
    }
    return file + title;
}

bool frmMainConsole::CloseHelpWindow() {
    CloseHelpViewers();
    CloseHelpWindows("TEV零售版联机帮助");
    ui::DoEvents();
    return true;
}

ui::PicturePtr frmMainConsole::LoadGraphic(std::string& sName) {
    const std::string path = SkinFolder() + sName;
    if (!ui::MessageHelper::FileExists(path)) return nullptr;
    return ui::LoadPicture(path);
}

}  // namespace console
