#include "viewer/core/application.h"

#include "platform/ui/form.h"
#include "platform/vb/error.h"
#include "viewer/core/mrpt.h"
#include "viewer/core/viewerstate.h"

namespace viewer {

namespace {
ReportWindowFactory g_windowFactory = nullptr;
}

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
    window->Show(ui::vbModeless);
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
