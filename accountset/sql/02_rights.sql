-- Account set: rights. A group (t_GroupAccessType) holds access rights on
-- objects (t_ObjectAccess); an object type and object (t_ObjectType) offers
-- access kinds with masks (t_ObjectAccessType); users belong to groups
-- (t_GroupAccess) and hold their effective masks per object in
-- t_AccessControl. Users of the primary group 1 are administrators.

CREATE TABLE t_Group (
    FGroupID int NOT NULL PRIMARY KEY,
    FName nvarchar(80) NOT NULL DEFAULT (''),
    FDescription nvarchar(255) NULL
)
GO

CREATE TABLE t_GroupAccessType (
    FGroupID int NOT NULL,
    FSubSys nvarchar(80) NULL,
    FAccess nvarchar(80) NULL,
    FMask int NULL DEFAULT (0),
    FSubSys_Cht nvarchar(80) NULL,
    FSubSys_en nvarchar(80) NULL,
    FAccess_Cht nvarchar(80) NULL,
    FAccess_en nvarchar(80) NULL,
    FIsdefined bit NULL DEFAULT (0)
)
GO
CREATE INDEX IX_t_GroupAccessType ON t_GroupAccessType (FGroupID)
GO

CREATE TABLE t_GroupAccess (
    FGroupID int NOT NULL,
    FUserID int NOT NULL,
    FAccessMask int NULL DEFAULT (0)
)
GO

CREATE TABLE t_ObjectType (
    FObjectType int NOT NULL,
    FObjectID int NOT NULL,
    FName nvarchar(255) NULL,
    FDescription nvarchar(255) NULL,
    FName_cht nvarchar(255) NULL,
    FName_en nvarchar(255) NULL,
    FDescription_cht nvarchar(255) NULL,
    FDescription_en nvarchar(255) NULL,
    FIsdefined bit NULL DEFAULT (0)
)
GO
CREATE INDEX IX_t_ObjectType ON t_ObjectType (FObjectType, FObjectID)
GO

CREATE TABLE t_ObjectAccessType (
    FObjectType int NOT NULL,
    FObjectID int NOT NULL,
    FIndex int NOT NULL DEFAULT (0),
    FAccessMask int NOT NULL DEFAULT (0),
    FAccessUse int NULL DEFAULT (0),
    FName nvarchar(80) NULL,
    FDescription nvarchar(255) NULL,
    FName_cht nvarchar(80) NULL,
    FName_en nvarchar(80) NULL,
    FDescription_cht nvarchar(255) NULL,
    FDescription_en nvarchar(255) NULL,
    FIsdefined bit NULL DEFAULT (0)
)
GO

CREATE TABLE t_ObjectAccess (
    FGroupID int NOT NULL,
    FObjectType int NOT NULL,
    FObjectID int NOT NULL,
    FIndex int NOT NULL DEFAULT (0)
)
GO

CREATE TABLE t_AccessControl (
    FUserID int NOT NULL,
    FObjectType int NOT NULL,
    FObjectID int NOT NULL,
    FAccessMask int NOT NULL DEFAULT (0),
    FAccessUse int NULL DEFAULT (0)
)
GO
CREATE UNIQUE INDEX IX_t_AccessControl ON t_AccessControl (FUserID, FObjectType, FObjectID)
GO
