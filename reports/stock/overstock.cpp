// Goods overstock and shortage (10420): the current stock of goods against
// their lowest and highest stock.
#include "platform/trellis/dictionary.h"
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

// ---------------------------------------------------------------- filter form

const ConditionRow kRows10420[] = {
    {"分    店", true, true, nullptr, 5, " x2.FParentID=0 "},
    {"商品编码", true, true, nullptr, 4},
    {"仓库编码", true, true, nullptr, 5, nullptr, OwnBranchWarehouses},
    {"主供应商", false, true, nullptr, 8},
    {"品    牌", false, true, nullptr, 713},
};

const KeyDef kKeys10420[] = {
    {"BBranchNumber", KeyKind::BranchText, "txtItem", 0},
    {"EBranchNumber", KeyKind::BranchText, "txtItem", 1},
    {"BItemNumber", KeyKind::Text, "txtItem", 2},
    {"EItemNumber", KeyKind::Text, "txtItem", 3},
    {"BStock", KeyKind::Text, "txtItem", 4},
    {"eStock", KeyKind::Text, "txtItem", 5, "EStock"},
    {"SupNum", KeyKind::Text, "txtItem", 6},
    {"Brand", KeyKind::Text, "txtItem", 7},
    {"Show", KeyKind::Custom, nullptr},
};

}  // namespace

const ReportDef kRpt10420{10420, "Rpt10420", kProps10420, false, {}, kColumns10420, TitleObject::None};

// No date of its own; a reset leaves the boxes and the choice as they are.
const FormDef kFilter10420{"frmFilter10420", "10413", "cmlVELD", DateFrame::None, kRows10420, {}, false, false, true,
                           kKeys10420, {}, false, false, "Frame3", "frmCondition", "frmDate"};

frmFilter10420::frmFilter10420() : StockFilterForm(kFilter10420) {
    const int top = AddBand(540);
    Frame1 = Add<ui::Frame>("Frame1");
    Frame1->Move(120, top, 7200, 540);
    const struct { com::Ptr<ui::OptionButton>* button; const char* name; const char* caption; } options[] = {
        {&OpAll, "OpAll", "显示全部"}, {&OpShortage, "OpShortage", "仅显示短缺商品"}, {&OpStorage, "OpStorage", "仅显示超储商品"}};
    int left = 240;
    for (const auto& o : options) {
        *o.button = Add<ui::OptionButton>(o.name, Frame1);
        (*o.button)->Move(left, 180, 2100, 300);
        (*o.button)->Caption(o.caption);
        left += 2280;
    }
    OpAll->Value(true);
}

void frmFilter10420::SaveCustomKey(trellis::Dictionary& dict, const KeyDef& k) {
    if (std::string_view(k.key) != "Show") return;
    dict.Set(k.key, com::Variant::Integer(OpAll->Value() ? 0 : OpShortage->Value() ? 1 : 2));
}

void frmFilter10420::LoadCustomKey(trellis::Dictionary& dict, const KeyDef& k) {
    if (std::string_view(k.key) != "Show") return;
    // A missing or unknown choice leaves the buttons as they are.
    const std::string show = dict.GetValue(k.key, "").ToString();
    if (show == "0") OpAll->Value(true);
    else if (show == "1") OpShortage->Value(true);
    else if (show == "2") OpStorage->Value(true);
}

}  // namespace stockrpt
