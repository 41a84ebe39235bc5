-- Account set: business data. Stock balances, stock bills with their entries
-- (every receipt and issue of goods), till sales and payments, members and
-- cards, fund bills, and the document tables that the report viewer opens.

-- Stock balance per warehouse, goods, auxiliary property and batch, as at
-- now. FBranchNo is the warehouse number; FKFDate and FKFPeriod (days) give
-- the shelf life of a batch.
CREATE TABLE t_cc_stock (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FBranchNo nvarchar(30) NOT NULL DEFAULT (''),
    FStockID int NOT NULL,
    FItemID int NOT NULL,
    FAuxPropID int NOT NULL DEFAULT (0),
    FBatchNo nvarchar(50) NOT NULL DEFAULT (''),
    FKFDate datetime NULL,
    FKFPeriod int NULL DEFAULT (0),
    FQty decimal(18,4) NOT NULL DEFAULT (0),
    FAmount decimal(18,2) NOT NULL DEFAULT (0),
    FNote nvarchar(255) NULL
)
GO
CREATE INDEX IX_t_cc_stock ON t_cc_stock (FStockID, FItemID)
GO
-- Covers the balances: goods, warehouse and property in order, with the
-- figures that are summed, so a stock query groups without sorting.
CREATE INDEX IX_t_cc_stock_Item ON t_cc_stock (FItemID, FStockID, FAuxPropID, FQty, FAmount)
GO

-- Stock bills. FClassTypeID names the kind (t_cc_BillType); FBranchID is the
-- branch (t_Stock row with FParentID 0) that made the bill; FSourceInterID
-- links a bill to the order it executes.
CREATE TABLE t_cc_stockbill (
    FInterID int NOT NULL PRIMARY KEY,
    FBillNo nvarchar(50) NOT NULL DEFAULT (''),
    FClassTypeID int NOT NULL,
    FDate datetime NOT NULL,
    FBranchID int NOT NULL DEFAULT (0),
    FStockID int NOT NULL DEFAULT (0),
    FInStockID int NOT NULL DEFAULT (0),
    FSupplyID int NOT NULL DEFAULT (0),
    FCustID int NOT NULL DEFAULT (0),
    FSourceInterID int NOT NULL DEFAULT (0),
    FAllAmount decimal(18,2) NOT NULL DEFAULT (0),
    FAllCostAmount decimal(18,2) NOT NULL DEFAULT (0),
    FNote nvarchar(255) NULL,
    FStatus smallint NOT NULL DEFAULT (1),
    FBillerID int NOT NULL DEFAULT (0),
    FCheckerID int NOT NULL DEFAULT (0)
)
GO
CREATE INDEX IX_t_cc_stockbill ON t_cc_stockbill (FClassTypeID, FDate)
GO
CREATE INDEX IX_t_cc_stockbill_Date ON t_cc_stockbill (FDate)
GO

-- Bill entries. FStockID is the warehouse the entry moves goods in or out
-- of, FDirection 1 a receipt and -1 an issue (a transfer has one entry of
-- each). FPrice and FAmount are the bill's price and amount (purchase or sale
-- value), FCostPrice and FCostAmt the stock value moved.
CREATE TABLE t_cc_stockbillentry (
    FInterID int NOT NULL,
    FEntryID int NOT NULL,
    FStockID int NOT NULL,
    FDirection int NOT NULL DEFAULT (1),
    FItemID int NOT NULL,
    FAuxPropID int NOT NULL DEFAULT (0),
    FBatchNo nvarchar(50) NOT NULL DEFAULT (''),
    FUnitID int NOT NULL DEFAULT (0),
    FQty decimal(18,4) NOT NULL DEFAULT (0),
    FPrice decimal(18,4) NOT NULL DEFAULT (0),
    FAmount decimal(18,2) NOT NULL DEFAULT (0),
    FCostPrice decimal(18,4) NOT NULL DEFAULT (0),
    FCostAmt decimal(18,2) NOT NULL DEFAULT (0),
    FSourceEntryID int NOT NULL DEFAULT (0),
    FNote nvarchar(255) NULL
)
GO
CREATE INDEX IX_t_cc_stockbillentry ON t_cc_stockbillentry (FInterID)
GO
CREATE INDEX IX_t_cc_stockbillentry_Item ON t_cc_stockbillentry (FItemID, FStockID)
GO

-- Till sale lines. FFlowNo is the till transaction; FSaleType 1 a sale,
-- -1 a return; fremoteflag '0' marks a line not yet uploaded.
CREATE TABLE t_POS_Salelist (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FFlowNo varchar(30) NOT NULL DEFAULT (''),
    FLineNo int NOT NULL DEFAULT (1),
    FOperDate datetime NOT NULL,
    FBranchShopID int NOT NULL DEFAULT (0),
    FStockID int NOT NULL DEFAULT (0),
    FPosID int NOT NULL DEFAULT (0),
    FCashierID int NOT NULL DEFAULT (0),
    FSalesmanID int NOT NULL DEFAULT (0),
    FItemID int NOT NULL,
    FAuxPropID int NOT NULL DEFAULT (0),
    FBarcode varchar(40) NULL DEFAULT (''),
    FSaleType int NOT NULL DEFAULT (1),
    FQty decimal(18,4) NOT NULL DEFAULT (0),
    FRetailPrice decimal(18,4) NOT NULL DEFAULT (0),
    FPrice decimal(18,4) NOT NULL DEFAULT (0),
    FAmount decimal(18,2) NOT NULL DEFAULT (0),
    FDiscountAmt decimal(18,2) NOT NULL DEFAULT (0),
    FDiscountType int NOT NULL DEFAULT (0),
    FCostPrice decimal(18,4) NOT NULL DEFAULT (0),
    FCostAmt decimal(18,2) NOT NULL DEFAULT (0),
    FVipCardNo varchar(30) NULL DEFAULT (''),
    FPoints decimal(18,2) NOT NULL DEFAULT (0),
    FPromotionID int NOT NULL DEFAULT (0),
    fremoteflag char(1) NOT NULL DEFAULT ('1')
)
GO
CREATE INDEX IX_t_POS_Salelist_Date ON t_POS_Salelist (FOperDate)
GO
CREATE INDEX IX_t_POS_Salelist_Flow ON t_POS_Salelist (FFlowNo)
GO

-- Till payments, one row per transaction and pay way.
CREATE TABLE t_POS_Paylist (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FFlowNo varchar(30) NOT NULL DEFAULT (''),
    FOperDate datetime NOT NULL,
    FBranchShopID int NOT NULL DEFAULT (0),
    FPosID int NOT NULL DEFAULT (0),
    FCashierID int NOT NULL DEFAULT (0),
    FPayWay varchar(10) NOT NULL DEFAULT (''),
    FAmount decimal(18,2) NOT NULL DEFAULT (0),
    FCardNo varchar(30) NULL DEFAULT (''),
    FVipCardNo varchar(30) NULL DEFAULT (''),
    fremoteflag char(1) NOT NULL DEFAULT ('1')
)
GO
CREATE INDEX IX_t_POS_Paylist_Date ON t_POS_Paylist (FOperDate)
GO

-- Daily sums per branch shop, till, cashier and pay way.
CREATE TABLE t_pos_casherdaysum (
    FOperDate datetime NOT NULL,
    FBranchShopID int NOT NULL DEFAULT (0),
    FPosID int NOT NULL DEFAULT (0),
    FCashierID int NOT NULL DEFAULT (0),
    FPayWay varchar(10) NOT NULL DEFAULT (''),
    FCount int NOT NULL DEFAULT (0),
    FAmount decimal(18,2) NOT NULL DEFAULT (0)
)
GO

-- Members and their cards. FState: 0 in use, 1 lost, 2 frozen, 3 cancelled.
CREATE TABLE t_Vip_Member (
    FMemberID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(50) NOT NULL DEFAULT (''),
    FSex nvarchar(2) NULL,
    FMobile varchar(20) NULL,
    FBirthday datetime NULL,
    FRegDate datetime NULL,
    FBranchShopID int NOT NULL DEFAULT (0)
)
GO
CREATE TABLE t_Vip_Card (
    FCardNo varchar(30) NOT NULL PRIMARY KEY,
    FMemberID int NOT NULL DEFAULT (0),
    FTypeID int NOT NULL DEFAULT (0),
    FState int NOT NULL DEFAULT (0),
    FBalance decimal(18,2) NOT NULL DEFAULT (0),
    FPoints decimal(18,2) NOT NULL DEFAULT (0),
    FIssueDate datetime NULL,
    FValidDate datetime NULL,
    FBranchShopID int NOT NULL DEFAULT (0)
)
GO
-- Stored value and points movements of cards. FType: 1 top-up, 2 purchase,
-- 3 points earned, 4 gift redemption, 5 adjustment.
CREATE TABLE t_Vip_CardLog (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FCardNo varchar(30) NOT NULL,
    FDate datetime NOT NULL,
    FType int NOT NULL DEFAULT (1),
    FAmount decimal(18,2) NOT NULL DEFAULT (0),
    FPoints decimal(18,2) NOT NULL DEFAULT (0),
    FBalance decimal(18,2) NOT NULL DEFAULT (0),
    FPointBalance decimal(18,2) NOT NULL DEFAULT (0),
    FBranchShopID int NOT NULL DEFAULT (0),
    FFlowNo varchar(30) NULL DEFAULT (''),
    FPayWay varchar(10) NULL DEFAULT (''),
    FGiftName nvarchar(80) NULL,
    FOperatorID int NOT NULL DEFAULT (0)
)
GO

-- Fund bills: receipts from customers, payments to suppliers, expenses.
CREATE TABLE t_cc_fundbill (
    FInterID int NOT NULL PRIMARY KEY,
    FBillNo nvarchar(50) NOT NULL DEFAULT (''),
    FClassTypeID int NOT NULL,
    FDate datetime NOT NULL,
    FBranchID int NOT NULL DEFAULT (0),
    FCustID int NOT NULL DEFAULT (0),
    FSupplyID int NOT NULL DEFAULT (0),
    FAccountID int NOT NULL DEFAULT (0),
    FAmount decimal(18,2) NOT NULL DEFAULT (0),
    FNote nvarchar(255) NULL,
    FStatus smallint NOT NULL DEFAULT (1)
)
GO

-- Document tables opened by the report viewer's drill-down.
CREATE TABLE POOrder (FInterID int NOT NULL PRIMARY KEY, FTranType int NOT NULL DEFAULT (71), FBillNo nvarchar(50) NULL, FDate datetime NULL, FSupplyID int NULL DEFAULT (0), FStatus smallint NULL DEFAULT (0))
GO
CREATE TABLE ICPurchase (FInterID int NOT NULL PRIMARY KEY, FTranType int NOT NULL DEFAULT (75), FBillNo nvarchar(50) NULL, FDate datetime NULL, FSupplyID int NULL DEFAULT (0), FStatus smallint NULL DEFAULT (0))
GO
CREATE TABLE ICSale (FInterID int NOT NULL PRIMARY KEY, FTranType int NOT NULL DEFAULT (80), FBillNo nvarchar(50) NULL, FDate datetime NULL, FCustID int NULL DEFAULT (0), FStatus smallint NULL DEFAULT (0))
GO
CREATE TABLE SEOrder (FInterID int NOT NULL PRIMARY KEY, FTranType int NOT NULL DEFAULT (81), FBillNo nvarchar(50) NULL, FDate datetime NULL, FCustID int NULL DEFAULT (0), FStatus smallint NULL DEFAULT (0))
GO
CREATE TABLE icstockbill (FInterID int NOT NULL PRIMARY KEY, FTranType int NOT NULL DEFAULT (1), FBillNo nvarchar(50) NULL, FDate datetime NULL, FStatus smallint NULL DEFAULT (0))
GO
CREATE TABLE ICBOM (FInterID int NOT NULL PRIMARY KEY, FBOMNumber nvarchar(50) NOT NULL DEFAULT (''), FBOMType int NOT NULL DEFAULT (0), FItemID int NOT NULL DEFAULT (0))
GO
CREATE TABLE ICOrderBatchTrace (FItemID int NOT NULL, FCustBOMID int NOT NULL DEFAULT (0), FBatchNo nvarchar(50) NOT NULL DEFAULT (''))
GO
CREATE TABLE ICMrpInfo (FInterID int NOT NULL PRIMARY KEY, FRunID int NOT NULL DEFAULT (0), FNote nvarchar(255) NULL)
GO
CREATE TABLE IcMrpResult (FInterID int NOT NULL PRIMARY KEY, FRunID int NOT NULL DEFAULT (0))
GO
