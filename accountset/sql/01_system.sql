-- Account set: system tables (profile, users, console layout, work table,
-- alerts, desktop rows, sub-systems, operation log).
-- Batches are separated by lines that read GO.

CREATE TABLE [dbo].[t_SystemProfile] (
    [FCategory] [nvarchar] (30) NOT NULL ,
    [FKey] [nvarchar] (50) NOT NULL ,
    [FValue] [nvarchar] (255) NULL ,
    [FReadonly] [bit] NOT NULL DEFAULT (0) ,
    [FDescription] [nvarchar] (255) NULL
) ON [PRIMARY]
GO
ALTER TABLE [dbo].[t_SystemProfile] WITH NOCHECK ADD
    CONSTRAINT [PK_t_SystemProfile] PRIMARY KEY  CLUSTERED
    (
        [FCategory], [FKey]
    )  ON [PRIMARY]
GO

-- Users. FSID is the column in which the original kept its password; it
-- stays empty here: passwords are kept only as salted hashes in FPwdHash.
CREATE TABLE t_User (
    FUserID int NOT NULL PRIMARY KEY,
    FName nvarchar(50) NOT NULL DEFAULT (''),
    FDescription nvarchar(255) NULL,
    FSID nvarchar(255) NULL DEFAULT (''),
    FPwdHash varchar(255) NULL,
    FPrimaryGroup int NOT NULL DEFAULT (0),
    FForbidden bit NOT NULL DEFAULT (0),
    FEmpID int NULL DEFAULT (0),
    FBranchShopID int NULL DEFAULT (0),
    FPwdValidDay int NULL DEFAULT (0),
    FCreateDate datetime NULL
)
GO
CREATE UNIQUE INDEX IX_t_User_FName ON t_User (FName)
GO

CREATE TABLE t_UserMainIsShow (
    FUserID int NOT NULL PRIMARY KEY,
    FSubFNCString nvarchar(255) NOT NULL DEFAULT (''),
    FSeperaterPos int NOT NULL DEFAULT (4)
)
GO

-- Work table items of each user.
CREATE TABLE t_MF_TableItem (
    FUserID int NOT NULL,
    FID int NOT NULL,
    FOrderIndex int NOT NULL DEFAULT (0),
    FLeftRatio float NULL DEFAULT (0),
    FTopRatio float NULL DEFAULT (0)
)
GO
CREATE INDEX IX_t_MF_TableItem ON t_MF_TableItem (FUserID, FID)
GO

-- Report contents placed on the work table by other components.
CREATE TABLE t_Rpt_Content (
    FRptID int NOT NULL PRIMARY KEY,
    FUserID int NOT NULL DEFAULT (0),
    FRptName nvarchar(255) NOT NULL DEFAULT (''),
    FCustomType int NOT NULL DEFAULT (0),
    FContent ntext NULL,
    FShowInTable bit NOT NULL DEFAULT (0),
    FCreateDate datetime NULL
)
GO

CREATE TABLE t_AlertInfo (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FTypeID int NOT NULL DEFAULT (0),
    FUserID int NOT NULL DEFAULT (0),
    FTitle nvarchar(255) NOT NULL DEFAULT (''),
    FContent nvarchar(1000) NULL,
    FDate datetime NULL,
    FIsView bit NOT NULL DEFAULT (0)
)
GO

CREATE TABLE t_OftenReport (
    FUserID smallint NOT NULL,
    FKey varchar (50) NOT NULL DEFAULT (''),
    FName varchar (80) NOT NULL DEFAULT (''),
    FTagVariant VarChar(255) NOT NULL DEFAULT ('')
)
GO

-- Sub-systems of the product, by the SubID that the login property string names.
CREATE TABLE t_SubSystem (
    FSubSysID int NOT NULL PRIMARY KEY,
    FNumber varchar(30) NOT NULL DEFAULT (''),
    FName nvarchar(80) NOT NULL DEFAULT ('')
)
GO

-- Desktop and preferred applications of the cloud desktop.
CREATE TABLE t_ap_application (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FCaption nvarchar(80) NULL,
    FOpenAction int NOT NULL DEFAULT (0),
    FOpenParam nvarchar(500) NULL
)
GO
CREATE TABLE t_AP_DeskItem (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FUserID int NOT NULL DEFAULT (0),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FCaption nvarchar(80) NULL,
    FOpenAction int NOT NULL DEFAULT (0),
    FOpenParam nvarchar(500) NULL,
    FIndex int NOT NULL DEFAULT (0)
)
GO
CREATE TABLE t_AP_PreferApp (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FUserID int NOT NULL DEFAULT (0),
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FAppType int NOT NULL DEFAULT (0)
)
GO

-- Operation log and the task lock of the account set.
CREATE TABLE t_Log (
    FID int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
    FDate datetime NULL,
    FUserID int NULL DEFAULT (0),
    FFunctionID varchar(20) NULL,
    FStatement int NULL DEFAULT (0),
    FDescription nvarchar(500) NULL,
    FMachineName nvarchar(80) NULL,
    FIPAddress varchar(40) NULL
)
GO
CREATE TABLE t_TaskLock (
    FTaskID nvarchar(100) NOT NULL PRIMARY KEY,
    FUserID int NOT NULL DEFAULT (0),
    FMachineName nvarchar(80) NULL,
    FProcessID int NULL DEFAULT (0),
    FLockTime datetime NULL
)
GO
