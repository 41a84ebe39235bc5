-- Purchase reports: the branch that settles a supplier, the purchasing
-- department that handles it and its opening payable; the discount given on
-- a purchase line; the salesperson of a supplier's fund bill; and the
-- write-offs of payments against the receipts they pay.

INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (951, 2, N'CG01', N'采购部', N'CG01', N'CG01', 0, 1, 1)
GO

ALTER TABLE t_Supplier ADD FSettleBranch int NOT NULL DEFAULT (0)
GO
ALTER TABLE t_Supplier ADD FDeptID int NOT NULL DEFAULT (0)
GO
-- What was owed to the supplier before the account set's first bill.
ALTER TABLE t_Supplier ADD FBegPayable decimal(18,2) NOT NULL DEFAULT (0)
GO

-- The discount of a purchase line; the line's FAmount is after it.
CREATE TABLE t_cc_purchasediscount (
    FInterID int NOT NULL,
    FEntryID int NOT NULL,
    FDiscountAmt decimal(18,2) NOT NULL DEFAULT (0),
    PRIMARY KEY (FInterID, FEntryID)
)
GO

-- The salesperson (item class 3) of a supplier's fund bill.
CREATE TABLE t_cc_fundbillemp (
    FInterID int NOT NULL PRIMARY KEY,
    FEmpID int NOT NULL DEFAULT (0)
)
GO

-- A payment (t_cc_fundbill) written off against a receipt (t_cc_stockbill):
-- the amount paid and the discount granted on it settle that much of the
-- receipt on the payment's date.
CREATE TABLE t_cc_paycheck (
    FID int NOT NULL PRIMARY KEY,
    FFundInterID int NOT NULL,
    FBillInterID int NOT NULL,
    FAmount decimal(18,2) NOT NULL DEFAULT (0),
    FDisAmt decimal(18,2) NOT NULL DEFAULT (0),
    FDate datetime NOT NULL
)
GO
CREATE INDEX IX_t_cc_paycheck_Bill ON t_cc_paycheck (FBillInterID)
GO
CREATE INDEX IX_t_cc_paycheck_Fund ON t_cc_paycheck (FFundInterID)
GO
