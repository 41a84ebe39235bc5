// The menus built from the demo account set's function tables: every band's
// tools with their IDs, names, captions and tags, the branch variants, the
// skipped label-printing functions, the closing states, failures and the
// often-used reports.
#include <gtest/gtest.h>

#include "console/publics.h"
#include "console/tests/menus_fixture.h"
#include "console/tevpublic.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

using namespace menus_test;
using console::Menus::MenuState;

namespace {

struct ExpectedTool {
    const char* band;
    const char* name;
    int32_t id;
    const char* caption;
    const char* tag;
};

// The tools the main window builds from the demo's rows for the head office.
const ExpectedTool kHeadOfficeTools[] = {
    // base data, top level: nine fields; hot key G, an empty one, a Null one
    {"mnuBase", "GOODS_BOOKS", 999999 + 1, "商品档案(&G)",
     "1000001,4#1,商品档案,0,0,0,4#1,QELBaseSys.Application,商品档案.htm"},
    {"mnuBase", "GoodsType", 999999 + 2, "商品类别", "1000002,3001,商品类别,0,0,0,3001,QELBaseSys.Application,商品类别.htm"},
    {"mnuBase", "Brand", 999999 + 3, "品牌", "1000003,713,品牌,0,0,0,713,QELBaseSys.Application,品牌.htm"},
    // base data, second level: no tag
    {"mnuStorehouse", "InStoreType", 777777 + 9, "入库类别", ""},
    {"mnuRetailData", "Cashier", 777777 + 13, "收银员", ""},
    // system band: nine fields
    {"mnuSystem", "mnuSystem1", 666666 + 6011101, "用户管理",
     "6011101,SYS_User,用户管理,6,0,0,SYS_User,QELDemo.BizApp,用户管理.htm"},
    {"mnuSystem", "mnuSystem2", 666666 + 1000067, "系统维护",
     "1000067,15,系统维护,6,0,0,15,QELBaseSys.Application,系统维护.htm"},
    {"mnuSystem", "Quit", 10000000, "退出系统(&X)", ""},
    // function bands (AddFunctionTools): ten fields
    {"mnuInit", "mnuInit1", 444444 + 1000063, "期初库存录入",
     "1000063,Init_Stock,期初库存录入,5,0,0,Init_Stock,QELDemo.BizApp,期初库存录入.htm,True"},
    {"mnuFunction", "MF_CW", 66666 + 4, "财务管理", ""},
    {"mnuFunction", "mnuFunction4", 444444 + 1000073, "外部程序演示",
     "1000073,Other,外部程序演示,9,0,0,Other,QELDemo.OtherApp,外部程序演示.htm,True"},
    {"mnuFunction", "mnuFunction6", 444444 + 1000079, "POS前台",
     "1000079,POS_Front,POS前台,11,0,0,POS_Front,QELDemo.BizApp,POS前台.htm,True"},
    {"MF_CC", "MF_CC6", 444444 + 1000043, "成本调整单",
     "1000043,CostAdjust,成本调整单,2,0,0,CostAdjust,QELDemo.BizApp,成本调整单.htm,True"},
    {"mnuFuncLS", "mnuFuncLS4", 444444 + 1000077, "零售日结",
     "1000077,POS_RJ,零售日结,11,0,0,POS_RJ,QELDemo.BizApp,零售日结.htm,True"},
    {"mnuFuncJG", "mnuFuncJG2", 444444 + 1000083, "加工单",
     "1000083,JG_Bill,加工单,12,0,0,JG_Bill,QELDemo.BizApp,加工单.htm,True"},
    {"mnuFuncFL", "mnuFuncFL1", 444444 + 1000085, "返利协议",
     "1000085,FL_Agreement,返利协议,13,0,0,FL_Agreement,QELDemo.BizApp,返利协议.htm,True"},
    // report bands: the detail list's own ID bases, the general ones elsewhere
    {"mnuReportView", "mnuReportView1", 211 + 100, "采购订单序时簿",
     "100,List_POOrder,采购订单序时簿,10,0,0,List_POOrder,QELDemo.BizApp,采购订单序时簿.htm,True"},
    {"mnuReportCG", "mnuReportCG17", 222222 + 100, "采购订单序时簿",
     "100,List_POOrder,采购订单序时簿,0,0,0,List_POOrder,QELDemo.BizApp,采购订单序时簿.htm,True"},
    {"mnuReportXS", "mnuReportXS13", 222222 + 10304, "销售排行榜",
     "10304,Rpt10304,销售排行榜,1,0,0,Rpt10304,QELRpt.Application,销售排行榜.htm,True"},
    {"mnuReportCC", "mnuReportCC13", 222222 + 302, "库存查询表",
     "302,Rpt302,库存查询表,2,0,0,Rpt302,QELRpt.Application,库存查询表.htm,True"},
    {"mnuReportArAp", "mnuReportArAp5", 222222 + 10507, "资金流水表",
     "10507,Rpt10507,资金流水表,3,0,0,Rpt10507,QELRpt.Application,资金流水表.htm,True"},
    {"mnuReportGL", "mnuReportGL11", 222222 + 1000061, "科目余额表",
     "1000061,GL_Balance,科目余额表,4,0,0,GL_Balance,QELDemo.BizApp,科目余额表.htm,True"},
    {"mnuReportHY", "mnuReportHY5", 222222 + 10905, "充值流水表",
     "10905,Rpt10905,充值流水表,20,0,0,Rpt10905,QELRpt.Application,充值流水表.htm,True"},
    {"mnuReportJC", "mnuReportJC5", 222222 + 2020901, "门店销售汇总（自定义）",
     "2020901,VOSKReportLyr.Rpt/QEL_STORESALES,门店销售汇总（自定义）,21,0,0,VOSKReportLyr.Rpt/QEL_STORESALES,"
     "VOSKClient.Application,门店销售汇总（自定义）.htm,True"},
    {"mnuReportLSPS", "mnuReportLSPS6", 222222 + 10601, "店间调拨监控表",
     "10601,Rpt10601,店间调拨监控表,18,0,0,Rpt10601,QELRpt.Application,店间调拨监控表.htm,True"},
    {"mnuReportLS", "mnuReportLS12", 222222 + 10801, "零售流水",
     "10801,Rpt10801,零售流水,11,0,0,Rpt10801,QELRpt.Application,零售流水.htm,True"},
    {"mnuReportJG", "mnuReportJG4", 222222 + 304, "保质期查询表",
     "304,Rpt304,保质期查询表,12,0,0,Rpt304,QELRpt.Application,保质期查询表.htm,True"},
    {"mnuReportFL", "mnuReportFL3", 222222 + 10212, "采购单查询表",
     "10212,Rpt10212,采购单查询表,13,0,0,Rpt10212,QELRpt.Application,采购单查询表.htm,True"},
};

// The separator that a row with FBeginGroup puts before its tool.
struct ExpectedSeparator {
    const char* band;
    const char* before;
    int32_t id;
};
const ExpectedSeparator kSeparators[] = {
    {"mnuBase", "Unit", 99999 + 4},
    {"mnuStorehouse", "InStoreType", 888888 + 9},
    {"mnuReportView", "mnuReportView9", 333 + 108},
    {"mnuReportCG", "mnuReportCG17", 333333 + 100},
    {"mnuReportJC", "mnuReportJC5", 333333 + 2020901},
    {"mnuSystem", "Quit", 10000},
};

class MenusBuild : public MenusTest {
protected:
    // The tool before the named one on its band.
    ui::bars::Tool* Before(const std::string& band, const std::string& name) {
        auto* tools = BandOf(band)->GetTools();
        int i = tools->IndexOf(ToolOf(band, name));
        return i > 0 ? tools->Item(i - 1) : nullptr;
    }
    // The tools with the ID on any band.
    int CountID(int32_t id) {
        int n = 0;
        for (const auto& b : bar_->GetBands()->items())
            for (const auto& t : b->GetTools()->items()) n += t->ID() == id;
        return n;
    }
    // The text of the message the builders showed.
    std::string MessageShown() {
        for (const auto& m : ui::script::Messages())
            if (m.kind == "MsgBox") return m.text;
        return {};
    }
};

TEST_F(MenusBuild, EveryBandOfTheDemoGetsToolsFromItsRows) {
    ui::test::Script script;
    Load(HeadOffice());
    for (const char* band :
         {"mnuBase", "mnuStorehouse", "mnuRetailData", "mnuSystem", "mnuInit", "mnuFunction", "mnuReportView",
          "mnuReportCG", "mnuReportXS", "mnuReportCC", "mnuReportArAp", "mnuReportGL", "mnuReportHY", "mnuReportJC",
          "mnuReportLSPS", "mnuFuncLS", "mnuFuncJG", "mnuFuncFL", "mnuReportLS", "mnuReportJG", "mnuReportFL",
          "MF_CG", "MF_XS", "MF_CC", "MF_CW", "MF_LS", "MF_HY", "MF_CX", "MF_LSPS", "MF_BHZL"}) {
        ASSERT_NE(BandOf(band), nullptr) << band;
        EXPECT_EQ(BandOf(band)->Type(), ui::bars::BandPopup) << band;
        int built = 0;
        for (const auto& t : BandOf(band)->GetTools()->items())
            built += t->ControlType() != ui::bars::ToolSeparator && t->ID() > 100;   // not designed
        EXPECT_GT(built, 0) << band;
    }
}

TEST_F(MenusBuild, ToolsCarryTheirIDsNamesCaptionsAndTags) {
    ui::test::Script script;
    Load(HeadOffice());
    for (const ExpectedTool& e : kHeadOfficeTools) {
        SCOPED_TRACE(std::string(e.band) + " " + e.name);
        ui::bars::Tool* t = ToolOf(e.band, e.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->ID(), e.id);
        EXPECT_EQ(t->Caption(), e.caption);
        EXPECT_EQ(t->Tag().Str(), e.tag);
    }
    // Base-data tools of both levels describe their class parameter and type.
    EXPECT_EQ(ToolOf("mnuBase", "GOODS_BOOKS")->Description(), "4#1;1");
    EXPECT_EQ(ToolOf("mnuStorehouse", "InStoreType")->Description(), "621;1");
    // Entries with sub-entries open their own band; the others open none.
    EXPECT_EQ(ToolOf("mnuBase", "Storehouse")->SubBand(), "mnuStorehouse");
    EXPECT_EQ(ToolOf("mnuBase", "GOODS_BOOKS")->SubBand(), "");
    EXPECT_EQ(BandOf("mnuGOODS_BOOKS"), nullptr);
    EXPECT_EQ(ToolOf("mnuFunction", "MF_CW")->SubBand(), "MF_CW");
    // A second-level discount-reason entry is there but hidden.
    ASSERT_NE(ToolOf("mnuRetailData", "DiscountReason"), nullptr);
    EXPECT_FALSE(ToolOf("mnuRetailData", "DiscountReason")->Visible());
    EXPECT_TRUE(ToolOf("mnuRetailData", "Cashier")->Visible());
}

TEST_F(MenusBuild, GroupsBeginWithASeparator) {
    ui::test::Script script;
    Load(HeadOffice());
    for (const ExpectedSeparator& e : kSeparators) {
        SCOPED_TRACE(std::string(e.band) + " " + e.before);
        ui::bars::Tool* sep = Before(e.band, e.before);
        ASSERT_NE(sep, nullptr);
        EXPECT_EQ(sep->Name(), "miSeparator");
        EXPECT_EQ(sep->ControlType(), ui::bars::ToolSeparator);
        EXPECT_EQ(sep->ID(), e.id);
    }
    // Rows without FBeginGroup stand alone.
    EXPECT_EQ(Before("mnuReportView", "mnuReportView8")->Name(), "mnuReportView7");
}

TEST_F(MenusBuild, SystemBandLeavesOutLabelPrintingAndEndsWithQuit) {
    ui::test::Script script;
    Load(HeadOffice());
    // Functions 4 "条码价签打印" and 5 "价签打印设置" of module 6 are not offered.
    EXPECT_EQ(Names("mnuSystem"),
              (std::vector<std::string>{"ChangeSystem", "KillTaskByUserID", "miSeparator", "UserDefine", "mnuSystem1",
                                        "mnuSystem2", "mnuSystem3", "mnuSystem6", "miSeparator", "Quit"}));
}

TEST_F(MenusBuild, LabelPrintingIsRecognisedAnywhereInTheCaption) {
    ui::test::Script script;
    Sql("UPDATE t_MF_FuncInfo SET FCaption = N'Label 价签打印 (new)' WHERE FFuncID = 1119");
    Sql("UPDATE t_MF_FuncInfo SET FCaption = NULL WHERE FFuncID = 1116");
    Load(HeadOffice());
    // 网络控制 now carries the text; 上机日志 has no caption and is left out too.
    EXPECT_EQ(ToolOf("mnuSystem", "mnuSystem6"), nullptr);
    EXPECT_EQ(ToolOf("mnuSystem", "mnuSystem3"), nullptr);
    EXPECT_NE(ToolOf("mnuSystem", "mnuSystem2"), nullptr);
}

TEST_F(MenusBuild, FunctionMenuHasOneEntryPerModuleThenTheCommonFunctions) {
    ui::test::Script script;
    Load(HeadOffice());
    EXPECT_EQ(Names("mnuFunction"),
              (std::vector<std::string>{"MF_CG", "MF_XS", "MF_CC", "MF_CW", "MF_LS", "MF_HY", "MF_CX", "MF_LSPS",
                                        "MF_BHZL", "mnuFunction1", "mnuFunction2", "mnuFunction3", "mnuFunction4",
                                        "mnuFunction6"}));
    // Module 5 fills the initialisation band instead of a band of its own.
    EXPECT_EQ(BandOf("MF_CSH"), nullptr);
    EXPECT_EQ(Names("mnuInit"), (std::vector<std::string>{"mnuInit1", "mnuInit2", "mnuInit3", "mnuInit4", "mnuInit5",
                                                          "mnuInit6"}));
    // The retail module's band leaves out the till (110) and the day-end check (201)...
    EXPECT_EQ(Names("MF_LS"), (std::vector<std::string>{"MF_LS1", "MF_LS2", "MF_LS3", "MF_LS4", "MF_LS5"}));
    // ...which the retail function band keeps.
    EXPECT_EQ(Names("mnuFuncLS").size(), 7u);
}

TEST_F(MenusBuild, ReportBandsTakeTheirModulesReports) {
    ui::test::Script script;
    Sql("INSERT t_MF_ModuleFunc VALUES (900, 2, 6, 9, 1028, 4, 0, 0, 0)");   // a report of module 6
    Load(HeadOffice());
    // The four reports named in the retail bands' list never appear there.
    for (const char* absent : {"mnuReportLS22", "mnuReportLS24"}) EXPECT_EQ(ToolOf("mnuReportLS", absent), nullptr);
    EXPECT_NE(ToolOf("mnuReportJC", "mnuReportJC1"), nullptr);   // Rpt10419 of module 21
    EXPECT_NE(ToolOf("mnuReportCC", "mnuReportCC20"), nullptr);  // Rpt10418 of module 2
    EXPECT_EQ(ToolOf("mnuReportXS", "mnuReportXS12")->Caption(), "销售毛利表");
    // A report of module 6 is in no report band; Rpt302 stays only in the stock band.
    EXPECT_EQ(CountID(222222 + 302), 1);
    // Only the designed entries open the detail list and report bands.
    EXPECT_EQ(Names("mnuReportView").size(), 11u);
    EXPECT_TRUE(BandOf("mnuReportInit")->GetTools()->Count() == 0);
}

struct BranchCase {
    const char* band;
    const char* tool;
    bool headOffice;
    bool branch;
};
const BranchCase kBranchCases[] = {
    {"mnuFunction", "MF_CW", true, false},          // module 4
    {"mnuFunction", "MF_BHZL", true, false},        // module 24
    {"mnuFunction", "MF_CC", true, true},
    {"MF_CC", "MF_CC6", true, false},               // function 23 of module 2
    {"MF_CC", "MF_CC7", true, true},
    {"mnuReportView", "mnuReportView7", true, false},   // function 324
    {"mnuReportLSPS", "mnuReportLSPS8", true, false},   // function 324
    {"mnuReportLSPS", "mnuReportLSPS7", true, true},
    {"MF_LS", "MF_LS1", true, true},
};

TEST_F(MenusBuild, BranchLeavesOutItsModulesAndFunctions) {
    for (bool branch : {false, true}) {
        SCOPED_TRACE(branch ? "branch" : "head office");
        bar_ = com::New<ui::bars::ActiveBar>();
        console::Menus::DesignMenuBands(*bar_);
        ui::test::Script script;
        Load(branch ? Branch() : HeadOffice());
        for (const BranchCase& c : kBranchCases)
            EXPECT_EQ(ToolOf(c.band, c.tool) != nullptr, branch ? c.branch : c.headOffice) << c.band << " " << c.tool;
        EXPECT_EQ(BandOf("MF_CW") != nullptr, !branch);
        // The ledger reports are hidden at a branch.
        EXPECT_EQ(ToolOf("mnuReport", "mnuReportGL")->Visible(), !branch);
        // A branch keeps its initialisation tools enabled whatever the closing state.
        EXPECT_EQ(ToolOf("mnuInit", "mnuInit6")->Enabled(), branch);
    }
}

struct ClosingCase {
    const char* initClosed;   // GL/InitClosed
    const char* icClosed;     // IC/ICClosed
    const char* caption5;     // 6001104, the stock initialisation
    const char* caption6;     // 6001103, the initialisation
};
const ClosingCase kClosingCases[] = {
    {"0", "0", "结束库存初始化", "结束初始化"},
    {"1", "0", "结束库存初始化", "反结束初始化"},
    {"0", "1", "反结束库存初始化", "结束初始化"},
    {"1", "1", "反结束库存初始化", "反结束初始化"},
    {nullptr, nullptr, "结束库存初始化", "结束初始化"},   // no profile rows: "0"
};

TEST_F(MenusBuild, ClosingFunctionsReadReversedWhileClosed) {
    for (const ClosingCase& c : kClosingCases) {
        SCOPED_TRACE(std::string(c.initClosed ? c.initClosed : "missing") + "/" + (c.icClosed ? c.icClosed : "missing"));
        if (c.initClosed) {
            SetProfile("GL", "InitClosed", c.initClosed);
            SetProfile("IC", "ICClosed", c.icClosed);
        } else {
            Sql("DELETE FROM t_SystemProfile WHERE FKey IN ('InitClosed', 'ICClosed')");
            com::Call(profile_, "Refresh");
        }
        bar_ = com::New<ui::bars::ActiveBar>();
        console::Menus::DesignMenuBands(*bar_);
        MenuState s = HeadOffice();
        s.initClosed = c.initClosed && std::string(c.initClosed) == "1";
        ui::test::Script script;
        Load(s);
        EXPECT_EQ(ToolOf("mnuInit", "mnuInit5")->Caption(), c.caption5);
        EXPECT_EQ(ToolOf("mnuInit", "mnuInit6")->Caption(), c.caption6);
        // With the initialisation closed the closing functions 5 and 6 are disabled.
        EXPECT_EQ(ToolOf("mnuInit", "mnuInit5")->Enabled(), !s.initClosed);
        EXPECT_EQ(ToolOf("mnuInit", "mnuInit6")->Enabled(), !s.initClosed);
        EXPECT_TRUE(ToolOf("mnuInit", "mnuInit4")->Enabled());
    }
}

TEST_F(MenusBuild, InitialisationBandWithoutTheClosingFunctionsIsLeftAlone) {
    Sql("DELETE FROM t_MF_ModuleFunc WHERE FModuleID = 5 AND FIndex >= 5");
    ui::test::Script script;   // no message: the missing tools are passed over
    Load(HeadOffice());
    EXPECT_EQ(Names("mnuInit").size(), 4u);
    EXPECT_TRUE(ToolOf("mnuInit", "mnuInit4")->Enabled());
}

TEST_F(MenusBuild, RegistriesRecordEveryBandsToolsAndTheNameLastSeenForAnID) {
    ui::test::Script script;
    Load(HeadOffice());
    ASSERT_TRUE(reg_.bandTools && reg_.toolIDs);
    EXPECT_EQ(reg_.bandTools->Count(), bar_->GetBands()->Count());
    auto sys = com::QueryInterface<trellis::Dictionary>(reg_.bandTools->Item("mnuSystem"));
    ASSERT_TRUE(sys);
    EXPECT_EQ(sys->Item("Quit").Str(), "Quit");
    EXPECT_EQ(sys->Item("mnuSystem1").Str(), "mnuSystem1");
    EXPECT_FALSE(sys->Exists("mnuSystem4"));
    EXPECT_EQ(reg_.toolIDs->Item("10000000").Str(), "Quit");
    EXPECT_EQ(reg_.toolIDs->Item("311").Str(), "mnuReportView1");
    // Rpt10412 is in the stock and the distribution bands under one ID; the
    // distribution band comes later.
    EXPECT_EQ(CountID(222222 + 10412), 2);
    EXPECT_EQ(reg_.toolIDs->Item(std::to_string(222222 + 10412)).Str(), "mnuReportLSPS7");
}

TEST_F(MenusBuild, NullValuesOfRowsAreToleratedWhereTheyMayBe) {
    Sql("UPDATE t_MF_FuncInfo SET FHelpTitle = NULL, FCanRunInInit = NULL WHERE FFuncID = 1124");
    Sql("UPDATE t_MF_ModuleFunc SET FBeginGroup = NULL WHERE FModuleID = 10");
    Sql("UPDATE t_MF_SubModule SET FName = NULL WHERE FModuleID = 17");
    Sql("UPDATE t_MF_FuncInfo SET FCaption = NULL WHERE FFuncID = 1000");
    ui::test::Script script;
    Load(HeadOffice());
    // Ten fields, the ninth and tenth empty.
    EXPECT_EQ(ToolOf("MF_LS", "MF_LS1")->Tag().Str(), "1000074,Set_POS,收银参数设置,11,0,0,Set_POS,QELDemo.BizApp,,");
    // No separator in the detail list any more.
    for (const auto& t : BandOf("mnuReportView")->GetTools()->items()) EXPECT_NE(t->Name(), "miSeparator");
    // A module without a band name gets neither a band nor an entry.
    EXPECT_EQ(BandOf("MF_CX"), nullptr);
    EXPECT_EQ(ToolOf("mnuFunction", "促销管理"), nullptr);
    EXPECT_EQ(Names("mnuFunction").size(), 13u);
    // A base-data entry without a caption shows its hot key only.
    EXPECT_EQ(ToolOf("mnuBase", "GOODS_BOOKS")->Caption(), "(&G)");
}

TEST_F(MenusBuild, AnErrorEndsTheBuildingWithItsMessageAndKeepsWhatWasBuilt) {
    // A function row without a caption cannot become a tool.
    Sql("UPDATE t_MF_FuncInfo SET FCaption = NULL WHERE FFuncID = 1071");   // MF_CG3
    ui::test::Script script;
    ui::script::OnMsgBox("错误明细：加载基础资料菜单", ui::vbOK);
    Load(HeadOffice());
    EXPECT_EQ(MessageShown(), vb::ErrorText(vb::errInvalidUseOfNull) +
                                  "\r\n错误明细：加载基础资料菜单\r\n位于：QELMain.MDIMain.LoadBaseDataMenu");
    // Built before the failing row: base data, system band, the first module's first rows.
    EXPECT_NE(ToolOf("mnuSystem", "Quit"), nullptr);
    EXPECT_NE(ToolOf("mnuBase", "GOODS_BOOKS"), nullptr);
    // The failing row's tool was added before its caption failed.
    EXPECT_EQ(Names("MF_CG"), (std::vector<std::string>{"MF_CG1", "MF_CG2", "MF_CG3"}));
    EXPECT_EQ(ToolOf("MF_CG", "MF_CG3")->Caption(), "");
    EXPECT_EQ(ToolOf("MF_CG", "MF_CG3")->Tag().Str(), "");
    // Not built any more: the later modules, reports and rules.
    EXPECT_EQ(BandOf("MF_XS"), nullptr);
    EXPECT_EQ(BandOf("mnuReportView")->GetTools()->Count(), 0);
    // The registries are recorded all the same.
    EXPECT_EQ(reg_.toolIDs->Item("10000000").Str(), "Quit");
}

TEST_F(MenusBuild, WithoutAConnectionNothingIsBuiltAndNothingShown) {
    ui::test::Script script;
    console::Menus::LoadMenus(*bar_, nullptr, HeadOffice(), reg_);
    EXPECT_EQ(BandOf("mnuBase")->GetTools()->Count(), 0);
    EXPECT_EQ(Names("mnuSystem").size(), 4u);
    EXPECT_TRUE(ui::script::Messages().empty());
    EXPECT_EQ(reg_.bandTools->Count(), bar_->GetBands()->Count());
}

TEST_F(MenusBuild, OftenUsedReportsOfTheUser) {
    ui::test::Script script;
    Load(HeadOffice());
    console::Menus::LoadOftenReportMenu(*bar_, cn_, accountset::kAdminUserId, reg_);
    EXPECT_EQ(Names("mnuReportCY"), (std::vector<std::string>{"mnuReportCY_Rpt302"}));
    ui::bars::Tool* t = ToolOf("mnuReportCY", "mnuReportCY_Rpt302");
    EXPECT_EQ(t->ID(), 111111);
    EXPECT_EQ(t->Caption(), " 库存查询表");
    EXPECT_EQ(t->Tag().Str(), "302,Rpt302,库存查询表,2,0,0,Rpt302,QELRpt.Application,库存查询表.htm,1");
    EXPECT_TRUE(bar_->GetTools()->Item("mnuReportOften")->Visible());
    EXPECT_EQ(reg_.toolIDs->Item("111111").Str(), "mnuReportCY_Rpt302");
    auto cy = com::QueryInterface<trellis::Dictionary>(reg_.bandTools->Item("mnuReportCY"));
    ASSERT_TRUE(cy);
    EXPECT_TRUE(cy->Exists("mnuReportCY_Rpt302"));

    // The cashier has none: the band is emptied and its entry hidden.
    console::Menus::LoadOftenReportMenu(*bar_, cn_, accountset::kCashierUserId, reg_);
    EXPECT_EQ(BandOf("mnuReportCY")->GetTools()->Count(), 0);
    EXPECT_FALSE(bar_->GetTools()->Item("mnuReportOften")->Visible());
}

TEST_F(MenusBuild, OftenUsedReportsCopyTheOldSharedListToEveryUserQuoted) {
    Sql("DROP TABLE t_OftenReport");
    Sql("CREATE TABLE often_Report (FKey varchar(50), FName varchar(80), FTagVariant varchar(255))");
    ado::Exec(*cn_, "INSERT INTO often_Report VALUES (?, ?, ?)",
              {"Rpt10801", "O'Brien's 零售流水",
               "10801,Rpt10801,零售流水,11,0,0,Rpt10801,QELRpt.Application,零售流水.htm,True"});
    ado::Exec(*cn_, "INSERT INTO often_Report VALUES (?, ?, ?)",
              {"Rpt302", "库存查询表", "302,Rpt302,库存查询表,2,0,0,Rpt302,QELRpt.Application,,True"});
    ui::test::Script script;
    Load(HeadOffice());
    console::Menus::LoadOftenReportMenu(*bar_, cn_, accountset::kAdminUserId, reg_);

    // Both users above 16384 got both rows; the names keep their apostrophes
    // and the one leading space of the copy.
    auto rs = cn_->Execute("select FUserID, FKey, FName, FTagVariant from t_OftenReport order by FUserID, FKey");
    std::vector<std::string> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows.push_back(rs->Value(0).Str() + "|" + rs->Value(1).Str() + "|" + rs->Value(2).Str());
    EXPECT_EQ(rows, (std::vector<std::string>{"16394|Rpt10801| O'Brien's 零售流水", "16394|Rpt302| 库存查询表",
                                              "16395|Rpt10801| O'Brien's 零售流水", "16395|Rpt302| 库存查询表"}));
    EXPECT_EQ(Names("mnuReportCY"), (std::vector<std::string>{"mnuReportCY_Rpt10801", "mnuReportCY_Rpt302"}));
    EXPECT_EQ(ToolOf("mnuReportCY", "mnuReportCY_Rpt10801")->Caption(), " O'Brien's 零售流水");
    EXPECT_EQ(ToolOf("mnuReportCY", "mnuReportCY_Rpt302")->ID(), 111112);
    EXPECT_TRUE(bar_->GetTools()->Item("mnuReportOften")->Visible());
}

TEST_F(MenusBuild, OftenUsedReportsEndSilentlyOnAnError) {
    Sql("DROP TABLE t_OftenReport");   // and no old list to copy from
    ui::test::Script script;
    Load(HeadOffice());
    console::Menus::LoadOftenReportMenu(*bar_, cn_, accountset::kAdminUserId, reg_);
    EXPECT_TRUE(ui::script::Messages().empty());
    EXPECT_FALSE(bar_->GetTools()->Item("mnuReportOften")->Visible());
    // The table was made before the old list failed.
    EXPECT_FALSE(cn_->Execute("select 1 from sysobjects where name = 't_OftenReport'")->Eof());
}

TEST_F(MenusBuild, MenuStateComesFromTheEnvironmentAndTheSessionsProfile) {
    namespace env = console::TEVPublic;
    env::InitAppEnvironment(2);
    env::ISBranch(true);
    env::InitClosed(false);
    env::RetailEnalbed(false);
    env::GLAndICUnite(true);
    MenuState s = console::Menus::CurrentMenuState(1);
    EXPECT_EQ(s.appType, 1);
    EXPECT_TRUE(s.isBranch);
    EXPECT_FALSE(s.initClosed);
    EXPECT_FALSE(s.retailEnabled);
    EXPECT_TRUE(s.glAndICUnite);
    EXPECT_EQ(com::Call(s.systemProfile, "GetSystemProfile", "IC", "g_branch_no", "").Str(), "01");
    env::ReleaseAppEnvironment();
    console::SysObjects::ReleaseSysObjects();
}

}  // namespace
