// Every outside component that the console creates by ProgID on its main
// road (start, login, menus, running a function) is registered in the build
// tree's class registry and can be created from it, and answers the members
// its callers name.
#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/vb/error.h"

namespace {

struct Road {
    const char* progid;
    std::vector<const char*> members;   // a few of the members the callers use
};

// Grouped by where the console creates them.
const Road kMainRoad[] = {
    // start-up and login
    {"TEVApAutoUpdate.Update", {"PropsString", "AppUpdate"}},
#ifdef QEL_HAVE_LOGIN
    {"QELLogin.NoUILogin", {"Login", "AcctName", "PropsString", "AcctClosed"}},
    {"QELLogin.clsLogin",
     {"Login", "LoginStraight", "InitBranch", "UserName", "PropsString", "LogStatus", "AcctName", "AcctType",
      "SetupType", "AcctID", "UUID", "IP", "MachineName"}},
#endif
    {"QELJOSBase.SystemProfile", {"GetProfile"}},
    {"QELVBF.ZQF", {"Caption", "StatusString", "ToolBar"}},
    {"M8ResLoader.Loader", {"ResDirectory", "ResFileBaseName", "LanguageID", "LoadString", "LoadString2", "Unload"}},
    {"QELPropsMgr.ShareProps", {"GetProperty", "addproperty", "delproperty"}},
    {"TEVPropsMgr.ShareProps", {"GetProperty", "addproperty", "delproperty"}},
    {"PAZPropsMgr.ShareProps", {"GetProperty", "addproperty", "delproperty"}},
    {"QELAppContext.Holder", {"CurrentContext", "NewContext", "BeginLogin", "ReleaseContext", "CancelLogin"}},
    {"QELLangInfo.LangInfo", {"CurrentLanguage"}},
    {"QELFrmRes.FrmResLoader", {"LoadFrmResStrings"}},
    {"TEVFrmRes.FrmResLoader", {"LoadFrmResStrings"}},
    // console utilities, the function runner and the service object
    {"QELMSystem.TransLog", {"WriteLog"}},
    {"QELJOCGLView.GLData", {"SystemProfile", "GetNeedAuthority", "GetAuthItemClassList", "AccessCheck", "Refresh"}},
    {"QELJOSBase.SecurityInfo", {"AccessCheck"}},
    {"QELJOCGLView.GLView",
     {"UnitShowList", "SettTypeShowList", "AccountShowList", "VoucherGroupShowList", "CurrencyShowList",
      "ShowLyrBill", "itemlookup", "Sublookup", "SubMesShowList", "HelpCodeUpdate"}},
    {"TEVJOCGLView.GLData", {"AccessCheck"}},
    // the report viewer's ledger objects of each edition
    {"PAZJOCGLView.GLData", {"AccessCheck", "SystemProfile"}},
    {"PAZJOCGLView.GLView", {"itemlookup"}},
    {"TEVJOCGLView.GLView", {"itemlookup"}},
    {"TEVTimerSrv.TimerSrv", {"StartTimer", "StopTimer"}},
    {"QELNetControl.Mutex", {"CommitTask", "KillTaskByUserID", "TaskExec"}},
    {"ClientCacheService.CacheFacade", {"Add", "Remove", "GetItem", "RemoveCategory", "RemoveAll"}},
    // the sub-application host window and the main window
    {"QELVBF.ThisForm", {"Caption", "Icon", "StatusString", "ToolBar", "FireToolBarClick"}},
    {"QELJOSBase.LogServer", {"WriteLog", "GetLogCount"}},
    // the components behind the built-in functions
    {"QELSysMaintain.SysFace", {"Show"}},
    {"QELVchExp.ExpView", {"ViewVchExp"}},
    {"QELGLVchTemplate.VchView", {"LoadTemp"}},
    {"QELExImItem.clsExInItem", {"Show"}},
    {"QELWizardExpAndImp.clsForm", {"ShowForm"}},
    {"QELLSBaseData.BaseDataManage", {"ShowBaseData"}},
    // the main window's side commands
    {"QELReport.ReportCenter", {"Show"}},
    {"QELDataTabFlowSetting.TabViewSetting", {"ShowForm", "ModeChanged"}},
    {"QEL_CC_PlugIns.clsStockInfo", {"ShowTemplate"}},
    {"TEVOnlineUpdateLib.clsOnlineUpdate", {"CallOnlineService"}},
    // the work-table page's background job and item chooser
    {"TEVApJob.BackWork", {"PropsString", "OnlyOnce", "JobType", "Interval"}},
    {"QELAppSetting.CAppSelect", {"ShowAppSelect"}},
    // the demo account set's business components and their hosted control
    {"QELRpt.Application", {"SubID", "GetPeriodString", "CallFunc", "OneTimeAlert"}},
    {"QELDemo.BizApp", {"SubID", "GetPeriodString", "CallFunc", "OneTimeAlert"}},
    {"QELDemo.OtherApp", {"loadAPPfunc"}},
    {"QELDemo.FuncView", {"Show", "NotifyMessage"}},
    // the account set's query servers the report components use
    {"QELMAppConnection.AppConnection", {"Execute"}},
    {"QELMClass.ClassInfo", {"GetData"}},
    {"QELMClass.ClassUpdate", {"UpdateBatch"}},
    {"QELMCardManage.MCMaintain", {"ExecQuery"}},
};

TEST(MainRoad, EveryProgIDIsRegisteredAndCreatable) {
    for (const Road& r : kMainRoad) {
        EXPECT_FALSE(com::ClassIdOf(r.progid).empty()) << r.progid << " is not in the class registry";
        com::Ptr<com::Object> o;
        try {
            o = com::CreateObject(r.progid);
        } catch (const vb::Error& e) {
            ADD_FAILURE() << r.progid << ": " << e.Description();
            continue;
        }
        ASSERT_TRUE(o) << r.progid;
        for (const char* m : r.members) EXPECT_TRUE(o->HasMember(m)) << r.progid << " lacks " << m;
    }
}

}  // namespace
