// QELGLVchTemplate.VchView: the voucher templates. The account set keeps
// none, and the view says so.
#include "outside/ui/datalist.h"
#include "platform/com/component.h"

namespace {

class VchView : public com::Object {
    COM_DECLARE_MEMBERS(VchView)
};

const com::Members* VchView::GetMembers() const {
    static const com::Members m = com::MakeMembers<VchView>({
        {"LoadTemp", com::Method,
         [](VchView&, com::Args&) {
             return outside::ShowAccountSetList({"凭证模板", {"模板", "名称"}, ""}, "QELGLVchTemplate.VchView");
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELGLVchTemplate", {"VchView", com::Create<VchView>})
