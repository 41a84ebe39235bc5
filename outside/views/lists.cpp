// The list windows behind the built-in functions: each component's one
// member shows a list of the logged-in account set (an empty list, which
// says so, where the account set keeps no such data). Built once per
// component; LIST_COMPONENT picks its entry.
#include <cstring>

#include "outside/ui/datalist.h"
#include "platform/com/component.h"

#ifndef LIST_COMPONENT
#error LIST_COMPONENT names the component
#endif

namespace {

struct ListComponentSpec {
    const char* component;
    const char* member;
    outside::DataList list;
};

const ListComponentSpec& Spec() {
    static const ListComponentSpec specs[] = {
        // system maintenance: the system profile
        {"QELSysMaintain", "Show",
         {"系统参数", {"类别", "参数", "值", "说明"},
          "SELECT FCategory, FKey, FValue, FDescription FROM t_SystemProfile ORDER BY FCategory, FKey"}},
        // voucher export and voucher templates: the account set keeps no vouchers
        {"QELVchExp", "ViewVchExp", {"凭证", {"凭证字号", "日期", "摘要"}, ""}},
        {"QELGLVchTemplate", "LoadTemp", {"凭证模板", {"模板", "名称"}, ""}},
        // goods import and export: the goods it would carry (files are not offered)
        {"QELExImItem", "Show",
         {"商品", {"代码", "名称", "规格型号", "条码"},
          "SELECT FNumber, FName, FModel, FBarcode FROM t_ICItem ORDER BY FNumber"}},
    };
    for (const auto& s : specs)
        if (std::strcmp(s.component, LIST_COMPONENT) == 0) return s;
    return specs[0];
}

class ListComponent : public com::Object {
    COM_DECLARE_MEMBERS(ListComponent)
};

const com::Members* ListComponent::GetMembers() const {
    static const com::Members m = com::MakeMembers<ListComponent>({
        {Spec().member, com::Method,
         [](ListComponent&, com::Args&) {
             return outside::ShowAccountSetList(Spec().list, std::string(LIST_COMPONENT) + "." + LIST_CLASS);
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT(LIST_COMPONENT, {LIST_CLASS, com::Create<ListComponent>})
