-- Sales gross profit and ranking: customer categories (item class 19) with
-- the wholesale customers in them.

INSERT t_ItemClass VALUES (19, '19', N'客户类别')
GO
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (1901, 19, N'01', N'连锁超市', N'01', N'01', 0, 1, 1)
INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FFullNumber, FShortNumber, FParentID, FLevel, FDetail) VALUES (1902, 19, N'02', N'社区便利店', N'02', N'02', 0, 1, 1)
GO
UPDATE t_Organization SET FParentID = CASE WHEN FItemID % 2 = 0 THEN 1901 ELSE 1902 END
GO
