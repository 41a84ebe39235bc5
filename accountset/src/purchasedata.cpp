// What the purchase reports read, derived from the generated purchase and
// fund bills: each supplier's settling branch, department and opening
// payable, the salesperson of every purchase and supplier fund bill, the
// orders' delivery dates, closing and what is still to be received, tax and
// discounts of the purchase lines, and the payments written off against the
// receipts they pay.
#include "accountset/src/demodata.h"
#include "accountset/src/sqlite_util.h"

namespace accountset::detail {

void DerivePurchaseData(sqlite3* db, const GenOptions&) {
    // Suppliers are settled by the head office or one of the shops.
    Exec(db,
         "UPDATE t_Supplier SET FSettleBranch = CASE WHEN FItemID % 3 = 0 THEN 102 ELSE 101 END, FDeptID = 951, "
         "FBegPayable = 1000 + 250 * (FItemID % 4)");
    // Every supplier has one salesperson of the three.
    Exec(db,
         "UPDATE t_cc_stockbill SET FEmpID = 901 + (FSupplyID % 3) "
         "WHERE FClassTypeID IN (1020001, 1020002, 1020003)");
    Exec(db,
         "INSERT INTO t_cc_fundbillemp (FInterID, FEmpID) SELECT FInterID, 901 + (FSupplyID % 3) "
         "FROM t_cc_fundbill WHERE FSupplyID > 0");
    Exec(db,
         "UPDATE t_cc_stockbillentry SET FTaxRate = 0.13 WHERE FInterID IN "
         "(SELECT FInterID FROM t_cc_stockbill WHERE FClassTypeID IN (1020001, 1020002, 1020003))");
    // Orders are to be received within three days; every fourth one was closed.
    Exec(db,
         "UPDATE t_cc_stockbill SET FFetchDate = datetime(FDate, 'start of day', '+3 day'), "
         "FClosed = CASE WHEN FInterID % 4 = 0 THEN 1 ELSE 0 END WHERE FClassTypeID = 1020001");
    // A received line names the order line of its goods.
    Exec(db,
         "UPDATE t_cc_stockbillentry SET FSourceEntryID = (SELECT MIN(oe.FEntryID) FROM t_cc_stockbill sb "
         "JOIN t_cc_stockbillentry oe ON oe.FInterID = sb.FSourceInterID "
         "WHERE sb.FInterID = t_cc_stockbillentry.FInterID AND oe.FItemID = t_cc_stockbillentry.FItemID "
         "AND oe.FAuxPropID = t_cc_stockbillentry.FAuxPropID) "
         "WHERE FInterID IN (SELECT FInterID FROM t_cc_stockbill WHERE FClassTypeID = 1020002 AND FSourceInterID > 0)");
    // Every second order asked eight more of its first line than was received.
    Exec(db,
         "UPDATE t_cc_stockbillentry SET FQty = FQty + 8, FAmount = round((FQty + 8) * FPrice, 2) "
         "WHERE FEntryID = 1 AND FInterID IN (SELECT FInterID FROM t_cc_stockbill WHERE FClassTypeID = 1020001 "
         "AND FInterID % 2 = 0)");
    // The first line of every third receipt got a 3% discount.
    Exec(db,
         "INSERT INTO t_cc_purchasediscount (FInterID, FEntryID, FDiscountAmt) "
         "SELECT e.FInterID, e.FEntryID, round(e.FAmount * 0.03, 2) FROM t_cc_stockbillentry e "
         "JOIN t_cc_stockbill b ON b.FInterID = e.FInterID WHERE b.FClassTypeID = 1020002 AND b.FInterID % 3 = 0 "
         "AND e.FEntryID = 1");
    Exec(db,
         "UPDATE t_cc_stockbillentry SET FAmount = FAmount - (SELECT d.FDiscountAmt FROM t_cc_purchasediscount d "
         "WHERE d.FInterID = t_cc_stockbillentry.FInterID AND d.FEntryID = t_cc_stockbillentry.FEntryID) "
         "WHERE EXISTS (SELECT 1 FROM t_cc_purchasediscount d WHERE d.FInterID = t_cc_stockbillentry.FInterID "
         "AND d.FEntryID = t_cc_stockbillentry.FEntryID)");
    Exec(db,
         "UPDATE t_cc_stockbill SET FAllAmount = (SELECT IFNULL(SUM(e.FAmount), 0) FROM t_cc_stockbillentry e "
         "WHERE e.FInterID = t_cc_stockbill.FInterID) WHERE FClassTypeID IN (1020001, 1020002)");
    // A payment pays the supplier's receipt of fifteen days before: every
    // fifth pays half of it, every fourth of the others takes a 1% discount
    // and pays the rest, the others pay it whole.
    Exec(db,
         "INSERT INTO t_cc_paycheck (FID, FFundInterID, FBillInterID, FAmount, FDisAmt, FDate) "
         "SELECT f.FInterID, f.FInterID, b.FInterID, 0, "
         "CASE WHEN f.FInterID % 5 <> 0 AND f.FInterID % 4 = 0 THEN round(b.FAllAmount * 0.01, 2) ELSE 0 END, f.FDate "
         "FROM t_cc_fundbill f JOIN t_cc_stockbill b ON b.FClassTypeID = 1020002 AND b.FSupplyID = f.FSupplyID "
         "AND date(b.FDate, '+15 day') = date(f.FDate) "
         "WHERE f.FClassTypeID = 2010002 AND f.FSupplyID > 0 AND b.FInterID = (SELECT MIN(b2.FInterID) "
         "FROM t_cc_stockbill b2 WHERE b2.FClassTypeID = 1020002 AND b2.FSupplyID = f.FSupplyID "
         "AND date(b2.FDate, '+15 day') = date(f.FDate))");
    Exec(db,
         "UPDATE t_cc_paycheck SET FAmount = (SELECT CASE WHEN t_cc_paycheck.FFundInterID % 5 = 0 "
         "THEN round(b.FAllAmount / 2, 2) ELSE b.FAllAmount - t_cc_paycheck.FDisAmt END "
         "FROM t_cc_stockbill b WHERE b.FInterID = t_cc_paycheck.FBillInterID)");
    Exec(db,
         "UPDATE t_cc_fundbill SET FAmount = (SELECT c.FAmount FROM t_cc_paycheck c "
         "WHERE c.FFundInterID = t_cc_fundbill.FInterID) "
         "WHERE FInterID IN (SELECT FFundInterID FROM t_cc_paycheck)");
}

}  // namespace accountset::detail
