// Goods overstock and shortage (10420): the current stock of goods against
// their lowest and highest stock.
#include "reports/stock/businessreports.h"

namespace stockrpt {

namespace {

constexpr auto kProps10420 = OneRunProperties("商品超储短缺表", 0, 10420, true);

const ColumnDef kColumns10420[] = {
    {"分店编码$", "1", "FBranchNum", true, AtHeadOffice},
    {"分店名称$", "1", "FBranchName", true, AtHeadOffice},
    {"商品编码$", "1", "FItemNum", true},
    {"商品名称$", "1", "FItemName", true},
    {"规格型号$", "1", "FModel", true},
    {"单位(基本)$", "1", "FUnitName", true},
    {"当前库存(基本)$", "2", "FQty", true},
    {"最低库存$", "2", "FLowQty", true},
    {"最高库存$", "2", "FHighQty", true},
    {"状态$", "1", "FStatus", true},
    {"需补充数量$", "2", "FAddQty", true},
    {"需处理数量$", "2", "FHandleQty", true},
    {"单位(辅助)$", "1", "FShowUnitName", false},
    {"当前库存(辅助)$", "2", "FSecQty", false},
    {"供应商编码$", "1", "FSupNum", false},
    {"供应商名称$", "1", "FSupName", true},
    {"品牌$", "1", "FBrandName", true},
};

}  // namespace

const ReportDef kRpt10420{10420, "Rpt10420", kProps10420, false, {}, kColumns10420, TitleObject::None};

}  // namespace stockrpt
