-- Sales reports: salespersons (item class 3) on wholesale bills, delivery
-- dates and closing of wholesale orders, tax rates and gift lines of bill
-- entries, and the order line a delivery names.

INSERT t_ItemClass VALUES (3, '3', N'职员')
GO
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (901, 3, N'001', N'张伟', N'001', N'001', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (902, 3, N'002', N'王芳', N'002', N'002', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (903, 3, N'003', N'刘洋', N'003', N'003', 0, 1, 1)
GO

-- The salesperson of a bill; a wholesale order's delivery date and whether
-- it was closed.
ALTER TABLE t_cc_stockbill ADD FEmpID int NOT NULL DEFAULT (0)
GO
ALTER TABLE t_cc_stockbill ADD FFetchDate datetime NULL
GO
ALTER TABLE t_cc_stockbill ADD FClosed smallint NOT NULL DEFAULT (0)
GO
-- The tax rate of an entry (its amount includes the tax) and whether it is
-- a gift (no amount).
ALTER TABLE t_cc_stockbillentry ADD FTaxRate decimal(18,4) NOT NULL DEFAULT (0)
GO
ALTER TABLE t_cc_stockbillentry ADD FIsFree smallint NOT NULL DEFAULT (0)
GO
