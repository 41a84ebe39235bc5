// QELMSaleRpt.GLData, receivables (10503), receivable balances (10504),
// income and expenditure by settlement account (10505) and fund flow by
// settlement method (10507), over the customers' opening receivables, the
// wholesale bills, the fund bills and the write-offs of receipts.
#include <string>

#include "outside/reportdata/reportdata.h"
#include "outside/reportdata/sales_parts.h"

namespace reportdata {
namespace {

// The range's ends as date-time text; an open end reaches every date.
std::string From(Query& q) {
    const std::string d = q.Date("BDate", false);
    return d.empty() ? "1900-01-01 00:00:00" : d;
}
std::string To(Query& q) {
    const std::string d = q.Date("EDate", true);
    return d.empty() ? "9999-12-31 23:59:59" : d;
}

// ---------------------------------------------------------------- 10503
// A customer's movements (mv): receivable (sales less returns, expense bills
// when asked), received and received in advance; with its department's and
// salesperson's ids, and which table the bill is from (FSrc: 0 a wholesale
// bill, 1 a fund bill; a bill's FInterID is its own table's).
void Movements(Query& q) {
    const bool fees = q.Number("CustFee", 1) != 0;
    q.Sql("mv AS (SELECT mv.* FROM (SELECT b.FCustID, b.FDate, b.FInterID, bt.FName AS FClassTypeName, b.FBillNo, "
          "(CASE WHEN b.FClassTypeID = 1030003 THEN -1 ELSE 1 END) * ISNULL((SELECT SUM(e.FAmount) FROM "
          "t_cc_stockbillentry e WHERE e.FInterID = b.FInterID), 0) AS FRec, 0 AS FNet, 0 AS FAd, b.FDeptID, b.FEmpID, "
          "ISNULL(b.FNote, '') AS FNote, 0 AS FSrc FROM t_cc_stockbill b JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID "
          "WHERE b.FClassTypeID IN (1030002, 1030003) AND b.FCustID > 0 "
          "UNION ALL SELECT f.FCustID, f.FDate, f.FInterID, bt.FName, f.FBillNo, "
          "CASE WHEN f.FClassTypeID = 2010005 THEN f.FAmount ELSE 0 END, "
          "CASE WHEN f.FClassTypeID = 2010001 THEN f.FAmount ELSE 0 END, "
          "CASE WHEN f.FClassTypeID = 2010004 THEN f.FAmount ELSE 0 END, f.FDeptID, f.FEmpID, ISNULL(f.FNote, ''), 1 "
          "FROM t_cc_fundbill f JOIN t_cc_BillType bt ON bt.FClassTypeID = f.FClassTypeID WHERE f.FCustID > 0 AND "
          "f.FClassTypeID IN (2010001, 2010004");
    q.Sql(fees ? ", 2010005)" : ")");
    q.Sql(") mv");
    // The salesperson is read here only to filter by; the rows of the range
    // read the names.
    if (q.Has("Employee")) q.Sql(" LEFT JOIN t_Item emp ON emp.FItemID = mv.FEmpID");
    q.Sql(" WHERE 1 = 1");
    q.AndKey("emp.FNumber", "=", "Employee");
    q.Sql(")");
}

// Whether a switch hides customers: those without movements in the range,
// those without a closing balance.
bool HidesCustomers(Query& q) { return q.Number("UnDisZeroAmt") != 0 || q.Number("UnDisZeroBal") != 0; }

// One row per customer (cb): opening, the range's movements and closing;
// the rows the switches hide left out.
void CustomerBalances(Query& q) {
    const std::string from = From(q), to = To(q);
    if (q.Number("ByLevel") == 0 && !HidesCustomers(q)) {
        // The document rows read only the opening balance.
        q.Sql("cb AS (SELECT o.FItemID AS FCustID, o.FNumber AS FCustNumber, o.FName AS FCustName, "
              "o.FBegBalance + ISNULL(g.FBefore, 0) AS FBegAmt FROM t_Organization o LEFT JOIN (SELECT m.FCustID, "
              "SUM(m.FRec - m.FNet - m.FAd) AS FBefore FROM mv m WHERE m.FDate < ").Bind(from)
            .Sql(" GROUP BY m.FCustID) g ON g.FCustID = o.FItemID WHERE 1 = 1");
        q.AndRange("o.FNumber", "BCust", "ECust");
        q.Sql(")");
        return;
    }
    // (The movements are summed by customer id alone; the customer's code,
    // name and opening come from its own row.)
    q.Sql("cb AS (SELECT * FROM (SELECT o.FItemID AS FCustID, o.FNumber AS FCustNumber, o.FName AS FCustName, "
          "o.FBegBalance + ISNULL(g.FBefore, 0) AS FBegAmt, ISNULL(g.FAd, 0) AS FadAmt, ISNULL(g.FRec, 0) AS FRecAmt, "
          "ISNULL(g.FNet, 0) AS FNetAmt, o.FBegBalance + ISNULL(g.FUpToEnd, 0) AS FEndAmt FROM t_Organization o "
          "LEFT JOIN (SELECT m.FCustID, SUM(CASE WHEN m.FDate < ").Bind(from)
        .Sql(" THEN m.FRec - m.FNet - m.FAd ELSE 0 END) AS FBefore, SUM(CASE WHEN m.FDate >= ").Bind(from)
        .Sql(" AND m.FDate <= ").Bind(to).Sql(" THEN m.FAd ELSE 0 END) AS FAd, SUM(CASE WHEN m.FDate >= ").Bind(from)
        .Sql(" AND m.FDate <= ").Bind(to).Sql(" THEN m.FRec ELSE 0 END) AS FRec, SUM(CASE WHEN m.FDate >= ").Bind(from)
        .Sql(" AND m.FDate <= ").Bind(to).Sql(" THEN m.FNet ELSE 0 END) AS FNet, SUM(CASE WHEN m.FDate <= ").Bind(to)
        .Sql(" THEN m.FRec - m.FNet - m.FAd ELSE 0 END) AS FUpToEnd FROM mv m GROUP BY m.FCustID) g "
             "ON g.FCustID = o.FItemID WHERE 1 = 1");
    q.AndRange("o.FNumber", "BCust", "ECust");
    q.Sql(") s WHERE 1 = 1");
    if (q.Number("UnDisZeroAmt") != 0) q.Sql(" AND (s.FadAmt <> 0 OR s.FRecAmt <> 0 OR s.FNetAmt <> 0)");
    if (q.Number("UnDisZeroBal") != 0) q.Sql(" AND s.FEndAmt <> 0");
    q.Sql(")");
}

}  // namespace

// The movements and the customers' balances are each worked out once, and
// read from there by the rows that need them.
void Query10503(Query& q) {
    q.Sql("WITH ");
    Movements(q);
    q.Sql(", ");
    CustomerBalances(q);
    if (q.Number("ByLevel") != 0) {
        q.Sql(" SELECT s.FCustNumber, s.FCustName, s.FBegAmt, s.FadAmt, s.FRecAmt, s.FNetAmt, s.FEndAmt FROM cb s "
              "ORDER BY s.FCustNumber");
        return;
    }
    // Each customer's opening row, then its documents of the range; a row's
    // closing balance is the balance after it: the opening balance and every
    // change up to it, so a customer's last row holds its closing balance.
    const std::string from = From(q), to = To(q);
    // (Within a customer and a day its bills come by their internal number;
    // a wholesale bill and a fund bill of one number, wholesale first.)
    const char* order = "r.FSort, r.FDate, r.FInterID, r.FSrc";
    q.Sql(" SELECT r.FDate, r.FCustNumber, r.FCustName, r.FClassTypeName, r.FID, r.FBegAmt, r.FadAmt, r.FRecAmt, "
          "r.FNetAmt, SUM(r.FChange) OVER (PARTITION BY r.FCustID ORDER BY ").Sql(order)
        .Sql(" ROWS UNBOUNDED PRECEDING) AS FEndAmt, r.FDeptName, r.FEmpName, r.FNote, r.FSort, r.FInterID FROM (SELECT ")
        .BindDate(from.substr(0, 10))
        .Sql(" AS FDate, s.FCustID, s.FCustNumber, s.FCustName, '期初余额' AS FClassTypeName, '' AS FID, s.FBegAmt, "
             "0 AS FadAmt, 0 AS FRecAmt, 0 AS FNetAmt, s.FBegAmt AS FChange, '' AS FDeptName, '' AS FEmpName, "
             "'' AS FNote, 0 AS FSort, 0 AS FInterID, 0 AS FSrc FROM cb s");
    q.Sql(" UNION ALL SELECT m.FDate, m.FCustID, o.FNumber, o.FName, m.FClassTypeName, m.FBillNo, 0, m.FAd, m.FRec, "
          "m.FNet, m.FRec - m.FNet - m.FAd, ISNULL(dept.FName, ''), ISNULL(emp.FName, ''), m.FNote, 1, m.FInterID, m.FSrc "
          "FROM mv m JOIN t_Organization o ON o.FItemID = m.FCustID LEFT JOIN t_Item emp ON emp.FItemID = m.FEmpID "
          "LEFT JOIN t_Item dept ON dept.FItemID = m.FDeptID WHERE m.FDate >= ").Bind(from)
        .Sql(" AND m.FDate <= ").Bind(to);
    q.AndRange("o.FNumber", "BCust", "ECust");
    // Customers the switches hide in the summary stay out here too.
    if (HidesCustomers(q)) q.Sql(" AND m.FCustID IN (SELECT s.FCustID FROM cb s)");
    q.Sql(") r ORDER BY r.FCustNumber, r.FCustID, ").Sql(order);
}

// ---------------------------------------------------------------- 10504
// Sale bills with what receipts settled of them, and (when asked) the
// receipts with the bills they settled; a row's balance is its amount less
// what was settled. What settled a bill is summed once for the bill, not
// read again for each of its columns.
namespace {

void Settled(Query& q, const char* own) {
    q.Sql(" LEFT JOIN (SELECT k.").Sql(own).Sql(" AS FInterID, SUM(k.FAmount) AS FChecked, MAX(k.FDate) AS FLast "
                                               "FROM t_cc_fundcheck k GROUP BY k.").Sql(own).Sql(") k");
}

}  // namespace

void Query10504(Query& q) {
    q.Sql("SELECT * FROM (SELECT b.FDate, o.FNumber AS Fsupno, o.FName AS Fsupname, bt.FName AS Fbilltypename, "
          "b.FBillNo AS Fbillno, ISNULL((SELECT MAX(f.FBillNo) FROM t_cc_fundcheck k JOIN t_cc_fundbill f ON "
          "f.FInterID = k.FFundInterID WHERE k.FBillInterID = b.FInterID), '') AS Fcheckbillno, b.FAllAmount AS Fbillamt, "
          "ISNULL(k.FChecked, 0) AS Fbillcheckamt, b.FAllAmount - ISNULL(k.FChecked, 0) AS Fbillyueamt, "
          "k.FLast AS Fcheckdate FROM t_cc_stockbill b JOIN t_Organization o ON o.FItemID = b.FCustID "
          "JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID");
    // The branch is read only to filter by.
    const bool branch = q.Has("BBranchNum") || q.Has("EBranchNum");
    if (branch) q.Sql(" LEFT JOIN t_Stock st ON st.FItemID = b.FBranchID");
    Settled(q, "FBillInterID");
    q.Sql(" ON k.FInterID = b.FInterID WHERE b.FClassTypeID = 1030002");
    q.AndDates("b.FDate", "BDate", "EDate").AndRange("o.FNumber", "BCustNo", "ECustNo");
    q.AndRange("st.FNumber", "BBranchNum", "EBranchNum").AndContains("b.FBillNo", "BillNo");
    if (q.Number("IncludeCheckbill", 1) != 0) {
        q.Sql(" UNION ALL SELECT f.FDate, o.FNumber, o.FName, bt.FName, f.FBillNo, ISNULL((SELECT MAX(b.FBillNo) FROM "
              "t_cc_fundcheck k JOIN t_cc_stockbill b ON b.FInterID = k.FBillInterID WHERE k.FFundInterID = f.FInterID), "
              "''), f.FAmount, ISNULL(k.FChecked, 0), f.FAmount - ISNULL(k.FChecked, 0), k.FLast "
              "FROM t_cc_fundbill f JOIN t_Organization o ON o.FItemID = f.FCustID JOIN t_cc_BillType bt ON "
              "bt.FClassTypeID = f.FClassTypeID");
        if (branch) q.Sql(" LEFT JOIN t_Stock st ON st.FItemID = f.FBranchID");
        Settled(q, "FFundInterID");
        q.Sql(" ON k.FInterID = f.FInterID WHERE f.FClassTypeID = 2010001");
        q.AndDates("f.FDate", "BDate", "EDate").AndRange("o.FNumber", "BCustNo", "ECustNo");
        q.AndRange("st.FNumber", "BBranchNum", "EBranchNum").AndContains("f.FBillNo", "BillNo");
    }
    q.Sql(") r WHERE 1 = 1");
    if (q.Number("NoDisplayZero") != 0) q.Sql(" AND r.Fbillyueamt <> 0");
    q.Sql(" ORDER BY r.FDate, r.Fbillno");
}

// ---------------------------------------------------------------- 10505 and 10507
namespace {

// What the money of a fund bill is kept under: an account or a settlement method.
struct FundKey {
    const char* nameField;   // "FAcctName"
    const char* keys;        // the table of keys: FKey, FNumber, FName, FBegin
    const char* billKey;     // the fund bill's field naming the key
};
const FundKey kByAccount{"FAcctName", "(SELECT FAccountID AS FKey, FNumber, FName, FBegBalance AS FBegin FROM t_cc_Account)",
                         "FAccountID"};
const FundKey kByMethod{"FStyleName",
                        "(SELECT FItemID AS FKey, FNumber, FName, 0 AS FBegin FROM t_Item WHERE FItemClassID = 13)",
                        "FStyleID"};

// Receipts and advance receipts come in; payments and expenses go out.
constexpr const char* kSigned =
    "CASE WHEN FClassTypeID IN (2010001, 2010004) THEN FAmount WHEN FClassTypeID IN (2010002, 2010003) THEN -FAmount "
    "ELSE 0 END";

void FundFlow(Query& q, const FundKey& k) {
    const std::string from = From(q), to = To(q);
    const char* kinds = "FClassTypeID IN (2010001, 2010002, 2010003, 2010004)";
    // The keys (each once: an account or a method by its id) with their
    // balance before the range.
    q.Sql("WITH g AS (SELECT g0.FKey, g0.FNumber, g0.FName, g0.FBegin + ISNULL((SELECT SUM(").Sql(kSigned)
        .Sql(") FROM t_cc_fundbill p WHERE p.").Sql(k.billKey).Sql(" = g0.FKey AND p.").Sql(kinds).Sql(" AND p.FDate < ")
        .Bind(from).Sql("), 0) AS FOpen FROM ").Sql(k.keys).Sql(" g0 WHERE 1 = 1");
    q.AndRange("g0.FNumber", "BAcctNumber", "EAcctNumber");
    q.Sql(") SELECT * FROM (SELECT g.FNumber AS FKeyNumber, g.FName AS ")
        .Sql(k.nameField).Sql(", ").Bind(from)
        .Sql(" AS Fdate, '' AS FBillNo, '期初余额' AS FClassType, g.FOpen AS FInitAmt, 0 AS FInCome, 0 AS FExpenditure, "
             "g.FOpen AS FBalAmt, '' AS Fbranchname, '' AS FNote, '' AS FArApName, '' AS FDptName, '' AS FEmpName, "
             "0 AS FSort, 0 AS FInterID FROM g");
    // The range's bills, each with the balance after it: the key's opening
    // and the range's bills up to it (by day, then by bill), summed over
    // every bill of the key, whatever the department or person filters show.
    q.Sql(" UNION ALL SELECT w.FNumber, w.FName, w.FDate, w.FBillNo, bt.FName, 0, "
          "CASE WHEN w.FClassTypeID IN (2010001, 2010004) THEN w.FAmount ELSE 0 END, "
          "CASE WHEN w.FClassTypeID IN (2010002, 2010003) THEN w.FAmount ELSE 0 END, w.FBal, "
          "ISNULL(st.FName, ''), ISNULL(w.FNote, ''), ISNULL(o.FName, ISNULL(sp.FName, '')), "
          "ISNULL(d.FName, ''), ISNULL(emp.FName, ''), 1, w.FInterID FROM (SELECT g.FNumber, g.FName, f.FInterID, "
          "f.FDate, f.FBillNo, f.FClassTypeID, f.FAmount, f.FNote, f.FBranchID, f.FCustID, f.FSupplyID, f.FDeptID, "
          "f.FEmpID, g.FOpen + SUM(").Sql(kSigned).Sql(") OVER (PARTITION BY g.FKey ORDER BY f.FDate, f.FInterID) AS FBal "
          "FROM t_cc_fundbill f JOIN g ON g.FKey = f.").Sql(k.billKey).Sql(" WHERE f.").Sql(kinds)
        .Sql(" AND f.FDate >= ").Bind(from).Sql(" AND f.FDate <= ").Bind(to)
        .Sql(") w JOIN t_cc_BillType bt ON bt.FClassTypeID = w.FClassTypeID LEFT JOIN t_Stock st ON st.FItemID = w.FBranchID "
             "LEFT JOIN t_Organization o ON o.FItemID = w.FCustID LEFT JOIN t_Supplier sp ON sp.FItemID = w.FSupplyID "
             "LEFT JOIN t_Item d ON d.FItemID = w.FDeptID LEFT JOIN t_Item emp ON emp.FItemID = w.FEmpID WHERE 1 = 1");
    q.AndRange("d.FNumber", "BDept", "eDept");
    q.AndKey("emp.FNumber", "=", "Emp");
    q.Sql(") r ORDER BY r.FKeyNumber, r.FSort, r.Fdate, r.FInterID");
}

}  // namespace

void Query10505(Query& q) { FundFlow(q, kByAccount); }
void Query10507(Query& q) { FundFlow(q, kByMethod); }

}  // namespace reportdata
