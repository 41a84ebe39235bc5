-- Account set: base data. Every base item has a row in t_Item (its class
-- FItemClassID: 1 customer, 4 goods and goods classes, 5 branches and
-- warehouses, 7 units, 8 suppliers, 46 branch shops, 49 cashiers, 713
-- brands) and a row of the same FItemID in the table of its class.

CREATE TABLE t_ItemClass (
    FItemClassID int NOT NULL PRIMARY KEY,
    FNumber varchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT ('')
)
GO

CREATE TABLE t_Item (
    FItemID int NOT NULL PRIMARY KEY,
    FItemClassID int NOT NULL,
    FNumber nvarchar(80) NOT NULL DEFAULT (''),
    FName nvarchar(255) NOT NULL DEFAULT (''),
    FFullNumber nvarchar(255) NULL,
    FShortNumber nvarchar(80) NULL,
    FParentID int NOT NULL DEFAULT (0),
    FLevel smallint NOT NULL DEFAULT (1),
    FDetail bit NOT NULL DEFAULT (1),
    FDeleted smallint NOT NULL DEFAULT (0),
    FHelpCode nvarchar(80) NULL
)
GO
CREATE INDEX IX_t_Item_Class ON t_Item (FItemClassID, FNumber)
GO

-- Goods classes: two code characters per level ("01", "0101").
CREATE TABLE t_icItem_cls (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FParentID int NOT NULL DEFAULT (0),
    FLevel smallint NOT NULL DEFAULT (1)
)
GO

CREATE TABLE t_MeasureUnit (
    FMeasureUnitID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(30) NOT NULL DEFAULT ('')
)
GO

CREATE TABLE t_Brand (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT ('')
)
GO

-- Auxiliary properties of goods (colours, flavours).
CREATE TABLE t_AuxItem (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT ('')
)
GO

-- Suppliers. FSaleWay: A purchase and sale, B consignment, C joint operation,
-- D retired.
CREATE TABLE t_Supplier (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(255) NOT NULL DEFAULT (''),
    FShortName nvarchar(80) NULL,
    FParentID int NOT NULL DEFAULT (0),
    FSaleWay char(1) NOT NULL DEFAULT ('A'),
    FContact nvarchar(50) NULL,
    FPhone varchar(40) NULL,
    FAddress nvarchar(255) NULL,
    FPayDays int NULL DEFAULT (30)
)
GO

-- Wholesale customers.
CREATE TABLE t_Organization (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(255) NOT NULL DEFAULT (''),
    FShortName nvarchar(80) NULL,
    FParentID int NOT NULL DEFAULT (0),
    FContact nvarchar(50) NULL,
    FPhone varchar(40) NULL,
    FAddress nvarchar(255) NULL,
    FPriceLevel int NULL DEFAULT (1),
    FCreditLimit decimal(18,2) NULL DEFAULT (0)
)
GO

-- Branches and warehouses. A branch is a row with FParentID 0; its
-- warehouses have FParentID = the branch's FItemID and numbers that begin with
-- the two characters of the branch's number. FRightUserID lists the users who
-- may see the row (data rights).
CREATE TABLE t_Stock (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FParentID int NOT NULL DEFAULT (0),
    FLevel smallint NOT NULL DEFAULT (1),
    FTypeID int NOT NULL DEFAULT (0),
    FAddress nvarchar(255) NULL,
    FManager nvarchar(50) NULL,
    FPhone varchar(40) NULL,
    FRightUserID nvarchar(500) NULL DEFAULT (''),
    FDeleted smallint NOT NULL DEFAULT (0)
)
GO

-- Goods. FSaleWay as for suppliers ('D' marks retired goods); FSaleFlag:
-- 0 normal, 1 purchase stopped, 2 sale stopped, 3 retired. Prices of the
-- whole chain; t_ls_BranchPrice overrides the retail prices of a branch.
CREATE TABLE t_ICItem (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(80) NOT NULL DEFAULT (''),
    FName nvarchar(255) NOT NULL DEFAULT (''),
    FShortNumber nvarchar(80) NULL,
    FModel nvarchar(255) NULL DEFAULT (''),
    FParentID int NOT NULL DEFAULT (0),
    FBarcode varchar(40) NULL DEFAULT (''),
    FHelpCode nvarchar(80) NULL,
    FUnitID int NOT NULL DEFAULT (0),
    FSecUnitID int NOT NULL DEFAULT (0),
    FSecCoefficient decimal(18,4) NOT NULL DEFAULT (1),
    FSupplyID int NOT NULL DEFAULT (0),
    FBrandID int NOT NULL DEFAULT (0),
    FSaleWay char(1) NOT NULL DEFAULT ('A'),
    FSaleFlag smallint NOT NULL DEFAULT (0),
    FErpClsID int NOT NULL DEFAULT (1),
    FKFPeriod int NOT NULL DEFAULT (0),
    FUseAux bit NOT NULL DEFAULT (0),
    FPurchPrice decimal(18,4) NOT NULL DEFAULT (0),
    FRetailPrice decimal(18,4) NOT NULL DEFAULT (0),
    FVipPrice decimal(18,4) NOT NULL DEFAULT (0),
    FSalePrice decimal(18,4) NOT NULL DEFAULT (0),
    FMinSalePrice decimal(18,4) NOT NULL DEFAULT (0),
    FVIPSalePrice decimal(18,4) NOT NULL DEFAULT (0),
    FSalePrice1 decimal(18,4) NOT NULL DEFAULT (0),
    FSalePrice2 decimal(18,4) NOT NULL DEFAULT (0),
    FSalePrice3 decimal(18,4) NOT NULL DEFAULT (0),
    FSalePrice4 decimal(18,4) NOT NULL DEFAULT (0),
    FSalePrice5 decimal(18,4) NOT NULL DEFAULT (0),
    FLowQty decimal(18,4) NOT NULL DEFAULT (0),
    FHighQty decimal(18,4) NOT NULL DEFAULT (0),
    FCreateDate datetime NULL
)
GO
CREATE INDEX IX_t_ICItem_Number ON t_ICItem (FNumber)
GO
CREATE INDEX IX_t_ICItem_Barcode ON t_ICItem (FBarcode)
GO

-- Further barcodes of goods (the main one is t_ICItem.FBarcode).
CREATE TABLE t_ICItemBarcode (
    FBarcode varchar(40) NOT NULL PRIMARY KEY,
    FItemID int NOT NULL,
    FAuxPropID int NOT NULL DEFAULT (0),
    FUnitID int NOT NULL DEFAULT (0)
)
GO

-- Branch shops (till sites) and their branch row in t_Stock.
CREATE TABLE t_ls_branchshop (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FStockID int NOT NULL DEFAULT (0),
    FShopType int NOT NULL DEFAULT (1),
    FAddress nvarchar(255) NULL,
    FPhone varchar(40) NULL,
    FOpenDate datetime NULL,
    FRightUserID nvarchar(500) NULL DEFAULT ('')
)
GO

CREATE TABLE t_ls_cashier (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FBranchShopID int NOT NULL DEFAULT (0),
    FUserID int NULL DEFAULT (0),
    FMinDiscount decimal(18,4) NOT NULL DEFAULT (1),
    FRightUserID nvarchar(500) NULL DEFAULT ('')
)
GO

CREATE TABLE t_ls_salesman (
    FItemID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FBranchShopID int NOT NULL DEFAULT (0),
    FCommissionRate decimal(18,4) NOT NULL DEFAULT (0)
)
GO

CREATE TABLE t_ls_BranchPrice (
    FBranchShopID int NOT NULL,
    FItemID int NOT NULL,
    FRetailPrice decimal(18,4) NOT NULL DEFAULT (0),
    FVipPrice decimal(18,4) NOT NULL DEFAULT (0)
)
GO

-- Registered tills; isdelete '0' marks a till in use.
CREATE TABLE t_Pos_RegPos (
    FPosID int NOT NULL PRIMARY KEY,
    FPosNo varchar(20) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FBranchShopID int NOT NULL DEFAULT (0),
    FRegDate datetime NULL,
    isdelete char(1) NOT NULL DEFAULT ('0')
)
GO

CREATE TABLE t_pos_paymenttype (
    FPayWay varchar(10) NOT NULL PRIMARY KEY,
    FPayName nvarchar(50) NOT NULL DEFAULT (''),
    FIsCash bit NOT NULL DEFAULT (0),
    FIndex int NOT NULL DEFAULT (0)
)
GO

-- Member types; Fsaleway 0 marks the types sold at the tills (and priced in
-- the price report).
CREATE TABLE T_Pos_VipType (
    Ftypeid int NOT NULL PRIMARY KEY,
    type_name nvarchar(50) NOT NULL DEFAULT (''),
    Fsaleway int NOT NULL DEFAULT (0),
    FDiscount decimal(18,4) NOT NULL DEFAULT (1),
    FPointRate decimal(18,4) NOT NULL DEFAULT (1),
    FCardFee decimal(18,2) NOT NULL DEFAULT (0)
)
GO

-- Promotions.
CREATE TABLE t_ls_Promotion (
    FPromotionID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FType int NOT NULL DEFAULT (1),
    FBeginDate datetime NULL,
    FEndDate datetime NULL,
    FDiscount decimal(18,4) NOT NULL DEFAULT (1)
)
GO

-- Cash and bank accounts of the fund bills.
CREATE TABLE t_cc_Account (
    FAccountID int NOT NULL PRIMARY KEY,
    FNumber nvarchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FBankName nvarchar(80) NULL
)
GO

-- Bill types of the stock and fund bills, with the stock direction
-- (1 receipt, -1 issue, 0 none; transfers carry the direction per entry).
CREATE TABLE t_cc_BillType (
    FClassTypeID int NOT NULL PRIMARY KEY,
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FDirection int NOT NULL DEFAULT (0),
    FGroup varchar(10) NOT NULL DEFAULT ('')
)
GO
