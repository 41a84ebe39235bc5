// QELWizardExpAndImp.clsForm: the data import and export wizard. This
// installation has no import or export of data files: ShowForm says so and
// answers False.
#include "outside/ui/datalist.h"
#include "platform/com/component.h"
#include "platform/ui/msgbox.h"

namespace {

class clsForm : public com::Object {
    COM_DECLARE_MEMBERS(clsForm)
};

const com::Members* clsForm::GetMembers() const {
    static const com::Members m = com::MakeMembers<clsForm>({
        {"ShowForm", com::Method,
         [](clsForm&, com::Args&) -> com::Variant {
             outside::LoggedInAccountSet("QELWizardExpAndImp.clsForm");
             ui::MsgBox("本系统未提供数据导入导出向导，未导入或导出任何数据。", ui::vbInformation, "信息提示");
             return false;
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELWizardExpAndImp", {"clsForm", com::Create<clsForm>})
