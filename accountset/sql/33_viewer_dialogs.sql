-- Account set: what the report viewer's dialogs read. The chart plans of
-- the report grids per report, report category and user; two configured
-- goods (ERP class 7) whose short numbers differ from their full numbers,
-- their bills of materials (customer BOMs are type 3) and the batches
-- recorded for one item under one customer BOM.

CREATE TABLE t_RptChartProfile (
    FRptID int NOT NULL,
    FTypeID int NOT NULL DEFAULT (0),
    FUserID int NOT NULL,
    FPlan nvarchar(80) NOT NULL,
    FKey nvarchar(30) NOT NULL,
    FValue nvarchar(255) NULL
)
GO
CREATE INDEX IX_t_RptChartProfile ON t_RptChartProfile (FRptID, FTypeID, FUserID, FPlan)
GO

INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (2901, 4, N'0302901', N'定制多功能料理机', N'0302901', N'LLJ01', 1012, 3, 1)
INSERT t_ICItem (FItemID, FNumber, FName, FShortNumber, FModel, FParentID, FBarcode, FUnitID, FErpClsID, FPurchPrice, FRetailPrice, FSalePrice) VALUES (2901, '0302901', N'定制多功能料理机', 'LLJ01', N'800W', 1012, '6931234029010', 603, 7, 320, 499, 450)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (2902, 4, N'0302902', N'定制智能电饭煲', N'0302902', N'DFB02', 1012, 3, 1)
INSERT t_ICItem (FItemID, FNumber, FName, FShortNumber, FModel, FParentID, FBarcode, FUnitID, FErpClsID, FPurchPrice, FRetailPrice, FSalePrice) VALUES (2902, '0302902', N'定制智能电饭煲', 'DFB02', N'4L', 1012, '6931234029027', 603, 7, 260, 399, 360)
GO

INSERT ICBOM (FInterID, FBOMNumber, FBOMType, FItemID) VALUES (3901, 'KHBOM-001', 3, 2901)
INSERT ICBOM (FInterID, FBOMNumber, FBOMType, FItemID) VALUES (3902, 'KHBOM-002', 3, 2901)
INSERT ICBOM (FInterID, FBOMNumber, FBOMType, FItemID) VALUES (3903, 'BZBOM-001', 1, 2901)
INSERT ICBOM (FInterID, FBOMNumber, FBOMType, FItemID) VALUES (3904, 'KHBOM-101', 3, 2902)
GO

INSERT ICOrderBatchTrace (FItemID, FCustBOMID, FBatchNo) VALUES (2901, 3901, 'PH20240301')
INSERT ICOrderBatchTrace (FItemID, FCustBOMID, FBatchNo) VALUES (2901, 3901, 'PH20240315')
INSERT ICOrderBatchTrace (FItemID, FCustBOMID, FBatchNo) VALUES (2901, 3901, 'PH20240301')
INSERT ICOrderBatchTrace (FItemID, FCustBOMID, FBatchNo) VALUES (2901, 3903, 'PH20240320')
GO
