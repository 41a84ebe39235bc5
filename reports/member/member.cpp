// The member reports 10901 to 10905: their columns, properties and filter
// forms as data, and the member component's report-id table.
#include "reports/member/memberreports.h"

#include "platform/trellis/dictionary.h"
#include "platform/ui/comctl.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "report_framework/bar.h"
#include "report_framework/session.h"

namespace viprpt {

using com::Variant;

// A value that has not been set counts as false. It is read anew on each call, so columns and
// forms follow the setting as it stands.
bool SVCardShareType() { return vb::CBool(rpt::GetShareValue("SVCardShareType", false)); }

namespace {

// ---------------------------------------------------------------- conditions

bool Sharing(Run&) { return SVCardShareType(); }
// These conditions share one signature so that the column tables can hold them as pointers; a
// column whose entry names none has no condition.
bool HeadOffice(Run& r) { return !r.AtBranch(); }
bool HeadOfficeSharing(Run& r) { return !r.AtBranch() && SVCardShareType(); }
bool Group0(Run& r) { return r.Item("GroupBy") == 0; }
bool Group1(Run& r) { return r.Item("GroupBy") == 1; }
bool Group2(Run& r) { return r.Item("GroupBy") == 2; }
bool Group3(Run& r) { return r.Item("GroupBy") == 3; }
bool Group23(Run& r) { return Group2(r) || Group3(r); }
bool Group123(Run& r) { return r.Item("GroupBy") != 0; }
// Grouping 3 already leads with the salesman as its own column, so the optional salesman column at
// the end of 10902 is kept for the other groupings.
bool NotGroup3(Run& r) { return !Group3(r); }
// The branch column needs both: a grouping that has a place for it, and a head office with shared
// cards, where sales of several branches can meet in one report.
bool Group0Branch(Run& r) { return Group0(r) && HeadOfficeSharing(r); }
bool Group23Branch(Run& r) { return Group23(r) && HeadOfficeSharing(r); }

// Used by 10901 and 10902, so a change here reaches both. Switches are given as 1.
const PropertyDef kChangeProperties[] = {
    {PropertyDef::Int16, "FrozenColumn", 2},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Int16, "RptProperty", 3},
};
// Used by 10904 and 10905. It differs from the set above in RptProperty and in the added LongTime.
const PropertyDef kFlowProperties[] = {
    {PropertyDef::Int16, "FrozenColumn", 2},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Bool, "LongTime", 1},
};

// ---------------------------------------------------------------- 10901

const ColumnDef k10901Columns[] = {
    {"日期$", "0", "FDate", true},
    {"分店$", "1", "FBranchName", true, Sharing},
    {"会员卡号$", "1", "FCardId", true},
    {"会员类别$", "1", "FCardType", true},
    {"会员姓名$", "1", "FVipName", true},
    {"客户编码$", "1", "Fcustnum", true},
    {"客户名称$", "1", "Fcustname", true},
    {"变动类型$", "1", "DoType", true},
    {"单据编号$", "1", "FBillNo", true},
    {"期初+|", "6", "FCardAmount", true, nullptr, nullptr, "储值卡金额"},
    {"", "6", "FVipNum", true, nullptr, nullptr, "积分数额"},
    {"本期+|+|", "6", "FAdjustCardAmountAdd", true, nullptr, nullptr, "储值充值"},
    {"", "6", "FAdjustCardAmountDec", true, nullptr, nullptr, "储值消费"},
    {"", "6", "FAdjustVipNum", true, nullptr, nullptr, "积分调整额"},
    {"期末+|", "6", "FResidualCardAmount", true, nullptr, nullptr, "储值卡余额"},
    {"", "6", "FResidualVipNum", true, nullptr, nullptr, "积分余额"},
    {"收银/操作员$", "1", "FCashierName", true},
};

// ---------------------------------------------------------------- 10902

const ColumnDef k10902Columns[] = {
    {"会员卡号$", "1", "FNo", true, Group0},
    {"会员姓名$", "1", "FVipName", true, Group0},
    {"卡类别$", "1", "Ftype_name", true, Group0},
    {"消费分店$", "1", "FBranchName", true, Group0Branch},
    {"消费分店$", "1", "FNo", true, Group1},
    {"会员卡号$", "1", "FVipNo", true, Group1},
    {"会员姓名$", "1", "FVipName", true, Group1},
    {"卡类别$", "1", "Ftype_name", true, Group1},
    {"卡类别$", "1", "FNo", true, Group2},
    {"业务员$", "1", "FNo", true, Group3},
    {"消费分店$", "1", "FBranchName", true, Group23Branch},
    {"会员卡号$", "1", "FVipNo", true, Group23},
    {"会员姓名$", "1", "FVipName", true, Group23},
    {"原价金额$", "6", "FAmount", true},
    {"销售金额$", "6", "FpayAmount", true},
    {"折让金额$", "6", "FDiscountAmount", true},
    {"累计消费次数$", "1", "ftimes", true},
    {"会员生日$", "0", "vip_birthday", false, Group1},
    {"会员手机号$", "1", "vip_mobile", false, Group1},
    {"固定电话$", "1", "FVipTel", false, Group1},
    {"地址$", "1", "FVipAdd", false, Group1},
    {"业务员$", "1", "FEmpName", false, NotGroup3},
};
// The GroupBy values that 10902 accepts; GetRptList refuses others. FNo holds whatever is grouped
// by: the card under 0, the branch under 1, the card type under 2, the salesman under 3. That is
// why the table above gives it four captions.
const int32_t kGroupings10902[] = {0, 1, 2, 3};

// ---------------------------------------------------------------- 10903

const ColumnDef k10903Columns[] = {
    {"会员编码$", "1", "FMemCardID", true},
    {"会员姓名$", "1", "FMemName", true},
    {"日期$", "1", "FOperDate", true},
    {"分店$", "1", "FStock", true, HeadOffice},
    {"销售单号$", "1", "FID", true},
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"条形码$", "1", "FBrNo", false},
    {"辅助属性$", "1", "FAuxiName", true},
    {"单位$", "1", "FUnitName", true},
    {"数量$", "2", "FQty", true},
    {"销售价$", "4", "FSalePrice", true},
    {"销售金额$", "6", "FSaleAmount", true},
    {"原价$", "4", "FPrice", true},
    {"原价金额$", "6", "FAmount", true},
    {"折让金额$", "6", "FDiscountAmount", true},
    {"销售方式$", "1", "FSaleWay", true},
    {"客户编码$", "1", "Fcustnum", true},
    {"客户名称$", "1", "Fcustname", true},
    {"让利类型$", "1", "FDiscountType", true},
    {"收银员名称$", "1", "FCashier", true},
    {"营业员名称$", "1", "FSaler", true},
    {"POS机编码$", "1", "FPos", false},
    {"主供应商$", "1", "FSupply", false},
    {"品牌$", "1", "FBrand", true},
};
// 10903 has a set of its own: no frozen columns, sorting enabled, and itself as the detail report.
const PropertyDef k10903Properties[] = {
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 10903},
    {PropertyDef::Bool, "LongTime", 1},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 1},
};

// ---------------------------------------------------------------- 10904

const ColumnDef k10904Pool[] = {
    {"商品编码$", "1", "FNumber", true},   // 0
    {"商品名称$", "1", "FName", true},     // 1
    {"规格型号$", "1", "FModel", true},    // 2
    {"辅助属性$", "1", "FAuxiName", true}, // 3
    {"单位$", "1", "FUnitName", true},     // 4
    {"兑换数量$", "2", "FQty", true},      // 5
    {"使用积分$", "2", "FVipNum", true},   // 6
    {"兑换日期$", "1", "FOperDate", true}, // 7
    {"会员卡号$", "1", "FCardID", true},   // 8
    {"会员姓名$", "1", "FVipName", true},  // 9
    {"卡类别$", "1", "FTypeName", true},   // 10
    {"分店编码$", "1", "FStockNo", true},  // 11
    {"分店名称$", "1", "FStockName", true},// 12
};
// Each order lists places in k10904Pool, so inserting a column into the pool shifts the numbers in
// all three. Each order names the 13 columns once; a number left out would drop that column.
const int k10904ByGoods[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// By member: card number and name (8, 9) come first, then the goods columns, then card type and
// branch.
const int k10904ByMember[] = {8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12};
// By branch: branch code and name (11, 12) move to the front and the rest keep the pool's order.
const int k10904ByBranch[] = {11, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// Indexed by GroupBy, so the sequence here must agree with the values in the grouping list and in
// the form's combo.
const std::span<const int> k10904Orders[] = {k10904ByGoods, k10904ByMember, k10904ByBranch};
// Every value here must also be a valid index into k10904Orders, because MoreColumns does not
// check it again.
const int32_t kGroupings10904[] = {0, 1, 2};

// ---------------------------------------------------------------- 10905

const ColumnDef k10905Pool[] = {
    {"会员卡号$", "1", "FCardID", true},       // 0
    {"会员姓名$", "1", "FVipName", true},      // 1
    {"卡类别$", "1", "FTypeName", true},       // 2
    {"充值金额$", "6", "FPlusAmt", true},      // 3
    {"实付金额$", "6", "FPlusRealAmt", true},  // 4
    {"日期$", "1", "FOperDate", true},         // 5
    {"操作员/收银员$", "1", "FOperman", true}, // 6
    {"分店编码$", "1", "FStockNo", true},      // 7
    {"分店名称$", "1", "FStockName", true},    // 8
};
const int k10905ByMember[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
// Branch code and name (7, 8) lead, and the member columns follow in the pool's order.
const int k10905ByBranch[] = {7, 8, 0, 1, 2, 3, 4, 5, 6};
const std::span<const int> k10905Orders[] = {k10905ByMember, k10905ByBranch};
// As with 10904, a value added here needs an order at the same index.
const int32_t kGroupings10905[] = {0, 1};

}  // namespace

// No groupings, so GetRptList passes the run straight on; with titleObject false the title is made
// by TitleLines.
const MemberReportDef kRpt10901{
    {10901, "Rpt10901", "储值积分变动表", 0, k10901Columns, kChangeProperties, false, kVipDataServer}, {}, false};
const MemberReportDef kRpt10902{
    {10902, "Rpt10902", "会员消费表", 0, k10902Columns, kChangeProperties, false, kVipDataServer}, kGroupings10902};
const MemberReportDef kRpt10903{
    {10903, "Rpt10903", "会员消费明细表", 0, k10903Columns, k10903Properties, false, kVipDataServer}};
// The fixed column list is empty because MoreColumns adds the columns from the pool once the
// grouping is known.
const MemberReportDef kRpt10904{{10904, "Rpt10904", "礼品兑换表", 0, {}, kFlowProperties, false, kVipDataServer},
                                kGroupings10904, true, k10904Pool, k10904Orders};
const MemberReportDef kRpt10905{{10905, "Rpt10905", "充值流水表", 0, {}, kFlowProperties, false, kVipDataServer},
                                kGroupings10905, true, k10905Pool, k10905Orders};

// ---------------------------------------------------------------- report classes

namespace {

// A run that fails before the frame's run: the message, the progress window closed.
void Fail(const DictPtr& result, com::Ptr<rpt::Bar>& bar, const std::string& message) {
    // A failure is told through the result dictionary and not by an exception; the callers then
    // return an empty Variant.
    result->Set("OK", false);
    result->Set("Error", message);
    // There may be no progress window, so the pointer is checked first.
    if (bar) bar->Unload();
}

}  // namespace

// The base class works from the sales part of the definition; groupings, pool and orders are used
// by this class alone.
MemberReport::MemberReport(const MemberReportDef& def) : SalesReport(def.sales), mdef_(def) {}

// titleObject chooses between the base class's title and the plain lines made from the report's
// properties.
void MemberReport::BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) {
    if (mdef_.titleObject) {
        SalesReport::BuiltRptTitleObject(dctResult, dctTitle, dctProperty);
        return;
    }
    dctTitle = TitleLines(dctProperty);
}

Variant MemberReport::GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_Rs,
                                 DictPtr& m_Result) {
    // The check comes before the base class's run because MoreColumns later uses GroupBy as an
    // index. Reports without groupings, and a call without a filter, skip it.
    if (m_dctFilter && !mdef_.groupings.empty()) {
        // A grouping the report does not know is told as such: an empty
        // message would read as a cancelled filter.
        const std::string text = vb::Trim(m_dctFilter->GetValue("GroupBy", "").ToString());
        bool known = false;
        // Compared as text after trimming: " 1 " is accepted where 1 is listed, while "01" and a
        // missing value are refused.
        for (int32_t g : mdef_.groupings) known = known || text == std::to_string(g);
        if (!known) {
            Fail(m_Result, m_ProgBar, salesrpt::GetLocalText("汇总依据无效，请重新过滤！"));
            return {};
        }
    }
    return SalesReport::GetRptList(m_header, m_ProgBar, m_Rs, m_Result);
}

// Adds the columns of a report whose order depends on the grouping; reports without orders have
// theirs in the fixed table.
void MemberReport::MoreColumns(Run& run) {
    if (mdef_.orders.empty()) return;
    // GetRptList has let through listed groupings alone, and these are valid indexes. For 10905
    // with GroupBy 1 the order is 7, 8, 0 to 6, so branch code and name come first.
    const size_t at = size_t(run.Item("GroupBy"));
    std::vector<ColumnDef> columns;
    // The definitions are copied into a local list, so the shared pool stays unchanged between
    // runs.
    for (int i : mdef_.orders[at]) columns.push_back(mdef_.pool[size_t(i)]);
    salesrpt::AddColumns(columns, run);
}

Variant Rpt10902::GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_Rs, DictPtr& m_Result) {
    // The server reads the end as the first moment after the range; the
    // filter keeps the value the form gave.
    Variant entered;
    // Tells whether the end date was replaced, and so whether there is something to put back after
    // the run.
    bool moved = false;
    if (m_dctFilter && m_dctFilter->Exists("EDate")) {
        entered = m_dctFilter->Item("EDate");
        try {
            // An end of 2024-06-15 00:00 goes out as 2024-06-16 00:00, so a sale at 18:30 on the
            // 15th is still inside the range.
            m_dctFilter->Set("EDate", vb::DateAdd("d", Variant(1), Variant(vb::CDate(entered))));
            // Set after the new date is in place: if the conversion throws, the filter still holds
            // what was entered.
            moved = true;
        } catch (...) {
            // An end that cannot be read as a date stops the report here, with the conversion's
            // own message.
            Fail(m_Result, m_ProgBar, vb::CaughtError().Description());
            return {};
        }
    }
    // The return value is not needed: header, rows and result come back through the reference
    // parameters.
    MemberReport::GetRptList(m_header, m_ProgBar, m_Rs, m_Result);
    // The entered end is put back, so running the report again with the same filter does not add a
    // second day.
    if (moved && m_dctFilter) m_dctFilter->Set("EDate", entered);
    return {};
}

// ---------------------------------------------------------------- forms

namespace {

// Conditions in SQL for the look-ups. They use the alias x2, so they fit just those queries that
// give the branch table that name.
constexpr const char* kSharedBranch = " x2.FParentID=0 ";
constexpr const char* kOwnBranches = " x2.FParentID=0 and x2.Ftradetype<>1";
constexpr const char* kLiveCards = " FDeleted=0 ";

// 10901.
const ItemRow k10901Rows[] = {
    {"分    店", 0, {0, 1}, true, 5, kSharedBranch, nullptr, false, 1, true},
    {"卡 类 别", 2, {5, 6}, true, 51, nullptr, nullptr, false, 0, true},
    {"会员卡号", 1, {2, 3}, true, 50, kLiveCards, nullptr, false, 2, true},
    {"会员姓名", 3, {4, -1}, false, 0},
};
// The control names are the link to the key table below: a renamed option must be renamed there
// too.
const OptionDef k10901Options[] = {
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
    {OptionKind::Check, "chkShowVipDo", "无发生额不显示"},
};
// "Year" and "Month" come first, from the form's own period controls.
const KeyDef k10901Keys[] = {
    {"BBranchNum", KeyKind::Text, 0},
    {"EBranchNum", KeyKind::Text, 1},
    {"BVipNum", KeyKind::Text, 2},
    {"EVipNum", KeyKind::Text, 3},
    {"BVipTypeNum", KeyKind::Text, 5},
    {"EVipTypeNum", KeyKind::Text, 6},
    {"VipName", KeyKind::Text, 4},
    {"ShowSumOnly", KeyKind::Check, -1, "chkShowSumOnly"},
    {"ShowVipDo", KeyKind::Check, -1, "chkShowVipDo"},
};

// 10902.
const ItemRow k10902Rows[] = {
    {"消费分店", 6, {0, 1}, true, 5, nullptr, nullptr, false, 1, true},
    {"会员卡号", 3, {2, 3}, true, 50, kLiveCards, nullptr, false, 2, true},
    {"姓    名", 4, {4, -1}, false, 0},
};
// The first number is the value saved as GroupBy, so it must be one that kGroupings10902 lists.
const rpt::ComboRow k10902Groups[] = {{0, "会员卡号", 7}, {1, "消费分店", 7}, {2, "卡类别", 7}, {3, "业务员", 7}};
// Leaving out the branch entry does not renumber the others: 2 still means card type, so saved
// filters and column conditions keep their meaning.
const rpt::ComboRow k10902GroupsNoBranch[] = {{0, "会员卡号", 7}, {2, "卡类别", 7}, {3, "业务员", 7}};
// The full list is the starting content; Form_Load fills the combo again with the list that fits
// this set.
const OptionDef k10902Options[] = {
    {OptionKind::Combo, "cboGroup", "汇总依据", k10902Groups, 0},
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
};
// The numbers are box numbers from the rows above: 0 and 1 the branches, 2 and 3 the cards, 4 the
// name. A key read from a named control has -1 instead.
const KeyDef k10902Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BVipNum", KeyKind::Text, 2},
    {"EVipNum", KeyKind::Text, 3},
    {"VipName", KeyKind::Text, 4},
    {"BBranchNum", KeyKind::Text, 0},
    {"EBranchNum", KeyKind::Text, 1},
    {"GroupBy", KeyKind::Combo, -1, "cboGroup"},
    {"SumOnly", KeyKind::Check, -1, "chkShowSumOnly"},
};

// 10903: its ranges show both a short line and "至" between their boxes.
const ItemRow k10903Rows[] = {
    {"分    店", 0, {0, 1}, true, 5, nullptr, nullptr, true, 2, true, true},
    {"会员卡号", 9, {2, 3}, true, 50, kLiveCards, nullptr, false, 4, true, true},
    {"客    户", 1, {11, 4}, true, 1, nullptr, nullptr, false, 1, true, true},
    {"商品编码", 3, {5, 6}, true, 4, nullptr, nullptr, false, 5, true, true},
    {"收 银 员", 4, {7, -1}, true, 49},
    {"P O S 机", 2, {8, -1}, true, 47},
    {"品    牌", 7, {9, -1}, true, 713},
    {"收银单号", 6, {10, -1}, false, 0, nullptr, "（包含）"},
};
// The customer range is read back under the keys it is saved with.
const KeyDef k10903Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BVipNum", KeyKind::Text, 2},
    {"EVipNum", KeyKind::Text, 3},
    {"BItemNum", KeyKind::Text, 5},
    {"EItemNum", KeyKind::Text, 6},
    {"Bcustnum", KeyKind::Text, 11},
    {"Ecustnum", KeyKind::Text, 4},
    {"Cashier", KeyKind::Text, 7},
    {"Pos", KeyKind::Text, 8},
    {"Brand", KeyKind::Text, 9},
    {"Billnumber", KeyKind::Text, 10},
    {"BBranchNum", KeyKind::BranchText, 0},
    {"EBranchNum", KeyKind::BranchText, 1},
};

// 10904 and 10905.
const ItemRow k10904Rows[] = {
    {"分    店", 0, {0, 1}, true, 5, nullptr, nullptr, true, 2, true},
    {"会员卡号", 9, {2, 3}, true, 50, kLiveCards, nullptr, false, 3, true},
    {"卡 类 别", 1, {11, 4}, true, 51, nullptr, nullptr, false, 4, true},
    {"商品编码", 3, {5, 6}, true, 4, nullptr, nullptr, false, 5, true},
};
// The values are indexes into k10904Orders: goods, member, branch.
const rpt::ComboRow k10904Groups[] = {{0, "商品", 7}, {1, "会员", 7}, {2, "消费分店", 7}};
// The same list without the branch grouping; the remaining values are unchanged.
const rpt::ComboRow k10904BranchGroups[] = {{0, "商品", 7}, {1, "会员", 7}};
const OptionDef k10904Options[] = {
    {OptionKind::Combo, "cboGroup", "汇总依据", k10904Groups, 0, k10904BranchGroups},
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
};
// The card type range begins in box 11 and ends in box 4, as its row says; the numbers do not
// follow one another, so check the row before changing a key.
const KeyDef k10904Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BCardID", KeyKind::Text, 2},
    {"ECardID", KeyKind::Text, 3},
    {"BItemNum", KeyKind::Text, 5},
    {"EItemNum", KeyKind::Text, 6},
    {"BTypeID", KeyKind::Text, 11},
    {"ETypeID", KeyKind::Text, 4},
    {"BStockNo", KeyKind::BranchText, 0},
    {"EStockNo", KeyKind::BranchText, 1},
    {"GroupBy", KeyKind::Combo, -1, "cboGroup"},
    {"SumOnly", KeyKind::Check, -1, "chkShowSumOnly"},
};

// Box numbers are those of 10904; 5 and 6 are absent because this form has no goods row.
const ItemRow k10905Rows[] = {
    {"分    店", 0, {0, 1}, true, 5, nullptr, nullptr, true, 1, true},
    {"会员卡号", 9, {2, 3}, true, 50, kLiveCards, nullptr, false, 2, true},
    {"卡 类 别", 1, {11, 4}, true, 51, nullptr, nullptr, false, 3, true},
};
// The values are indexes into k10905Orders, where 0 puts the member first and 1 the branch.
const rpt::ComboRow k10905Groups[] = {{0, "会员", 7}, {1, "分店", 7}};
const rpt::ComboRow k10905BranchGroups[] = {{0, "会员", 7}};
const OptionDef k10905Options[] = {
    {OptionKind::Combo, "cboGroup", "汇总依据", k10905Groups, 0, k10905BranchGroups},
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
};
// The same keys as 10904 without the goods range.
const KeyDef k10905Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BCardID", KeyKind::Text, 2},
    {"ECardID", KeyKind::Text, 3},
    {"BTypeID", KeyKind::Text, 11},
    {"ETypeID", KeyKind::Text, 4},
    {"BStockNo", KeyKind::BranchText, 0},
    {"EStockNo", KeyKind::BranchText, 1},
    {"GroupBy", KeyKind::Combo, -1, "cboGroup"},
    {"SumOnly", KeyKind::Check, -1, "chkShowSumOnly"},
};

}  // namespace

// Days are enough here, because the form's constructor turns the period into a year and a month.
const rpt::FilterFormDef kFilter10901{"frmFilter10901", "过滤", "TEVRptFilter", "Chameleon1", DateMode::Day,
                                            DateOpen::Today, DateReset::None,
                                            {"查询期间", nullptr, EndDateRule::BeginAfterToday},
                                            k10901Rows, k10901Options, k10901Keys};
const rpt::FilterFormDef kFilter10902{"frmFilter10902", "过滤", "TEVRptFilter", "cmlVELD", DateMode::DayTime,
                                            DateOpen::Today, DateReset::None,
                                            {"起始日期", nullptr, EndDateRule::Always},
                                            k10902Rows, k10902Options, k10902Keys, "cboGroup", false, "fraPeriod",
                                            "fraItem", rpt::ComboMiss::None, rpt::SaveFailure::Stop};
// This form has no options, hence the empty braces between rows and keys.
const rpt::FilterFormDef kFilter10903{"frmFilter10903", "过滤", "TEVRptFilter", "Chameleon1", DateMode::Minutes,
                                            DateOpen::NowMinute, DateReset::WholeDay,
                                            {"日期范围", nullptr, EndDateRule::Always},
                                            k10903Rows, {}, k10903Keys};
const rpt::FilterFormDef kFilter10904{"frmFilter10904", "过滤", "TEVRptFilter", "Chameleon1", DateMode::Seconds,
                                            DateOpen::NowSecond, DateReset::WholeDay,
                                            {"日期范围", nullptr, EndDateRule::Always},
                                            k10904Rows, k10904Options, k10904Keys, nullptr, false, "fraPeriod",
                                            "fraItem", rpt::ComboMiss::None, rpt::SaveFailure::Skip};
// Set up like 10904 in everything but its name, rows, options and keys.
const rpt::FilterFormDef kFilter10905{"frmFilter10905", "过滤", "TEVRptFilter", "Chameleon1", DateMode::Seconds,
                                            DateOpen::NowSecond, DateReset::WholeDay,
                                            {"日期范围", nullptr, EndDateRule::Always},
                                            k10905Rows, k10905Options, k10905Keys, nullptr, false, "fraPeriod",
                                            "fraItem", rpt::ComboMiss::None, rpt::SaveFailure::Skip};

MemberFilterForm::MemberFilterForm(const rpt::FilterFormDef& def, bool sharedLookup)
    : FilterForm(def), sharedLookup_(sharedLookup) {}

void MemberFilterForm::GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) {
    // The base class goes first, since its condition is the one that is replaced below for the
    // branch boxes.
    FilterForm::GetLookupInfo(ctl, lItemClass, sCondition);
    // A control outside an array has no index to compare, so it keeps the base class's condition.
    if (!sharedLookup_ || !ctl || !ctl->IsInArray()) return;
    // Boxes 0 and 1 are the branch range in each form's rows. With shared cards the look-up offers
    // the branches directly under the root; without, those with Ftradetype 1 are left out as well.
    if (ctl->Index() == 0 || ctl->Index() == 1) sCondition = SVCardShareType() ? kSharedBranch : kOwnBranches;
}

// Hides the branch row where the form says so and pins the range to the current branch. LoadScheme
// calls it after each load, so it must stand being run repeatedly.
void MemberFilterForm::IsShowBranch() {
    if (!HideBranchRow()) return;
    const std::span<const ItemRow> rows = Def().rows;
    // The branch row has to stay first in the row tables; both the hiding and the shift below
    // count on it.
    const ItemRow& branch = rows[0];
    HideRow(0);
    // Filled on every call, because loading a scheme may have put other branch numbers into the
    // hidden boxes.
    for (int box : branch.boxes)
        if (box >= 0) txtItem(box)->Text(rpt::BranchNum());
    // The rows below move up into the branch row's place, once: a further
    // scheme load finds them closed up already.
    if (closed_ || rows.size() < 2) return;
    // Set before the shift, so that a second call cannot move the rows up again.
    closed_ = true;
    // The distance between the first two rows serves for all, so rows must be evenly spaced. With
    // tops at 300 and 700 the pitch is 400, and a row at 1100 moves to 700.
    const int pitch = lbl(rows[1].label)->Top() - lbl(branch.label)->Top();
    for (size_t r = 1; r < rows.size(); ++r) {
        const ItemRow& row = rows[r];
        lbl(row.label)->Top(lbl(row.label)->Top() - pitch);
        // The "to" labels are numbered by row, but the look-up buttons below by box; a row may
        // lack either, so each is checked.
        if (lblTo.Exists(int(r))) lblTo(int(r))->Top(lblTo(int(r))->Top() - pitch);
        for (int box : row.boxes) {
            // -1 marks the missing second box of a row with a single one.
            if (box < 0) continue;
            txtItem(box)->Top(txtItem(box)->Top() - pitch);
            if (cmdItem.Exists(box)) cmdItem(box)->Top(cmdItem(box)->Top() - pitch);
        }
        // A negative number means the row has no line. Both ends move by the same amount, so the
        // line keeps its slope.
        if (row.line >= 0) {
            Line2(row.line)->Y1(Line2(row.line)->Y1() - pitch);
            Line2(row.line)->Y2(Line2(row.line)->Y2() - pitch);
        }
    }
}

// ---- 10901

namespace {
// The format "M" gives the month without a leading zero: June is "6" and becomes 6.
int32_t ThisMonth() { return int32_t(vb::Val(std::string_view(vb::Format(Variant(vb::Now()), "M")))); }
}  // namespace

frmFilter10901::frmFilter10901() : MemberFilterForm(kFilter10901, false) {
    // The period is a year and a month: the begin picker shows the year only.
    DtpBDate->CustomFormat("yyyy");
    // The end picker is hidden and not removed, because the base form's code may still use it.
    DtpEDate->Visible(false);
    // The line between the pickers is not present in every layout, so the pointer is checked.
    if (linUntil) linUntil->Visible(false);
    auto year = Add<ui::Label>("lblYear", fraPeriod);
    // Each control is placed from the one before it: the label 60 after the picker, the month box
    // 420 after the label's left edge, the last label 60 past the box's width of 900.
    year->Move(DtpBDate->Left() + DtpBDate->Width() + 60, 315, 300, 255);
    year->Caption("年");
    DtpMonth = Add<ui::small::IntText3D>("DtpMonth", fraPeriod);
    DtpMonth->Move(year->Left() + 420, 255, 900, 315);
    DtpMonth->Min(1);
    DtpMonth->Max(12);
    auto month = Add<ui::Label>("lblMonth", fraPeriod);
    month->Move(DtpMonth->Left() + 960, 315, 300, 255);
    month->Caption("月");
    Check("chkShowVipDo")->Value(1);
    // Leaving a begin box with an empty end box copies the begin into it.
    for (const auto& [begin, end] : {std::pair{0, 1}, std::pair{2, 3}, std::pair{5, 6}})
        txtItem(begin)->LostFocus = [this, begin, end] {
            // A range the user has typed is left alone; an end of blanks counts as empty. begin
            // and end are captured by value, since the loop's variables are gone when the event
            // fires.
            if (vb::Trim(txtItem(end)->Text()).empty()) txtItem(end)->Text(vb::Trim(txtItem(begin)->Text()));
        };
}

void frmFilter10901::Form_Load() {
    MemberFilterForm::Form_Load();
    // Set after the base form has loaded, so the current month is what the user sees first.
    vb::TryRun([&] { DtpMonth->Value(ThisMonth()); });
}

// The row is shown just at a head office with shared cards. 10902 differs: there, a set without
// shared cards keeps the row.
bool frmFilter10901::HideBranchRow() const { return !(SVCardShareType() && !rpt::ISBranch()); }

void frmFilter10901::SaveScheme(trellis::Dictionary& dict) {
    try {
        // Saved as a full date although the picker shows the year alone, because LoadScheme takes
        // back nothing but a valid date.
        dict.Set("Year", vb::Format(DtpBDate->Value(), "YYYY-MM-DD"));
        dict.Set("Month", double(DtpMonth->Value()));
        MemberFilterForm::SaveScheme(dict);
        // At a branch with shared cards the branch range is no condition.
        if (rpt::ISBranch() && SVCardShareType()) {
            // The base class has just saved the boxes, which IsShowBranch filled with this
            // branch's number, so the blanks must be written after it.
            dict.Set("BBranchNum", "");
            dict.Set("EBranchNum", "");
        }
    } catch (...) {
        // What was written stays.
        (void)vb::CaughtError();
    }
}

void frmFilter10901::LoadScheme(trellis::Dictionary& dict) {
    vb::TryRun([&] {
        const Variant year = dict.GetValue("Year", "");
        // A missing or unreadable year leaves the picker as it is.
        if (vb::IsDate(year)) DtpBDate->Value(year);
    });
    vb::TryRun([&] {
        // A scheme without a month falls back to the current one.
        DtpMonth->Value(int32_t(vb::Val(dict.GetValue("Month", ThisMonth()))));
    });
    vb::TryRun([&] { MemberFilterForm::LoadScheme(dict); });
    // Comes after the base class's load, which would otherwise put the scheme's branch numbers
    // over the pinned ones.
    IsShowBranch();
}

// ---- 10902

bool frmFilter10902::HideBranchRow() const { return rpt::ISBranch() && SVCardShareType(); }

void frmFilter10902::Form_Load() {
    MemberFilterForm::Form_Load();
    // Grouping by consumption branch goes with the branch column.
    vb::TryRun([&] {
        // The same condition that lets the branch column into groupings 0, 2 and 3, so the combo
        // does not offer a branch grouping where that column is missing.
        const bool branchGroup = !rpt::ISBranch() && SVCardShareType();
        rpt::FillCombo(Variant(Combo("cboGroup")),
                       branchGroup ? std::span<const rpt::ComboRow>(k10902Groups) : k10902GroupsNoBranch, 0);
    });
}

void frmFilter10902::SaveScheme(trellis::Dictionary& dict) {
    // The base class writes the boxes as typed; the two card keys are then written over, so this
    // call has to come first.
    MemberFilterForm::SaveScheme(dict);
    // One end of the card range given: that one card.
    const std::string b = vb::Trim(txtItem(2)->Text()), e = vb::Trim(txtItem(3)->Text());
    // A begin of 1001 with no end is saved as 1001 to 1001, and likewise the other way round; two
    // empty boxes stay empty. The boxes on the form are not changed.
    dict.Set("BVipNum", b.empty() ? e : b);
    dict.Set("EVipNum", e.empty() ? b : e);
}

void frmFilter10902::LoadScheme(trellis::Dictionary& dict) {
    vb::TryRun([&] { MemberFilterForm::LoadScheme(dict); });
    // Runs even if the load failed, so the branch row ends up in its proper state either way.
    IsShowBranch();
}

// ---------------------------------------------------------------- the component

namespace {

// Ties each report id to its report class, its filter form and its title. Id and names are
// repeated from the definitions above and must agree with them.
const rpt::ReportEntry kReports[] = {
    {10901, "Rpt10901", rpt::MakeReport<Rpt10901>, "frmFilter10901", rpt::MakeForm<frmFilter10901>, "储值积分变动表"},
    {10902, "Rpt10902", rpt::MakeReport<Rpt10902>, "frmFilter10902", rpt::MakeForm<frmFilter10902>, "会员消费表"},
    {10903, "Rpt10903", rpt::MakeReport<Rpt10903>, "frmFilter10903", rpt::MakeForm<frmFilter10903>, "会员消费明细表"},
    {10904, "Rpt10904", rpt::MakeReport<Rpt10904>, "frmFilter10904", rpt::MakeForm<frmFilter10904>, "礼品兑换表"},
    {10905, "Rpt10905", rpt::MakeReport<Rpt10905>, "frmFilter10905", rpt::MakeForm<frmFilter10905>, "充值流水表"},
};

}  // namespace

// Stands outside the unnamed namespace because the component's registration names it as a template
// argument from another source file.
const rpt::ComponentSpec kVipRpt{"QELVipRpt", kReports, false, false, nullptr, salesrpt::GetLocalText};

}  // namespace viprpt
