// What the retail reports read beside the generated business: the branch
// number of each till day sum, the receiving shops' confirmations of the
// transfers between shops, and the cashiers' own price reductions. Derived
// from the generated rows, so the figures agree with them.
#include "accountset/src/demodata.h"
#include "accountset/src/sqlite_util.h"

namespace accountset::detail {

void DeriveRetailData(sqlite3* db, const GenOptions& options) {
    Exec(db,
         "UPDATE t_pos_casherdaysum SET FBranchNo = (SELECT b.FNumber FROM t_ls_branchshop b "
         "WHERE b.FItemID = t_pos_casherdaysum.FBranchShopID)");

    // Transfers of the last two days are not transmitted yet; the receiving
    // shop confirmed the older ones three hours after they left, every fifth
    // bill one piece short. The checker is the receiving shop's first cashier.
    const std::string since = options.today.addDays(-1).toString("yyyy-MM-dd").toStdString();
    Stmt check(db,
               "INSERT INTO t_ls_TransferCheck (FInterID, FEntryID, FCheckQty, FStatus, FCheckDate, FCheckerID) "
               "SELECT e.FInterID, e.FEntryID, "
               "CASE WHEN b.FDate >= ?1 THEN 0 WHEN b.FInterID % 5 = 0 AND e.FQty > 1 THEN e.FQty - 1 "
               "ELSE e.FQty END, "
               "CASE WHEN b.FDate >= ?1 THEN 0 ELSE 1 END, "
               "CASE WHEN b.FDate >= ?1 THEN NULL ELSE datetime(b.FDate, '+3 hours') END, "
               "CASE WHEN b.FDate >= ?1 THEN NULL ELSE (SELECT c.FItemID FROM t_ls_cashier c "
               "JOIN t_ls_branchshop s ON s.FItemID = c.FBranchShopID JOIN t_Stock w ON w.FParentID = s.FStockID "
               "WHERE w.FItemID = e.FStockID ORDER BY c.FNumber LIMIT 1) END "
               "FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
               "WHERE b.FClassTypeID = 1040003 AND e.FDirection = 1");
    check.Bind(1, since).Run();

    // Every eleventh plain sale line was sold 5% below the list price by the
    // cashier: the line's list price and reduction say so, its amount stays.
    Exec(db,
         "UPDATE t_POS_Salelist SET FDiscountType = 3, FRetailPrice = round(FPrice / 0.95, 2), "
         "FDiscountAmt = round(FQty * (round(FPrice / 0.95, 2) - FPrice), 2) "
         "WHERE FDiscountType = 0 AND FSaleType = 1 AND FPrice > 0 AND FID % 11 = 0");
}

}  // namespace accountset::detail
