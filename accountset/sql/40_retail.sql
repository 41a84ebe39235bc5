-- Retail reports: the branch number of the till day sums, the receiving
-- shops' confirmations of transfers, the look-up items of tills, member
-- cards, salespeople and pay ways, and row-level data rights on branch
-- shops and cashiers.

-- The branch number of each day sum, as the collections report selects by it.
ALTER TABLE t_pos_casherdaysum ADD FBranchNo nvarchar(30) NULL
GO

-- What the receiving shop confirmed of a transfer entry: the quantity, the
-- transmission state (0 未传输, 1 已传输), when and by which cashier.
CREATE TABLE t_ls_TransferCheck (
    FInterID int NOT NULL,
    FEntryID int NOT NULL,
    FCheckQty decimal(18,4) NOT NULL DEFAULT (0),
    FStatus int NOT NULL DEFAULT (0),
    FCheckDate datetime NULL,
    FCheckerID int NULL
)
GO

INSERT t_ItemClass VALUES (47, '47', N'POS机')
INSERT t_ItemClass VALUES (50, '50', N'会员卡')
INSERT t_ItemClass VALUES (622, '622', N'营业员')
INSERT t_ItemClass VALUES (624, '624', N'付款方式')
GO

INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail, FDeleted)
SELECT 47000 + FPosID, 47, FPosNo, FName, FPosNo, FPosNo, 0, 1, 1, CAST(isdelete AS int) FROM t_Pos_RegPos
GO
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail)
SELECT 62200 + FItemID, 622, FNumber, FName, FNumber, FNumber, 0, 1, 1 FROM t_ls_salesman
GO
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail)
SELECT 62400 + FIndex, 624, FPayWay, FPayName, FPayWay, FPayWay, 0, 1, 1 FROM t_pos_paymenttype
GO
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail)
SELECT 50000 + m.FMemberID, 50, c.FCardNo, m.FName, c.FCardNo, c.FCardNo, 0, 1, 1
FROM t_Vip_Card c INNER JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID
GO

-- The salespeople's commission: a rate of the sale amount.
UPDATE t_ls_salesman SET FCommissionRate = 0.05 WHERE FNumber IN ('0202', '0302', '0402')
GO

-- Data rights: branch shops and cashiers are authorised per user. The
-- cashier 收银员01 (16395) sees 人民路店 and its cashiers only.
INSERT t_SystemProfile VALUES (N'IC', N'NeedAuthority', N'1', 0, N'启用数据权限')
INSERT t_SystemProfile VALUES (N'IC', N'AuthItemClassList', N'46,49', 0, N'按用户授权的核算项目类别')
GO
UPDATE t_ls_branchshop SET FRightUserID = N'16394' WHERE FItemID <> 202
UPDATE t_ls_cashier SET FRightUserID = N'16394' WHERE FBranchShopID <> 202
GO
