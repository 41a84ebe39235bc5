-- Sales gross profit and ranking: customer categories (item class 19) with
-- the wholesale customers in them.

INSERT t_ItemClass VALUES (19, '19', N'客户类别')
GO
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (1901, 19, N'01', N'连锁超市', N'01', N'01', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (1902, 19, N'02', N'社区便利店', N'02', N'02', 0, 1, 1)
GO
UPDATE t_Organization SET FParentID = CASE WHEN FItemID % 2 = 0 THEN 1901 ELSE 1902 END
GO

-- Receivables and fund flow: departments (item class 2), settlement methods
-- (13) and settlement accounts (14, the accounts of t_cc_Account by number),
-- the accounts' opening balances, the customers' opening receivables and the
-- branch they settle at, the department, salesperson and settlement method
-- of fund bills, advance receipts and customer expense bills, and the sale
-- bills that receipts were written off against.
INSERT t_ItemClass VALUES (2, '2', N'部门')
INSERT t_ItemClass VALUES (13, '13', N'结算方式')
INSERT t_ItemClass VALUES (14, '14', N'结算账户')
GO
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (95001, 2, N'01', N'销售部', N'01', N'01', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (95002, 2, N'02', N'财务部', N'02', N'02', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (95011, 13, N'01', N'现金', N'01', N'01', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (95012, 13, N'02', N'银行转账', N'02', N'02', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (95021, 14, N'1001', N'库存现金', N'1001', N'1001', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (95022, 14, N'1002.01', N'工商银行基本户', N'1002.01', N'1002.01', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (95023, 14, N'1002.02', N'农业银行一般户', N'1002.02', N'1002.02', 0, 1, 1)
GO
INSERT t_cc_BillType VALUES (2010004, N'预收货款单', 0, 'ZJ')
INSERT t_cc_BillType VALUES (2010005, N'客户费用单', 0, 'ZJ')
GO
ALTER TABLE t_cc_Account ADD FBegBalance decimal(18,2) NOT NULL DEFAULT (0)
GO
UPDATE t_cc_Account SET FBegBalance = CASE FAccountID WHEN 1 THEN 5000 WHEN 2 THEN 200000 ELSE 50000 END
GO
ALTER TABLE t_Organization ADD FSettleBranch int NOT NULL DEFAULT (0)
GO
ALTER TABLE t_Organization ADD FBegBalance decimal(18,2) NOT NULL DEFAULT (0)
GO
ALTER TABLE t_cc_fundbill ADD FDeptID int NOT NULL DEFAULT (0)
GO
ALTER TABLE t_cc_fundbill ADD FEmpID int NOT NULL DEFAULT (0)
GO
ALTER TABLE t_cc_fundbill ADD FStyleID int NOT NULL DEFAULT (0)
GO
ALTER TABLE t_cc_stockbill ADD FDeptID int NOT NULL DEFAULT (0)
GO
-- A receipt written off against a sale bill: how much and when.
CREATE TABLE t_cc_fundcheck (
    FFundInterID int NOT NULL,
    FBillInterID int NOT NULL,
    FAmount decimal(18,2) NOT NULL DEFAULT (0),
    FDate datetime NOT NULL
)
GO
