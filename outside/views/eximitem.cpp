// QELExImItem.clsExInItem: the goods that an import or export would carry.
// Show lists the account set's goods; importing and exporting files is not
// offered here.
#include "outside/ui/datalist.h"
#include "platform/com/component.h"

namespace {

class clsExInItem : public com::Object {
    COM_DECLARE_MEMBERS(clsExInItem)
};

const com::Members* clsExInItem::GetMembers() const {
    static const com::Members m = com::MakeMembers<clsExInItem>({
        {"Show", com::Method,
         [](clsExInItem&, com::Args&) {
             return outside::ShowAccountSetList({"商品", {"代码", "名称", "规格型号", "条码"},
                                                 "SELECT FNumber, FName, FModel, FBarcode FROM t_ICItem ORDER BY FNumber"},
                                                "QELExImItem.clsExInItem");
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELExImItem", {"clsExInItem", com::Create<clsExInItem>})
