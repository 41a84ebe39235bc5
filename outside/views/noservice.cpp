// Components of services this installation does not have: the assembly
// template of the stock plug-ins, the online service, and the business
// components of the main menu's designed tools (period end, cost runs, the
// bill-list centre). Each says so to the user and reports that nothing was
// done. Built once per component.
#include "interfaces/ibizconsole.h"
#include "outside/ui/datalist.h"
#include "platform/com/component.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/msgbox.h"

#ifndef NOSERVICE_COMPONENT
#error NOSERVICE_COMPONENT names the component
#endif

namespace {

#ifdef NOSERVICE_BIZCONSOLE

// A business component the console runs from a menu tool: it names the
// function the user chose.
class NoService : public IBizConsole {
    COM_DECLARE_MEMBERS(NoService)
public:
    std::string SubID() override { return {}; }
    std::string GetPeriodString() override { return {}; }
    void OneTimeAlert() override {}
    void CallFunc(const com::Ptr<trellis::Dictionary>& dctPara, const com::Ptr<com::Object>&) override {
        const std::string name = dctPara ? dctPara->Item("FFuncName").Str() : std::string();
        ui::MsgBox("本系统未提供“" + name + "”功能，未作任何更改。", ui::vbInformation, "信息提示");
    }
};

const com::Members* NoService::GetMembers() const {
    static const com::Members m = com::MakeMembers<NoService>({
        {"SubID", com::PropGet, [](NoService& s, com::Args&) -> com::Variant { return s.SubID(); }},
        {"GetPeriodString", com::Method,
         [](NoService& s, com::Args&) -> com::Variant { return s.GetPeriodString(); }},
        {"OneTimeAlert", com::Method, [](NoService&, com::Args&) -> com::Variant { return {}; }},
        {"CallFunc", com::Method,
         [](NoService& s, com::Args& a) -> com::Variant {
             s.CallFunc(com::QueryInterface<trellis::Dictionary>(a[0]), nullptr);
             return {};
         }},
    });
    return &m;
}

#else

class NoService : public com::Object {
    COM_DECLARE_MEMBERS(NoService)
};

const com::Members* NoService::GetMembers() const {
    static const com::Members m = com::MakeMembers<NoService>({
        {NOSERVICE_MEMBER, com::Method,
         [](NoService&, com::Args&) -> com::Variant {
             ui::MsgBox(NOSERVICE_TEXT, ui::vbInformation, "信息提示");
             return false;
         }},
    });
    return &m;
}

#endif

}  // namespace

QEL_COMPONENT(NOSERVICE_COMPONENT, {NOSERVICE_CLASS, com::Create<NoService>})
