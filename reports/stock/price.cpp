// Goods price information (10415): the goods with their basic prices, as the
// system profile lets a branch see them, and one price per member type.
#include <string>
#include <vector>

#include "platform/com/factory.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "report_framework/component.h"
#include "report_framework/rptfunctions.h"
#include "reports/stock/businessreports.h"

namespace stockrpt {

using com::Variant;

namespace {

constexpr auto kProps10415 = OneRunProperties("商品价格信息表", 0, 10909, false);

const ColumnDef kColumns10415[] = {
    {"商品编码$", "1", "Fnumber", true},
    {"商品名称$", "1", "Fname", true},
    {"商品主条码$", "1", "Fbarcode", true},
    {"单位编码$", "1", "FunitNumber", false},
    {"单位名称$", "1", "FunitName", true},
    {"分店编码$", "1", "Fbranchno", false, AtHeadOffice},
    {"分店名称$", "1", "Fbranchname", true, AtHeadOffice},
};

// The basic prices; the group's caption goes on its first column.
const ColumnDef kPurchasePrice{"", "4", "FpurchPrice", true, nullptr, nullptr, "进货价"};
const ColumnDef kRetailPrices[] = {
    {"", "4", "FretailPrice", true, nullptr, nullptr, "零售价"},
    {"", "4", "FvipPrice", true, nullptr, nullptr, "会员价"},
};
const ColumnDef kTradePrice{"", "4", "FsalePrice", true, nullptr, nullptr, "批发价"};
const ColumnDef kPriceTail[] = {
    {"", "4", "FminsalePrice", true, nullptr, nullptr, "最低售价"},
    {"", "4", "FVIPsalePrice", true, nullptr, nullptr, "VIP客户价"},
    {"", "4", "FsalePrice1", true, nullptr, nullptr, "一级客户价"},
    {"", "4", "FsalePrice2", true, nullptr, nullptr, "二级客户价"},
    {"", "4", "FsalePrice3", true, nullptr, nullptr, "三级客户价"},
    {"", "4", "FsalePrice4", true, nullptr, nullptr, "四级客户价"},
    {"", "4", "FsalePrice5", true, nullptr, nullptr, "五级客户价"},
};

// A group caption over n columns: the name and "+|" for every further column.
std::string GroupCaption(const std::string& name, size_t columns) {
    std::string caption = name;
    for (size_t i = 1; i < columns; ++i) caption += "+|";
    return caption;
}

void AddGroup(const std::string& name, const std::vector<ColumnDef>& columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& c = columns[i];
        rpt::AddColumn(i == 0 ? GroupCaption(name, columns.size()) : std::string(), c.headSecond, c.colType,
                       c.colName, c.visible, c.mask);
    }
}

// A system-profile value as text: no row, a Null value or a failing query
// ends the run.
std::string ProfileText(const char* key) {
    Variant rs = rpt::ExecuteSQL(std::string(" select Fvalue from t_systemprofile where Fkey='") + key + "'");
    return com::Get(com::Get(rs, "Fields", 0), "Value").ToString();
}

// ---------------------------------------------------------------- filter form

const ConditionRow kRows10415[] = {
    {"分    店", true, true, nullptr, 5, " x2.FParentID=0 "},
    {"商品编码", true, true, nullptr, 4},
    {"条 形 码", false, false, nullptr, 0, nullptr, nullptr, {6, -1}},
};

const KeyDef kKeys10415[] = {
    {"BBranchNumber", KeyKind::BranchText, "txtItem", 0},
    {"EBranchNumber", KeyKind::BranchText, "txtItem", 1},
    {"BItemNumber", KeyKind::Text, "txtItem", 2},
    {"EItemNumber", KeyKind::Text, "txtItem", 3},
    {"BarCode", KeyKind::Text, "txtItem", 6},
};

}  // namespace

// No date of its own; a reset leaves the boxes as they are.
const FormDef kFilter10415{"frmFilter10415", "10413", "cmlVELD", DateFrame::None, kRows10415, {}, false, false, true,
                           kKeys10415, {}, false, false, "Frame3", "frmCondition", "frmDate"};

const ReportDef kRpt10415{10415, "Rpt10415", kProps10415, false, {}, kColumns10415, TitleObject::None};

void Rpt10415::MoreColumns(Run& run) {
    const std::string inPrice = ProfileText("BranchNotShowInPrice");
    const std::string tradePrice = ProfileText("BranchNotShowTradPrice");
    // The in-price value must be a number, wherever the report runs.
    const bool inPriceHidden = Variant(inPrice).ToDouble() == 1;
    std::vector<ColumnDef> prices;
    if (!run.AtBranch() || !inPriceHidden) {
        prices.push_back(kPurchasePrice);
        prices.insert(prices.end(), std::begin(kRetailPrices), std::end(kRetailPrices));
        prices.push_back(kTradePrice);
    } else {
        prices.insert(prices.end(), std::begin(kRetailPrices), std::end(kRetailPrices));
        // "BranchNotShowTradPrice" 1 shows the trade price to the branch.
        if (Variant(tradePrice).ToDouble() == 1) prices.push_back(kTradePrice);
    }
    prices.insert(prices.end(), std::begin(kPriceTail), std::end(kPriceTail));
    AddGroup("基本价格", prices);

    // One price per member type sold at the tills; without member types (or
    // when they cannot be read) the report goes on without these columns.
    std::vector<ColumnDef> members;
    std::vector<std::string> names, ids;
    try {
        Variant rs = rpt::ExecuteSQL(" select  Ftypeid,type_name from T_Pos_VipType where Fsaleway=0");
        while (!com::Get(rs, "EOF").ToBool()) {
            ids.push_back(vb::Trim(rpt::FieldValue(rs, "Ftypeid").ToString()));
            names.push_back(vb::Trim(rpt::FieldValue(rs, "type_name").ToString()));
            com::Call(rs, "MoveNext");
        }
    } catch (...) {
        ids.clear();
        names.clear();
    }
    for (size_t i = 0; i < ids.size(); ++i)
        members.push_back({"", "4", ids[i].c_str(), true, nullptr, nullptr, names[i].c_str()});
    AddGroup("会员价格", members);
}

Variant Rpt10415::QueryRows(const Variant& data) {
    const Variant holder(com::CreateObject("QELAppContext.Holder"));
    const std::string contextText = com::Get(com::Get(holder, "CurrentContext"), "ContextText").ToString();
    com::Let(data, "RptID", m_lRptID);
    Variant filter = m_dctFilter ? Variant(m_dctFilter) : Variant::Nothing();
    return com::Call(data, "GetRptData", contextText, com::ByRef(filter));
}

}  // namespace stockrpt
