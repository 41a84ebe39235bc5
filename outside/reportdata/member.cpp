// QELMVipRpt.GLData: the rows of the member reports, over the member cards,
// their log of stored value and points and the till lines paid by members.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "outside/reportdata/reportdata.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"
#include "platform/win/winprops.h"

namespace reportdata {
namespace {

// A card with its member, type and holding customer: c, m, t, o.
constexpr const char* kCardJoins =
    " JOIN t_Vip_Card c ON c.FCardNo = {card} JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID"
    " LEFT JOIN T_Pos_VipType t ON t.Ftypeid = c.FTypeID LEFT JOIN t_Organization o ON o.FItemID = c.FCustID";

std::string CardJoins(const std::string& card) {
    std::string s = kCardJoins;
    s.replace(s.find("{card}"), 6, card);
    return s;
}

// The log's change of stored value: a purchase's points line carries the
// amount bought, not a change of the balance.
constexpr const char* kValueChange = "(CASE WHEN l.FType = 3 THEN 0.0 ELSE l.FAmount END)";

// The branch of a log or till row (bs: the branch shop, st: its branch).
constexpr const char* kBranchJoins =
    " LEFT JOIN t_ls_branchshop bs ON bs.FItemID = {shop} LEFT JOIN t_Stock st ON st.FItemID = bs.FStockID";

std::string BranchJoins(const std::string& shop) {
    std::string s = kBranchJoins;
    s.replace(s.find("{shop}"), 6, shop);
    return s;
}

// The total rows only ("SumOnly" 1): the rows of the report's own query
// summed per the grouping's key fields; the other fields stay empty.
struct Totals {
    std::vector<std::string> fields, keys, sums;
};

bool TotalsOnly(Query& q, const char* key) { return q.Number(key) != 0; }

void BeginTotals(Query& q, const Totals& t) {
    std::string select;
    for (const std::string& f : t.fields) {
        if (!select.empty()) select += ", ";
        if (std::find(t.keys.begin(), t.keys.end(), f) != t.keys.end()) select += "x." + f + " AS " + f;
        else if (std::find(t.sums.begin(), t.sums.end(), f) != t.sums.end()) select += "SUM(x." + f + ") AS " + f;
        else select += "'' AS " + f;
    }
    q.Sql("SELECT ").Sql(select).Sql(" FROM (");
}

void EndTotals(Query& q, const Totals& t) {
    std::string keys;
    for (const std::string& k : t.keys) keys += (keys.empty() ? "x." : ", x.") + k;
    q.Sql(") x GROUP BY ").Sql(keys).Sql(" ORDER BY ").Sql(keys);
}

// ---------------------------------------------------------------- 10901
// Every change of a card's stored value or points in the month: the value
// before it, the change and the value after it; with "ShowVipDo" 0 also one
// row for each card without a change, at the value it holds.
void Query10901(Query& q) {
    const std::string year = q.Date("Year", false);
    const int32_t month = q.Number("Month");
    if (year.size() < 4 || month < 1 || month > 12)
        throw vb::Error(5, q.Source(), "查询期间无效：" + q.Text("Year") + " " + q.Text("Month"));
    char from[32], until[32];
    std::snprintf(from, sizeof from, "%s-%02d-01 00:00:00", year.substr(0, 4).c_str(), int(month));
    const int nextYear = std::stoi(year.substr(0, 4)) + (month == 12 ? 1 : 0);
    std::snprintf(until, sizeof until, "%04d-%02d-01 00:00:00", nextYear, int(month == 12 ? 1 : month + 1));
    const bool unchanged = q.Number("ShowVipDo", 1) == 0;
    auto filters = [&q] {
        q.AndRange("st.FNumber", "BBranchNum", "EBranchNum").AndRange("c.FCardNo", "BVipNum", "EVipNum");
        q.AndRange("t.FNumber", "BVipTypeNum", "EVipTypeNum").AndContains("m.FName", "VipName");
    };
    // The total rows only: one row per card, from the value before its first
    // change to the value after its last.
    const bool totals = q.Number("ShowSumOnly") != 0;
    if (totals)
        q.Sql("SELECT NULL AS FDate, '' AS FBranchName, y.FCardId, y.FCardType, y.FVipName, y.Fcustnum, y.Fcustname, "
              "'' AS DoType, '' AS FBillNo, "
              "CAST(ISNULL((SELECT f.FBalance - (CASE WHEN f.FType = 3 THEN 0.0 ELSE f.FAmount END) FROM t_Vip_CardLog f "
              "WHERE f.FID = y.FFirst), y.FHeld) AS decimal(18,2)) AS FCardAmount, "
              "CAST(ISNULL((SELECT f.FPointBalance - f.FPoints FROM t_Vip_CardLog f WHERE f.FID = y.FFirst), y.FHeldPoints) "
              "AS decimal(18,2)) AS FVipNum, y.FAdjustCardAmountAdd, y.FAdjustCardAmountDec, y.FAdjustVipNum, "
              "CAST(ISNULL((SELECT f.FBalance FROM t_Vip_CardLog f WHERE f.FID = y.FLast), y.FHeld) AS decimal(18,2)) "
              "AS FResidualCardAmount, "
              "CAST(ISNULL((SELECT f.FPointBalance FROM t_Vip_CardLog f WHERE f.FID = y.FLast), y.FHeldPoints) "
              "AS decimal(18,2)) AS FResidualVipNum, '' AS FCashierName, 0 AS FSeq FROM ("
              "SELECT x.FCardId, MAX(x.FCardType) AS FCardType, MAX(x.FVipName) AS FVipName, MAX(x.Fcustnum) AS Fcustnum, "
              "MAX(x.Fcustname) AS Fcustname, MIN(CASE WHEN x.FSeq > 0 THEN x.FSeq END) AS FFirst, MAX(x.FSeq) AS FLast, "
              "MAX(x.FCardAmount) AS FHeld, MAX(x.FVipNum) AS FHeldPoints, "
              "CAST(SUM(x.FAdjustCardAmountAdd) AS decimal(18,2)) AS FAdjustCardAmountAdd, "
              "CAST(SUM(x.FAdjustCardAmountDec) AS decimal(18,2)) AS FAdjustCardAmountDec, "
              "CAST(SUM(x.FAdjustVipNum) AS decimal(18,2)) AS FAdjustVipNum FROM (");
    else if (unchanged) q.Sql("SELECT * FROM (");
    q.Sql("SELECT l.FDate, st.FName AS FBranchName, c.FCardNo AS FCardId, t.type_name AS FCardType, "
          "m.FName AS FVipName, ISNULL(o.FNumber, '') AS Fcustnum, ISNULL(o.FName, '') AS Fcustname, "
          "CASE l.FType WHEN 1 THEN '充值' WHEN 2 THEN '消费' WHEN 3 THEN '积分' WHEN 4 THEN '礼品兑换' "
          "ELSE '调整' END AS DoType, "
          "CASE WHEN ISNULL(l.FBillNo, '') <> '' THEN l.FBillNo ELSE ISNULL(l.FFlowNo, '') END AS FBillNo, ")
        // Decimals of two places: what is worked out of the log's values is
        // read at its scale; a value as stored is rounded to it (a cheap
        // rounding, not a conversion through the type's name per value).
        .Sql("l.FBalance - ").Sql(kValueChange).Sql(" AS FCardAmount, ")
        .Sql("l.FPointBalance - l.FPoints AS FVipNum, ")
        .Sql("CASE WHEN ").Sql(kValueChange).Sql(" > 0 THEN ").Sql(kValueChange)
        .Sql(" ELSE 0.0 END AS FAdjustCardAmountAdd, CASE WHEN ").Sql(kValueChange)
        .Sql(" < 0 THEN -").Sql(kValueChange)
        .Sql(" ELSE 0.0 END AS FAdjustCardAmountDec, ROUND(l.FPoints, 2) AS FAdjustVipNum, "
             "ROUND(l.FBalance, 2) AS FResidualCardAmount, "
             "ROUND(l.FPointBalance, 2) AS FResidualVipNum, ISNULL(ca.FName, u.FName) AS FCashierName, "
             "l.FID AS FSeq FROM t_Vip_CardLog l")
        .Sql(CardJoins("l.FCardNo")).Sql(BranchJoins("l.FBranchShopID"))
        .Sql(" LEFT JOIN t_ls_cashier ca ON ca.FItemID = l.FOperatorID LEFT JOIN t_User u ON u.FUserID = l.FOperatorID"
             " WHERE l.FDate >= ").Bind(std::string(from)).Sql(" AND l.FDate < ").Bind(std::string(until));
    // A change of neither value is no change.
    q.Sql(" AND (").Sql(kValueChange).Sql(" <> 0 OR l.FPoints <> 0)");
    filters();
    if (unchanged) {
        // The values of each card's last booking before the month's end, and
        // the cards the month changed, each read once for all cards.
        const char* held = "CAST(ISNULL(h.FBalance, 0) AS decimal(18,2)), CAST(ISNULL(h.FPointBalance, 0) AS decimal(18,2))";
        q.Sql(" UNION ALL SELECT NULL, st.FName, c.FCardNo, t.type_name, m.FName, ISNULL(o.FNumber, ''), "
              "ISNULL(o.FName, ''), '', '', ").Sql(held).Sql(", 0.0, 0.0, 0.0, ").Sql(held)
            .Sql(", '', 0 FROM t_Vip_Card c JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID "
                 "LEFT JOIN T_Pos_VipType t ON t.Ftypeid = c.FTypeID LEFT JOIN t_Organization o ON o.FItemID = c.FCustID")
            .Sql(BranchJoins("c.FBranchShopID"))
            .Sql(" LEFT JOIN (SELECT k.FCardNo, k.FBalance, k.FPointBalance FROM t_Vip_CardLog k JOIN (SELECT l3.FCardNo, "
                 "MAX(l3.FID) AS FID FROM t_Vip_CardLog l3 WHERE l3.FDate < ")
            .Bind(std::string(until))
            .Sql(" GROUP BY l3.FCardNo) g ON g.FID = k.FID) h ON h.FCardNo = c.FCardNo"
                 " WHERE c.FCardNo NOT IN (SELECT l.FCardNo FROM t_Vip_CardLog l WHERE l.FDate >= ")
            .Bind(std::string(from)).Sql(" AND l.FDate < ").Bind(std::string(until)).Sql(" AND (").Sql(kValueChange)
            .Sql(" <> 0 OR l.FPoints <> 0))");
        filters();
    }
    // In the order the changes were booked, which is the order of the balances.
    if (totals) q.Sql(") x GROUP BY x.FCardId) y ORDER BY y.FCardId");
    else if (unchanged) q.Sql(") x ORDER BY x.FCardId, x.FSeq");
    else q.Sql(" ORDER BY c.FCardNo, l.FID");
}

// A value of the console's environment dictionary of this process (def when
// none is published or the key is missing).
com::Variant EnvironmentValue(const std::string& key, const com::Variant& def) {
    const intptr_t p = win::GetProp(win::GetDesktopWindow(), std::to_string(win::GetCurrentProcessId()));
    if (!p) return def;
    // The console keeps the dictionary for the life of the process.
    com::Object& env = *reinterpret_cast<com::Object*>(p);
    com::Args lookup{com::Variant(key)};
    if (!env.Invoke("Lookup", com::Method, lookup).ToBool()) return def;
    com::Args item{com::Variant(key)};
    return env.Invoke("", com::PropGet, item);
}

// ---------------------------------------------------------------- 10902
// Member consumption summed by the grouping; the end of the range is the
// first moment after it (the report moves the form's end a day on).
void Query10902(Query& q) {
    const int32_t group = q.Number("GroupBy");
    const bool totals = TotalsOnly(q, "SumOnly");
    const Totals t{{"FNo", "FVipNo", "FVipName", "Ftype_name", "FBranchName", "FAmount", "FpayAmount", "FDiscountAmount",
                    "ftimes", "vip_birthday", "vip_mobile", "FVipTel", "FVipAdd", "FEmpName"},
                   group == 0 ? std::vector<std::string>{"FNo", "FVipName", "Ftype_name"} : std::vector<std::string>{"FNo"},
                   {"FAmount", "FpayAmount", "FDiscountAmount", "ftimes"}};
    if (totals) BeginTotals(q, t);
    // A row for each value the shown columns tell apart: the branch is one
    // of them only where the report shows its branch column, at the head
    // office with stored-value cards shared between branches.
    const bool branchShown = !EnvironmentValue("ISBranch", false).ToBool() &&
                             vb::CBool(EnvironmentValue("SVCardShareType", false));
    // The till lines are summed once per card and the line-level keys (the
    // branch, the salesperson) in one pass over the range, each line joined
    // only to its branch and salesperson; the card's member, type and
    // customer are joined to the sums. The purchases are the distinct
    // receipts of the group.
    const bool byBranch = branchShown || group == 1, bySalesman = group == 3;
    const std::string branch = branchShown ? "g.FBranchKey, " : "";
    std::string keys;
    switch (group) {
        case 0: keys = "c.FCardNo" + std::string(branchShown ? ", g.FBranchKey" : ""); q.Sql("SELECT c.FCardNo AS FNo, "); break;
        case 1: keys = "g.FBranchKey, c.FCardNo"; q.Sql("SELECT g.FBranchKey AS FNo, "); break;
        case 2: keys = "t.type_name, " + branch + "c.FCardNo"; q.Sql("SELECT t.type_name AS FNo, "); break;
        case 3: keys = "g.FEmpKey, " + branch + "c.FCardNo"; q.Sql("SELECT ISNULL(g.FEmpKey, '') AS FNo, "); break;
        default: throw vb::Error(5, q.Source(), "汇总依据无效：" + q.Text("GroupBy"));
    }
    q.Sql("c.FCardNo AS FVipNo, m.FName AS FVipName, t.type_name AS Ftype_name, g.FBranchName, "
          "g.FpayAmount + g.FDiscountAmount AS FAmount, g.FpayAmount, g.FDiscountAmount, g.ftimes, "
          "m.FBirthday AS vip_birthday, m.FMobile AS vip_mobile, m.FTel AS FVipTel, m.FAddress AS FVipAdd, g.FEmpName");
    q.Sql(" FROM (SELECT l.FVipCardNo");
    if (byBranch) q.Sql(", st.FName AS FBranchKey");
    if (bySalesman) q.Sql(", sm.FName AS FEmpKey");
    q.Sql(", SUM(l.FAmount) AS FpayAmount, SUM(l.FDiscountAmt) AS FDiscountAmount, COUNT(DISTINCT l.FFlowNo) AS ftimes, "
          "MAX(st.FName) AS FBranchName, MAX(sm.FName) AS FEmpName FROM t_POS_Salelist l")
        .Sql(BranchJoins("l.FBranchShopID"))
        .Sql(" LEFT JOIN t_ls_salesman sm ON sm.FItemID = l.FSalesmanID"
             " WHERE l.FVipCardNo <> '' AND l.FItemID IN (SELECT i.FItemID FROM t_ICItem i)");
    q.AndDays("l.FOperDate", {q.Date("BDate", false), q.Date("EDate", false)});
    q.AndRange("st.FNumber", "BBranchNum", "EBranchNum");
    q.Sql(" GROUP BY l.FVipCardNo");
    if (byBranch) q.Sql(", st.FName");
    if (bySalesman) q.Sql(", sm.FName");
    q.Sql(") g").Sql(CardJoins("g.FVipCardNo")).Sql(" WHERE 1 = 1");
    q.AndRange("c.FCardNo", "BVipNum", "EVipNum").AndContains("m.FName", "VipName");
    if (totals) EndTotals(q, t);
    else q.Sql(" ORDER BY ").Sql(keys);
}

// ---------------------------------------------------------------- 10903
// The till lines paid with a member card: s the line, the card's joins, the
// branch, goods and staff.
constexpr const char* kLineJoins =
    " JOIN t_ICItem i ON i.FItemID = s.FItemID LEFT JOIN t_MeasureUnit un ON un.FMeasureUnitID = i.FUnitID"
    " LEFT JOIN t_AuxItem a ON a.FItemID = s.FAuxPropID LEFT JOIN t_ls_cashier ca ON ca.FItemID = s.FCashierID"
    " LEFT JOIN t_ls_salesman sm ON sm.FItemID = s.FSalesmanID LEFT JOIN t_Pos_RegPos p ON p.FPosID = s.FPosID"
    " LEFT JOIN t_Supplier su ON su.FItemID = i.FSupplyID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID";

void LineSource(Query& q) {
    q.Sql(" FROM t_POS_Salelist s").Sql(CardJoins("s.FVipCardNo")).Sql(BranchJoins("s.FBranchShopID")).Sql(kLineJoins);
    q.Sql(" WHERE ISNULL(s.FVipCardNo, '') <> ''");
}

// The member's till lines one by one.
void Query10903(Query& q) {
    q.Sql("SELECT c.FCardNo AS FMemCardID, m.FName AS FMemName, s.FOperDate, st.FName AS FStock, s.FFlowNo AS FID, "
          "i.FNumber, i.FName, i.FModel, s.FBarcode AS FBrNo, ISNULL(a.FName, '') AS FAuxiName, un.FName AS FUnitName, "
          "s.FQty, s.FPrice AS FSalePrice, s.FAmount AS FSaleAmount, s.FRetailPrice AS FPrice, "
          "s.FAmount + s.FDiscountAmt AS FAmount, s.FDiscountAmt AS FDiscountAmount, "
          "CASE WHEN s.FSaleType = -1 THEN '退货' ELSE '销售' END AS FSaleWay, ISNULL(o.FNumber, '') AS Fcustnum, "
          "ISNULL(o.FName, '') AS Fcustname, ")
        .Sql(DiscountKind("s.FDiscountType"))
        .Sql(" AS FDiscountType, ca.FName AS FCashier, ISNULL(sm.FName, '') AS FSaler, p.FPosNo AS FPos, "
             "ISNULL(su.FName, '') AS FSupply, ISNULL(br.FName, '') AS FBrand");
    LineSource(q);
    q.AndDates("s.FOperDate", "BDate", "EDate");
    q.AndRange("c.FCardNo", "BVipNum", "EVipNum").AndRange("i.FNumber", "BItemNum", "EItemNum");
    q.AndRange("o.FNumber", "Bcustnum", "Ecustnum");
    q.AndKey("ca.FNumber", "=", "Cashier").AndKey("p.FPosNo", "=", "Pos").AndKey("br.FNumber", "=", "Brand");
    q.AndContains("s.FFlowNo", "Billnumber").AndRange("st.FNumber", "BBranchNum", "EBranchNum");
    q.Sql(" ORDER BY c.FCardNo, s.FOperDate, s.FFlowNo, s.FLineNo");
}

// ---------------------------------------------------------------- 10904 and 10905
// Log rows of one kind with their card, type and branch.
void LogSource(Query& q, int32_t type) {
    q.Sql(" FROM t_Vip_CardLog l").Sql(CardJoins("l.FCardNo")).Sql(BranchJoins("l.FBranchShopID"));
    q.Sql(" LEFT JOIN t_ICItem i ON i.FItemID = l.FItemID LEFT JOIN t_MeasureUnit un ON un.FMeasureUnitID = i.FUnitID"
          " LEFT JOIN t_User u ON u.FUserID = l.FOperatorID LEFT JOIN t_ls_cashier ca ON ca.FItemID = l.FOperatorID");
    q.Sql(" WHERE l.FType = ").Sql(std::to_string(type));
    q.AndDates("l.FDate", "BDate", "EDate");
    q.AndRange("c.FCardNo", "BCardID", "ECardID").AndRange("t.FNumber", "BTypeID", "ETypeID");
    q.AndRange("st.FNumber", "BStockNo", "EStockNo");
}

std::string GroupOrder(Query& q, const char* const* orders, int32_t count) {
    const int32_t group = q.Number("GroupBy");
    if (group < 0 || group >= count) throw vb::Error(5, q.Source(), "汇总依据无效：" + q.Text("GroupBy"));
    return orders[group];
}

// Gifts taken for points: the goods and quantity, the points used.
void Query10904(Query& q) {
    static const char* const kOrders[] = {"i.FNumber, l.FDate", "c.FCardNo, l.FDate", "st.FNumber, l.FDate"};
    const std::string order = GroupOrder(q, kOrders, 3);
    static const std::vector<std::string> kKeys[] = {
        {"FNumber", "FName", "FModel", "FAuxiName", "FUnitName"}, {"FCardID", "FVipName", "FTypeName"},
        {"FStockNo", "FStockName"}};
    const bool totals = TotalsOnly(q, "SumOnly");
    const Totals t{{"FNumber", "FName", "FModel", "FAuxiName", "FUnitName", "FQty", "FVipNum", "FOperDate", "FCardID",
                    "FVipName", "FTypeName", "FStockNo", "FStockName"},
                   kKeys[q.Number("GroupBy")], {"FQty", "FVipNum"}};
    if (totals) BeginTotals(q, t);
    q.Sql("SELECT ISNULL(i.FNumber, '') AS FNumber, ISNULL(i.FName, l.FGiftName) AS FName, "
          "ISNULL(i.FModel, '') AS FModel, '' AS FAuxiName, ISNULL(un.FName, '') AS FUnitName, l.FQty, "
          "-l.FPoints AS FVipNum, l.FDate AS FOperDate, c.FCardNo AS FCardID, m.FName AS FVipName, "
          "t.type_name AS FTypeName, st.FNumber AS FStockNo, st.FName AS FStockName");
    LogSource(q, 4);
    q.AndRange("i.FNumber", "BItemNum", "EItemNum");
    if (totals) EndTotals(q, t);
    else q.Sql(" ORDER BY ").Sql(order);
}

// Top-ups: the amount credited and the amount paid.
void Query10905(Query& q) {
    static const char* const kOrders[] = {"c.FCardNo, l.FDate", "st.FNumber, l.FDate"};
    const std::string order = GroupOrder(q, kOrders, 2);
    static const std::vector<std::string> kKeys[] = {{"FCardID", "FVipName", "FTypeName"}, {"FStockNo", "FStockName"}};
    const bool totals = TotalsOnly(q, "SumOnly");
    const Totals t{{"FCardID", "FVipName", "FTypeName", "FPlusAmt", "FPlusRealAmt", "FOperDate", "FOperman", "FStockNo",
                    "FStockName"},
                   kKeys[q.Number("GroupBy")], {"FPlusAmt", "FPlusRealAmt"}};
    if (totals) BeginTotals(q, t);
    q.Sql("SELECT c.FCardNo AS FCardID, m.FName AS FVipName, t.type_name AS FTypeName, l.FAmount AS FPlusAmt, "
          "l.FRealAmount AS FPlusRealAmt, l.FDate AS FOperDate, ISNULL(ca.FName, u.FName) AS FOperman, "
          "st.FNumber AS FStockNo, st.FName AS FStockName");
    LogSource(q, 1);
    if (totals) EndTotals(q, t);
    else q.Sql(" ORDER BY ").Sql(order);
}

const ReportQuery kMember[] = {
    {10901, Query10901}, {10902, Query10902}, {10903, Query10903}, {10904, Query10904}, {10905, Query10905},
};

}  // namespace

const Area kMemberArea{"QELMVipRpt.GLData", kMember};

}  // namespace reportdata

QEL_COMPONENT("QELMVipRpt", {"GLData", reportdata::CreateServer<reportdata::kMemberArea>})
