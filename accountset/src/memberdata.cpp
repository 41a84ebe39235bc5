// What the member reports read, derived from the generated cards and their
// log: card type codes and their look-up items, members'
// telephone and address, two cards held by wholesale customers, the bills of
// top-ups and redemptions with the amount paid and the gift goods, and a
// stored-value and a points adjustment on a few cards, each the card's last
// movement, so the log still ends at the cards' balances.
#include "accountset/src/demodata.h"
#include "accountset/src/sqlite_util.h"

namespace accountset::detail {

void DeriveMemberData(sqlite3* db, const GenOptions&) {
    Exec(db, "UPDATE T_Pos_VipType SET FNumber = printf('%02d', Ftypeid)");
    Exec(db,
         "INSERT INTO t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, "
         "FDetail) SELECT 710000 + Ftypeid, 51, FNumber, type_name, FNumber, FNumber, 0, 1, 1 FROM T_Pos_VipType");
    Exec(db,
         "UPDATE t_Vip_Member SET FTel = '0571-8' || substr(FMobile, -6), "
         "FAddress = '杭州市西湖区文三路' || (FMemberID % 200) || '号', "
         "FBirthday = IFNULL(FBirthday, printf('19%02d-%02d-%02d 00:00:00', 60 + FMemberID % 35, 1 + FMemberID % 12, "
         "1 + FMemberID % 28))");
    // The first two cards belong to wholesale customers.
    for (int n : {0, 1}) {
        Stmt held(db,
                  "UPDATE t_Vip_Card SET FCustID = (SELECT o.FItemID FROM t_Organization o ORDER BY o.FNumber "
                  "LIMIT 1 OFFSET ?1) WHERE FCardNo = (SELECT FCardNo FROM t_Vip_Card ORDER BY FCardNo LIMIT 1 OFFSET ?1)");
        held.Bind(1, n).Run();
    }
    Exec(db, "UPDATE t_Vip_Card SET FCustID = 0 WHERE FCustID IS NULL");
    // Top-ups of 1000 or more were paid with a 5% bonus; the rest in full.
    Exec(db,
         "UPDATE t_Vip_CardLog SET FBillNo = printf('CZ%06d', FID), "
         "FRealAmount = CASE WHEN FAmount >= 1000 THEN round(FAmount * 0.95, 2) ELSE FAmount END WHERE FType = 1");
    // A redemption names its gift among the goods, one piece.
    Exec(db,
         "UPDATE t_Vip_CardLog SET FBillNo = printf('DH%06d', FID), FQty = 1, "
         "FItemID = IFNULL((SELECT i.FItemID FROM t_ICItem i WHERE i.FName = t_Vip_CardLog.FGiftName), "
         "(SELECT MIN(i.FItemID) FROM t_ICItem i)) WHERE FType = 4");
    // Adjustments: every third card gains 50 of stored value and loses 10
    // points, a minute after its last movement.
    Exec(db,
         "INSERT INTO t_Vip_CardLog (FCardNo, FDate, FType, FAmount, FPoints, FBalance, FPointBalance, FBranchShopID, "
         "FFlowNo, FPayWay, FOperatorID, FBillNo) "
         "SELECT c.FCardNo, datetime(IFNULL((SELECT MAX(l.FDate) FROM t_Vip_CardLog l WHERE l.FCardNo = c.FCardNo), "
         "c.FIssueDate), '+1 minute'), 5, 50, CASE WHEN c.FPoints >= 10 THEN -10 ELSE 0 END, c.FBalance + 50, "
         "c.FPoints - CASE WHEN c.FPoints >= 10 THEN 10 ELSE 0 END, c.FBranchShopID, '', '', 16394, "
         "printf('TZ%s', c.FCardNo) FROM t_Vip_Card c WHERE c.FState = 0 AND "
         "(SELECT COUNT(*) FROM t_Vip_Card c2 WHERE c2.FCardNo <= c.FCardNo) % 3 = 1");
    Exec(db,
         "UPDATE t_Vip_Card SET FBalance = FBalance + 50, FPoints = FPoints - CASE WHEN FPoints >= 10 THEN 10 ELSE 0 END "
         "WHERE FCardNo IN (SELECT FCardNo FROM t_Vip_CardLog WHERE FType = 5)");
}

}  // namespace accountset::detail
