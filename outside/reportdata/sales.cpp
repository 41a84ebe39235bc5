// QELMSaleRpt.GLData: the rows of the sales reports, one query per report id
// over the wholesale orders and bills of the account set. Price and amount
// fields are left out for a user without the report's price right.
#include <string>
#include <vector>

#include "outside/reportdata/reportdata.h"
#include "outside/reportdata/sales_parts.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"

namespace reportdata {
namespace {

// Query10302 filters on the last two ids through these constants, but its summary repeats them as
// string literals, so a changed id has to be changed in both places.
constexpr int32_t kSaleOrder = 1030001, kWholesale = 1030002, kSaleReturn = 1030003;

bool PriceRight(Query& q, int32_t objectID) { return q.Right(22, objectID, 1024); }

// The goods, unit, auxiliary property, customer and salesperson of a bill entry e of bill b.
constexpr const char* kLineJoins =
    " JOIN t_ICItem i ON i.FItemID = e.FItemID LEFT JOIN t_icItem_cls c ON c.FItemID = i.FParentID"
    " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = e.FUnitID LEFT JOIN t_AuxItem a ON a.FItemID = e.FAuxPropID"
    " LEFT JOIN t_Organization o ON o.FItemID = b.FCustID LEFT JOIN t_Item emp ON emp.FItemID = b.FEmpID";

// The line filters both reports share: goods, customer and salesperson.
void LineFilters(Query& q) {
    // The conditions use the aliases i, o and emp, so kLineJoins must already be in the FROM
    // clause. Customer and salesperson are left-joined, and a condition on either also drops the
    // lines that have none, because a comparison with NULL is not true.
    q.AndRange("i.FNumber", "BItemNum", "EItemNum").AndRange("o.FNumber", "BCustNum", "ECustNum");
    q.AndKey("emp.FNumber", "=", "EmpNum");
}

// ---------------------------------------------------------------- 10301
// Wholesale order lines with what the wholesale bills naming them delivered.
void Query10301(Query& q) {
    static const OrderExecution kOrders{kSaleOrder, kWholesale, "o.FNumber AS FCustNum, o.FName AS FCustName",
                                        "x.FCustNum, x.FCustName", "x.FCustName", "FFetchDate", "Send", "Send",
                                        kLineJoins, LineFilters};
    // The price right is looked up under object 100 here and under 200 in Query10302, so a user
    // may see prices in one report and not in the other.
    OrderExecutionQuery(q, kOrders, PriceRight(q, 100));
}

// ---------------------------------------------------------------- 10302
// Wholesale sales and returns, line by line or summarised with sales less
// returns; gift quantities apart.
void Query10302(Query& q) {
    const bool price = PriceRight(q, 200);
    const bool summary = q.Number("MultiLevel") != 0;
    q.Sql("SELECT ");
    // One grouping supplies both the leading columns and the GROUP BY at the end, which keeps the
    // two in step. In line mode it stays empty and is not read.
    const BillGrouping g = summary ? BillGroupColumns(q, "x.FCustName", true) : BillGrouping{};
    // The condition goes inside the WHEN, so it must begin with " AND ". ELSE 0 makes a group with
    // sales but no returns sum its returns to 0 instead of NULL, which would turn the differences
    // below into NULL.
    auto qty = [](const char* cls, const char* cond) {
        return std::string("SUM(CASE WHEN x.FClassTypeID = ") + cls + cond + " THEN x.FQty ELSE 0 END)";
    };
    auto amt = [](const char* cls, const char* field) {
        return std::string("SUM(CASE WHEN x.FClassTypeID = ") + cls + " THEN x." + field + " ELSE 0 END)";
    };
    if (summary) {
        // The first sum follows with no separator, so the grouping columns have to bring their own
        // trailing comma.
        q.Sql(g.select);
        const char* sale = "1030002";
        const char* ret = "1030003";
        for (const char* cls : {sale, ret}) {
            // This compares pointers, not text. It works because the loop's list holds the very
            // pointers sale and ret.
            const bool s = cls == sale;
            const std::string all = qty(cls, ""), notFree = qty(cls, " AND x.FIsFree = 0"), free = qty(cls, " AND x.FIsFree = 1");
            q.Sql(all).Sql(s ? " AS FQty, " : " AS FRetJBQty, ");
            q.Sql(notFree).Sql(s ? " AS FQtyNotFree, " : " AS FRetJBQtyNotFree, ");
            q.Sql(free).Sql(s ? " AS FQtyFree, " : " AS FRetJBQtyFree, ");
            // The summary's columns spell these with a small "s".
            q.Sql(all).Sql(s ? " AS FshowQty, " : " AS FRejectQty, ");
            q.Sql(notFree).Sql(s ? " AS FshowQtynotFree, " : " AS FRetShowQtyNotFree, ");
            q.Sql(free).Sql(s ? " AS FshowQtyFree, " : " AS FRetShowQtyFree, ");
        }
        // With 10 sold, 2 of them gifts, and 3 returned, 1 of them a gift, the net is 7, without
        // gifts 8 - 2 = 6, and gifts alone 2 - 1 = 1.
        const std::string net = qty(sale, "") + " - " + qty(ret, "");
        const std::string netNotFree = qty(sale, " AND x.FIsFree = 0") + " - " + qty(ret, " AND x.FIsFree = 0");
        const std::string netFree = qty(sale, " AND x.FIsFree = 1") + " - " + qty(ret, " AND x.FIsFree = 1");
        q.Sql(net).Sql(" AS FSubJBQty, ").Sql(netNotFree).Sql(" AS FSubJBQtyNotFree, ").Sql(netFree)
            .Sql(" AS FSubJBQtyFree, ").Sql(net).Sql(" AS FUnRejectQty, ").Sql(netNotFree)
            .Sql(" AS FSubShowQtyNotFree, ").Sql(netFree).Sql(" AS FSubShowQtyFree");
        // The quantity columns end without a comma, so this optional block opens with one.
        if (price)
            q.Sql(", ").Sql(amt(sale, "FAmount")).Sql(" AS FAmount, ").Sql(amt(sale, "FTaxAmount"))
                .Sql(" AS FTaxAmount, ").Sql(amt(sale, "FInTaxAmount")).Sql(" AS FInTaxAmount, ")
                .Sql(amt(ret, "FAmount")).Sql(" AS FRejectAmt, ").Sql(amt(ret, "FTaxAmount"))
                .Sql(" AS FRejectTaxAmt, ").Sql(amt(ret, "FInTaxAmount")).Sql(" AS FRejectInTaxAmt, ")
                .Sql(amt(sale, "FInTaxAmount")).Sql(" - ").Sql(amt(ret, "FInTaxAmount")).Sql(" AS FUnRejectInTaxAmt");
    } else {
        q.Sql("x.FDate, x.FItemNum, x.FItemName, x.FModel, x.FAuxProp, x.FCustNum, x.FCustName, x.FClassTypeName, "
              "x.FBillNo, x.FUnit, x.FQty AS FShowQty, "
              "CASE WHEN x.FIsFree = 0 THEN x.FQty ELSE 0 END AS FShowQtyNotFree, "
              "CASE WHEN x.FIsFree = 1 THEN x.FQty ELSE 0 END AS FShowQtyFree, x.FUnit AS FUnitBase, x.FQty, "
              "CASE WHEN x.FIsFree = 0 THEN x.FQty ELSE 0 END AS FQtyNotFree, "
              "CASE WHEN x.FIsFree = 1 THEN x.FQty ELSE 0 END AS FQtyFree, x.FStockName, x.FNote");
        // The price is worked out from the line's amount and quantity: 10 over 3 gives 3.3333, and
        // a quantity of 0 gives 0 instead of a division error.
        if (price)
            q.Sql(", CASE WHEN x.FQty <> 0 THEN ROUND(x.FAmount / x.FQty, 4) ELSE 0 END AS FDiscountPrice, "
                  "CASE WHEN x.FQty <> 0 THEN ROUND(x.FAmount / x.FQty, 4) ELSE 0 END AS FDiscountPriceBase, "
                  "0 AS FDiscountAmount, x.FAmount, x.FTaxAmount, x.FInTaxAmount");
    }
    // The lines; an amount includes its tax.
    q.Sql(" FROM (SELECT b.FDate, b.FBillNo, b.FClassTypeID, bt.FName AS FClassTypeName, o.FNumber AS FCustNum, "
          "o.FName AS FCustName, i.FNumber AS FItemNum, i.FName AS FItemName, i.FModel, "
          "ISNULL(a.FName, '') AS FAuxProp, u.FName AS FUnit, e.FQty, e.FIsFree, e.FAmount AS FInTaxAmount, ")
        .Sql(kLineNet).Sql(" AS FAmount, ").Sql(kLineTax)
        .Sql(" AS FTaxAmount, s.FName AS FStockName, b.FNote, emp.FName AS FEmpName, ");
    // The select list before this call ends in a comma, so the call must supply the last column
    // before FROM.
    ClassAtLevel(q);
    // A condition added at this point extends the ON of an inner join and so removes lines. After
    // the left joins it would only blank the joined columns.
    q.Sql(" FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID").AndRightsTaken().Sql(kLineJoins);
    q.Sql(" LEFT JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID LEFT JOIN t_Stock s ON s.FItemID = e.FStockID");
    // The WHERE is opened here because the filters that follow add their conditions with AND.
    q.Sql(" WHERE b.FClassTypeID IN (").Sql(std::to_string(kWholesale)).Sql(", ").Sql(std::to_string(kSaleReturn)).Sql(")");
    q.AndDates("b.FDate", "BDate", "EDate");
    LineFilters(q);
    // The warehouse filter stays out of LineFilters because kLineJoins, which both reports share,
    // does not join s.
    q.AndKey("s.FNumber", "=", "StockNum");
    // The bill numbers, separated by blanks, each a value of its own.
    std::vector<std::string> bills;
    const std::string list = q.Text("BillNo");
    // For "A1", two blanks and "B2", the middle piece is empty and skipped, leaving A1 and B2. A
    // trailing blank moves the position to the end of the text and stops the loop.
    for (size_t at = 0; at < list.size();) {
        const size_t end = list.find(' ', at);
        const std::string no = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!no.empty()) bills.push_back(no);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // A list that is empty or all blanks adds no condition, so every bill passes; an empty IN ()
    // would be invalid SQL.
    if (!bills.empty()) {
        q.Sql(" AND b.FBillNo IN (");
        for (size_t n = 0; n < bills.size(); ++n) q.Sql(n ? ", " : "").Bind(bills[n]);
        q.Sql(")");
    }
    q.Sql(") x");
    // Outside the derived table only x's columns can be named. In line mode, two lines of one bill
    // with the same goods have no fixed order between them.
    if (summary) q.Sql(" GROUP BY ").Sql(g.groupBy).Sql(" ORDER BY ").Sql(g.groupBy);
    else q.Sql(" ORDER BY x.FDate, x.FBillNo, x.FItemNum");
}

const ReportQuery kSales[] = {
    {10301, Query10301},
    {10302, Query10302},
    {10303, Query10303},
    {10304, Query10304},
    {10503, Query10503},
    {10504, Query10504},
    {10505, Query10505},
    {10507, Query10507},
};

}  // namespace

const Area kSalesArea{"QELMSaleRpt.GLData", kSales};

}  // namespace reportdata

QEL_COMPONENT("QELMSaleRpt", {"GLData", reportdata::CreateServer<reportdata::kSalesArea>})
