-- What the report window reaches in the demo account set: a few documents
-- to drill down into, a plan-order run with its result, and the cashier's
-- right to print (but not to export) 库存查询表.
ALTER TABLE ICMrpInfo ADD FType int NULL DEFAULT (0)
GO
INSERT POOrder (FInterID, FTranType, FBillNo, FDate, FSupplyID, FStatus) VALUES (1001, 71, N'POORD000001', '2024-03-01', 0, 1)
INSERT POOrder (FInterID, FTranType, FBillNo, FDate, FSupplyID, FStatus) VALUES (1002, 71, N'POORD000002', '2024-03-04', 0, 0)
INSERT ICPurchase (FInterID, FTranType, FBillNo, FDate, FSupplyID, FStatus) VALUES (1011, 75, N'CGFP000001', '2024-03-02', 0, 1)
INSERT ICSale (FInterID, FTranType, FBillNo, FDate, FCustID, FStatus) VALUES (1021, 80, N'XSFP000001', '2024-03-03', 0, 1)
INSERT ICSale (FInterID, FTranType, FBillNo, FDate, FCustID, FStatus) VALUES (1022, 86, N'XSFP000002', '2024-03-05', 0, 1)
INSERT SEOrder (FInterID, FTranType, FBillNo, FDate, FCustID, FStatus) VALUES (1031, 81, N'SEORD000001', '2024-03-04', 0, 1)
INSERT icstockbill (FInterID, FTranType, FBillNo, FDate, FStatus) VALUES (1041, 1, N'WIN000001', '2024-03-05', 1)
INSERT icstockbill (FInterID, FTranType, FBillNo, FDate, FStatus) VALUES (1042, 21, N'XOUT000001', '2024-03-06', 1)
INSERT icstockbill (FInterID, FTranType, FBillNo, FDate, FStatus) VALUES (1043, 41, N'DB000001', '2024-03-07', 0)
GO
INSERT ICMrpInfo (FInterID, FRunID, FNote, FType) VALUES (1, 7, N'三月物料需求计划', 1)
INSERT ICMrpInfo (FInterID, FRunID, FNote, FType) VALUES (2, 8, N'四月主生产计划', 0)
INSERT IcMrpResult (FInterID, FRunID) VALUES (5001, 1)
INSERT IcMrpResult (FInterID, FRunID) VALUES (5002, 2)
GO
INSERT t_AccessControl VALUES (16395, 23, 100, 8192, 0)
GO
