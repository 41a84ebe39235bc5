// QELSysMaintain.SysFace: system maintenance. Show lists the account set's
// system profile: every parameter with its value and meaning.
#include "outside/ui/datalist.h"
#include "platform/com/component.h"

namespace {

class SysFace : public com::Object {
    COM_DECLARE_MEMBERS(SysFace)
};

const com::Members* SysFace::GetMembers() const {
    static const com::Members m = com::MakeMembers<SysFace>({
        {"Show", com::Method,
         [](SysFace&, com::Args&) {
             return outside::ShowAccountSetList(
                 {"系统参数", {"类别", "参数", "值", "说明"},
                  "SELECT FCategory, FKey, FValue, FDescription FROM t_SystemProfile ORDER BY FCategory, FKey"},
                 "QELSysMaintain.SysFace");
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELSysMaintain", {"SysFace", com::Create<SysFace>})
