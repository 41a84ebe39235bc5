#include "viewer/core/application.h"

#include <algorithm>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "platform/ui/form.h"
#include "platform/ui/mdi.h"
#include "platform/vb/error.h"
#include "viewer/core/mrpt.h"
#include "viewer/core/viewerstate.h"

namespace viewer {

namespace {
ReportWindowFactory g_windowFactory = nullptr;

// The report window opened last, while it is open.
QPointer<QWidget>& LastWindow() {
    static QPointer<QWidget> last;
    return last;
}

// A report window opens a caption bar down and to the right of the one
// opened before it while that one is shown, back at the screen's top left
// where it would reach past the screen; the first opens where it is designed to.
void Cascade(ui::Form& window) {
    QWidget* w = window.widget();
    QWidget* last = LastWindow();
    if (w && last && last != w && last->isVisible()) {
        const QRect frame = last->frameGeometry();
        QScreen* screen = last->screen() ? last->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), frame.size());
        const int step = std::max(20, w->style()->pixelMetric(QStyle::PM_TitleBarHeight));
        QPoint at = frame.topLeft() + QPoint(step, step);
        // A window larger than the screen still steps across its first quarter.
        const QSize size = w->frameGeometry().size();
        const int roomX = std::max(area.width() - size.width(), area.width() / 4);
        const int roomY = std::max(area.height() - size.height(), area.height() / 4);
        if (at.x() - area.left() > roomX || at.y() - area.top() > roomY) at = area.topLeft();
        window.StartUpPosition(ui::vbStartUpManual);
        w->move(at);
    }
    LastWindow() = w;
}
}  // namespace

void SetReportWindowFactory(ReportWindowFactory factory) { g_windowFactory = factory; }
ReportWindowFactory GetReportWindowFactory() { return g_windowFactory; }

bool Application::IsDesign() const { return viewer::IsDesign(); }
void Application::IsDesign(bool on) { viewer::SetIsDesign(on); }

bool Application::ShowReport(const std::string& PropsStr, const com::Variant& Report) {
    SetPropsStr(PropsStr);
    if (!g_windowFactory)
        vb::Raise(vb::errCantCreateObject, kProgID, "报表窗口frmReportData尚未提供，无法显示报表。");
    com::Ptr<ui::Form> window = g_windowFactory();
    if (!window) vb::Raise(vb::errCantCreateObject, kProgID, "报表窗口frmReportData未能创建。");
    const com::Variant form(window);
    if (viewer::IsDesign()) {
        com::Call(form, "ShowReport", Report);
        window->Show(ui::vbModal);
        window->Unload();
        return false;
    }
    SetEditionIndex(modReportConst::GetProductType(PropsString_));
    window->Load();
    Cascade(*window);
    // Owned by the main window: kept above it, while it stays modeless.
    window->Show(ui::vbModeless, ui::MDIForm::Instance());
    com::Call(form, "ShowReport", Report);
    return false;
}

const com::Members* Application::GetMembers() const {
    static const com::Members m = com::MakeMembers<Application>({
        {"PropsString", com::PropGet | com::PropLet,
         [](Application& a, com::Args& args) -> com::Variant {
             if (args.size() > 0) {
                 a.PropsString(args.Value().ToString());
                 return com::Variant();
             }
             return a.PropsString();
         }},
        {"IsDesign", com::PropGet | com::PropLet,
         [](Application& a, com::Args& args) -> com::Variant {
             if (args.size() > 0) {
                 a.IsDesign(args.Value().ToBool());
                 return com::Variant();
             }
             return a.IsDesign();
         }},
        {"ShowReport", com::Method,
         [](Application& a, com::Args& args) -> com::Variant {
             return a.ShowReport(args[0].ToString(), args.Opt(1, com::Variant::Nothing()));
         }},
    });
    return &m;
}

}  // namespace viewer
