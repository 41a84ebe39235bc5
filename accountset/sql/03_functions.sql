-- Account set: the function tables from which the console builds its menus,
-- its module diagrams and its work table.

-- Business modules (sub-modules of the console). FName names the module's
-- menu band; FModuleID identifies it; FID is the module id as the
-- professional console numbers it.
CREATE TABLE t_MF_SubModule (
    FID int NOT NULL,
    FAppType int NOT NULL DEFAULT (2),
    FModuleID int NOT NULL,
    FName nvarchar(50) NULL,
    FCaption nvarchar(80) NULL,
    FPosition int NOT NULL DEFAULT (0),
    FIconName nvarchar(80) NULL,
    FHelpFile nvarchar(80) NULL,
    FHasRpt bit NULL DEFAULT (0)
)
GO
CREATE UNIQUE INDEX IX_t_MF_SubModule ON t_MF_SubModule (FAppType, FModuleID)
GO

-- Functions. FDetailFuncType: 1 function, 2 base data, -1 report, -2 journal,
-- 0 other. FClassName names the component (ProgID) that runs the function,
-- FClassParam its parameter ("Rpt" and the report id for reports).
CREATE TABLE t_MF_FuncInfo (
    FFuncID int NOT NULL PRIMARY KEY,
    FName nvarchar(80) NULL,
    FCaption nvarchar(80) NULL,
    FImage nvarchar(80) NULL DEFAULT (''),
    FDetailFuncID int NULL,
    FClassName nvarchar(255) NULL,
    FClassParam nvarchar(255) NULL,
    FFuncName nvarchar(80) NULL,
    FFuncType int NULL DEFAULT (1),
    FDetailFuncType int NULL DEFAULT (1),
    FHelpTitle nvarchar(255) NULL DEFAULT (''),
    FProjectID nvarchar(80) NULL DEFAULT (''),
    FCanRunInInit bit NULL DEFAULT (1),
    FBranchShow bit NULL DEFAULT (1)
)
GO

-- Placement of functions in modules. FShowArea: 1 business flow (with
-- FLeft/FTop in diagram pixels), 2 base data, 3 remarks, 4 reports.
CREATE TABLE t_MF_ModuleFunc (
    FID int NOT NULL PRIMARY KEY,
    FAppType int NOT NULL DEFAULT (2),
    FModuleID int NOT NULL,
    FIndex int NOT NULL DEFAULT (0),
    FFuncID int NOT NULL,
    FShowArea int NOT NULL DEFAULT (1),
    FLeft float NULL DEFAULT (0),
    FTop float NULL DEFAULT (0),
    FBeginGroup bit NULL DEFAULT (0)
)
GO
CREATE INDEX IX_t_MF_ModuleFunc ON t_MF_ModuleFunc (FAppType, FModuleID, FIndex)
GO

-- Child functions of a flow function (shown under it on the diagram).
CREATE TABLE t_MF_ChildFunc (
    FParentID int NOT NULL,
    FFuncID int NOT NULL,
    FIndex int NOT NULL DEFAULT (0)
)
GO

-- The base-data menu: two levels (FParentID 0 for the top level).
CREATE TABLE t_MF_BaseDataMenu (
    FMenuID int NOT NULL PRIMARY KEY,
    FParentID int NOT NULL DEFAULT (0),
    FFuncID int NOT NULL,
    FBeginGroup bit NULL DEFAULT (0),
    FHotKey nvarchar(10) NULL,
    FAppType int NOT NULL DEFAULT (2)
)
GO

-- Function entries of the professional console (written by the report import).
CREATE TABLE t_MF_FuncElement (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FName nvarchar(80) NULL,
    FAppType int NOT NULL DEFAULT (0),
    FTEVSubID int NOT NULL DEFAULT (0),
    FTEVIndex int NOT NULL DEFAULT (0),
    FTEVCaption nvarchar(255) NULL,
    FTEVElementType int NOT NULL DEFAULT (0),
    FLeft float NULL DEFAULT (0),
    FTop float NULL DEFAULT (0),
    FDetailFuncID int NULL,
    FSubFuncID int NULL,
    FClassName nvarchar(255) NULL,
    FClassParam nvarchar(255) NULL,
    FFuncName nvarchar(255) NULL,
    FFuncType int NULL,
    FDetailFuncType int NULL,
    FShowMode int NULL
)
GO
