// What the receivables and fund reports read, derived from the generated
// bills: the customers' opening receivables and settling branch, departments,
// salespersons and settlement methods of the bills, an advance receipt and
// a customer expense bill per customer, and each receipt written off against
// the customer's last sale bill before it.
#include "accountset/src/demodata.h"
#include "accountset/src/sqlite_util.h"

namespace accountset::detail {

void DeriveSales2Data(sqlite3* db, const GenOptions&) {
    // Customers settle alternately at head office and at the first shop branch.
    Exec(db,
         "UPDATE t_Organization SET FBegBalance = 1000 * (1 + FItemID % 5), FSettleBranch = CASE WHEN FItemID % 2 = 0 "
         "THEN (SELECT MIN(FItemID) FROM t_Stock WHERE FParentID = 0) ELSE (SELECT MIN(FItemID) FROM t_Stock WHERE "
         "FParentID = 0 AND FItemID > (SELECT MIN(FItemID) FROM t_Stock WHERE FParentID = 0)) END");
    Exec(db, "UPDATE t_cc_stockbill SET FDeptID = 95001 WHERE FClassTypeID IN (1030001, 1030002, 1030003)");
    // Ten days ago each customer paid in advance and was charged an expense.
    Exec(db,
         "INSERT INTO t_cc_fundbill (FInterID, FBillNo, FClassTypeID, FDate, FBranchID, FCustID, FSupplyID, FAccountID, "
         "FAmount, FNote, FStatus) SELECT (SELECT MAX(FInterID) FROM t_cc_fundbill) + o.FItemID * 2 - 1700, "
         "'YSK' || o.FNumber, 2010004, datetime('now', 'localtime', 'start of day', '-10 days', '+10 hours'), "
         "(SELECT MIN(FItemID) FROM t_Stock WHERE FParentID = 0), o.FItemID, 0, 2, 500 + o.FItemID % 7 * 100, "
         "'预收货款', 1 FROM t_Organization o");
    Exec(db,
         "INSERT INTO t_cc_fundbill (FInterID, FBillNo, FClassTypeID, FDate, FBranchID, FCustID, FSupplyID, FAccountID, "
         "FAmount, FNote, FStatus) SELECT (SELECT MAX(FInterID) FROM t_cc_fundbill) + 1, 'KFY' || o.FNumber, 2010005, "
         "datetime('now', 'localtime', 'start of day', '-9 days', '+11 hours'), "
         "(SELECT MIN(FItemID) FROM t_Stock WHERE FParentID = 0), o.FItemID, 0, 0, 80, '促销费用', 1 "
         "FROM t_Organization o WHERE o.FItemID = (SELECT MIN(FItemID) FROM t_Organization)");
    Exec(db,
         "UPDATE t_cc_fundbill SET FEmpID = CASE WHEN FCustID > 0 THEN (SELECT FEmpID FROM t_cc_stockbill b WHERE "
         "b.FCustID = t_cc_fundbill.FCustID AND b.FEmpID > 0 LIMIT 1) ELSE 0 END, "
         "FDeptID = CASE WHEN FCustID > 0 THEN 95001 ELSE 95002 END, "
         "FStyleID = CASE WHEN FAccountID = 1 THEN 95011 ELSE 95012 END");
    Exec(db, "UPDATE t_cc_fundbill SET FEmpID = 0 WHERE FEmpID IS NULL");
    // Each receipt settles the customer's last sale bill before it, up to the bill's amount.
    Exec(db,
         "INSERT INTO t_cc_fundcheck (FFundInterID, FBillInterID, FAmount, FDate) "
         "SELECT f.FInterID, b.FInterID, MIN(f.FAmount, b.FAllAmount), f.FDate FROM t_cc_fundbill f "
         "JOIN t_cc_stockbill b ON b.FInterID = (SELECT b2.FInterID FROM t_cc_stockbill b2 WHERE b2.FClassTypeID = "
         "1030002 AND b2.FCustID = f.FCustID AND b2.FDate <= f.FDate ORDER BY b2.FDate DESC, b2.FInterID DESC LIMIT 1) "
         "WHERE f.FClassTypeID = 2010001 AND f.FCustID > 0");
}

}  // namespace accountset::detail
