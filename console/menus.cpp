/*
 * Fills the main window's menu bands from the account set's function tables. DesignMenuBands has
 * to run first, because the builders look up fixed bands by name and a missing one ends the
 * building. LoadMenus then calls LoadBaseDataMenu, which guards BuildMenus against errors, and
 * afterwards walks the bar to record whatever tools exist. Rows pass from a query, mostly through
 * AddRowTools, into a tool's ID, name, caption and tag. LoadOftenReportMenu must follow LoadMenus,
 * since it writes into the registries created there.
 */
#include "console/menus.h"

#include <functional>
#include <string>
#include <string_view>

#include "console/menurules.h"
#include "console/menutooltag.h"
#include "console/publics.h"
#include "console/tevpublic.h"
#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

using ui::bars::ActiveBar;
using ui::bars::Band;
using ui::bars::Tool;
using vb::Variant;

namespace console::Menus {

namespace {

constexpr const char* kCrLf = "\r\n";

// The columns of every function and report query over t_MF_FuncInfo joined
// with t_MF_ModuleFunc, and the join up to the application type.
constexpr const char* kFuncSelect =
    "select a.FCanRunInInit,a.FDetailFuncID,b.FIndex,a.FCaption,a.FDetailFuncID,a.FClassParam,a.FFuncName,"
    "b.FModuleID,a.FClassParam,a.FClassName,a.FHelpTitle,b.FBeginGroup";
// Ends at the equals sign, so a caller must append the application type first and only then its
// own "and" conditions and the sort order.
constexpr const char* kFuncJoin =
    " from t_MF_FuncInfo a inner join t_MF_ModuleFunc b on a.FFuncID=b.FFuncID where b.FAppType=";

// The report bands filled from the report rows of every module, by module.
struct ReportBand {
    int32_t moduleID;
    const char* band;
};
// Modules 11, 12 and 13 are absent because LoadRetailMenus fills their bands. A row of the shared
// report query whose module is not listed here gets no tool from LoadReportBands.
constexpr ReportBand kReportBands[] = {{0, "mnuReportCG"},   {1, "mnuReportXS"},  {2, "mnuReportCC"},
                                       {3, "mnuReportArAp"}, {4, "mnuReportGL"},  {20, "mnuReportHY"},
                                       {21, "mnuReportJC"},  {18, "mnuReportLSPS"}};

std::string Num(int32_t n) { return std::to_string(n); }

// For bands that have to exist already; code that must cope with an absent band uses Find and
// tests for null, as DesignBand does.
Band* BandOf(ActiveBar& bar, std::string_view name) { return bar.GetBands()->Item(name); }

Tool* AddSeparator(Band& band, int32_t id) {
    // All separators share this one name, so they can be told apart only by ID or position, and
    // code walking a band recognises them by control type.
    Tool* t = band.GetTools()->Add(id, "miSeparator");
    t->ControlType(ui::bars::ToolSeparator);
    return t;
}

// InStr with text comparison; a Null text contains nothing.
bool ContainsText(const Variant& text, std::string_view part) {
    // The Null test comes first so that ToString sees real values only. InStr counts from 1, so a
    // match at the very start gives 1 and 0 means no match.
    return !text.IsNull() && vb::InStr(1, text.ToString(), part, vb::vbTextCompare) > 0;
}

// A base-data caption: FCaption and, when there is a hot key, "(&" key ")".
std::string BaseDataCaption(const ado::Recordset& rs) {
    std::string caption = rs.Value("FCaption").Str();
    std::string hotKey = rs.Value("FHotKey").Str();
    // Caption "客户" with hot key "K" becomes "客户(&K)", where the ampersand marks the access key; an
    // empty hot key leaves the caption bare.
    if (!hotKey.empty()) caption += "(&" + hotKey + ")";
    return caption;
}

// Class and type are joined by a semicolon, so class 12 of type 3 reads "12;3". This is separate
// from the comma-separated tag.
std::string BaseDataDescription(const ado::Recordset& rs) {
    return rs.Value("FClassID").Str() + ";" + rs.Value("FTypeID").Str();
}

// One tool per row of a function or report query.
void AddRowTools(ado::Recordset& rs, Band& band, int32_t separatorBase, int32_t toolBase,
                 const std::function<std::string(const ado::Recordset&)>& caption) {
    // Starts at the current row and leaves the record set at its end, so a caller reusing it must
    // filter or reopen it first. The separator is added before the row's tool because tools are
    // appended in order. On band mnuInit a row with FDetailFuncID 100 and FIndex 5 gives, with
    // tool base 444444, ID 444544 and name "mnuInit5"; BuildMenus relies on such names.
    for (; !rs.Eof(); rs.MoveNext()) {
        if (rs.Value("FBeginGroup").Bool()) AddSeparator(band, separatorBase + rs.Value("FDetailFuncID").ToLong());
        Tool* t = band.GetTools()->Add(toolBase + rs.Value("FDetailFuncID").ToLong(),
                                       band.Name() + rs.Value("FIndex").Str());
        t->Caption(caption(rs));
        t->Tag(MenuToolTag::OfFunctionRow(rs));
    }
}

void LoadBaseDataBand(ActiveBar& bar, ado::Connection& cn, const MenuState& state) {
    // The aliases supply the column names the helpers read: FKey names the tool, FClassID and
    // FTypeID form the description, and the constant FModuleID of 0 fills the tag's module field.
    // Sorting by parent and then by menu ID keeps siblings in FMenuID order under each filter.
    auto rs = cn.Execute(std::string("select a.*,b.FName as FKey,b.Fcaption,b.FClassParam as FClassID,"
                                     "b.FFuncType as FTypeID,b.FDetailFuncID,b.FFuncName,0 as FModuleID,"
                                     "b.FClassName,b.FHelpTitle ") +
                         kCrLf + "from t_MF_BaseDataMenu a Inner join t_mf_funcinfo b on a.Ffuncid=b.Ffuncid" +
                         kCrLf + "Where FAppType=" + Num(state.appType) + " order by FParentID,FMenuID");
    Band* base = BandOf(bar, "mnuBase");

    // One query serves both levels: this filter leaves the top-level rows, and the second loop
    // filters the same record set again by parent.
    rs->SetFilter("FParentID=0");
    for (; !rs->Eof(); rs->MoveNext()) {
        int32_t menuID = rs->Value("FMenuID").ToLong();
        if (rs->Value("FBeginGroup").Bool()) AddSeparator(*base, 99999 + menuID);
        // The ID doubles as the link to the sub-entries: FMenuID 12 gives 1000011, and the second
        // loop subtracts 999999 to get 12 back. Changing the base here means changing it there
        // too.
        Tool* t = base->GetTools()->Add(999999 + menuID, rs->Value("FKey").ToString());
        t->Caption(BaseDataCaption(*rs));
        t->Description(BaseDataDescription(*rs));
        // The query renames FClassParam to FClassID, so the tag helper has to be told that column
        // name.
        t->Tag(MenuToolTag::OfNineFieldRow(*rs, "FClassID"));
    }

    // Entries with sub-entries open a band of their own; deeper levels are not shown.
    for (int i = 0; i < base->GetTools()->Count(); ++i) {
        Tool* top = base->GetTools()->Item(i);
        // A separator's ID has another base, so subtracting 999999 would give a meaningless
        // parent: for FMenuID 5 it is 100004, which would become -899995.
        if (top->ControlType() == ui::bars::ToolSeparator) continue;
        rs->SetFilter("FParentID=" + Num(top->ID() - 999999));
        // Without children the entry stays a plain tool that runs its own function; a band is
        // created only when there is at least one row to put in it.
        if (rs->Eof()) continue;
        Band* sub = bar.GetBands()->Add("mnu" + top->Name());
        sub->Type(ui::bars::BandPopup);
        // The tool opens the band through its name, so both must use the same text: a top tool
        // named "Item" opens band "mnuItem".
        top->SubBand(sub->Name());
        for (; !rs->Eof(); rs->MoveNext()) {
            int32_t menuID = rs->Value("FMenuID").ToLong();
            if (rs->Value("FBeginGroup").Bool()) AddSeparator(*sub, 888888 + menuID);
            Tool* t = sub->GetTools()->Add(777777 + menuID, rs->Value("FKey").ToString());
            t->Caption(BaseDataCaption(*rs));
            t->Description(BaseDataDescription(*rs));
            // The tool is hidden rather than left out, so LoadMenus still records its name and ID.
            if (ContainsText(t->Caption(), "打折原因")) t->Visible(false);
        }
    }
}

void LoadSystemBand(ActiveBar& bar, ado::Connection& cn, const MenuState& state) {
    auto rs = cn.Execute(
        "select a.FDetailFuncID,b.FIndex,a.FCaption,a.FDetailFuncID,a.FClassParam,a.FFuncName,b.FModuleID,"
        "a.FClassParam,a.FClassName,a.FHelpTitle"
        " from t_MF_FuncInfo a inner join t_MF_ModuleFunc b on a.FFuncID=b.FFuncID where b.FAppType=" +
        Num(state.appType) + " And b.FModuleID=6 and a.FDetailFuncType=1 order by Findex");
    Band* sys = BandOf(bar, "mnuSystem");
    for (; !rs->Eof(); rs->MoveNext()) {
        const Variant& caption = rs->Value("FCaption");
        // Label printing is not offered from the system menu; a row without a
        // caption fails both tests and is left out as well.
        if (caption.IsNull() || ContainsText(caption, "条码价签") || ContainsText(caption, "价签打印")) continue;
        // FDetailFuncID 34 with FIndex 3 gives ID 666700 and name "mnuSystem3".
        Tool* t = sys->GetTools()->Add(666666 + rs->Value("FDetailFuncID").ToLong(),
                                       "mnuSystem" + rs->Value("FIndex").Str());
        t->Caption(caption.ToString());
        t->Tag(MenuToolTag::OfNineFieldRow(*rs, "FClassParam"));
    }
    // Added after the loop, so that the separator and Quit close the band however many rows the
    // query returned. Quit gets no tag and can be recognised only by its name or ID.
    AddSeparator(*sys, 10000);
    sys->GetTools()->Add(10000000, "Quit")->Caption("退出系统(&X)");
}

// Every "2=2" of the query replaced at a branch.
std::string AtBranch(std::string sql, const MenuState& state, std::string_view branchCondition) {
    // "2=2" is a condition that is always true, kept as a placeholder. At a branch "And 2=2" turns
    // into "And a.FFuncID Not In(324)"; at the head office the text runs unchanged and filters
    // nothing.
    return state.isBranch ? vb::Replace(sql, "2=2", branchCondition) : sql;
}

void LoadReportBands(ActiveBar& bar, ado::Connection& cn, const MenuState& state) {
    std::string q1 = AtBranch(std::string(kFuncSelect) + kFuncJoin + Num(state.appType) +
                                  " And b.FModuleID=10 And 2=2  order by Findex",
                              state, "a.FFuncID Not In(324)");
    // The detail list has a query of its own for module 10 and takes rows of every
    // FDetailFuncType, whereas the query after it takes only negative types, across all modules.
    auto rs = cn.Execute(q1);
    AddMenuTools(*rs, *BandOf(bar, "mnuReportView"), MenuToolsForm::DetailList);

    std::string q2 = AtBranch(std::string(kFuncSelect) + kFuncJoin + Num(state.appType) +
                                  " And a.FDetailFuncType<0 And 2=2  order by Findex",
                              state, "a.FFuncID Not In(324)");
    rs = cn.Execute(q2);
    for (const ReportBand& rb : kReportBands) {
        // Setting the filter moves to the first matching row, so each band starts afresh although
        // the previous one ran the record set to its end. The band is looked up only if rows
        // remain, so an unused report band may be missing.
        rs->SetFilter("FModuleID=" + Num(rb.moduleID));
        if (!rs->Eof()) AddMenuTools(*rs, *BandOf(bar, rb.band));
    }
}

// The order matters: ApplyMenuRules changes existing tools only, so every loader has to run before
// it. Any error raised here passes to LoadBaseDataMenu, which skips the remaining steps and keeps
// the tools already added.
void BuildMenus(ActiveBar& bar, ado::Connection& cn, const MenuState& state) {
    LoadBaseDataBand(bar, cn, state);
    LoadSystemBand(bar, cn, state);
    EnableMenusByState(bar);
    LoadModuleMenus(bar, cn, state);
    LoadReportBands(bar, cn, state);
    for (int32_t module : {11, 12, 13}) LoadRetailMenus(bar, cn, module, state);
    ApplyMenuRules(bar, state);
    if (state.isBranch) {
        BandOf(bar, "mnuReport")->GetTools()->Item("mnuReportGL")->Visible(false);
    } else if (state.initClosed) {
        // The band may lack these functions; nothing is said then.
        vb::StepRunner steps;
        // These names come from AddRowTools as band name plus FIndex, so they mean the
        // initialisation rows with FIndex 5 and 6. Renumbering those rows would disable other
        // tools.
        for (const char* name : {"mnuInit5", "mnuInit6"})
            steps.Step([&] { BandOf(bar, "mnuInit")->GetTools()->Item(name)->Enabled(false); });
    }
}

// A designed tool; a null name is a separator.
struct DesignedTool {
    const char* name;
    const char* caption;
    // When set, the tool opens the band that has the tool's own name, so a band of exactly that
    // name has to be designed as well.
    bool opensBand = false;
};

// Adds the band with its tools unless the bar has it already.
void DesignBand(ActiveBar& bar, const char* name, int type, std::initializer_list<DesignedTool> tools,
                int32_t& nextID) {
    // An existing band is left whole, and its tools use up no IDs. The counter is shared by
    // reference, so numbering runs on from one band to the next.
    if (bar.GetBands()->Find(name)) return;
    Band* band = bar.GetBands()->Add(name);
    band->Type(type);
    for (const DesignedTool& d : tools) {
        if (!d.name) {
            AddSeparator(*band, nextID++);
            continue;
        }
        Tool* t = band->GetTools()->Add(nextID++, d.name);
        t->Caption(d.caption);
        if (d.opensBand) t->SubBand(d.name);
    }
}

// Inside a SQL literal a doubled apostrophe stands for one, so a'b is written a''b and does not
// end the literal early.
std::string Doubled(std::string_view text) { return vb::Replace(text, "'", "''"); }

}  // namespace

// The flags are copied at the time of the call, while systemProfile is kept as an object and asked
// for the closing states only when the builders run. Take a new state before rebuilding if the
// flags may have changed.
MenuState CurrentMenuState(int32_t appType) {
    MenuState s;
    s.appType = appType;
    s.isBranch = TEVPublic::ISBranch();
    s.initClosed = TEVPublic::InitClosed();
    s.retailEnabled = TEVPublic::RetailEnalbed();
    s.glAndICUnite = TEVPublic::GLAndICUnite();
    s.systemProfile = SysObjects::SystemProfile();
    return s;
}

void DesignMenuBands(ActiveBar& bar) {
    // On a bar with none of these bands the main menu takes IDs 1 to 8, the system band 9 to 12,
    // the report band 13 to 27 and mnuReportOften 28. Empty bands take none.
    int32_t id = 1;
    constexpr DesignedTool sep{nullptr, nullptr};
    DesignBand(bar, "Menu", ui::bars::BandMenuBar,
               {{"mnuSystem", "系统(&S)", true},
                {"mnuBase", "基础资料(&B)", true},
                {"mnuInit", "初始化(&I)", true},
                {"mnuFunction", "功能(&F)", true},
                {"mnuReport", "报表(&R)", true},
                {"mnuWindow", "窗口(&W)", true},
                {"mnuService", "服务(&T)", true},
                {"mnuHelp", "帮助(&H)", true}},
               id);
    bar.GetBands()->Item("Menu")->Caption("主菜单");
    DesignBand(bar, "mnuSystem", ui::bars::BandPopup,
               {{"ChangeSystem", "重新登录"}, {"KillTaskByUserID", "清除任务"}, sep, {"UserDefine", "界面自定义"}},
               id);
    // Find is used because a band that was already on the bar is left as it is and may lack this
    // tool.
    if (Tool* kill = bar.GetBands()->Item("mnuSystem")->GetTools()->Find("KillTaskByUserID"))
        kill->Description("清除当前账户滞留在网络控制中的任务");
    for (const char* name : {"mnuBase", "mnuInit", "mnuFunction"}) DesignBand(bar, name, ui::bars::BandPopup, {}, id);
    DesignBand(bar, "mnuReport", ui::bars::BandPopup,
               {{"mnuReportList", "序时簿中心"},
                {"mnuReportCenter", "报表中心"},
                sep,
                {"mnuReportView", "明细序时簿", true},
                sep,
                {"mnuReportCG", "采购管理", true},
                {"mnuReportXS", "批发管理", true},
                {"mnuReportLS", "零售管理", true},
                {"mnuReportCC", "库存管理", true},
                {"mnuReportHY", "会员报表", true},
                {"mnuReportArAp", "资金报表", true},
                {"mnuReportGL", "财务报表 ", true},
                {"mnuReportLSPS", "连锁配送报表", true},
                {"mnuReportJC", "决策报表", true},
                {"mnuReportInit", "初始化报表", true}},
               id);
    if (Tool* center = bar.GetBands()->Item("mnuReport")->GetTools()->Find("mnuReportCenter"))
        center->Tag("mnuReportCenter");
    // Nine fields, the flag, the document and the help title left empty.
    if (Tool* list = bar.GetBands()->Item("mnuReport")->GetTools()->Find("mnuReportList"))
        list->Tag("211800,VchCenter,序时簿中心,0,,,VchCenter,QELVchCenter.Application,");
    for (const char* name : {"mnuReportView", "mnuReportCG", "mnuReportXS", "mnuReportLS", "mnuReportCC",
                             "mnuReportHY", "mnuReportArAp", "mnuReportGL", "mnuReportLSPS", "mnuReportJC",
                             "mnuReportInit", "mnuWindow", "mnuService", "mnuHelp",
                             // filled although no designed entry opens them
                             "mnuFuncLS", "mnuFuncJG", "mnuFuncFL", "mnuReportJG", "mnuReportFL", "mnuReportCY"})
        DesignBand(bar, name, ui::bars::BandPopup, {}, id);
    // This tool belongs to the bar itself, not to a band. It starts hidden, and
    // LoadOftenReportMenu shows it once the user has at least one report.
    if (!bar.GetTools()->Find("mnuReportOften")) {
        Tool* often = bar.GetTools()->Add(id++, "mnuReportOften");
        often->Caption("常用报表");
        often->SubBand("mnuReportCY");
        often->Visible(false);
    }
}

void LoadMenus(ActiveBar& bar, const com::Ptr<ado::Connection>& connection, const MenuState& state,
               MenuRegistries& registries) {
    // Fresh dictionaries drop the records of an earlier build. LoadBaseDataMenu handles its own
    // errors, so the walk below still records a menu that was only partly built.
    registries.bandTools = trellis::Dictionary::New();
    registries.toolIDs = trellis::Dictionary::New();
    LoadBaseDataMenu(bar, connection, state);
    for (const auto& band : bar.GetBands()->items()) {
        auto names = trellis::Dictionary::New();
        registries.bandTools->Set(band->Name(), com::Variant(names));
        for (const auto& tool : band->GetTools()->items()) {
            // Names are keys within their band, so a band's separators share the single key
            // "miSeparator".
            names->Set(tool->Name(), tool->Name());
            registries.toolIDs->Set(Num(tool->ID()), tool->Name());
        }
    }
}

void LoadBaseDataMenu(ActiveBar& bar, const com::Ptr<ado::Connection>& connection, const MenuState& state) {
    if (!connection) return;
    vb::Error e = vb::TryRun([&] { BuildMenus(bar, *connection, state); });
    // Number and description must both be empty to count as success, so an error that carries only
    // a text is still shown.
    if (e.Number() == 0 && e.Description().empty()) return;
    ui::MessageHelper::ShowText(ui::MessageHelper::ErrorWords(e).first + kCrLf + "错误明细：加载基础资料菜单" + kCrLf +
                                "位于：QELMain.MDIMain.LoadBaseDataMenu");
}

void LoadModuleMenus(ActiveBar& bar, ado::Connection& cn, const MenuState& state) {
    // A branch gets the same modules as the head office except 4 and 24.
    std::string modules = state.isBranch ? " and FModuleID in (0,1,2,5,11,14,17,18) Order By FPosition"
                                         : " and FModuleID in (0,1,2,4,5,11,14,17,18,24) Order By FPosition";
    auto mods = cn.Execute("Select * From t_MF_SubModule Where FAppType = " + Num(state.appType) + modules);
    Band* function = BandOf(bar, "mnuFunction");
    for (; !mods->Eof(); mods->MoveNext()) {
        std::string name = mods->Value("FName").Str();
        if (name.empty()) continue;
        int32_t moduleID = mods->Value("FModuleID").ToLong();
        Band* target;
        // Module 5 goes into the designed band mnuInit, which the main menu already opens, so it
        // needs neither a new band nor an entry under mnuFunction.
        if (moduleID == 5) {
            target = BandOf(bar, "mnuInit");
        } else {
            target = bar.GetBands()->Add(name);
            target->Type(ui::bars::BandPopup);
            // The entry is made before the module's functions are read, so a module without any
            // function still appears, with an empty band.
            Tool* entry = function->GetTools()->Add(66666 + moduleID, name);
            entry->Caption(mods->Value("FCaption").ToString());
            entry->SubBand(name);
        }
        std::string condition = "2=2";
        // Function 110 is kept out of module 11 because the query after the loop puts it directly
        // on mnuFunction. For other modules "2=2" merely gives the last "and" an operand.
        if (moduleID == 11)
            condition = "a.FFuncID<>110 and a.FFuncID<>201";
        else if (state.isBranch && moduleID == 2)
            condition = "a.FFuncID Not In(23)";
        auto rs = cn.Execute(std::string(kFuncSelect) + " " + kFuncJoin + Num(state.appType) + " and b.FModuleID= " +
                             Num(moduleID) + " and a.FDetailFuncType=1 and b.FShowarea=1 and " + condition +
                             " order by Findex");
        AddFunctionTools(*rs, *target, state.systemProfile);
    }
    // Runs after the loop, so these functions stand below the module entries on mnuFunction.
    auto rs = cn.Execute(std::string(kFuncSelect) + " " + kFuncJoin + Num(state.appType) +
                         " and (b.FModuleID =9 or a.FFuncID=110)  and a.FDetailFuncType=1 order by Findex");
    AddFunctionTools(*rs, *function, state.systemProfile);
}

void LoadRetailMenus(ActiveBar& bar, ado::Connection& cn, int32_t moduleID, const MenuState& state) {
    // The suffix picks both target bands: module 12 gives "JG", hence mnuFuncJG and mnuReportJG.
    // Another module number raises an error before any query runs.
    const char* suffix = moduleID == 11 ? "LS" : moduleID == 12 ? "JG" : moduleID == 13 ? "FL" : nullptr;
    if (!suffix) vb::Raise(vb::errInvalidProcedureCall, "QELMain.MDIMain.LoadRetailMenus");
    std::string head = std::string(kFuncSelect) + kFuncJoin + Num(state.appType) + " And b.FModuleID=" + Num(moduleID);
    auto rs = cn.Execute(head + " and a.FDetailFuncType=1  order by Findex");
    AddFunctionTools(*rs, *BandOf(bar, std::string("mnuFunc") + suffix), state.systemProfile);
    // Negative FDetailFuncType marks the reports, 1 the functions read above. The four class
    // parameters listed never appear on these report bands.
    rs = cn.Execute(head +
                    " and a.FDetailFuncType<0 and a.fclassparam not in ('RPT10304','Rpt10303','Rpt10418','Rpt10419')"
                    " order by Findex");
    AddMenuTools(*rs, *BandOf(bar, std::string("mnuReport") + suffix));
}

void LoadOftenReportMenu(ActiveBar& bar, const com::Ptr<ado::Connection>& connection, int16_t userID,
                         MenuRegistries& registries) {
    // The error TryRun returns is dropped, so a failure at any step, a missing connection
    // included, just ends the work there.
    vb::TryRun([&] {
        if (!connection) vb::Raise(vb::errObjectVariableNotSet);
        ado::Connection& cn = *connection;
        if (cn.Execute("select 1 from sysobjects where name = 't_OftenReport' and xtype = 'U'")->Eof()) {
            cn.Execute(std::string("CREATE TABLE t_OftenReport (") + "FUserID smallint  NOT NULL ," +
                       "FKey varchar (50)  NOT NULL DEFAULT ('')," + "FName varchar (80)  NOT NULL DEFAULT ('')," +
                       "FTagVariant VarChar(255) NOT NULL DEFAULT (''))");
            // The old list was shared; every user gets a copy of it. Its texts
            // go in as literals with their apostrophes doubled.
            auto users = cn.Execute("select FUserID from t_user where FUserID > 16384");
            auto old = cn.Execute("select * from often_Report");
            std::string batch;
            // The old list must have a row before MoveFirst may be called on it. Each user then
            // gets the whole list again, so 3 users and 4 reports make 12 inserts, sent together
            // as one batch.
            if (!users->Eof() && !old->Eof()) {
                for (; !users->Eof(); users->MoveNext()) {
                    for (old->MoveFirst(); !old->Eof(); old->MoveNext()) {
                        batch += "Insert Into t_OftenReport(FUserID,FKey,FName,FTagVariant) Values(" +
                                 Num(users->Value("FUserID").ToLong()) + ",'" + Doubled(old->Value("FKey").Str()) +
                                 "',' " + Doubled(old->Value("FName").Str()) + "','" +
                                 Doubled(old->Value("FTagVariant").Str()) + "')" + kCrLf;
                    }
                }
            }
            if (!batch.empty()) cn.Execute(batch);
        }
        auto rs = cn.Execute("select * from t_OftenReport where FUserID =" + Num(userID));
        Band* band = BandOf(bar, "mnuReportCY");
        // Emptying the band first lets the method be called again, for instance after the user's
        // list has changed, without doubling the tools.
        band->GetTools()->Clear();
        auto names = trellis::Dictionary::New();
        registries.bandTools->Set("mnuReportCY", com::Variant(names));
        int32_t n = 0;
        for (; !rs->Eof(); rs->MoveNext(), ++n) {
            // IDs count up from 111111 in row order, so three reports take 111111 to 111113 and n
            // ends at 3.
            Tool* t = band->GetTools()->Add(111111 + n, "mnuReportCY_" + rs->Value("FKey").Str());
            t->Caption(rs->Value("FName").Str());
            t->Tag(rs->Value("FTagVariant").Str());
            names->Set(t->Name(), t->Name());
            registries.toolIDs->Set(Num(t->ID()), t->Name());
        }
        bar.GetTools()->Item("mnuReportOften")->Visible(n > 0);
    });
}

void AddFunctionTools(ado::Recordset& rs, Band& band, const com::Variant& systemProfile) {
    // Both states are read once, before the first row, so all rows of one call see the same
    // values.
    const bool initClosed = ProfileFlag(systemProfile, "GL", "InitClosed", "0");
    const bool stockClosed = ProfileFlag(systemProfile, "IC", "ICClosed", "0");
    AddRowTools(rs, band, 555555, 444444, [&](const ado::Recordset& row) {
        const Variant& funcID = row.Value("FDetailFuncID");
        // Each function follows its own state: 6001104 the stock closing, 6001103 the general one.
        // With only the stock closed, 6001104 gets the prefix and 6001103 keeps its plain caption.
        bool reversed = (funcID.Str() == "6001104" && stockClosed) || (funcID.Str() == "6001103" && initClosed);
        return reversed ? "反" + row.Value("FCaption").Str() : row.Value("FCaption").ToString();
    });
}

void AddMenuTools(ado::Recordset& rs, Band& band, MenuToolsForm form) {
    const bool detail = form == MenuToolsForm::DetailList;
    // For FDetailFuncID 100 the detail list gives separator 433 and tool 311, the general form
    // 333433 and 222322.
    AddRowTools(rs, band, detail ? 333 : 333333, detail ? 211 : 222222,
                [](const ado::Recordset& row) { return row.Value("FCaption").ToString(); });
}

}  // namespace console::Menus
