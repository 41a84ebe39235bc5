// QELVchExp.ExpView: the voucher export view. The account set keeps no
// vouchers, so the view says that there is nothing to export.
#include "outside/ui/datalist.h"
#include "platform/com/component.h"

namespace {

class ExpView : public com::Object {
    COM_DECLARE_MEMBERS(ExpView)
};

const com::Members* ExpView::GetMembers() const {
    static const com::Members m = com::MakeMembers<ExpView>({
        {"ViewVchExp", com::Method,
         [](ExpView&, com::Args&) {
             return outside::ShowAccountSetList({"凭证", {"凭证字号", "日期", "摘要"}, ""}, "QELVchExp.ExpView");
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELVchExp", {"ExpView", com::Create<ExpView>})
