// Components of services this installation does not have: the assembly
// template of the stock plug-ins and the online service. Each says so to the
// user and reports that nothing was done. Built once per component.
#include "outside/ui/datalist.h"
#include "platform/com/component.h"
#include "platform/ui/msgbox.h"

#ifndef NOSERVICE_COMPONENT
#error NOSERVICE_COMPONENT names the component
#endif

namespace {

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

}  // namespace

QEL_COMPONENT(NOSERVICE_COMPONENT, {NOSERVICE_CLASS, com::Create<NoService>})
