// QELMPurchaseRpt.GLData: the rows of the purchase reports, one query per
// report id over the purchase orders and bills, the suppliers' fund bills
// and the write-offs of payments against receipts. Price and amount fields
// of 10211 and 10212 are left out for a user without the report's price
// right.
#include <string>

#include "outside/reportdata/reportdata.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"

namespace reportdata {
namespace {

bool PriceRight(Query& q, int32_t objectID) { return q.Right(21, objectID, 1024); }

// The goods, unit, auxiliary property, supplier, salesperson and branch of a
// bill entry e of bill b.
constexpr const char* kLineJoins =
    " JOIN t_ICItem i ON i.FItemID = e.FItemID LEFT JOIN t_icItem_cls c ON c.FItemID = i.FParentID"
    " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = e.FUnitID LEFT JOIN t_AuxItem a ON a.FItemID = e.FAuxPropID"
    " LEFT JOIN t_Supplier sup ON sup.FItemID = b.FSupplyID LEFT JOIN t_Item emp ON emp.FItemID = b.FEmpID"
    " LEFT JOIN t_Stock br ON br.FItemID = b.FBranchID";

constexpr const char* kLineFields =
    "b.FDate, b.FBillNo, sup.FNumber AS FSupplyNum, sup.FName AS FSupplyName, i.FNumber AS FItemNum, "
    "i.FName AS FItemName, i.FModel, ISNULL(a.FName, '') AS FAuxProp, u.FName AS FUnit, emp.FName AS FEmpName, ";

// The line filters both bill reports share: goods, supplier and salesperson.
void LineFilters(Query& q) {
    q.AndRange("i.FNumber", "BItemNum", "EItemNum").AndRange("sup.FNumber", "BSupplyNum", "ESupplyNum");
    q.AndKey("emp.FNumber", "=", "EmpNum");
}

// ---------------------------------------------------------------- 10211
// Purchase order lines with what the receipts naming them brought in.
void Query10211(Query& q) {
    static const OrderExecution kOrders{1020001, 1020002, "sup.FNumber AS FSupplyNum, sup.FName AS FSupplyName",
                                        "x.FSupplyNum, x.FSupplyName", "x.FSupplyName", "FJHDate", "In", "StockIn",
                                        kLineJoins, LineFilters};
    OrderExecutionQuery(q, kOrders, PriceRight(q, 100));
}

// ---------------------------------------------------------------- 10212
// Purchase receipts and returns, line by line or summarised with receipts
// less returns. A line's amount includes its tax and is after its discount.
void Query10212(Query& q) {
    const bool price = PriceRight(q, 200);
    const bool summary = q.Number("MultiLevel") != 0;
    const BillGrouping g = summary ? BillGroupColumns(q, "x.FSupplyName", true) : BillGrouping{};
    auto sum = [](const char* cls, const char* field) {
        return std::string("SUM(CASE WHEN x.FClassTypeID = ") + cls + " THEN x." + field + " ELSE 0 END)";
    };
    const char* in = "1020002";
    const char* ret = "1020003";
    q.Sql("SELECT ");
    if (summary) {
        q.Sql(g.select).Sql(sum(in, "FQty")).Sql(" AS FQty, ").Sql(sum(ret, "FQty")).Sql(" AS FRejectQty, ")
            .Sql(sum(in, "FQty")).Sql(" - ").Sql(sum(ret, "FQty")).Sql(" AS FUnRejectQty");
        if (price)
            q.Sql(", ").Sql(sum(in, "FAmount")).Sql(" AS FAmount, ").Sql(sum(in, "FTaxAmount")).Sql(" AS FTaxAmount, ")
                .Sql(sum(in, "FInTaxAmount")).Sql(" AS FInTaxAmount, ").Sql(sum(ret, "FAmount")).Sql(" AS FRejectAmt, ")
                .Sql(sum(ret, "FTaxAmount")).Sql(" AS FRejectTaxAmt, ").Sql(sum(ret, "FInTaxAmount"))
                .Sql(" AS FRejectInTaxAmt, ").Sql(sum(in, "FInTaxAmount")).Sql(" - ").Sql(sum(ret, "FInTaxAmount"))
                .Sql(" AS FUnRejectInTaxAmt");
    } else {
        q.Sql("x.FDate, x.FItemNum, x.FItemName, x.FModel, x.FAuxProp, x.FSupplyNum, x.FSupplyName, "
              "x.FClassTypeName, x.FBillNo, x.FUnit, x.FQty AS FShowQty, x.FUnit AS FUnitBase, x.FQty, x.FStockName, "
              "x.FBranchName, x.FNote");
        if (price)
            q.Sql(", CASE WHEN x.FQty <> 0 THEN ROUND(x.FAmount / x.FQty, 4) ELSE 0 END AS FDiscountPrice, "
                  "CASE WHEN x.FQty <> 0 THEN ROUND(x.FAmount / x.FQty, 4) ELSE 0 END AS FDiscountPriceBase, "
                  "x.FDiscountAmount, x.FAmount, x.FTaxAmount, x.FInTaxAmount");
    }
    q.Sql(" FROM (SELECT ").Sql(kLineFields)
        .Sql("b.FClassTypeID, bt.FName AS FClassTypeName, e.FQty, e.FAmount AS FInTaxAmount, ")
        .Sql(kLineNet).Sql(" AS FAmount, ").Sql(kLineTax)
        .Sql(" AS FTaxAmount, ISNULL(d.FDiscountAmt, 0) AS FDiscountAmount, s.FName AS FStockName, "
             "br.FName AS FBranchName, b.FNote, ");
    ClassAtLevel(q);
    q.Sql(" FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID").AndRightsTaken().Sql(kLineJoins);
    q.Sql(" LEFT JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID LEFT JOIN t_Stock s ON s.FItemID = e.FStockID"
          " LEFT JOIN t_cc_purchasediscount d ON d.FInterID = e.FInterID AND d.FEntryID = e.FEntryID");
    q.Sql(" WHERE b.FClassTypeID IN (1020002, 1020003)");
    q.AndDates("b.FDate", "BDate", "EDate");
    LineFilters(q);
    q.AndKey("s.FNumber", "=", "StockNum").AndRange("br.FNumber", "BBranchNum", "EBranchNum");
    q.Sql(") x");
    if (summary) q.Sql(" GROUP BY ").Sql(g.groupBy).Sql(" ORDER BY ").Sql(g.groupBy);
    else q.Sql(" ORDER BY x.FDate, x.FBillNo, x.FItemNum");
}

// ---------------------------------------------------------------- 10501
// What moves a supplier's payable, bill by bill (m): receipts are payable,
// payments pay (with the discounts written off with them), returns and, with
// "SupFee", the supplier's expense bills offset it. Branch and salesperson
// filters apply to the bills. FSrc is the bill's table: 0 a purchase bill, 1
// a fund bill.
void Movements(Query& q) {
    q.Sql("m AS (SELECT mm.* FROM ("
          "SELECT b.FSupplyID, b.FDate, bt.FName AS FClassTypeName, b.FBillNo, b.FBranchID, b.FEmpID, b.FNote, "
          "CASE WHEN b.FClassTypeID = 1020002 THEN b.FAllAmount ELSE 0 END AS FRec, 0 AS FNet, "
          "CASE WHEN b.FClassTypeID = 1020003 THEN b.FAllAmount ELSE 0 END AS FOff, 0 AS FDis, 0 AS FSrc "
          "FROM t_cc_stockbill b JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID "
          "WHERE b.FClassTypeID IN (1020002, 1020003) AND b.FSupplyID > 0 "
          "UNION ALL "
          "SELECT f.FSupplyID, f.FDate, bt.FName, f.FBillNo, f.FBranchID, ISNULL(fe.FEmpID, 0), f.FNote, 0, "
          "CASE WHEN f.FClassTypeID = 2010002 THEN f.FAmount ELSE 0 END, "
          "CASE WHEN f.FClassTypeID = 2010003 THEN f.FAmount ELSE 0 END, "
          "ISNULL((SELECT SUM(pc.FDisAmt) FROM t_cc_paycheck pc WHERE pc.FFundInterID = f.FInterID), 0), 1 "
          "FROM t_cc_fundbill f JOIN t_cc_BillType bt ON bt.FClassTypeID = f.FClassTypeID "
          "LEFT JOIN t_cc_fundbillemp fe ON fe.FInterID = f.FInterID WHERE f.FSupplyID > 0 AND f.FClassTypeID IN "
          "(2010002");
    if (q.Number("SupFee", 1) != 0) q.Sql(", 2010003");
    q.Sql(")) mm");
    // The branch and the salesperson are read here only to filter by.
    if (q.Has("BBranchNum") || q.Has("EBranchNum")) q.Sql(" LEFT JOIN t_Stock br ON br.FItemID = mm.FBranchID");
    if (q.Has("Employee")) q.Sql(" LEFT JOIN t_Item emp ON emp.FItemID = mm.FEmpID");
    q.Sql(" WHERE 1 = 1");
    q.AndRange("br.FNumber", "BBranchNum", "EBranchNum").AndKey("emp.FNumber", "=", "Employee");
    q.Sql(")");
}

// One opening row per supplier (its opening payable and what moved before
// the period) and one row per bill of the period (x), each with what it adds
// to the payable, so a supplier's rows add up to its closing payable.
void PayableRows(Query& q) {
    // Without a begin date the opening row has no date (an empty text among
    // the bills' dates would be 1900-01-01 on a server and stay empty on a file).
    const std::string begin = q.Date("BDate", false);
    q.Sql("x AS (SELECT s.FItemID AS FSupplyID, ");
    if (!begin.empty()) q.BindDate(begin);
    else q.Sql("NULL");
    q.Sql(" AS FDate, '期初余额' AS FClassTypeName, '' AS FID, 0 AS FSort, '' AS FBranchName, '' AS FEmpName, "
             "'' AS FNote, s.FBegPayable + ISNULL(o.FMoved, 0) AS FBegAmt, 0 AS FRecAmt, 0 AS FNetAmt, "
             "0 AS FOffsetAmt, 0 AS FDisAmt, 0 AS FSrc FROM t_Supplier s LEFT JOIN (SELECT m.FSupplyID, "
             "SUM(m.FRec - m.FNet - m.FOff - m.FDis) AS FMoved FROM m WHERE ");
    if (!begin.empty()) q.Sql("m.FDate < ").Bind(begin);
    else q.Sql("1 = 0");
    q.Sql(" GROUP BY m.FSupplyID) o ON o.FSupplyID = s.FItemID "
          "UNION ALL SELECT m.FSupplyID, m.FDate, m.FClassTypeName, m.FBillNo, 1, br.FName, emp.FName, m.FNote, "
          "0, m.FRec, m.FNet, m.FOff, m.FDis, m.FSrc FROM m LEFT JOIN t_Stock br ON br.FItemID = m.FBranchID "
          "LEFT JOIN t_Item emp ON emp.FItemID = m.FEmpID WHERE 1 = 1");
    q.AndDates("m.FDate", "BDate", "EDate");
    q.Sql(")");
}

// The bills' movements and the rows are each worked out once, and read from
// there by what needs them.
void Query10501(Query& q) {
    const bool byLevel = q.Number("ByLevel") != 0;
    const char* end = "x.FBegAmt + x.FRecAmt - x.FNetAmt - x.FOffsetAmt - x.FDisAmt";
    q.Sql("WITH ");
    Movements(q);
    q.Sql(", ");
    PayableRows(q);
    // A bill's row carries the payable after it: the opening payable and
    // every change up to it, so a supplier's last row is its closing payable.
    // (Within a day the bills come by number; a purchase bill and a fund
    // bill of one number, the purchase bill first.)
    const char* order = "x.FSort, x.FDate, x.FID, x.FSrc";
    if (byLevel)
        q.Sql(" SELECT s.FName AS FSupName, SUM(x.FBegAmt) AS FBegAmt, 0 AS FadAmt, SUM(x.FRecAmt) AS FRecAmt, "
              "SUM(x.FNetAmt) AS FNetAmt, SUM(x.FOffsetAmt) AS FOffsetAmt, SUM(x.FDisAmt) AS FDisAmt, SUM(")
            .Sql(end).Sql(") AS FEndAmt");
    else
        q.Sql(" SELECT x.FDate, s.FName AS FSupName, x.FClassTypeName, x.FID, x.FBegAmt, 0 AS FadAmt, x.FRecAmt, "
              "x.FNetAmt, x.FOffsetAmt, x.FDisAmt, SUM(")
            .Sql(end).Sql(") OVER (PARTITION BY x.FSupplyID ORDER BY ").Sql(order)
            .Sql(" ROWS UNBOUNDED PRECEDING) AS FEndAmt, d.FName AS FDeptName, x.FBranchName, x.FEmpName, x.FNote");
    q.Sql(" FROM x JOIN t_Supplier s ON s.FItemID = x.FSupplyID LEFT JOIN t_Item d ON d.FItemID = s.FDeptID WHERE 1 = 1");
    q.AndRange("s.FNumber", "BSup", "ESup");
    // A supplier whose closing payable is zero, or that nothing moved in the
    // period, is left out when the switches ask so.
    if (q.Number("UnDisZeroBal") != 0)
        q.Sql(" AND x.FSupplyID IN (SELECT z.FSupplyID FROM x z GROUP BY z.FSupplyID HAVING "
              "ROUND(SUM(z.FBegAmt + z.FRecAmt - z.FNetAmt - z.FOffsetAmt - z.FDisAmt), 2) <> 0)");
    if (q.Number("UnDisZeroAmt") != 0)
        q.Sql(" AND x.FSupplyID IN (SELECT z.FSupplyID FROM x z WHERE z.FSort = 1 GROUP BY z.FSupplyID)");
    if (byLevel) q.Sql(" GROUP BY s.FNumber, s.FName ORDER BY s.FNumber");
    else q.Sql(" ORDER BY s.FNumber, x.FSupplyID, ").Sql(order);
}

// ---------------------------------------------------------------- 10506
// One side of the report: receipts with what payments wrote off of them up
// to the period's end, or payments with what they wrote off. The write-offs
// are summed once for every bill, not read again for each of its columns.
void CheckedBills(Query& q, bool payments) {
    const char* alias = payments ? "f" : "b";
    const char* own = payments ? "FFundInterID" : "FBillInterID";
    const char* amount = payments ? "f.FAmount" : "b.FAllAmount";
    auto upToEnd = [&] {
        if (q.Has("EDate")) q.Sql(" AND pc.FDate <= ").Bind(q.Date("EDate", true));
    };
    q.Sql("SELECT ").Sql(alias).Sql(".FDate, sup.FNumber AS Fsupno, sup.FName AS Fsupname, bt.FName AS Fbilltypename, ")
        .Sql(alias).Sql(".FBillNo AS Fbillno, ISNULL((SELECT MAX(ob.FBillNo) FROM t_cc_paycheck pc JOIN ")
        .Sql(payments ? "t_cc_stockbill ob ON ob.FInterID = pc.FBillInterID" : "t_cc_fundbill ob ON ob.FInterID = pc.FFundInterID")
        .Sql(" WHERE pc.").Sql(own).Sql(" = ").Sql(alias).Sql(".FInterID");
    upToEnd();
    q.Sql("), '') AS Fcheckbillno, ").Sql(amount).Sql(" AS Fbillamt, ISNULL(k.FChecked, 0) AS Fbillcheckamt, ").Sql(amount)
        .Sql(" - ISNULL(k.FChecked, 0) AS Fbillyueamt, k.FLast AS Fcheckdate FROM ")
        .Sql(payments ? "t_cc_fundbill" : "t_cc_stockbill").Sql(" ").Sql(alias)
        .Sql(" JOIN t_cc_BillType bt ON bt.FClassTypeID = ").Sql(alias).Sql(".FClassTypeID JOIN t_Supplier sup ON "
             "sup.FItemID = ").Sql(alias).Sql(".FSupplyID LEFT JOIN t_Stock br ON br.FItemID = ").Sql(alias)
        .Sql(".FBranchID LEFT JOIN (SELECT pc.").Sql(own).Sql(" AS FInterID, SUM(")
        .Sql(payments ? "pc.FAmount" : "pc.FAmount + pc.FDisAmt").Sql(") AS FChecked, MAX(pc.FDate) AS FLast "
             "FROM t_cc_paycheck pc WHERE 1 = 1");
    upToEnd();
    q.Sql(" GROUP BY pc.").Sql(own).Sql(") k ON k.FInterID = ").Sql(alias).Sql(".FInterID WHERE ").Sql(alias)
        .Sql(payments ? ".FClassTypeID = 2010002" : ".FClassTypeID = 1020002");
    const std::string date = std::string(alias) + ".FDate", no = std::string(alias) + ".FBillNo";
    q.AndDates(date, "BDate", "EDate").AndRange("sup.FNumber", "BSupNo", "ESupNo");
    q.AndRange("br.FNumber", "BBranchNum", "EBranchNum").AndContains(no, "BillNo");
}

// The receipts of the period with their write-offs up to the period's end;
// with "IncludeCheckbill" also the payments that wrote them off.
void Query10506(Query& q) {
    q.Sql("SELECT y.* FROM (");
    CheckedBills(q, false);
    if (q.Number("IncludeCheckbill") != 0) {
        q.Sql(" UNION ALL ");
        CheckedBills(q, true);
    }
    q.Sql(") y");
    if (q.Number("NoDisplayZero") != 0) q.Sql(" WHERE ROUND(y.Fbillyueamt, 2) <> 0");
    q.Sql(" ORDER BY y.Fsupno, y.FDate, y.Fbillno");
}

const ReportQuery kPurchase[] = {
    {10211, Query10211},
    {10212, Query10212},
    {10501, Query10501},
    {10506, Query10506},
};

}  // namespace

const Area kPurchaseArea{"QELMPurchaseRpt.GLData", kPurchase};

}  // namespace reportdata

QEL_COMPONENT("QELMPurchaseRpt", {"GLData", reportdata::CreateServer<reportdata::kPurchaseArea>})
