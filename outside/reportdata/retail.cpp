// QELMRetailRpt.GLData: the rows of the retail reports, one query per
// report id over the account set's till, transfer and base-data tables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/reportdata/reportdata.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/tsql/tsql.h"
#include "platform/com/component.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"

namespace reportdata {
namespace {

// ---------------------------------------------------------------- 10818
// Collections by branch and day: top-ups at the back office, the till
// payments, one column per pay way of the day sums ("Col" and its code) and
// their total.
void Query10818(Query& q) {
    // The pay ways of the range, as the report reads them for its columns.
    Query ways = q.Aside();
    ways.Sql("SELECT DISTINCT a.FPayWay FROM t_pos_casherdaysum a WHERE 1 = 1");
    ways.AndDates("a.FOperDate", "BDate", "EDate").AndRange("a.FBranchNo", "BBranchNum", "EBranchNum");
    const std::vector<std::string> codes = ways.Sql(" ORDER BY a.FPayWay").Texts();

    // A row's top-ups and till payments are those of its whole day, each
    // summed once per shop and day, not per row. The days are dates, made
    // text only for the rows shown. The top-ups are few: each is dated by
    // its day. The payments are many: each day of the range is an index
    // range of them, so no payment's date is converted.
    const DayRange days = WholeDays(q, "BDate", "EDate");
    auto dayRows = [&] {
        q.Sql("(SELECT CAST(a.FOperDate AS date) AS FDay, a.FBranchShopID, a.FPayWay, a.FAmount "
              "FROM t_pos_casherdaysum a WHERE 1 = 1");
        q.AndDates("a.FOperDate", "BDate", "EDate").AndRange("a.FBranchNo", "BBranchNum", "EBranchNum");
        q.Sql(")");
    };
    q.Sql("SELECT bs.FNumber AS FBranchShop, bs.FName AS FBranchName, CONVERT(varchar(10), d.FDay, 120) AS FOperDate, "
          "ISNULL(tu.FAmount, 0) AS FHtczAmt, ISNULL(pa.FAmount, 0) AS FSaleAmt, ");
    for (const std::string& code : codes) q.Sql("d.").Sql(ado::QuoteName("Col" + code)).Sql(", ");
    q.Sql("d.FRmbTotal, 0 AS FSumSort FROM (SELECT r.FDay, r.FBranchShopID, ");
    for (const std::string& code : codes) {
        q.Sql("SUM(CASE WHEN r.FPayWay = ").Bind(code).Sql(" THEN r.FAmount ELSE 0 END) AS ");
        q.Sql(ado::QuoteName("Col" + code)).Sql(", ");
    }
    q.Sql("SUM(r.FAmount) AS FRmbTotal FROM ");
    dayRows();
    q.Sql(" r GROUP BY r.FDay, r.FBranchShopID) d INNER JOIN t_ls_branchshop bs ON bs.FItemID = d.FBranchShopID"
          " LEFT JOIN (SELECT l.FBranchShopID, CAST(l.FDate AS date) AS FDay, SUM(l.FAmount) AS FAmount "
          "FROM t_Vip_CardLog l WHERE l.FType = 1");
    q.AndDays("l.FDate", days);
    q.Sql(" GROUP BY l.FBranchShopID, CAST(l.FDate AS date)) tu"
          " ON tu.FBranchShopID = d.FBranchShopID AND tu.FDay = d.FDay"
          " LEFT JOIN (SELECT p.FBranchShopID, k.FDay, SUM(p.FAmount) AS FAmount FROM (SELECT DISTINCT r.FDay, "
          "CAST(r.FDay AS datetime) AS FFrom FROM ");
    dayRows();
    q.Sql(" r) k INNER JOIN t_POS_Paylist p ON p.FOperDate >= k.FFrom AND p.FOperDate < DATEADD(day, 1, k.FFrom)"
          " GROUP BY p.FBranchShopID, k.FDay) pa ON pa.FBranchShopID = d.FBranchShopID AND pa.FDay = d.FDay"
          " ORDER BY bs.FNumber, d.FDay");
}

// ---------------------------------------------------------------- sale lines
// The till's sale lines (sl) with their branch shop (under the alias given),
// warehouse, till, cashier, salesperson, goods, unit, auxiliary property,
// brand, supplier and member, and for the promotion reports (promotion true)
// the promotion (pr) and the salesperson's shop (branchshop).
std::string SaleLines(const std::string& shop, bool promotion = false) {
    return " FROM t_POS_Salelist sl"
           " INNER JOIN t_ls_branchshop " + shop + " ON " + shop + ".FItemID = sl.FBranchShopID"
           " LEFT JOIN t_Stock w ON w.FItemID = sl.FStockID"
           " LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = sl.FPosID"
           " LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID"
           " LEFT JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID"
           " INNER JOIN t_ICItem i ON i.FItemID = sl.FItemID"
           " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID"
           " LEFT JOIN t_AuxItem ax ON ax.FItemID = sl.FAuxPropID"
           " LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID"
           " LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID"
           " LEFT JOIN t_Vip_Card vc ON vc.FCardNo = sl.FVipCardNo"
           " LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID" +
           std::string(promotion ? " LEFT JOIN t_ls_Promotion pr ON pr.FPromotionID = sl.FPromotionID"
                                   " LEFT JOIN t_ls_branchshop branchshop ON branchshop.FItemID = sm.FBranchShopID"
                                 : "") +
           " WHERE 1 = 1";
}

// The kinds of price reduction of a sale line.
const std::string kDiscountKind = DiscountKind("sl.FDiscountType");

// The keys by which the till lines of a summary are summed beside their goods
// and auxiliary property.
struct TillKeys {
    bool promotion = false, shop = false, stock = false, salesman = false, cashier = false, card = false;
};

// The range's till lines of a known shop (and the condition given), summed
// per goods and the keys asked for, as the derived table "sl": FItemID,
// FAuxPropID, FPromotionID, FBranchShopID, FStockID, FSalesmanID,
// FCashierID, FVipCardNo (a key not asked for is 0, the card ''), then the
// sums. Joined to the goods and the keys' tables afterwards, each summed row
// is joined once, not each line.
void SummedTillLines(Query& q, const TillKeys& k, const char* sums, const char* condition) {
    struct Key {
        bool on;
        const char* column;
        const char* empty;
    };
    const Key keys[] = {{k.promotion, "FPromotionID", "0"}, {k.shop, "FBranchShopID", "0"}, {k.stock, "FStockID", "0"},
                        {k.salesman, "FSalesmanID", "0"}, {k.cashier, "FCashierID", "0"}, {k.card, "FVipCardNo", "''"}};
    q.Sql("(SELECT s.FItemID, s.FAuxPropID, ");
    for (const Key& key : keys) q.Column(key.on, std::string("s.") + key.column, key.column, key.empty);
    // The condition first: it is the cheaper test and keeps fewer lines.
    q.Sql(sums).Sql(" FROM t_POS_Salelist s WHERE 1 = 1").Sql(condition)
        .Sql(" AND s.FBranchShopID IN (SELECT bs0.FItemID FROM t_ls_branchshop bs0)");
    q.AndDates("s.FOperDate", "BDate", "EDate");
    q.Sql(" GROUP BY s.FItemID, s.FAuxPropID");
    for (const Key& key : keys)
        if (key.on) q.Sql(", s.").Sql(key.column);
    q.Sql(") sl");
}

// ---------------------------------------------------------------- 10601
// Transfer lines between branch shops, by the receiving entry, with what the
// receiving shop confirmed. bs is the receiving shop, branchshop the shop of
// the confirming cashier.
void Query10601(Query& q) {
    q.Sql("SELECT b.FDate AS Fdate, b.FBillNo AS Fbillno, os.FName AS FoutBranch, wo.FName AS Foutstock, "
          "bs.FName AS FinBranch, wi.FName AS Finstock, i.FNumber AS FitemNum, i.FName AS Fitemname, "
          "i.FModel AS Fmodel, ISNULL(ax.FName, '') AS Faux, i.FBarcode AS Fbarcode, u.FName AS FunitName, "
          "e.FQty AS Foutqty, ISNULL(tc.FCheckQty, 0) AS Fcheckqty, "
          "CASE WHEN tc.FStatus = 1 THEN '已传输' ELSE '未传输' END AS Fstatus, tc.FCheckDate AS Fcheckdate, "
          "cashier.FName AS Fchecker, 0 AS FSumSort"
          " FROM t_cc_stockbill b"
          " INNER JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID AND e.FDirection = 1"
          " INNER JOIN t_Stock wo ON wo.FItemID = b.FStockID"
          " INNER JOIN t_ls_branchshop os ON os.FStockID = wo.FParentID"
          " INNER JOIN t_Stock wi ON wi.FItemID = e.FStockID"
          " INNER JOIN t_ls_branchshop bs ON bs.FStockID = wi.FParentID"
          " INNER JOIN t_ICItem i ON i.FItemID = e.FItemID"
          " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID"
          " LEFT JOIN t_AuxItem ax ON ax.FItemID = e.FAuxPropID"
          " LEFT JOIN t_ls_TransferCheck tc ON tc.FInterID = e.FInterID AND tc.FEntryID = e.FEntryID"
          " LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = tc.FCheckerID"
          " LEFT JOIN t_ls_branchshop branchshop ON branchshop.FItemID = cashier.FBranchShopID"
          " WHERE b.FClassTypeID = 1040003");
    q.AndDates("b.FDate", "BDate", "EDate")
        .AndRange("bs.FNumber", "BBranchNum", "EBranchNum")
        .AndRange("os.FNumber", "BoutBranchNum", "EoutBranchNum")
        .AndRange("i.FNumber", "BItemNumber", "EItemNumber");
    switch (q.Number("disstatus")) {
    case 1: q.Sql(" AND ISNULL(tc.FStatus, 0) <> 1"); break;
    case 2: q.Sql(" AND tc.FStatus = 1"); break;
    default: break;
    }
    q.AndRights();
    q.Sql(" ORDER BY b.FDate, b.FBillNo, e.FEntryID");
}

// ---------------------------------------------------------------- 10809
// The cashiers' own price reductions, by cashier, with a subtotal per
// cashier (FSumSort 101) and a total (102); SumOnly leaves the lines out.
void Discounts10809(Query& q) {
    q.Sql(SaleLines("S")).Sql(" AND sl.FDiscountType = 3");
    q.AndDates("sl.FOperDate", "BDate", "EDate")
        .AndRange("S.FNumber", "BBranchNum", "EBranchNum")
        .AndRange("cashier.FNumber", "BCashier", "ECashier")
        .AndRange("i.FNumber", "BItemNumber", "EItemNumber")
        .AndKey("sp.FNumber", "=", "FSupNum")
        .AndKey("br.FNumber", "=", "BBrand")
        .AndRights();
}

// The sums of a cashier's discounted lines (or of all of them): the
// quantity, the amount sold, the amount at the retail price and the
// discount, each to its column's places.
struct DiscountSums {
    static constexpr size_t kColumns[] = {12, 14, 16, 17};   // FQty, FSaleAmount, FAmount, FDiscAmt
    long double sum[4] = {};
    void Add(const ado::tsql::Rows& rows, size_t r) {
        for (size_t k = 0; k < 4; ++k)
            if (!rows.IsNull(r, kColumns[k])) sum[k] += rows.Get(r, kColumns[k]).ToDouble();
    }
    // A sum row: the cashier (empty for the total), the label, the sums.
    void Append(ado::tsql::Rows& out, const std::vector<int>& places, const vb::Variant& no, const vb::Variant& name,
                const char* time, const char* label, int32_t sumSort) const {
        const vb::Variant empty(std::string{});
        std::vector<vb::Variant> row = {no, name, empty, empty, empty, vb::Variant(std::string(time)),
                                        empty, vb::Variant(std::string(label)), empty, empty, empty, empty};
        row.resize(22, vb::Variant::Null());
        for (size_t k = 0; k < 4; ++k) {
            const double scale = std::pow(10.0, places[k]);
            row[kColumns[k]] = places[k] >= 0 ? double(std::round(sum[k] * scale) / scale) : double(sum[k]);
        }
        row[20] = empty;
        row[21] = empty;
        row.push_back(vb::Variant::Long(sumSort));
        out.push_back(row);
    }
};

// The places of a decimal column ("decimal(18,2)": 2), -1 for another type.
int DecimalPlaces(const std::string& declType) {
    const size_t comma = declType.find(',');
    if (declType.rfind("decimal(", 0) != 0 && declType.rfind("numeric(", 0) != 0) return -1;
    if (comma == std::string::npos) return 0;
    return std::atoi(declType.c_str() + comma + 1);
}

// The places of the summed columns of a result.
std::vector<int> DiscountPlaces(const ado::tsql::ResultSet& rs) {
    std::vector<int> places;
    for (size_t c : DiscountSums::kColumns) places.push_back(DecimalPlaces(rs.columns[c].declType));
    return places;
}

// The discounted lines come ordered by cashier number, time and receipt; a
// cashier's subtotal (FSumSort 101, one per cashier of the number) follows
// its lines, the total (102) comes last. No lines: no rows.
void AddDiscountSums(ado::tsql::ResultSet& rs) {
    const ado::tsql::Rows& lines = rs.rows;
    const std::vector<int> places = DiscountPlaces(rs);
    ado::tsql::Rows out;
    out.SetWidth(lines.Width());
    out.reserve(lines.size() + 16, lines.TextBytes());
    struct Cashier {
        vb::Variant no, name;
        DiscountSums sums;
    };
    // The time of a line as text, as the sums' rows carry theirs: beside
    // lines, the day nought (a time column's empty value, as the report has
    // always shown it).
    constexpr size_t kTime = 5;
    const char* sumTime = "1900-01-01 00:00:00";
    std::vector<Cashier> run;   // the cashiers of the number being read
    DiscountSums total;
    auto same = [](const vb::Variant& a, const vb::Variant& b) {
        return a.IsNull() ? b.IsNull() : !b.IsNull() && a.Str() == b.Str();
    };
    auto endRun = [&] {
        for (const Cashier& c : run) c.sums.Append(out, places, c.no, c.name, sumTime, "小计", 101);
        run.clear();
    };
    rs.columns[kTime].declType = "varchar(19)";
    rs.columns[kTime].adoType = ado::adVarChar;
    char stamp[32];
    vb::Variant value;
    for (size_t r = 0; r < lines.size(); ++r) {
        const vb::Variant no = lines.Get(r, 0), name = lines.Get(r, 1);
        if (!run.empty() && !same(run.front().no, no)) endRun();
        auto c = std::find_if(run.begin(), run.end(), [&](const Cashier& k) { return same(k.name, name); });
        if (c == run.end()) c = run.insert(run.end(), Cashier{no, name, {}});
        c->sums.Add(lines, r);
        total.Add(lines, r);
        for (size_t col = 0; col < lines.Width(); ++col) {
            lines.Read(r, col, value);
            if (col == kTime && value.Type() == vb::vbDate) {
                const vb::DateParts p = vb::SplitDate(value.RawDate());
                std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                              p.minute, p.second);
                out.AppendText(stamp);
                continue;
            }
            out.Append(value);
        }
        out.EndRow();
    }
    endRun();
    if (lines.size() > 0) total.Append(out, places, vb::Variant(std::string{}), vb::Variant(std::string{}), sumTime, "合计", 102);
    rs.rows = std::move(out);
}

// Summary rows only: the discounted lines are summed per cashier key in the
// statement, before the cashiers are joined to the few sums, so no line
// leaves the database; the cashiers' rows are summed per number and name
// and the total is added from them.
void DiscountSumsOnly10809(Query& q) {
    q.Sql("SELECT cashier.FNumber AS FCashierNo, cashier.FName AS FCashierName, '' AS FStock, '' AS FFlowNo, "
          "'' AS FDiscType, '' AS FOperDate, '' AS FNumber, '小计' AS FName, '' AS FModel, '' AS FAuxiName, "
          "'' AS FBarcode, '' AS FUnitName, SUM(g.FQty) AS FQty, NULL AS FSalePrice, SUM(g.FSaleAmount) AS FSaleAmount, "
          "NULL AS FOldPrice, SUM(g.FAmount) AS FAmount, SUM(g.FDiscAmt) AS FDiscAmt, NULL AS FDiscRate, "
          "NULL AS FCashRate, '' AS FSaleman, '' AS FPosNo, 101 AS FSumSort FROM (SELECT sl.FCashierID, "
          "SUM(sl.FQty) AS FQty, SUM(sl.FAmount) AS FSaleAmount, SUM(ROUND(sl.FQty * sl.FRetailPrice, 2)) AS FAmount, "
          "SUM(sl.FDiscountAmt) AS FDiscAmt FROM t_POS_Salelist sl"
          " INNER JOIN t_ls_branchshop S ON S.FItemID = sl.FBranchShopID"
          " INNER JOIN t_ICItem i ON i.FItemID = sl.FItemID");
    // The supplier and the brand only when the filter names them.
    if (q.Has("FSupNum")) q.Sql(" LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID");
    if (q.Has("BBrand")) q.Sql(" LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID");
    q.Sql(" WHERE sl.FDiscountType = 3");
    q.AndDates("sl.FOperDate", "BDate", "EDate")
        .AndRange("S.FNumber", "BBranchNum", "EBranchNum")
        .AndRange("i.FNumber", "BItemNumber", "EItemNumber")
        .AndKey("sp.FNumber", "=", "FSupNum")
        .AndKey("br.FNumber", "=", "BBrand")
        .AndRights();
    q.Sql(" GROUP BY sl.FCashierID) g LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = g.FCashierID WHERE 1 = 1");
    q.AndRange("cashier.FNumber", "BCashier", "ECashier");
    q.Sql(" GROUP BY cashier.FNumber, cashier.FName ORDER BY cashier.FNumber, cashier.FName");
    q.Finish([](ado::tsql::ResultSet& rs) {
        DiscountSums total;
        for (size_t r = 0; r < rs.rows.size(); ++r) total.Add(rs.rows, r);
        if (rs.rows.size() > 0)
            total.Append(rs.rows, DiscountPlaces(rs), vb::Variant(std::string{}), vb::Variant(std::string{}), "", "合计", 102);
    });
}

void Query10809(Query& q) {
    if (q.Number("SumOnly", 1) == 1) return DiscountSumsOnly10809(q);
    // The discounted lines are read once, in order; their sums are worked
    // out as they are copied into the rows.
    q.Sql("SELECT cashier.FNumber AS FCashierNo, cashier.FName AS FCashierName, S.FName AS FStock, "
          "sl.FFlowNo AS FFlowNo, ").Sql(kDiscountKind).Sql(" AS FDiscType, sl.FOperDate AS FOperDate, "
          "i.FNumber AS FNumber, i.FName AS FName, i.FModel AS FModel, ISNULL(ax.FName, '') AS FAuxiName, "
          "sl.FBarcode AS FBarcode, u.FName AS FUnitName, sl.FQty AS FQty, sl.FPrice AS FSalePrice, "
          "sl.FAmount AS FSaleAmount, sl.FRetailPrice AS FOldPrice, ROUND(sl.FQty * sl.FRetailPrice, 2) AS FAmount, "
          "sl.FDiscountAmt AS FDiscAmt, ROUND(sl.FPrice / NULLIF(sl.FRetailPrice, 0), 4) AS FDiscRate, "
          "cashier.FMinDiscount AS FCashRate, ISNULL(sm.FName, '') AS FSaleman, pos.FPosNo AS FPosNo, 0 AS FSumSort");
    Discounts10809(q);
    q.Sql(" ORDER BY cashier.FNumber, sl.FOperDate, sl.FFlowNo");
    q.Finish(AddDiscountSums);
}

// ---------------------------------------------------------------- 10801
// The sale lines of a time range, one row per line.
void Query10801(Query& q) {
    q.Sql("SELECT bs.FName AS FStock, sl.FFlowNo AS FID, sl.FOperDate AS FOperDate, i.FNumber AS FNumber, "
          "i.FName AS FName, i.FModel AS FModel, sl.FBarcode AS FBrNo, ISNULL(ax.FName, '') AS FAuxiName, "
          "u.FName AS FUnitName, sl.FQty AS FQty, sl.FPrice AS FSalePrice, sl.FAmount AS FSaleAmount, "
          "sl.FRetailPrice AS FPrice, ROUND(sl.FQty * sl.FRetailPrice, 2) AS FAmount, "
          "ROUND(100.0 * sl.FPrice / NULLIF(sl.FRetailPrice, 0), 2) AS FDiscRate, sl.FDiscountAmt AS FDiscountAmount, "
          "CASE WHEN sl.FSaleType = -1 THEN '退货' ELSE '销售' END AS FSaleWay, ").Sql(kDiscountKind)
        .Sql(" AS FDiscountType, cashier.FNumber AS FCashierID, cashier.FName AS FCashier, w.FNumber AS Fstocknum, "
             "w.FName AS Fstockname, ISNULL(sm.FName, '') AS FSaler, pos.FPosNo AS FPos, sp.FName AS FSupply, "
             "br.FName AS FBrand, sl.FVipCardNo AS FMemCardID, ISNULL(vm.FName, '') AS FMemName, '' AS FMemo, "
             "'' AS FVoucherNo, 0 AS FSumSort");
    q.Sql(SaleLines("bs"));
    q.AndDates("sl.FOperDate", "BDate", "EDate")
        .AndContains("sl.FFlowNo", "BLowNo")
        .AndRange("i.FNumber", "BItemNumber", "EItemNumber")
        .AndKey("cashier.FNumber", "=", "BCashier")
        .AndKey("sm.FNumber", "=", "BSaler")
        .AndKey("pos.FPosNo", "=", "BPos")
        .AndKey("sl.FVipCardNo", "=", "BMCNumber")
        .AndKey("br.FNumber", "=", "BBrand")
        .AndKey("sp.FNumber", "=", "BSupply")
        .AndKey("ax.FName", "=", "AuxPropName")
        .AndRange("bs.FNumber", "BBranchNum", "EBranchNum")
        .AndRange("w.FNumber", "BStockNum", "EStockNum");
    q.Sql(" ORDER BY sl.FOperDate, sl.FFlowNo, sl.FLineNo");
}

// ---------------------------------------------------------------- 10802
// The payment lines of the till receipts.
void Query10802(Query& q) {
    q.Sql("SELECT bs.FName AS FStockName, p.FFlowNo AS FID, p.FOperDate AS FOperDate, "
          "CASE WHEN bill.FAmount < 0 THEN '退货' ELSE '销售' END AS FSaleWay, ISNULL(bill.FAmount, 0) AS FSaleAmount, "
          "ISNULL(pt.FPayName, p.FPayWay) AS FPayWay, 1 AS FExchangeRate, p.FAmount AS FPayAmount, "
          "p.FAmount AS FPayRmbAmount, p.FCardNo AS FPayCardNo, p.FVipCardNo AS FMemCardID, "
          "ISNULL(vm.FName, '') AS FMemName, cashier.FNumber AS FCashierID, cashier.FName AS FCashier, "
          "pos.FPosNo AS FPosID, pos.FName AS FPos, '' AS FMemo, '' AS FVoucherNo, 0 AS FSumSort"
          " FROM t_POS_Paylist p"
          " INNER JOIN t_ls_branchshop bs ON bs.FItemID = p.FBranchShopID"
          // Each payment's receipt: its sale lines summed, found by the
          // flow number's index (a range's receipts are few of all lines).
          " OUTER APPLY (SELECT SUM(s.FAmount) AS FAmount FROM t_POS_Salelist s WHERE s.FFlowNo = p.FFlowNo) bill"
          " LEFT JOIN t_pos_paymenttype pt ON pt.FPayWay = p.FPayWay"
          " LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = p.FPosID"
          " LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = p.FCashierID"
          " LEFT JOIN t_Vip_Card vc ON vc.FCardNo = p.FVipCardNo"
          " LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID"
          " WHERE 1 = 1");
    q.AndDates("p.FOperDate", "BDate", "EDate")
        .AndRange("cashier.FNumber", "BCashier", "ECashier")
        .AndKey("pos.FPosNo", "=", "BPos")
        .AndKey("p.FPayWay", "=", "BPayWay")
        .AndKey("p.FVipCardNo", "=", "BMCNumber")
        .AndKey("p.FCardNo", "=", "BCardNumber")
        .AndRange("bs.FNumber", "BBranchNum", "EBranchNum");
    q.Sql(" ORDER BY p.FOperDate, p.FFlowNo, p.FID");
}

// ---------------------------------------------------------------- 10804
// The payments per cashier within branch (GroupBy 0) or per branch (1),
// optionally by day, a column per pay way of the day sums, and a total row.
void Query10804(Query& q) {
    const std::string group = q.Text("GroupBy").empty() ? "0" : q.Text("GroupBy");
    const bool byCashier = group == "0", byBranch = byCashier || group == "1";
    const bool byDay = q.Number("ShowByDay") != 0;
    // Every pay way of the day sums, as the report reads them for its columns.
    const std::vector<std::string> codes =
        q.Aside().Sql("SELECT DISTINCT FPayWay FROM t_pos_casherdaysum ORDER BY FPayWay").Texts();
    // The payments summed once per cashier, shop, pay way (and day), with
    // the cashier's and shop's codes and names: the groups and the total
    // row read them.
    const std::string paid = "#rd10804";
    q.TempTable(paid, [&](Query& q) {
        q.Sql("SELECT cashier.FNumber AS FCashierNumber, cashier.FName AS FCashierName, bs.FNumber AS FBranchShop, "
              "bs.FName AS FBranchName, p.FDay, p.FPayWay, p.FAmount, p.FBDate, p.FEDate INTO ")
            .Sql(paid)
            .Sql(" FROM (SELECT x.FCashierID, x.FBranchShopID, ")
            .Sql(byDay ? "CONVERT(varchar(10), x.FOperDate, 120)" : "''")
            .Sql(" AS FDay, x.FPayWay, SUM(x.FAmount) AS FAmount, MIN(x.FOperDate) AS FBDate, MAX(x.FOperDate) AS FEDate "
                 "FROM t_POS_Paylist x WHERE 1 = 1");
        q.AndDates("x.FOperDate", "BDate", "EDate");
        q.Sql(" GROUP BY x.FCashierID, x.FBranchShopID, x.FPayWay");
        if (byDay) q.Sql(", CONVERT(varchar(10), x.FOperDate, 120)");
        q.Sql(") p INNER JOIN t_ls_branchshop bs ON bs.FItemID = p.FBranchShopID"
              " LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = p.FCashierID WHERE 1 = 1");
        q.AndRange("cashier.FNumber", "BCashier", "ECashier").AndRange("bs.FNumber", "BBranchNum", "EBranchNum");
    });
    // One part of the statement: the grouped rows, or the total row.
    auto part = [&](bool total) {
        auto key = [&](bool on, const char* expr, const char* name) { q.Column(on && !total, expr, name); };
        q.Sql("SELECT ");
        key(byCashier, "p.FCashierNumber", "FID");
        key(byCashier, "p.FCashierName", "FCashierName");
        key(byCashier, "p.FCashierNumber", "FCashierNumber");
        key(byBranch, "p.FBranchShop", "FBranchShop");
        key(byBranch, "p.FBranchName", "FBranchName");
        key(byDay, "p.FDay", "FOperDate");
        for (const std::string& code : codes) {
            q.Sql("SUM(CASE WHEN p.FPayWay = ").Bind(code).Sql(" THEN p.FAmount ELSE 0 END) AS ");
            q.Sql(ado::QuoteName("Col" + code)).Sql(", ");
        }
        q.Sql("SUM(p.FAmount) AS FRmbTotal, MIN(p.FBDate) AS FBDate, MAX(p.FEDate) AS FEDate, ");
        q.Sql(total ? "102" : "0").Sql(" AS FSumSort FROM ").Sql(paid).Sql(" p");
        if (total || !(byBranch || byDay)) return;
        std::string by;
        if (byCashier) by += ", p.FCashierNumber, p.FCashierName";
        if (byBranch) by += ", p.FBranchShop, p.FBranchName";
        if (byDay) by += ", p.FDay";
        q.Sql(" GROUP BY ").Sql(by.substr(2));
    };
    q.Sql("SELECT * FROM (");
    part(false);
    q.Sql(" UNION ALL ");
    part(true);
    q.Sql(") t WHERE t.FRmbTotal IS NOT NULL ORDER BY FSumSort, FBranchShop, FID, FOperDate");
}

// ---------------------------------------------------------------- 10803
// Sales, returns and gifts per goods item and auxiliary property, grouped by
// GroupBy (FNo the group's name, FID its code, which the drill-down hands to
// the retail flow), with a subtotal per group (101) and a total (102);
// SumOnly leaves the goods rows out.
struct Grouping {
    const char* code;   // the group's code (FID)
    const char* name;   // its name (FNo)
};

void Query10803(Query& q) {
    const int32_t g = q.Number("GroupBy", -1);
    if (g < 0 || g > 9) vb::Raise(vb::errInvalidProcedureCall, q.Source(), "汇总依据无效，请重新过滤！");
    // The goods class of the class level (two code characters a level; 0:
    // the goods' own class).
    const int32_t level = q.Number("ClassLevel", 0);
    std::string classCode = "pc.FNumber", className = "pc.FName";
    if (level > 0 && (g == 6 || g == 9)) {
        classCode = "LEFT(pc.FNumber, " + std::to_string(2 * level) + ")";
        className = "ISNULL((SELECT MAX(k.FName) FROM t_Item k WHERE k.FItemClassID = 4 AND k.FDetail = 0 AND "
                    "k.FNumber = " + classCode + "), pc.FName)";
    }
    const Grouping groups[] = {
        {"''", "''"},
        {"ISNULL(sm.FNumber, '')", "ISNULL(sm.FName, '')"},
        {"ISNULL(cashier.FNumber, '')", "ISNULL(cashier.FName, '')"},
        {"ISNULL(sl.FVipCardNo, '')", "ISNULL(sl.FVipCardNo, '')"},
        {"ISNULL(sp.FNumber, '')", "ISNULL(sp.FName, '')"},
        {"ISNULL(br.FNumber, '')", "ISNULL(br.FName, '')"},
        {classCode.c_str(), className.c_str()},
        {"ISNULL(CAST(vt.Ftypeid AS varchar(10)), '')", "ISNULL(vt.type_name, '')"},
        {"bs.FNumber", "bs.FName"},
        {"bs.FNumber", "bs.FName"},
    };
    const Grouping& group = groups[g];
    const std::string parent = g == 9 ? className : "''";
    // The days of the range, for the daily averages.
    int32_t days = 1;
    const std::string b = q.Date("BDate", false), e = q.Date("EDate", true);
    vb::DateTime bd, ed;
    if (!b.empty() && !e.empty() && vb::ParseDate(b.substr(0, 10), bd) && vb::ParseDate(e.substr(0, 10), ed))
        days = std::max<int32_t>(1, int32_t(ed.serial - bd.serial) + 1);

    // The range's lines summed per goods and the keys that the grouping and
    // the ranges name (sl: the keys a grouping does not need are empty), each
    // with its group and goods, once: the goods rows, the group rows and the
    // total read them.
    const std::string lines = "#rd10803";
    TillKeys keys;
    keys.shop = g == 8 || g == 9 || q.Has("BBranchNum") || q.Has("EBranchNum");
    keys.stock = q.Has("BStock") || q.Has("EStock");
    keys.salesman = g == 1;
    keys.cashier = g == 2;
    keys.card = g == 3 || g == 7;
    q.TempTable(lines, [&](Query& q) {
        q.Sql("SELECT ").Sql(group.name).Sql(" AS FNo, ").Sql(group.code).Sql(" AS FID, ").Sql(parent)
            .Sql(" AS FParentName, i.FNumber AS FNumber, i.FName AS FName, i.FModel AS FModel, ax.FName AS FAuxPropName, "
                 "i.FBarcode AS FBrNo, u.FName AS FUnitName, br.FName AS FBrandName, sp.FName AS FSupplyName, "
                 "sl.FSaleQty, sl.FSaleAmt, sl.FRetQty, sl.FRetAmt, sl.FGivQty, sl.FTotalQty, sl.FTotalAmt INTO ")
            .Sql(lines).Sql(" FROM ");
        // Decimal sums, exact at the quantities' and amounts' scales.
        SummedTillLines(q, keys,
                        "SUM(CASE WHEN s.FSaleType = 1 THEN s.FQty ELSE 0 END) AS FSaleQty, "
                        "SUM(CASE WHEN s.FSaleType = 1 THEN s.FAmount ELSE 0 END) AS FSaleAmt, "
                        "SUM(CASE WHEN s.FSaleType = -1 THEN -s.FQty ELSE 0 END) AS FRetQty, "
                        "SUM(CASE WHEN s.FSaleType = -1 THEN -s.FAmount ELSE 0 END) AS FRetAmt, "
                        "SUM(CASE WHEN s.FPrice = 0 THEN s.FQty ELSE 0 END) AS FGivQty, "
                        "SUM(s.FQty) AS FTotalQty, SUM(s.FAmount) AS FTotalAmt",
                        "");
        q.Sql(" INNER JOIN t_ICItem i ON i.FItemID = sl.FItemID"
              " LEFT JOIN t_ls_branchshop bs ON bs.FItemID = sl.FBranchShopID"
              " LEFT JOIN t_Stock w ON w.FItemID = sl.FStockID"
              " LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID"
              " LEFT JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID"
              " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID"
              " LEFT JOIN t_AuxItem ax ON ax.FItemID = sl.FAuxPropID"
              " LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID"
              " LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID"
              " LEFT JOIN t_Vip_Card vc ON vc.FCardNo = sl.FVipCardNo"
              " LEFT JOIN T_Pos_VipType vt ON vt.Ftypeid = vc.FTypeID"
              " LEFT JOIN t_Item pc ON pc.FItemID = i.FParentID WHERE 1 = 1");
        q.AndRange("i.FNumber", "BItemNumber", "EItemNumber")
            .AndRange("w.FNumber", "BStock", "EStock")
            .AndContains("i.FName", "ItemName")
            .AndKey("sp.FNumber", "=", "BSupply")
            .AndKey("br.FNumber", "=", "BBrand")
            .AndRange("bs.FNumber", "BBranchNum", "EBranchNum");
    });
    const char* sums =
        "SUM(x.FSaleQty) AS FSaleQty, CASE WHEN SUM(x.FSaleQty) <> 0 THEN ROUND(SUM(x.FSaleAmt) / "
        "SUM(x.FSaleQty), 2) ELSE 0 END AS FSalePrice, SUM(x.FSaleAmt) AS FSaleAmt, SUM(x.FRetQty) AS FRetQty, "
        "SUM(x.FRetAmt) AS FRetAmt, SUM(x.FGivQty) AS FGivQty, SUM(x.FTotalQty) AS FTotalQty, "
        "SUM(x.FTotalAmt) AS FTotalAmt, ";
    // level: 0 goods rows, 101 group rows, 102 the total. The average price
    // is written first in its CASE: the column takes the type of the first
    // branch, and a price is no whole number.
    auto part = [&](int sort) {
        // Only the grouping's own columns are grouped by: the others are
        // empty, and written so, as T-SQL takes no column outside GROUP BY.
        const bool goods = sort == 0, grouped = sort != 102, keyed = grouped && g != 0;
        q.Sql("SELECT ").Sql(keyed ? "x.FNo" : grouped ? "''" : "'合计'").Sql(" AS FNo, ").Sql(keyed ? "x.FID" : "''")
            .Sql(" AS FID, ").Sql(keyed && g == 9 ? "x.FParentName" : "''").Sql(" AS FParentName, ");
        if (goods)
            q.Sql("x.FNumber, x.FName, x.FModel, x.FAuxPropName, x.FBrNo, x.FUnitName, x.FBrandName, x.FSupplyName, ");
        else
            q.Sql("'' AS FNumber, ").Sql(sort == 101 ? "'小计'" : "''").Sql(" AS FName, '' AS FModel, "
                  "NULL AS FAuxPropName, '' AS FBrNo, '' AS FUnitName, '' AS FBrandName, '' AS FSupplyName, ");
        // The day count is a whole number written out: the averages stay decimals.
        const std::string dayCount = std::to_string(days);
        q.Sql(sums).Sql(dayCount).Sql(" AS FTotalDay, ROUND(SUM(x.FTotalQty) / ").Sql(dayCount)
            .Sql(", 2) AS FAvgDaySaleQty, ROUND(SUM(x.FTotalAmt) / ").Sql(dayCount).Sql(", 2) AS FAvgDaySaleAmt, ")
            .Sql(std::to_string(sort)).Sql(" AS FSumSort FROM ").Sql(lines).Sql(" x");
        std::string by;
        if (grouped && g != 0) by = std::string("x.FID, x.FNo") + (g == 9 ? ", x.FParentName" : "");
        if (goods) {
            by += by.empty() ? "" : ", ";
            by += "x.FNumber, x.FName, x.FModel, x.FAuxPropName, x.FBrNo, x.FUnitName, x.FBrandName, x.FSupplyName";
        }
        if (!by.empty()) q.Sql(" GROUP BY ").Sql(by);
    };
    const bool sumOnly = q.Number("SumOnly") == 1;
    q.Sql("SELECT * FROM (");
    if (!sumOnly) {
        part(0);
        q.Sql(" UNION ALL ");
    }
    if (g != 0) {
        part(101);
        q.Sql(" UNION ALL ");
    }
    part(102);
    q.Sql(") t WHERE t.FTotalQty IS NOT NULL "
          "ORDER BY CASE WHEN FSumSort = 102 THEN 1 ELSE 0 END, FID, FParentName, FSumSort, FNumber, FAuxPropName");
}

// ---------------------------------------------------------------- 10805
// The commission of the salespeople on the sale lines: the line amount by
// the salesperson's rate. GroupBy 1 sums per salesperson and goods,
// DisSumOnly per salesperson.
void Query10805(Query& q) {
    const bool perSalesman = q.Number("DisSumOnly") == 1;
    const bool perGoods = !perSalesman && q.Number("GroupBy") == 1;
    const bool lines = !perSalesman && !perGoods;
    q.Sql("SELECT '' AS FEmpNo, '' AS FEmpName, sm.FNumber AS Fsalemanno, sm.FName AS Fsalemanname, ");
    q.Column(!perSalesman, "i.FNumber", "Fitemno");
    q.Column(!perSalesman, "i.FName", "Fitemname");
    q.Column(!perSalesman, "i.FBarcode", "Fbarcode");
    q.Column(!perSalesman, "u.FName", "FunitName");
    q.Sql("'按销售金额' AS FdivideType, sm.FCommissionRate AS FreturnRate, ");
    q.Column(lines, "bs.FNumber", "Fbranchno");
    q.Column(lines, "bs.FName", "Fbranchname");
    q.Column(lines, "sl.FFlowNo", "Fbillno");
    q.Sql(lines ? "sl.FQty AS FQty, sl.FAmount AS FSalemoney, ROUND(sl.FAmount * sm.FCommissionRate, 2) AS FdivideAmt, "
                : "SUM(sl.FQty) AS FQty, SUM(sl.FAmount) AS FSalemoney, "
                  "SUM(ROUND(sl.FAmount * sm.FCommissionRate, 2)) AS FdivideAmt, ");
    q.Sql("'' AS FcustomerNo, '' AS FcustomerName, ");
    q.Column(lines, "sl.FVipCardNo", "FVipNo");
    q.Column(lines, "ISNULL(vm.FName, '')", "FVipName");
    q.Sql("'' AS FbusinessmanNo, '' AS FbusinessmanName, ");
    q.Column(!perSalesman, "i.FSalePrice", "Fretailprice");
    q.Column(!perSalesman, "i.FRetailPrice", "Fsaleprice");
    q.Column(!perSalesman, "i.FVipPrice", "FVipprice");
    q.Sql(perSalesman ? "101" : "0").Sql(" AS FSumSort");
    // The lines of a salesperson: what the report shows of them and what its
    // rights may name (bs, branchshop, cashier).
    q.Sql(" FROM t_POS_Salelist sl"
          " INNER JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID"
          " INNER JOIN t_ls_branchshop bs ON bs.FItemID = sl.FBranchShopID"
          " LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID"
          " INNER JOIN t_ICItem i ON i.FItemID = sl.FItemID"
          " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID"
          " LEFT JOIN t_Vip_Card vc ON vc.FCardNo = sl.FVipCardNo"
          " LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID"
          " LEFT JOIN t_ls_branchshop branchshop ON branchshop.FItemID = sm.FBranchShopID"
          " WHERE 1 = 1");
    // No till line has a business staff member: a business range keeps none.
    q.AndDates("sl.FOperDate", "BDate", "EDate")
        .AndRange("sm.FNumber", "BSaleMan", "ESaleMan")
        .AndRange("''", "BBusinessMan", "EBusinessMan")
        .AndRange("i.FNumber", "BItemNumber", "EItemNumber")
        .AndRange("bs.FNumber", "BBranch", "EBranch")
        .AndKey("sl.FBarcode", "=", "BarCode")
        .AndRights();
    if (perSalesman) q.Sql(" GROUP BY sm.FNumber, sm.FName, sm.FCommissionRate ORDER BY sm.FNumber");
    else if (perGoods)
        q.Sql(" GROUP BY sm.FNumber, sm.FName, sm.FCommissionRate, i.FNumber, i.FName, i.FBarcode, u.FName, "
              "i.FSalePrice, i.FRetailPrice, i.FVipPrice ORDER BY sm.FNumber, i.FNumber");
    // The lines of one ticket in its order, on every engine.
    else q.Sql(" ORDER BY sm.FNumber, sl.FOperDate, sl.FFlowNo, sl.FLineNo");
}

// ---------------------------------------------------------------- 10808
// The sale lines sold under a promotion: line by line (ByLevel 0) or summed
// per goods within the promotion kind, brand or main supplier (Groupby 0, 1,
// 2); SumOnly keeps the group rows alone.
void Query10808(Query& q) {
    const bool grouped = q.Number("ByLevel", 1) != 0;
    const int32_t g = q.Number("Groupby", 1);
    const bool groupsOnly = grouped && q.Number("SumOnly") == 1;
    const char* kind = "CASE pr.FType WHEN 1 THEN '特价促销' WHEN 2 THEN '满减促销' ELSE '其他促销' END";
    const char* groupExpr = g == 0 ? kind : g == 1 ? "ISNULL(br.FName, '')" : g == 2 ? "ISNULL(sp.FName, '')" : "''";
    const bool goods = !groupsOnly;
    q.Sql("SELECT ");
    q.Column(!grouped, "pr.FNumber", "FBillNo");
    q.Column(!grouped || g == 0, !grouped ? kind : groupExpr, "FDiscType");
    q.Column(!grouped, "bs.FName", "FStock");
    q.Column(!grouped, "sl.FFlowNo", "FFlowNo");
    q.Column(!grouped, "sl.FOperDate", "FOperDate");
    q.Column(goods, "i.FNumber", "FNumber");
    q.Column(goods, "i.FName", "FName");
    q.Column(goods, "i.FModel", "FModel");
    q.Column(goods, "ISNULL(ax.FName, '')", "FAuxiName");
    q.Column(goods, "i.FBarcode", "FBarcode");
    q.Column(goods, "u.FName", "FUnitName");
    if (!grouped)
        q.Sql("sl.FQty AS FQty, sl.FPrice AS FSalePrice, sl.FAmount AS FSaleAmount, sl.FRetailPrice AS FOldPrice, "
              "ROUND(sl.FQty * sl.FRetailPrice, 2) AS FAmount, sl.FDiscountAmt AS FDiscAmt, ");
    else
        // The average price of the summed lines, to the cent.
        q.Sql("SUM(sl.FQty) AS FQty, CASE WHEN SUM(sl.FQty) <> 0 THEN ROUND(SUM(sl.FAmount) / SUM(sl.FQty), 2) ELSE 0 "
              "END AS FSalePrice, SUM(sl.FAmount) AS FSaleAmount, NULL AS FOldPrice, "
              "SUM(sl.FRetailAmt) AS FAmount, SUM(sl.FDiscountAmt) AS FDiscAmt, ");
    q.Column(!grouped, "CASE WHEN sl.FSaleType = -1 THEN '退货' ELSE '销售' END", "FSaleWay");
    q.Column(!grouped, "cashier.FName", "FCashier");
    q.Column(!grouped, "ISNULL(sm.FName, '')", "FSaleman");
    q.Column(!grouped, "pos.FPosNo", "FPosNo");
    q.Column(!grouped, "sl.FVipCardNo", "FVipNo");
    q.Column(!grouped, "ISNULL(vm.FName, '')", "FVipName");
    q.Column(!grouped || g == 2, !grouped ? "sp.FName" : groupExpr, "FSupply");
    q.Column(!grouped || g == 1, !grouped ? "br.FName" : groupExpr, "FBrand");
    q.Sql(groupsOnly ? "101" : "0").Sql(" AS FSumSort");
    if (!grouped) {
        q.Sql(SaleLines("bs", true)).Sql(" AND sl.FPromotionID <> 0");
        q.AndDates("sl.FOperDate", "BDate", "EDate");
    } else {
        // The lines summed per goods, promotion and the keys the ranges and
        // the rights name before the joins.
        TillKeys keys;
        keys.promotion = true;
        keys.shop = q.Has("BBranchNum") || q.Has("EBranchNum") || q.Restricts("bs");
        keys.cashier = q.Restricts("cashier");
        keys.salesman = q.Restricts("branchshop");
        q.Sql(" FROM ");
        SummedTillLines(q, keys,
                        "SUM(s.FQty) AS FQty, SUM(s.FAmount) AS FAmount, SUM(ROUND(s.FQty * s.FRetailPrice, 2)) "
                        "AS FRetailAmt, SUM(s.FDiscountAmt) AS FDiscountAmt",
                        " AND s.FPromotionID <> 0");
        q.Sql(" LEFT JOIN t_ls_branchshop bs ON bs.FItemID = sl.FBranchShopID"
              " INNER JOIN t_ICItem i ON i.FItemID = sl.FItemID"
              " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID"
              " LEFT JOIN t_AuxItem ax ON ax.FItemID = sl.FAuxPropID"
              " LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID"
              " LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID"
              " LEFT JOIN t_ls_Promotion pr ON pr.FPromotionID = sl.FPromotionID"
              " LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID"
              " LEFT JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID"
              " LEFT JOIN t_ls_branchshop branchshop ON branchshop.FItemID = sm.FBranchShopID WHERE 1 = 1");
    }
    // The promotion bill of the line.
    q.Sql(" AND pr.FPromotionID IS NOT NULL");
    q.AndRange("bs.FNumber", "BBranchNum", "EBranchNum")
        .AndContains("pr.FNumber", "FPriceBillNo")
        .AndRange("i.FNumber", "BItemNumber", "EItemNumber")
        .AndKey("sp.FNumber", "=", "FSupNum")
        .AndKey("br.FNumber", "=", "BBrand")
        .AndRights();
    if (!grouped) {
        q.Sql(" ORDER BY sl.FOperDate, sl.FFlowNo, sl.FLineNo");
        return;
    }
    std::string by = groupExpr;
    if (goods) by += ", i.FNumber, i.FName, i.FModel, ax.FName, i.FBarcode, u.FName";
    q.Sql(" GROUP BY ").Sql(by).Sql(" ORDER BY ").Sql(by);
}

const ReportQuery kRetail[] = {
    {10601, Query10601, {"bs", "branchshop", "cashier"}},
    {10801, Query10801},
    {10802, Query10802},
    {10803, Query10803},
    {10804, Query10804},
    {10805, Query10805, {"bs", "branchshop", "cashier"}},
    {10808, Query10808, {"bs", "branchshop", "cashier"}},
    {10809, Query10809, {"S"}},
    {10818, Query10818},
};

}  // namespace

const Area kRetailArea{"QELMRetailRpt.GLData", kRetail};

}  // namespace reportdata

QEL_COMPONENT("QELMRetailRpt", {"GLData", reportdata::CreateServer<reportdata::kRetailArea>})
