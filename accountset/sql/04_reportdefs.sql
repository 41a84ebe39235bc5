-- Account set: the report registry and the definition tables of custom
-- reports. The five definition tables and ICReportKeywords have the shape in
-- which the report import prepares an account set; the flag row
-- TEVLYR/IsusingLYRReport of t_SystemProfile (written with the profile rows)
-- marks them as prepared, so the import keeps their rows.

CREATE TABLE [dbo].[T_RepList] (
    [id] [int] IDENTITY (1, 1) NOT NULL ,
    [Findex] [int] NULL ,
    [FRepKey] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepName] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepDesc] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepCategory] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepFormWid] [int] NULL ,
    [FRepFormHei] [int] NULL ,
    [FRepType] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepPluginSvr] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepPluginSvr1] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepSub] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FDefaultFilter] [tinyint] NULL ,
    [FFilterPlugName] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FMulti] [tinyint] NULL ,
    [FTxparm] [nvarchar] (1) COLLATE Chinese_PRC_CI_AS NULL ,
    [FIsFree] [tinyint] NULL
) ON [PRIMARY]
GO
ALTER TABLE [dbo].[T_RepList] WITH NOCHECK ADD
    CONSTRAINT [PK_T_RepList] PRIMARY KEY  CLUSTERED
    (
        [ID]
    )  ON [PRIMARY]
GO

CREATE TABLE [dbo].[T_RepFilter] (
    [id] [int] IDENTITY (1, 1) NOT NULL ,
    [FRepKey] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FCaption] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FMarkNameFrom] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FFilterFrom] [nvarchar] (200) COLLATE Chinese_PRC_CI_AS NULL ,
    [FTo] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FMarkNameTo] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FFilterTo] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FCtrlType] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FCtrlSel] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FIndex] [int] NULL ,
    [FIsHidden] [int] NULL ,
    [FGroupStr] [nvarchar] (200) COLLATE Chinese_PRC_CI_AS NULL
) ON [PRIMARY]
GO
ALTER TABLE [dbo].[T_RepFilter] WITH NOCHECK ADD
   CONSTRAINT [PK_T_RepFilter] PRIMARY KEY  CLUSTERED
    (
        [ID]
    )  ON [PRIMARY]
GO

CREATE TABLE [dbo].[T_RepHeadCaption] (
    [id] [int] IDENTITY (1, 1) NOT NULL ,
    [FIndex] [int] NULL ,
    [FRepKey] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepColName] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepColCaption] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepColType] [int] NULL ,
    [FRepColSecond] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FRepColVisible] [int] NULL ,
    [FSumCol] [tinyint] NULL ,
    [FRepSerial] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL
) ON [PRIMARY]
GO
ALTER TABLE [dbo].[T_RepHeadCaption] WITH NOCHECK ADD
    CONSTRAINT [PK_T_RepHeadCaption] PRIMARY KEY  CLUSTERED
    (
        [ID]
    )  ON [PRIMARY]
GO

CREATE TABLE [dbo].[T_RepSql] (
    [id] [int] IDENTITY (1, 1) NOT NULL ,
    [FRepKey] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,
    [FIndex] [int] NULL ,
    [FRepSql] [ntext] COLLATE Chinese_PRC_CI_AS NULL
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO
ALTER TABLE [dbo].[T_RepSql] WITH NOCHECK ADD
    CONSTRAINT [PK_T_RepSql] PRIMARY KEY  CLUSTERED
    (
        [ID]
    )  ON [PRIMARY]
GO

CREATE TABLE [dbo].[T_Select] (
    [id] [int] IDENTITY (1, 1) NOT NULL ,
    [FSelSvr] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelName] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelSql] [nvarchar] (200) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelCaption] [nvarchar] (80) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelWidth] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelID] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelCodeName] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelDescName] [nvarchar] (20) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelSvrName] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelBaseNumber] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FSelMaintainSvr] [nvarchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,
    [FFormHeight] [int] NULL ,
    [FFormWidth] [int] NULL
) ON [PRIMARY]
GO
ALTER TABLE [dbo].[T_Select] WITH NOCHECK ADD
    CONSTRAINT [PK_T_Select] PRIMARY KEY  CLUSTERED
    (
        [ID]
    )  ON [PRIMARY]
GO

CREATE   TABLE   ICReportKeywords   ([FInterID]  bigint null default 0, [FKeyword] varchar(50) not null default '', [FCaption] varchar(50) not NULL, [FValueType] bigint not null ,[FSourceField] varchar(50) NULL); 
GO
alter   table   ICReportKeywords add   constraint   PK_t1   primary   key   (FKeyword);
GO

-- Per-report configuration rows read by the custom report engine's twin class.
CREATE TABLE T_RepConfig (
    FRepKey nvarchar(255) NOT NULL,
    FIndex int NOT NULL DEFAULT (0),
    FRepConfig nvarchar(1000) NULL
)
GO

-- The report registry. Custom reports have FProcedure
-- "VOSKReportEngine.rptX/" followed by their key.
CREATE TABLE ICReport (
    FInterID int NOT NULL PRIMARY KEY,
    FRptName nvarchar(255) NULL,
    FRptName_CHT nvarchar(255) NULL,
    FRptName_EN nvarchar(255) NULL,
    FProcedure ntext NULL,
    FTemplateID int NULL DEFAULT (0),
    FNote nvarchar(255) NULL,
    Fsum nvarchar(255) NULL,
    FRptType int NULL DEFAULT (0),
    FRptGrpID int NULL DEFAULT (0),
    FRptProperty int NULL DEFAULT (0),
    FRptStyle int NULL DEFAULT (0),
    FObjectType int NULL DEFAULT (0),
    FObjectID int NULL DEFAULT (0),
    FDetailRptName_CHT nvarchar(255) NULL,
    FDetailRptName_EN nvarchar(255) NULL,
    FDetailRptName nvarchar(255) NULL,
    FBillType nvarchar(50) NULL,
    FVis int NULL DEFAULT (0),
    FCountPriceType int NULL DEFAULT (0),
    FMergeCol int NULL DEFAULT (0),
    FEObjectType int NULL DEFAULT (0),
    FEObjectID int NULL DEFAULT (0),
    FMProcedure nvarchar(255) NULL,
    FMProcedureEx nvarchar(255) NULL,
    FIsdefined bit NULL DEFAULT (0)
)
GO

-- Each user's grid layout, print header and footer and decimals per report.
CREATE TABLE ICReportFormat (
    FRptID int NOT NULL,
    FSection varchar(50) NOT NULL,
    FUserID int NOT NULL,
    FProfile ntext NULL
)
GO
CREATE INDEX IX_ICReportFormat ON ICReportFormat (FRptID, FUserID, FSection)
GO
