// What the sales reports read, derived from the generated wholesale bills:
// each customer's salesperson, the orders' delivery dates, closing and the
// quantities still to deliver, the tax rate of the lines, the gift lines, and
// the order line each delivered line names.
#include "accountset/src/demodata.h"
#include "accountset/src/sqlite_util.h"

namespace accountset::detail {

void DeriveSalesData(sqlite3* db, const GenOptions&) {
    // Every customer has one salesperson of the three.
    Exec(db,
         "UPDATE t_cc_stockbill SET FEmpID = 901 + (FCustID % 3) "
         "WHERE FClassTypeID IN (1030001, 1030002, 1030003)");
    Exec(db,
         "UPDATE t_cc_stockbillentry SET FTaxRate = 0.13 WHERE FInterID IN "
         "(SELECT FInterID FROM t_cc_stockbill WHERE FClassTypeID IN (1030001, 1030002, 1030003))");
    // Orders are to be delivered the next day; every third one was closed.
    Exec(db,
         "UPDATE t_cc_stockbill SET FFetchDate = datetime(FDate, 'start of day', '+1 day'), "
         "FClosed = CASE WHEN FInterID % 3 = 0 THEN 1 ELSE 0 END WHERE FClassTypeID = 1030001");
    // A delivered line names the order line of its goods.
    Exec(db,
         "UPDATE t_cc_stockbillentry SET FSourceEntryID = (SELECT MIN(oe.FEntryID) FROM t_cc_stockbill sb "
         "JOIN t_cc_stockbillentry oe ON oe.FInterID = sb.FSourceInterID "
         "WHERE sb.FInterID = t_cc_stockbillentry.FInterID AND oe.FItemID = t_cc_stockbillentry.FItemID "
         "AND oe.FAuxPropID = t_cc_stockbillentry.FAuxPropID) "
         "WHERE FInterID IN (SELECT FInterID FROM t_cc_stockbill WHERE FClassTypeID = 1030002 AND FSourceInterID > 0)");
    // Every second order asked five more of its first line than was delivered.
    Exec(db,
         "UPDATE t_cc_stockbillentry SET FQty = FQty + 5, FAmount = round((FQty + 5) * FPrice, 2) "
         "WHERE FEntryID = 1 AND FInterID IN (SELECT FInterID FROM t_cc_stockbill WHERE FClassTypeID = 1030001 "
         "AND FInterID % 2 = 0)");
    // The third line of every fourth wholesale bill was a gift.
    Exec(db,
         "UPDATE t_cc_stockbillentry SET FIsFree = 1, FPrice = 0, FAmount = 0 "
         "WHERE FEntryID = 3 AND FInterID IN (SELECT FInterID FROM t_cc_stockbill WHERE FClassTypeID = 1030002 "
         "AND FInterID % 4 = 0)");
    Exec(db,
         "UPDATE t_cc_stockbill SET FAllAmount = (SELECT IFNULL(SUM(e.FAmount), 0) FROM t_cc_stockbillentry e "
         "WHERE e.FInterID = t_cc_stockbill.FInterID) WHERE FClassTypeID IN (1030001, 1030002)");
}

}  // namespace accountset::detail
