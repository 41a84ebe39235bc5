-- Member reports: the look-up class of card types (51; cards, 50, are the
-- retail reports'), the
-- trade type of branches (1: a franchised shop, not in a shared card
-- scheme), members' telephone and address, cards held by wholesale
-- customers, card type codes, and on the card log the bill number, the
-- amount paid for a top-up and the goods and quantity of a redemption.

INSERT t_ItemClass VALUES (51, '51', N'会员卡类别')
GO

ALTER TABLE t_Stock ADD Ftradetype int NOT NULL DEFAULT (0)
GO
UPDATE t_Stock SET Ftradetype = 1 WHERE FItemID = 104
GO

ALTER TABLE t_Vip_Member ADD FTel varchar(40) NULL
GO
ALTER TABLE t_Vip_Member ADD FAddress nvarchar(255) NULL
GO
ALTER TABLE t_Vip_Card ADD FCustID int NOT NULL DEFAULT (0)
GO
ALTER TABLE T_Pos_VipType ADD FNumber nvarchar(30) NOT NULL DEFAULT ('')
GO
ALTER TABLE t_Vip_CardLog ADD FBillNo nvarchar(50) NULL DEFAULT ('')
GO
ALTER TABLE t_Vip_CardLog ADD FRealAmount decimal(18,2) NOT NULL DEFAULT (0)
GO
ALTER TABLE t_Vip_CardLog ADD FItemID int NOT NULL DEFAULT (0)
GO
ALTER TABLE t_Vip_CardLog ADD FQty decimal(18,4) NOT NULL DEFAULT (0)
GO
