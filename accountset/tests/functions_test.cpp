// The function tables of the demo account set, queried with the console's own
// SQL texts through the dialect adapter: every menu band gets rows, the
// console page finds its modules and the items of its flow arrows, the work
// table finds its items, and the custom reports have their definitions.
#include <gtest/gtest.h>

#include <QDate>

#include <set>

#include "accountset/accountset.h"
#include "accountset/tests/demo_fixture.h"

namespace accountset::testing {
namespace {

// The application type of the installation when it names none.
const std::string kAppType = "2";

const std::string kSelect =
    "select a.FCanRunInInit,a.FDetailFuncID,b.FIndex,a.FCaption,a.FDetailFuncID,a.FClassParam,a.FFuncName,"
    "b.FModuleID,a.FClassParam,a.FClassName,a.FHelpTitle,b.FBeginGroup";
const std::string kJoin = " from t_MF_FuncInfo a inner join t_MF_ModuleFunc b on a.FFuncID=b.FFuncID where b.FAppType=";

size_t RowsWhere(const ado::tsql::ResultSet& rs, const std::string& column, const std::string& value) {
    const int c = ColumnIndex(rs, column);
    size_t n = 0;
    for (const auto& row : rs.rows) n += row[size_t(c)].Str() == value;
    return n;
}

struct Band {
    const char* band;
    std::string sql;
    const char* moduleFilter;   // Q2 is filtered by module, as the menus filter it
};

std::vector<Band> Bands() {
    const std::string q2 = kSelect + kJoin + kAppType + " And a.FDetailFuncType<0 And 2=2  order by Findex";
    std::vector<Band> bands = {
        {"mnuBase",
         "select a.*,b.FName as FKey,b.Fcaption,b.FClassParam as FClassID,b.FFuncType as FTypeID,b.FDetailFuncID,"
         "b.FFuncName,0 as FModuleID,b.FClassName,b.FHelpTitle \r\nfrom t_MF_BaseDataMenu a Inner join t_mf_funcinfo b "
         "on a.Ffuncid=b.Ffuncid\r\nWhere FAppType=" + kAppType + " order by FParentID,FMenuID", nullptr},
        {"mnuSystem",
         "select a.FDetailFuncID,b.FIndex,a.FCaption,a.FDetailFuncID,a.FClassParam,a.FFuncName,b.FModuleID,"
         "a.FClassParam,a.FClassName,a.FHelpTitle from t_MF_FuncInfo a inner join t_MF_ModuleFunc b on "
         "a.FFuncID=b.FFuncID where b.FAppType=" + kAppType + " And b.FModuleID=6 and a.FDetailFuncType=1 order by Findex",
         nullptr},
        {"mnuReportView", kSelect + kJoin + kAppType + " And b.FModuleID=10 And 2=2  order by Findex", nullptr},
        {"mnuReportView at a branch",
         kSelect + kJoin + kAppType + " And b.FModuleID=10 And a.FFuncID Not In(324)  order by Findex", nullptr},
        {"mnuReportCG", q2, "0"}, {"mnuReportXS", q2, "1"}, {"mnuReportCC", q2, "2"}, {"mnuReportArAp", q2, "3"},
        {"mnuReportGL", q2, "4"}, {"mnuReportHY", q2, "20"}, {"mnuReportJC", q2, "21"}, {"mnuReportLSPS", q2, "18"},
        {"mnuFunction (modules 9 and 110)",
         kSelect + " " + kJoin + kAppType + " and (b.FModuleID =9 or a.FFuncID=110)  and a.FDetailFuncType=1 order by Findex",
         nullptr},
    };
    const char* funcBands[] = {"mnuFuncLS", "mnuFuncJG", "mnuFuncFL"};
    const char* reportBands[] = {"mnuReportLS", "mnuReportJG", "mnuReportFL"};
    for (int m = 11; m <= 13; ++m) {
        bands.push_back({funcBands[m - 11],
                         kSelect + kJoin + kAppType + " And b.FModuleID=" + std::to_string(m) +
                             " and a.FDetailFuncType=1  order by Findex", nullptr});
        bands.push_back({reportBands[m - 11],
                         kSelect + kJoin + kAppType + " And b.FModuleID=" + std::to_string(m) +
                             " and a.FDetailFuncType<0 and a.fclassparam not in ('RPT10304','Rpt10303','Rpt10418',"
                             "'Rpt10419') order by Findex", nullptr});
    }
    // The module bands of the head office; module 5 fills the initialisation band.
    for (int m : {0, 1, 2, 4, 5, 11, 14, 17, 18, 24}) {
        std::string cond = m == 11 ? "a.FFuncID<>110 and a.FFuncID<>201" : "2=2";
        bands.push_back({m == 5 ? "mnuInit" : "module band",
                         kSelect + " " + kJoin + kAppType + " and b.FModuleID= " + std::to_string(m) +
                             " and a.FDetailFuncType=1 and b.FShowarea=1 and " + cond + " order by Findex", nullptr});
    }
    bands.push_back({"module 2 at a branch",
                     kSelect + " " + kJoin + kAppType +
                         " and b.FModuleID= 2 and a.FDetailFuncType=1 and b.FShowarea=1 and a.FFuncID Not In(23) order by Findex",
                     nullptr});
    return bands;
}

TEST(Menus, EveryBandGetsRows) {
    DemoDb db;
    for (const Band& b : Bands()) {
        ado::tsql::ResultSet rs = db.Query(b.sql);
        const size_t rows = b.moduleFilter ? RowsWhere(rs, "FModuleID", b.moduleFilter) : rs.rows.size();
        EXPECT_GT(rows, 0u) << b.band << ": " << b.sql;
    }
}

TEST(Menus, ModuleListsOfHeadOfficeAndBranchNameTheirBands) {
    DemoDb db;
    ado::tsql::ResultSet ho = db.Query("Select * From t_MF_SubModule Where FAppType = " + kAppType +
                                       " and FModuleID in (0,1,2,4,5,11,14,17,18,24) Order By FPosition");
    ado::tsql::ResultSet branch = db.Query("Select * From t_MF_SubModule Where FAppType = " + kAppType +
                                           " and FModuleID in (0,1,2,5,11,14,17,18) Order By FPosition");
    EXPECT_EQ(ho.rows.size(), 10u);
    EXPECT_EQ(branch.rows.size(), 8u);
    for (const auto& row : ho.rows) EXPECT_FALSE(row[size_t(ColumnIndex(ho, "FName"))].Str().empty());
    // The rules by edition address the finance band's tools 7 and 10 and the
    // base-data entries RetailData and InStoreType.
    EXPECT_EQ(RowsWhere(ho, "FName", "MF_CW"), 1u);
    EXPECT_EQ(Scalar(db, "select count(*) from t_MF_ModuleFunc b inner join t_MF_FuncInfo a on a.FFuncID=b.FFuncID "
                         "where b.FModuleID=4 and b.FIndex in (7,10) and b.FShowArea=1 and a.FDetailFuncType=1"),
              "2");
    EXPECT_EQ(Scalar(db, "select count(*) from t_MF_BaseDataMenu m inner join t_MF_FuncInfo f on f.FFuncID=m.FFuncID "
                         "where f.FName in ('RetailData','InStoreType','Storehouse')"),
              "3");
}

TEST(Menus, InitialisationEndsWithTheTwoClosingFunctions) {
    DemoDb db;
    ado::tsql::ResultSet rs = db.Query(kSelect + " " + kJoin + kAppType +
                                       " and b.FModuleID= 5 and a.FDetailFuncType=1 and b.FShowarea=1 and 2=2 order by Findex");
    ASSERT_GE(rs.rows.size(), 2u);
    const int det = ColumnIndex(rs, "FDetailFuncID");
    EXPECT_EQ(rs.rows[rs.rows.size() - 2][size_t(det)].Str(), "6001104");
    EXPECT_EQ(rs.rows.back()[size_t(det)].Str(), "6001103");
}

TEST(Menus, SystemBandHasTheFunctionsThatAreLeftOut) {
    DemoDb db;
    ado::tsql::ResultSet rs = db.Query(
        "select a.FCaption from t_MF_FuncInfo a inner join t_MF_ModuleFunc b on a.FFuncID=b.FFuncID where b.FAppType=" +
        kAppType + " And b.FModuleID=6 and a.FDetailFuncType=1 order by Findex");
    std::set<std::string> captions;
    for (const auto& row : rs.rows) captions.insert(row[0].Str());
    EXPECT_TRUE(captions.count("条码价签打印"));
    EXPECT_TRUE(captions.count("价签打印设置"));
    EXPECT_GE(captions.size(), 4u);
}

TEST(Menus, StockReportRowsCarryRptAndTheReportId) {
    DemoDb db;
    for (const char* id : {"302", "3021", "303", "304", "305", "10412", "10413", "10415", "10416", "10418", "10419",
                           "10420", "10421"}) {
        ado::tsql::ResultSet rs = db.Query(std::string("select FFuncID, FDetailFuncID, FClassName, FDetailFuncType from "
                                                       "t_MF_FuncInfo where FClassParam='Rpt") + id + "'");
        ASSERT_EQ(rs.rows.size(), 1u) << id;
        EXPECT_EQ(rs.rows[0][1].Str(), id);
        EXPECT_EQ(rs.rows[0][2].Str(), "QELRpt.Application");
        EXPECT_EQ(rs.rows[0][3].Str(), "-1");
        EXPECT_NE(Scalar(db, "select count(*) from t_MF_ModuleFunc where FFuncID=" + rs.rows[0][0].Str()), "0") << id;
    }
}

// ---- the console page

TEST(ConsolePage, TheTemplateUserSeesItsModulesAndTheirFunctions) {
    DemoDb db;
    ado::tsql::ResultSet user = db.Query("select FUserID,FSubFNCString,FSeperaterPos from t_UserMainIsShow where FUserID = 16394");
    ASSERT_EQ(user.rows.size(), 1u);
    EXPECT_EQ(user.rows[0][1].Str(), "(0,1,2,3,4,5,6,11,14,17,18,19)");
    ado::tsql::ResultSet modules = db.Query("Select * From t_MF_SubModule Where FAppType = " + kAppType +
                                            " and (FModuleID=16 or FModuleID in " + user.rows[0][1].Str() +
                                            ")" + " Order By FPosition");
    EXPECT_EQ(modules.rows.size(), 13u);
    ado::tsql::ResultSet functions = db.Query("Select a.*,b.* From t_MF_FuncInfo a inner join t_MF_ModuleFunc b on "
                                              "a.FFuncID=b.FFuncID Where  b.FAppType = " + kAppType +
                                              " Order By b.FModuleID, b.FIndex");
    // Every shown module but the application module has a diagram.
    const int module = ColumnIndex(functions, "FModuleID"), area = ColumnIndex(functions, "FShowArea");
    for (int m : {0, 1, 2, 3, 4, 5, 6, 11, 14, 17, 18, 19}) {
        size_t flow = 0;
        for (const auto& row : functions.rows)
            flow += row[size_t(module)].Lng() == m && row[size_t(area)].Lng() == 1;
        EXPECT_GT(flow, 0u) << "module " << m;
    }
    // The cashier has no row yet: the console copies the template user's.
    EXPECT_EQ(Scalar(db, "select count(*) from t_UserMainIsShow where FUserID = 16395"), "0");
}

TEST(ConsolePage, EveryItemOfTheFlowArrowsIsOnItsModulesDiagram) {
    const std::vector<std::pair<int, std::vector<const char*>>> arrows = {
        {0, {"CG_QELRestock", "CG_Order", "CG_In", "PayBill", "CG_Invoice_M", "Phurchase_Out", "Supply_Charge", "CG_LYJS", "CG_LYFK"}},
        {1, {"PF_Order", "PF_Sale", "ReceiveBill", "XS_Invoice_M", "PF_Out", "expense_Customer"}},
        {2, {"CheckStock_New", "CheckStock_Input", "CheckReport", "CheckStock_Over", "CheckStock_Low"}},
        {4, {"FINANCE_PZLR", "FINANCE_PZGL", "FINANCE_PZGZ", "FINANCE_PZZZ", "FINANCE_QMJZ", "FINANCE_QMTH", "FINANCE_JZSY"}},
        {11, {"Set_POS", "POS_Machine", "POS_PreSet", "POS_RJ", "POS_YJ"}},
        {14, {"SetMember", "CardType", "Card_Batch", "Member_Card", "CardState_M", "JF_M", "CZ_M"}},
        {24, {"BHZL_ZLHT", "BHZL_ZKQR", "BHZL_ZGFK", "BHZL_ZGFY"}},
        {18, {"STOCK_YHD", "STOCK_DCD", "Data_Transmit", "STOCK_DRD"}},
        {19, {"GoodsType", "Supplier", "Stcok", "GOODS_BOOKS", "HelpCodeUpdate", "EditPrice", "GOODS_Disuse", "GOODS_COM"}},
    };
    DemoDb db;
    for (const auto& [module, keys] : arrows) {
        ado::tsql::ResultSet rs = db.Query("select a.FName from t_MF_FuncInfo a inner join t_MF_ModuleFunc b on "
                                           "a.FFuncID=b.FFuncID where b.FAppType=" + kAppType + " and b.FShowArea=1 and "
                                           "b.FModuleID=" + std::to_string(module));
        std::set<std::string> names;
        for (const auto& row : rs.rows) names.insert(row[0].Str());
        for (const char* key : keys) EXPECT_TRUE(names.count(key)) << "module " << module << ": " << key;
    }
    // The daily retail closing is the function the console counts the till
    // uploads before.
    EXPECT_EQ(Scalar(db, "select FFuncName from t_MF_FuncInfo where FName='POS_RJ'"), "零售日结");
}

TEST(ConsolePage, FlowItemsHaveChildFunctions) {
    DemoDb db;
    const std::string id = Scalar(db, "select FFuncID from t_MF_FuncInfo where FName='CG_Order'");
    ado::tsql::ResultSet rs = db.Query("select b.* from t_MF_ChildFunc a inner join t_MF_FuncInfo b on a.FFuncID=b.FFuncID "
                                       " where a.FParentID = " + id);
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][size_t(ColumnIndex(rs, "FCaption"))].Str(), "采购订单序时簿");
}

TEST(ConsolePage, TillUploadCounterFindsRowsToCount) {
    DemoDb db;
    EXPECT_EQ(Scalar(db, "select FValue from t_Systemprofile where FCategory='IC' and FKey='LastSendTime'"), "1900-01-01");
    EXPECT_FALSE(Scalar(db, "Select max(FOperDate) from t_POS_Paylist where fremoteflag='0' ").empty());
    EXPECT_EQ(Scalar(db, "select count(1) from t_Pos_RegPos where isdelete='0' "), "6");
}

// ---- the work table

TEST(WorkTable, EachPanelOfTheAdministratorHasItems) {
    const std::string head =
        "SELECT a.FLeftRatio,a.FTopRatio,b.FFuncID as FID,b.FFuncID as FTEVIndex,0 as FSubFuncID,b.FCaption as "
        "FTEVCaption,a.FOrderIndex,c.FBeginGroup,b.*,d.FHelpFile FROM t_MF_TableItem a JOIN t_MF_FuncInfo b  ON "
        "a.FID=b.FFuncID inner join t_MF_ModuleFunc c on c.FFuncID=b.FFuncID inner join t_MF_SubModule d on "
        "c.FModuleID=d.FModuleID  WHERE a.FUserID=16394";
    const std::vector<std::pair<const char*, std::string>> panels = {
        {"Desktop", " AND FDetailFuncType=1 AND d.FModuleID<> 6 AND d.FModuleID <> 5"},
        {"BaseInfo", " AND (d.FModuleID=19 OR b.FDetailFuncType=2) and b.FFuncID<>39"},
        {"SeqBook", " AND FDetailFuncType=-2 AND d.FModuleID<>19 and d.FModuleID<>10 "},
        {"Report", " AND FDetailFuncType=-1 AND d.FModuleID<>6"},
    };
    DemoDb db;
    for (const auto& [panel, cond] : panels) {
        ado::tsql::ResultSet rs = db.Query(head + cond + " ORDER BY a.FOrderIndex");
        EXPECT_GE(rs.rows.size(), 3u) << panel;
    }
}

// ---- custom reports

TEST(CustomReports, DefinitionsRegistryRowsFunctionsAndRightsBelongTogether) {
    DemoDb db;
    for (const char* key : {"QEL_STORESALES", "QEL_GOODSMOVE"}) {
        const std::string k = key;
        ado::tsql::ResultSet report = db.Query(
            "Select FProcedure,FTemplateID,FNote,Fsum,FRptType,FRptGrpID,FRptProperty,FRptStyle,FObjectType,FObjectID,"
            "FBillType,FInterID,FVis,FCountPriceType,FMergeCol,FEObjectType,FEObjectID From ICReport Where "
            "cast(FProcedure as varchar(5000))='VOSKReportEngine.rptX/" + k + "' Order by FInterID ");
        ASSERT_EQ(report.rows.size(), 1u) << key;
        const std::string type = report.rows[0][8].Str(), id = report.rows[0][9].Str();
        EXPECT_EQ(Scalar(db, "Select count(*) From T_RepList Where FRepKey='" + k + "'"), "1");
        EXPECT_EQ(Scalar(db, "Select count(*) From T_RepSql Where FRepKey='" + k + "'"), "1");
        EXPECT_NE(Scalar(db, "Select count(*) From T_RepHeadCaption Where FRepKey='" + k + "'"), "0");
        EXPECT_NE(Scalar(db, "Select count(*) From T_RepFilter Where FRepKey='" + k + "'"), "0");
        EXPECT_EQ(Scalar(db, "Select count(*) From t_MF_FuncInfo Where FClassName='VOSKClient.Application' and "
                             "FClassParam='VOSKReportLyr.Rpt/" + k + "'"), "1");
        EXPECT_EQ(Scalar(db, "Select count(*) From t_ObjectAccessType Where FObjectType=" + type + " and FObjectID=" +
                             id + " and FIsdefined=1"), "3");
        // The administrator holds every right; the cashier may only view the first.
        EXPECT_EQ(Scalar(db, "select FPrimaryGroup from t_user where fuserid=16394 and FPrimaryGroup=1"), "1");
        const std::string cashier = Scalar(db, "Select C.FAccessMask From t_AccessControl C inner join t_User U on "
                                               "C.FUserID=U.FUserID Where U.FUserID=16395 And C.FObjectType=" + type +
                                               " And C.FObjectID=" + id);
        if (k == "QEL_STORESALES") {
            EXPECT_EQ(cashier, std::to_string(1048576 + 1));
        } else {
            EXPECT_EQ(cashier, "");
        }
    }
    // The keyword report's keywords are its filter rows.
    ado::tsql::ResultSet kw = db.Query("Select a.FCaption,a.FInterID,a.FKeyword,a.FValueType,a.FSourceField from "
                                       "ICReportKeywords a,T_RepFilter b \r\n where a.FKeyword=b.FCaption and "
                                       "b.FRepKey='QEL_STORESALES' order by b.FIndex;");
    EXPECT_EQ(kw.rows.size(), 3u);
    // The report import finds the account set prepared and keeps the definitions.
    EXPECT_EQ(db.Query("Select * from t_SystemProfile where FCategory='TEVLYR' And FKey='IsusingLYRReport'").rows.size(), 1u);
}

TEST(CustomReports, TheKeywordReportsSqlRunsWithItsKeywordsFilled) {
    DemoDb db;
    std::string sql = Scalar(db, "Select FRepSql From T_RepSql Where FRepKey='QEL_STORESALES'");
    ASSERT_FALSE(sql.empty());
    // As the engine fills a keyword report: values in, the braces removed.
    auto replace = [&](const std::string& from, const std::string& to) {
        for (size_t p = sql.find(from); p != std::string::npos; p = sql.find(from, p + to.size()))
            sql.replace(p, from.size(), to);
    };
    const QDate& today = DemoToday();
    replace("#起始日期#", today.addDays(-7).toString("yyyy-MM-dd").toStdString());
    replace("#截止日期#", today.toString("yyyy-MM-dd").toStdString());
    const size_t open = sql.find("{s.FNumber");
    ASSERT_NE(open, std::string::npos);
    sql.replace(open, sql.find('}', open) - open + 1, " 1=1 ");
    replace("{", "");
    replace("}", "");
    ado::tsql::ResultSet rs = db.Query(sql);
    EXPECT_EQ(rs.rows.size(), 3u);   // the three shops with tills
    EXPECT_GE(ColumnIndex(rs, "FAmount"), 0);
}

}  // namespace
}  // namespace accountset::testing

// ---- the system's own texts over the account set's tables

namespace accountset::testing {
namespace {

struct TextCase {
    const char* reader;
    std::string sql;
    size_t minRows;
};

TEST(SystemTexts, EveryTableAndColumnTheyNameIsThere) {
    const std::string today = DemoDay(0);
    const std::string monthAgo = DemoDay(-30);
    const std::vector<TextCase> cases = {
        {"main window: user layout", "Select '' as FSkinSchema,0 as FDefaultEnterTable from t_UserMainIsShow where FUserID=16394", 1},
        {"often-used reports", "select * from t_OftenReport where FUserID =16394", 1},
        {"often-used reports: users", "select FUserID from t_user where FUserID > 16384", 2},
        {"work table: shared captions",
         "Select 1 From t_MF_FuncInfo Where FCaption in(Select FCaption from t_MF_FuncInfo where FDetailFuncType "
         "in(0,2,3) Group by FCaption having count(1)>1) And FFuncID = 1000", 0},
        {"work table: alerts", "select FTypeID, FIsView from t_AlertInfo", 3},
        {"work table: report contents", "select FRptID, FShowInTable from t_Rpt_Content", 0},
        {"column builder: goods levels", "select isnull(max(FLevel),0) from t_Item where FDetail=0 and FItemClassID=4", 1},
        {"stock data: POS saving server",
         "select IsNull(FValue,'') as FValue from t_systemprofile where FCategory='VIP' and FKey='PosSavingServerDb'", 1},
        {"stock reports: item list of branches",
         "declare @ICount  int \r\nselect @ICount=count(t.FItemID)from t_stock t where  t.FParentID=0 \r\nif @ICount>1\r\n"
         " begin\r\nselect top 1 '90' as FItemID,'' as FNumber ,'所含店综合' as FName from t_Stock \r\n union all \r\n"
         "Select t.FItemID,t.FNumber,t.FName from t_Stock t where  t.FParentID=0  order by t.FNumber\r\n end \r\n"
         " else \r\nSelect t.FItemID,t.FNumber,t.FName from t_Stock t where  t.FParentID=0  order by t.FNumber", 5},
        {"price report: in-price setting", " select Fvalue from t_systemprofile where Fkey='BranchNotShowInPrice'", 1},
        {"price report: trade-price setting", " select Fvalue from t_systemprofile where Fkey='BranchNotShowTradPrice'", 1},
        {"viewer: layouts",
         " SELECT FProfile from ICReportFormat where FRptID=1302  AND FUserID=16394  and FSection='0__Ldg'", 0},
        {"viewer: publishing", "Select FSubSysID From t_SubSystem Where FNumber ='lsbhtzd'", 1},
        {"viewer: BOM item", "SELECT FItemID,FNumber,FShortNumber FROM t_ICItem WHERE FNumber='0101001' AND FErpClsID=7", 0},
        {"viewer: BOM", "SELECT * FROM ICBOM WHERE FBOMNumber='B001'", 0},
        {"viewer: batches", "SELECT DISTINCT FBatchNo FROM ICOrderBatchTrace WHERE FItemID=2001 AND FCustBOMID=1", 0},
        {"viewer: purchase orders", "select * from POOrder where ftrantype=71 and finterid=1", 0},
        {"viewer: purchase invoices", "select * from ICPurchase where ftrantype=75 and finterid=1", 0},
        {"viewer: sales invoices", "select * from ICSale where ftrantype=80 and finterid=1", 0},
        {"viewer: sales orders", "select * from SEOrder where ftrantype=81 and finterid=1", 0},
        {"viewer: stock bills", "select * from icstockbill where ftrantype=72 and finterid=1", 0},
        {"viewer: MRP", "SELECT t1.* FROM ICMrpInfo t1 INNER JOIN IcMrpResult t2 ON t1.FInterID = t2.FRunID WHERE t2.FInterID = 1", 0},
        {"engine: report id",
         "Select FInterID from ICReport \r\n where substring(cast(FProcedure as varchar(500)), \r\n"
         "                 charindex('/',cast(FProcedure as varchar(500)))+1, \r\n"
         "                 len(cast(FProcedure as varchar(500)))-charindex('/',cast(FProcedure as varchar(500))))='QEL_STORESALES' \r\n", 1},
        {"engine: list row", "Select * From T_RepList Where FRepKey='QEL_GOODSMOVE'", 1},
        {"engine: columns",
         "select FIndex,FRepColName,FRepColCaption,FRepColType,FRepColSecond,FRepColVisible,FSumCol,FRepSerial from "
         "T_RepHeadCaption where FRepKey='QEL_GOODSMOVE' order by FIndex", 7},
        {"engine: filter rows",
         "select FCaption,FMarkNameFrom,FFilterFrom,FTo,FMarkNameTo,FFilterTo,FCtrlType,FCtrlSel,FIndex,FIsHidden,FGroupStr "
         "from T_RepFilter where FRepKey='QEL_GOODSMOVE' order by FIndex", 2},
        {"engine: configuration", "Select FRepConfig From T_RepConfig Where FRepKey='QEL_GOODSMOVE' order by FIndex", 0},
        {"report bridge: administrator", "select FPrimaryGroup from t_user where fuserid=16394 and FPrimaryGroup=1", 1},
        {"retail reports: pay ways",
         "select distinct a.fpayway,b.fpayname from t_pos_casherdaysum a left join t_pos_paymenttype b on "
         "a.fpayway=b.fpayway where a.foperdate between '" + monthAgo + "' and '" + today + "'", 6},
        {"cashier summary: pay ways",
         " select distinct c.FPayWay as PayWay,i.FPayName as PayName from T_Pos_CasherDaysum c left join "
         "T_Pos_PaymentType i  on i.FPayWay=c.FPayWay", 6},
        {"data rights", "select bs.FRightUserID, cashier.FRightUserID from t_ls_branchshop bs, t_ls_cashier cashier "
                        "where CharIndex('16395',bs.FRightUserID)>0  And  CharIndex('16395',cashier.FRightUserID)>0", 1},
        {"wholesale bill picker",
         "select FBillNo,FDate,FCustID,s.FNumber as FCusNumber,s.FName as FCusName,FAllAmount  from t_cc_stockbill t "
         "left join t_organization s on t.FCustID=s.FitemID where FClasstypeid=1030002 and "
         "convert(varchar(10),FDate,120)>='" + monthAgo + "' and convert(varchar(10),t.FDate,120)<='" + today + "'", 1},
        {"member types", " select  Ftypeid,type_name from T_Pos_VipType where Fsaleway=0", 4},
        {"report import: retail modules",
         "Select FModuleID, FCaption from t_MF_SubModule where FAppType=4 and FModuleID not in(5,6,19) order by FModuleID", 0},
        {"report import: professional modules",
         "Select FID, FCaption from t_MF_SubModule where FAppType=0 and FID not in(9,10,13,16) order by Fid", 0},
        {"report import: registered reports",
         "Select F.FFuncID as FTEVSubID,M.FIndex as FTEVIndex,F.FCaption as FTEVCaption,F.FClassParam\r\n"
         "  from t_MF_SubModule SM\r\n  inner join t_MF_ModuleFunc M on SM.FModuleID=M.FModuleID\r\n"
         "  inner join t_MF_FuncInfo F on M.FFuncID=F.FFuncID\r\n"
         "  Where M.FShowArea=4 And left(F.FClassParam,17)='VOSKReportLyr.Rpt'\r\n  Order by M.FIndex", 2},
        {"report import: existing registration",
         "Select FFuncID as FTevSubID,Isnull(FName,'') as FName from t_MF_FuncInfo where  "
         "FClassParam='VOSKReportLyr.Rpt/QEL_STORESALES' ", 1},
        {"report import: professional entries",
         "Select distinct b.FTEVSubID,b.FTEVIndex,b.FTEVCaption,b.FClassParam from t_MF_FuncElement b   where "
         "b.FTEVSubID<>16 And  left(b.FClassParam,18)='VOSKReportLyr.Rpt/' order by b.FTEVSubID", 0},
        {"report import: rights group",
         "Select FGroupID \r\n from T_Groupaccesstype \r\n where FSubSys='自定义报表系统' and FAccess='查询权' and "
         "FMask=1 and FIsdefined=1", 1},
        {"report import: next object",
         "Select M.FObjectType,Max(M.FObjectID) +1 as FObjectID \r\n from t_ObjectType M \r\n  where Exists(Select 1 "
         "from (Select * from t_ObjectType where FName='自定义报表业务' and FIsdefined=1) S                        "
         "Where M.FObjectType=S.FObjectType )group by M.FObjectType", 1},
        {"report import: rights of a report",
         "Select G.FGroupID,R.FObjectType,R.FObjectID \r\n From ICReport R \r\n inner join (Select DISTINCT "
         "FGroupID,FObjectType,FObjectID from t_ObjectAccess) A \r\n on R.FObjectType=A.FObjectType And "
         "R.FObjectID=A.FObjectID \r\n inner join (Select FGroupID from T_Groupaccesstype where FIsdefined=1) G\r\n on "
         "A.FGroupID=G.FGroupID\r\n Where cast(FProcedure as varchar(5000))='VOSKReportEngine.rptX/QEL_STORESALES'\r\n", 1},
        {"report import: desk items",
         "select FName from t_ap_application Where  FOpenAction=0 And CharIndex('RptID=QEL',FOpenParam)>0 And "
         "CharIndex('CustRptType=import',FOpenParam)>0 ", 0},
        {"report import: preferred apps", "select FAppType from t_AP_PreferApp where FAppType=1", 0},
        {"report import: desk", "select FOpenAction, FOpenParam from t_AP_DeskItem", 0},
    };
    DemoDb db;
    for (const TextCase& c : cases) {
        ado::tsql::ResultSet rs;
        try {
            rs = db.Query(c.sql);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.reader << ": " << e.what();
            continue;
        }
        EXPECT_GE(rs.rows.size(), c.minRows) << c.reader;
    }
}

}  // namespace
}  // namespace accountset::testing
