// QELLSBaseData.BaseDataManage: the retail base data. ShowBaseData(code)
// lists the data of the code: branch shops, cashiers, pay ways, member
// types, promotions, salesmen, tills; another code lists the account set's
// items of that class.
#include <string>

#include "outside/ui/datalist.h"
#include "platform/com/component.h"

namespace {

outside::DataList ListOf(int code) {
    switch (code) {
    case 46:
        return {"门店", {"代码", "名称", "地址", "电话"},
                "SELECT FNumber, FName, FAddress, FPhone FROM t_ls_branchshop ORDER BY FNumber"};
    case 49:
        return {"收银员", {"代码", "名称"}, "SELECT FNumber, FName FROM t_ls_cashier ORDER BY FNumber"};
    case 620:
        return {"付款方式", {"代码", "名称"}, "SELECT FPayWay, FPayName FROM t_pos_paymenttype ORDER BY FIndex"};
    case 621:
        return {"会员类型", {"代码", "名称", "折扣"},
                "SELECT Ftypeid, type_name, FDiscount FROM T_Pos_VipType ORDER BY Ftypeid"};
    case 622:
        return {"促销方案", {"代码", "名称", "开始日期", "结束日期"},
                "SELECT FNumber, FName, FBeginDate, FEndDate FROM t_ls_Promotion ORDER BY FNumber"};
    case 623:
        return {"营业员", {"代码", "名称"}, "SELECT FNumber, FName FROM t_ls_salesman ORDER BY FNumber"};
    case 624:
        return {"收银机", {"机号", "名称"}, "SELECT FPosNo, FName FROM t_Pos_RegPos WHERE isdelete = '0' ORDER BY FPosNo"};
    default:
        return {"基础资料", {"代码", "名称"},
                "SELECT FNumber, FName FROM t_Item WHERE FItemClassID = ? AND FDeleted = 0 ORDER BY FNumber", {code}};
    }
}

class BaseDataManage : public com::Object {
    COM_DECLARE_MEMBERS(BaseDataManage)
};

const com::Members* BaseDataManage::GetMembers() const {
    static const com::Members m = com::MakeMembers<BaseDataManage>({
        {"ShowBaseData", com::Method,
         [](BaseDataManage&, com::Args& a) {
             return outside::ShowAccountSetList(ListOf(int(a[0].ToDouble())), "QELLSBaseData.BaseDataManage");
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELLSBaseData", {"BaseDataManage", com::Create<BaseDataManage>})
