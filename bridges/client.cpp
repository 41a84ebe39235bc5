/*
 * Turns a custom report's function row into a platform report run. CallFunc checks the row's
 * parameter, fills the module state shared with modReportLyr, refuses unrecognised products and
 * hands the parameter to RunPlatformReport. The member table makes the same methods callable by
 * name.
 */
#include "bridges/client.h"

#include "bridges/modreportlyr.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

namespace bridge {

using com::Args;
using com::Variant;

void ClientApplication::CallFunc(const com::Ptr<trellis::Dictionary>& dctPara, const com::Ptr<com::Object>&) {
    if (!dctPara) vb::Raise(vb::errObjectRequired, "VOSKClient.Application");
    const std::string param = dctPara->Item("OTHERPARAM").ToString();
    // A parameter without a slash returns before the module is touched, so the state of the
    // previous call stays in place.
    if (param.find('/') == std::string::npos) return;
    modReportLyr::State& m = modReportLyr::Module();
    // This must come first: GetProductLine takes no argument and reads the string stored here. For
    // "X.Rpt/100", item 1 is "100", used as the AppID if none is present.
    m.propsString = modReportLyr::CallPropsString(*dctPara, modReportLyr::SplitItem(param, "/", 1));
    m.connectString = modReportLyr::GetPropValue(m.propsString, "ConnectString");
    m.productLine = modReportLyr::GetProductLine();
    if (m.productLine == -1) {
        ui::MsgBox("无法识别的客户端产品", ui::vbInformation, "Orvane提示");
        return;
    }
    modReportLyr::RunPlatformReport(dctPara->Item("OTHERPARAM").ToString());
}

const com::Members* ClientApplication::GetMembers() const {
    static const com::Members m = com::MakeMembers<ClientApplication>({
        {"SubID", com::PropGet, [](ClientApplication& a, Args&) -> Variant { return a.SubID(); }},
        {"GetPeriodString", com::Method, [](ClientApplication& a, Args&) -> Variant { return a.GetPeriodString(); }},
        {"OneTimeAlert", com::Method, [](ClientApplication&, Args&) -> Variant { return Variant(); }},
        {"CallFunc", com::Method, [](ClientApplication& a, Args& args) -> Variant {
             a.CallFunc(com::QueryInterface<trellis::Dictionary>(args[0]), nullptr);
             return Variant();
         }},
    });
    return &m;
}

}  // namespace bridge
