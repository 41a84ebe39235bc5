/*
 * Registers custom reports in an account set's menu and rights tables, lists them in a grid and
 * removes them again. ClsReportEdition holds the steps common to the editions, while ClsRetail and
 * ClsProfessional supply the menu part for their own tables; MakeEdition chooses the class. Most
 * SQL is first built as text and then run as one batch inside a transaction. The ids travel
 * between steps in groupID_, objectType_ and objectID_, so BuildRightsSql must come before
 * BuildICReportSql, and FindReportRights before BuildRightsDeleteSql.
 */
#include "report_import/editions.h"

#include "platform/ado/ado.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/spread.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/profile.h"
#include "report_import/modbasic.h"

namespace report_import {

using modBasic::Cn;
using modBasic::GetFirstValue;
using modBasic::Q;
using vb::Variant;

namespace {

// Start of FClassParam in a report's menu row; the report key follows the slash. The grid queries
// compare its first 17 characters (without the slash) or 18 (with it), so a change here needs
// those lengths and literals changed too.
constexpr const char* kRptParam = "VOSKReportLyr.Rpt/";
// Start of ICReport.FProcedure. BuildICReportSql writes it with the key and FindReportRights
// searches by it, which makes it the link from a report to its rights.
constexpr const char* kRptProc = "VOSKReportEngine.rptX/";
// BuildRightsSql also spells this name out in its look-up of the group. If the two differed, the
// group would not be found again and each registration would add another.
constexpr const char* kGroupName = "自定义报表系统";

// A module or sub-system id as it goes into SQL: always a number.
std::string Num(const std::string& id) { return std::to_string(vb::CLng(Variant(vb::Val(std::string_view(id))))); }
std::string Num(int32_t n) { return std::to_string(n); }
std::string Str(const Variant& v) { return v.Str(); }

// Runs work inside one transaction on the account set; an error rolls it
// back and goes on to the caller. Inside a transaction that is already open
// (an import's) the work is part of that one, which ends it.
template <class F>
auto InTransaction(ado::Connection& cn, F&& work) {
    const bool own = modBasic::BeginUnlessOpen(cn);
    try {
        auto r = work();
        // The work may have rolled back by itself, as DeleteReport does when the menu step fails,
        // and then there is nothing left to commit.
        if (own && cn.InTransaction()) cn.CommitTrans();
        return r;
    } catch (...) {
        // The failure may already have ended the transaction; a second rollback would raise an
        // error of its own and hide the first.
        if (own && cn.InTransaction()) cn.RollbackTrans();
        throw;
    }
}

}  // namespace

// ------------------------------------------------------------ shared road

void ClsReportEdition::Refresh() {
    FillModuleCombo();
    FillReportGrid();
}

// When State().appCode is set it replaces the given key. CopyTableRows writes the same code into
// FRepKey, so the menu entry and the definition rows agree on the key.
void ClsReportEdition::AddRptToModule(const std::string& strKey, const std::string& strSubID,
                                      const std::string& strName, bool bAddFromAppStore,
                                      const std::string& sAppCode) {
    const std::string key = State().appCode.empty() ? strKey : State().appCode;
    ado::Connection& cn = Cn();
    // The look-up, the new ids and the rows are one unit: ids read outside
    // it could be taken by another registration in between.
    InTransaction(cn, [&] {
        // True means that nothing is left to insert: the report was refused with a message, moved,
        // or found already registered. The returned 0 has no meaning of its own; InTransaction
        // needs a value to pass on, and changes made so far are committed.
        if (HandleExisting(key, strSubID, strName, bAddFromAppStore, sAppCode)) return 0;
        EnsureDefinedColumns();
        // The three builders read the next free ids from the database but insert nothing
        // themselves. BuildICReportSql uses the object ids that BuildRightsSql has just chosen, so
        // their order is fixed.
        std::string sql = BuildMenuSql(key, strSubID, strName, sAppCode);
        sql += BuildRightsSql(strName);
        sql += BuildICReportSql(strName, key);
        cn.Execute(sql);
        return 0;
    });
}

// With index 0 the report loses its menu entry, rights and ICReport row; with index 1 its
// definition rows go as well. Without a grid, a selected report or a Yes to the question nothing
// is changed.
void ClsReportEdition::DeleteReport(int16_t index) {
    if (!grid_) return;
    const int row = grid_->ActiveRow();
    if (row < 1 || row > grid_->MaxRows()) return;
    // FillGrid puts the sub id in column 3 and the index in column 4. The grid can have more rows
    // than reports, and a blank in either column marks such an empty row.
    if (vb::Trim(grid_->Text(3, row).toStdString()).empty() || vb::Trim(grid_->Text(4, row).toStdString()).empty())
        return;
    const std::string key = grid_->Text(5, row).toStdString();
    const char* question = index == 0 ? "确定要删除选中的报表吗?" : "确定要彻底删除选中的报表吗?";
    if (ui::MsgBox(question, ui::vbYesNo + ui::vbDefaultButton2 + ui::vbQuestion, kMsgTitle) != ui::vbYes) return;

    ado::Connection& cn = Cn();
    // RemoveFromMenu also succeeds when it finds no entry, so this flag alone tells whether the
    // menu changed. It is a member and would otherwise keep the result of an earlier deletion.
    menuRemoved_ = false;
    bool done = InTransaction(cn, [&] {
        if (index == 1) {
            for (const char* table : {"T_RepList", "T_RepFilter", "T_RepSql", "T_RepHeadCaption"})
                cn.Execute(std::string("delete from ") + table + " where FRepKey=" + Q(key));
        }
        // RemoveFromMenu turns a database error into false, so InTransaction sees no exception.
        // The rollback is therefore done here, and it also brings back the definition rows deleted
        // just above.
        if (!RemoveFromMenu(vb::Trim(key))) {
            cn.RollbackTrans();
            return false;
        }
        std::string sql = FindReportRights(key);   // sets the ids the rights deletion uses
        sql += BuildRightsDeleteSql();
        cn.Execute(sql);
        return true;
    });
    if (!done) return;
    State().changed = true;
    // The host hears of it once the rows are committed.
    if (menuRemoved_) modBasic::NotifyHost();
}

// FIsdefined marks the rows that this code adds. The columns are created by separate calls before
// the rights SQL is built, because SQL Server rejects a batch that names a column its table does
// not have yet. Rows from before the change hold Null and are passed over by the FIsdefined=1
// conditions.
void ClsReportEdition::EnsureDefinedColumns() {
    ado::Connection& cn = Cn();
    struct { const char* table; const char* sql; } steps[] = {
        {"T_Groupaccesstype", "Alter table T_Groupaccesstype add FIsdefined bit null"},
        {"t_ObjectType", "Alter table t_ObjectType add FIsdefined bit null"},
        {"t_ObjectAccessType", "Alter table t_ObjectAccessType add  FIsdefined bit null"},
        {"ICReport", "Alter table ICReport add  FIsdefined bit null"},
    };
    for (auto& s : steps)
        if (!modBasic::ColumnExists(cn, s.table, "FIsdefined")) cn.Execute(s.sql);
}

// Finds or reserves the group, object type and object id for a report and returns only the
// inserts. Suppose the largest group is 12, the largest type is 30 and no custom report exists:
// group 13 and type 31 are taken, with a heading row (31,0) and the report as (31,1). The next
// report finds group 13 and type 31 and becomes (31,2).
std::string ClsReportEdition::BuildRightsSql(const std::string& name) {
    ado::Connection& cn = Cn();
    std::string text;
    bool newGroup = false;
    auto rs = cn.Execute(std::string("Select FGroupID ") + kCrLf + " from T_Groupaccesstype " + kCrLf +
                         " where FSubSys='自定义报表系统' and FAccess='查询权' and FMask=1 and FIsdefined=1");
    if (!rs->Eof()) {
        groupID_ = rs->Value("FGroupID").Lng();
    } else {
        // On an empty table the largest id is Null: count it as 0.
        groupID_ = GetFirstValue(cn, "Select Isnull(Max(FGroupID),0)+1 as FGroupID from T_Groupaccesstype", 0, 1).Lng(1);
        newGroup = true;
        text = std::string("Insert Into t_GroupAccessType (FGroupID,FSubSys,FAccess,FMask,FSubSys_Cht,FSubSys_en,"
                           "FAccess_Cht,FAccess_en,FIsdefined) ") + kCrLf + "Values (" + Num(groupID_) + ",'" +
               kGroupName + "','查询权',1,'" + kGroupName + "','" + kGroupName + "','查询权','Defined Report',1) " + kCrLf;
    }
    const std::string typeHead = std::string("Insert Into t_ObjectType (FObjectType,FObjectID,FName,FDescription,"
                                             "FName_cht,FName_en,FDescription_cht,FDescription_en,FIsdefined) ") + kCrLf;
    // A new group gets its own object type. The row with FObjectID 0 is the heading by whose name
    // later registrations find the type again.
    if (newGroup) {
        objectType_ = GetFirstValue(cn, "Select Isnull(Max(FObjectType),0)+1 as FObjectType from t_ObjectType", 0, 1).Lng(1);
        text += typeHead + "Values (" + Num(objectType_) +
                ",0,'自定义报表业务','自定义报表业务','自定义报表业务','Defined Report','','',1)" + kCrLf;
    }
    // Looks for the type through its heading row and takes the id after the largest one in use. A
    // type found here replaces the one chosen above.
    rs = cn.Execute(std::string("Select M.FObjectType,Max(M.FObjectID) +1 as FObjectID ") + kCrLf +
                    " from t_ObjectType M " + kCrLf +
                    "  where Exists(Select 1 from (Select * from t_ObjectType where FName='自定义报表业务' and "
                    "FIsdefined=1) S " + "                       Where M.FObjectType=S.FObjectType )" +
                    "group by M.FObjectType");
    if (!rs->Eof()) {
        objectType_ = rs->Value("FObjectType").Lng();
        objectID_ = rs->Value("FObjectID").Lng();
    } else {
        // A heading added above is still only text and not in the table, so the query cannot see
        // it. Id 0 belongs to that heading, hence the first report gets 1.
        objectID_ = 1;
    }
    const std::string obj = Num(objectType_) + "," + Num(objectID_);
    text += typeHead + "Values (" + obj + "," + Q(name) + "," + Q(name) + "," + Q(name) + ",'Defined Report','','',1)" + kCrLf;

    // Rights rows already present for this object are kept, since inserting them again would
    // double them. Their FIndex values 0, 1 and 2 are the ones granted by the loop below.
    if (!modBasic::HasRows(cn, std::string("Select 1 ") + kCrLf + " from t_ObjectAccessType " + kCrLf +
                                   " where FObjectType=" + Num(objectType_) + " and FObjectID=" + Num(objectID_) +
                                   " and FIsdefined=1 ")) {
        const std::string head = std::string("Insert Into t_ObjectAccessType (FObjectType,FObjectID,FIndex,FAccessMask,"
                                             "FAccessUse,FName,FDescription,FName_cht,FName_en,FDescription_cht,"
                                             "FDescription_en,FIsdefined) ") + kCrLf + " Values (" + obj;
        text += head + ",0,1048576,0,'查看','可查看信息','查看','View','可查看信息','Can View Information',1) " + kCrLf;
        text += head + ",1,8192,1048576,'打印','可打印对象','列印','Print','可列印對象','Can Print Object',1) " + kCrLf;
        text += head + ",2,16384,1048576,'引出','可引出数据','引出','Export','可引出數據','Can Export data',1) " + kCrLf;
    }
    // Grants the group each of the three rights by FIndex. A fourth right would need both another
    // row above and a higher limit here.
    for (int i = 0; i < 3; ++i)
        text += std::string("Insert Into t_ObjectAccess (FGroupID,FObjectType,FObjectID,FIndex) ") + kCrLf +
                " Values (" + Num(groupID_) + "," + obj + "," + Num(i) + ") " + kCrLf;
    return text;
}

// Must follow BuildRightsSql, whose objectType_ and objectID_ tie the report to its rights. The
// new FInterID, one above the largest, is written to FTemplateID as well.
std::string ClsReportEdition::BuildICReportSql(const std::string& name, const std::string& key) {
    const std::string inter =
        Num(GetFirstValue(Cn(), "Select Isnull(Max(FInterID),0)+1 as FInterID From ICReport", 0, 1).Lng(0));
    return std::string("Insert ICReport(FRptName, FRptName_CHT, FRptName_EN, FProcedure, FTemplateID, FNote, Fsum, "
                       "FRptType, FRptGrpID, FRptProperty, FRptStyle, ") + kCrLf +
           " FObjectType, FObjectID, FDetailRptName_CHT, FDetailRptName_EN, FDetailRptName, FBillType, FInterID, "
           "FVis, FCountPriceType, FMergeCol, FEObjectType, FEObjectID, FMProcedure, FMProcedureEx,FIsdefined)" +
           kCrLf + " values(" + Q(name) + "," + Q(name) + ",'Defined Report'," + Q(kRptProc + key) + "," + inter +
           ",'FNOTE','FSumSort',40,410,1,2," + kCrLf + Num(objectType_) + "," + Num(objectID_) +
           ",' ',' ',' ','1'," + inter + ",0,2,0,0,0,'','',1)" + kCrLf;
}

// Goes from the ICReport row through the granted rights to a group marked FIsdefined=1, and keeps
// the ids of the first match. The text it returns deletes the ICReport row but is not run here:
// once that row is gone the ids could no longer be found. FProcedure is cast because SQL Server
// cannot compare a text column with =.
std::string ClsReportEdition::FindReportRights(const std::string& key) {
    const std::string proc = Q(kRptProc + key);
    auto rs = Cn().Execute(std::string("Select G.FGroupID,R.FObjectType,R.FObjectID ") + kCrLf + " From ICReport R " +
                           kCrLf + " inner join (Select DISTINCT FGroupID,FObjectType,FObjectID from t_ObjectAccess) A " +
                           kCrLf + " on R.FObjectType=A.FObjectType And R.FObjectID=A.FObjectID " + kCrLf +
                           " inner join (Select FGroupID from T_Groupaccesstype where FIsdefined=1) G" + kCrLf +
                           " on A.FGroupID=G.FGroupID" + kCrLf +
                           " Where cast(FProcedure as varchar(5000))=" + proc + kCrLf);
    // Stored for BuildRightsDeleteSql. When it is false the three ids keep whatever an earlier
    // call left in them.
    rightsFound_ = !rs->Eof();
    if (rightsFound_) {
        groupID_ = rs->Value("FGroupID").Lng();
        objectType_ = rs->Value("FObjectType").Lng();
        objectID_ = rs->Value("FObjectID").Lng();
    }
    return "Delete from ICReport Where cast(FProcedure as varchar(5000))=" + proc + kCrLf;
}

std::string ClsReportEdition::BuildRightsDeleteSql() {
    // Without rights rows of this report there is nothing to delete: the
    // ids of an earlier registration must not be used.
    if (!rightsFound_) return "";
    const std::string type = Num(objectType_), id = Num(objectID_), group = Num(groupID_);
    // Counted before any deletion runs: the heading row and this report make 2, so no other report
    // uses the type. With the rows (31,0), (31,1) and (31,2) the count is 3 and the group stays.
    bool last = GetFirstValue(Cn(), std::string("Select count(1) as Number ") + kCrLf + "From t_ObjectType " + kCrLf +
                                        "Where FIsdefined=1 And FObjectType = " + type, 0, 0).Lng() == 2;
    std::string text = "Delete from T_AccessControl where FObjectType=" + type + " And FObjectID=" + id + kCrLf;
    text += "Delete from t_ObjectAccess where FGroupID=" + group + " And FObjectType=" + type + " And FObjectID=" + id + kCrLf;
    text += "Delete from T_ObjectAccessType where FIsdefined=1 And FObjectType=" + type + " And FObjectID=" + id + kCrLf;
    text += "Delete from T_ObjectType where FIsdefined=1 And FObjectType=" + type + " And FObjectID=" + id + kCrLf;
    // The deletion by id above leaves the heading row in place. With the last report the heading,
    // the group and its access rows go too, and the next registration starts with a new group and
    // type.
    if (last) {
        text += "Delete from T_GroupAccess where FGroupID=" + group + kCrLf;
        text += "Delete from T_ObjectType where FIsdefined=1 And FObjectType=" + type + kCrLf;
        text += "Delete from T_Groupaccesstype where FIsdefined=1 And FGroupID=" + group + kCrLf;
    }
    return text;
}

// The marker narrows the match to desk items of custom reports; each edition passes its own. The
// ';' added to FOpenParam in the condition lets a key at the very end of the text match as well.
void ClsReportEdition::RemoveDeskItems(const std::string& key, const std::string& marker) {
    // The key is matched whole: "RptID=R1" must not match "RptID=R10".
    const std::string cond = " FOpenAction=0 And CharIndex(" + Q("RptID=" + key + ";") +
                             ",FOpenParam+';')>0 And CharIndex(" + Q(marker) + ",FOpenParam)>0 ";
    ado::Connection& cn = Cn();
    cn.Execute("delete from t_AP_DeskItem Where " + cond);
    // Preference rows are not deleted but set to FAppType -1. They hold no report key, so they are
    // found by the name of the matching application.
    cn.Execute("update t_AP_PreferApp Set FAppType = -1 Where FAppType=1 And FName In(Select FName From "
               "t_ap_application Where " + cond + ")");
}

// The query must return FTEVSubID, FTEVIndex, FTEVCaption and FClassParam, and captionSql must end
// where the sub id is to be appended. A vb::Error is shown here and does not reach the caller.
void ClsReportEdition::FillGrid(const std::string& sql, const std::string& captionSql) {
    try {
        ado::Connection& cn = Cn();
        auto rs = cn.Execute(sql);
        // The rows are cleared only after the query has succeeded, so a failing query leaves the
        // old list visible.
        grid_->DeleteRows(1, grid_->MaxRows());
        // The row limit is raised when needed but not lowered, which is why empty rows can follow
        // the last report.
        if (rs->RecordCount() > grid_->MaxRows()) grid_->SetMaxRows(rs->RecordCount());
        for (int i = 1; !rs->Eof(); rs->MoveNext(), ++i) {
            const std::string subID = Str(rs->Value("FTEVSubID"));
            std::string param = Str(rs->Value("FClassParam"));
            // "VOSKReportLyr.Rpt/R1" gives the key R1 for column 5, the column DeleteReport reads.
            // Without a slash the key is left empty.
            auto slash = param.find('/');
            grid_->SetText(1, i, QString::fromStdString(Str(rs->Value("FTEVCaption"))));
            grid_->SetText(2, i, QString::fromStdString(Str(GetFirstValue(cn, captionSql + Num(subID)))));
            grid_->SetText(3, i, QString::fromStdString(subID));
            grid_->SetText(4, i, QString::fromStdString(Str(rs->Value("FTEVIndex"))));
            grid_->SetText(5, i, QString::fromStdString(slash == std::string::npos ? "" : param.substr(slash + 1)));
        }
    } catch (const vb::Error& e) {
        modBasic::ShowMsg(std::to_string(e.Number()) + e.Description());
    }
}

// ------------------------------------------------------- retail, commerce

int32_t ClsRetail::ConsoleAppType() {
    const std::string ini = ui::App::Path() + "\\PAZBaseScheme.ini";
    // Val gives 0 for a text that does not start with a number, and 0 or a value above 4 falls
    // back to 2. So "3" stays 3, while "7" and "abc" both become 2.
    int32_t t = int32_t(vb::Val(std::string_view(win::GetPrivateProfileString("Version", "AppType", "2", ini))));
    return t == 0 || t > 4 ? 2 : t;
}

void ClsRetail::FillModuleCombo() {
    if (!combo_) return;
    combo_->Clear();
    auto rs = Cn().Execute("Select FModuleID, FCaption from t_MF_SubModule where FAppType=" + Num(appType_) +
                           " and FModuleID not in(5,6,19) order by FModuleID");
    for (; !rs->Eof(); rs->MoveNext())
        combo_->AddItem(Str(rs->Value("FModuleID")) + ":" + Str(rs->Value("FCaption")));
}

// FTEVSubID carries the function id here, not a module. The caption query therefore asks
// t_MF_FuncInfo, and column 2 shows the caption of the report's own function.
void ClsRetail::FillReportGrid() {
    if (!grid_) return;
    FillGrid(std::string("Select F.FFuncID as FTEVSubID,M.FIndex as FTEVIndex,F.FCaption as FTEVCaption,F.FClassParam") +
                 kCrLf + "  from t_MF_SubModule SM" + kCrLf +
                 "  inner join t_MF_ModuleFunc M on SM.FModuleID=M.FModuleID" + kCrLf +
                 "  inner join t_MF_FuncInfo F on M.FFuncID=F.FFuncID" + kCrLf +
                 "  Where M.FShowArea=4 And left(F.FClassParam,17)='VOSKReportLyr.Rpt'" + kCrLf + "  Order by M.FIndex",
             "Select FCaption from t_MF_FuncInfo where  FFuncID=");
}

// False lets the registration go on, true ends it. A report from the store that already has the
// same code is left alone, while one with another code is removed and registered anew. Any other
// report under this key is refused with a message.
bool ClsRetail::HandleExisting(const std::string& key, const std::string&, const std::string& strName,
                               bool bAddFromAppStore, const std::string& sAppCode) {
    ado::Connection& cn = Cn();
    auto rs = cn.Execute("Select FFuncID as FTevSubID,Isnull(FName,'') as FName from t_MF_FuncInfo where  FClassParam=" +
                         Q(kRptParam + key) + " ");
    if (rs->Eof()) return false;
    if (bAddFromAppStore) {
        if (Str(rs->Value("FName")) == sAppCode) return true;
        const std::string id = Num(rs->Value("FTevSubID").Lng());
        // BuildMenuSql writes one row to each of these tables, so both go before the new pair is
        // inserted.
        cn.Execute("Delete From t_MF_ModuleFunc Where FFuncID=" + id);
        cn.Execute("Delete From t_MF_FuncInfo Where FFuncID=" + id);
        return false;
    }
    modBasic::ShowMsg("本帐套中已存在报表[" + strName + "],添加失败!");
    return true;
}

// Adds the function and its place in the module, joined by a new FFuncID. FIndex counts within the
// module among rows with FShowArea 4, the area FillReportGrid lists. If the largest FFuncID is
// 2050, both rows get 2051 and FDetailFuncID becomes the joined text 20202051.
std::string ClsRetail::BuildMenuSql(const std::string& key, const std::string& strSubID, const std::string& strName,
                                    const std::string& sAppCode) {
    ado::Connection& cn = Cn();
    const std::string sub = Num(strSubID);
    const std::string fid = Num(GetFirstValue(cn, "Select Isnull(Max(FID),0)+1 As MaxFID from t_MF_ModuleFunc", 0, 0).Lng());
    const std::string index = Num(GetFirstValue(cn, std::string("Select Isnull(Max(FIndex),0)+1 As MaxFIndex from t_MF_ModuleFunc") +
                                                        " Where FShowArea = 4 And FModuleID = " + sub, 0, 0).Lng());
    const std::string func =
        Num(GetFirstValue(cn, "Select Isnull(Max(FFuncID),0)+1 As MaxFFuncID from t_MF_FuncInfo", 0, 0).Lng());
    std::string s = std::string("Insert into t_MF_ModuleFunc(FID, FAppType, FModuleID, FIndex, FFuncID, FShowArea, "
                                "FLeft, FTop, FBeginGroup)") + kCrLf + " Values(" + fid + "," + Num(appType_) + "," +
                    sub + "," + index + "," + func + ",4,0.1,0.1,1)" + kCrLf;
    s += std::string("Insert into t_MF_FuncInfo(FFuncID, FName, FCaption, FImage, FDetailFuncID, ") +
         "FClassName, FClassParam, FFuncName, FFuncType, FDetailFuncType, FHelpTitle, FProjectID, FCanRunInInit, "
         "FBranchShow)" + kCrLf + " Values(" + func + "," + Q(sAppCode) + "," + Q(strName) + ",'','2020'+'" + func +
         "','VOSKClient.Application'," + Q(kRptParam + key) + "," + Q(strName) + ",-1,-1,'','',1,0)" + kCrLf;
    return s;
}

// A report without a menu entry counts as success but leaves menuRemoved_ false. On a database
// error it returns false and relies on the caller to roll back.
bool ClsRetail::RemoveFromMenu(const std::string& key) {
    try {
        ado::Connection& cn = Cn();
        auto rs = cn.Execute("Select FFuncID,FCaption as FTEVCaption from t_MF_FuncInfo where  FClassParam=" +
                             Q(kRptParam + key));
        if (rs->Eof()) return true;
        // Read before the deletion, because t_MF_ModuleFunc and t_MF_TableItem are matched by this
        // id and not by the report key.
        const std::string id = Num(rs->Value("FFuncID").Lng());
        cn.Execute("delete from t_MF_FuncInfo  where FClassParam=" + Q(kRptParam + key) + kCrLf +
                   "delete from t_MF_ModuleFunc  where FFuncID=" + id + kCrLf +
                   "delete from t_MF_TableItem Where FID=" + id + kCrLf);
        RemoveDeskItems(key, "CustRptType=import");
        menuRemoved_ = true;
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

// ---------------------------------------------------------- professional

void ClsProfessional::FillModuleCombo() {
    if (!combo_) return;
    combo_->Clear();
    auto rs = Cn().Execute("Select FID, FCaption from t_MF_SubModule where FAppType=0 and FID not in(9,10,13,16) order by Fid");
    for (; !rs->Eof(); rs->MoveNext()) combo_->AddItem(Str(rs->Value("FID")) + ":" + Str(rs->Value("FCaption")));
}

// FTEVSubID is a real sub-system in this edition, so column 2 shows that sub-system's caption.
// Sub-system 16 is left out; HandleExisting treats reports there as free to be moved.
void ClsProfessional::FillReportGrid() {
    if (!grid_) return;
    FillGrid(std::string("Select distinct b.FTEVSubID,b.FTEVIndex,b.FTEVCaption,b.FClassParam from t_MF_FuncElement b ") +
                 "  where b.FTEVSubID<>16 And  left(b.FClassParam,18)='VOSKReportLyr.Rpt/' order by b.FTEVSubID",
             "Select FCaption from t_MF_SubModule where FAppType=0 and FID=");
}

int32_t ClsProfessional::NextElementIndex(const std::string& strSubID) {
    return GetFirstValue(Cn(), "Select max(FTEVIndex) from t_MF_FuncElement where FAppType=0 and FTEVSubID=" + Num(strSubID),
                         0, 1).Lng(1) + 1;
}

// Places the new element 20 below the lowest one of type 3 in the sub-system: a largest FTop of
// 140 gives 160, and a sub-system without such elements starts at 20.
double ClsProfessional::NextElementTop(int32_t subID) {
    Variant top = GetFirstValue(Cn(), std::string("Select max(a.FTop) as maxtop from t_MF_FuncElement a ") +
                                          " Where   a.FTEVSubID=" + Num(subID) + " and a.FTEVElementType=3", 0, Variant::Null());
    return top.IsNull() || top.IsEmpty() ? 20 : vb::Val(top) + 20;
}

bool ClsProfessional::HandleExisting(const std::string& key, const std::string& strSubID, const std::string& strName,
                                     bool bAddFromAppStore, const std::string& sAppCode) {
    ado::Connection& cn = Cn();
    auto rs = cn.Execute("Select FTevSubID,Isnull(FName,'') as FName,FID from t_MF_FuncElement where  FClassParam=" +
                         Q(kRptParam + key) + " ");
    if (rs->Eof()) return false;
    if (bAddFromAppStore) {
        if (Str(rs->Value("FName")) == sAppCode) return true;
        cn.Execute("Delete From t_MF_FuncElement Where FID=" + Num(rs->Value("FID").Lng()));
        return false;
    }
    // A report held in sub-system 16 is moved instead of added: its row gets the new sub-system,
    // the component for it and the next index there. Returning true ends the registration, so no
    // new rights or ICReport rows are written.
    if (rs->Value("FTevSubID").Lng() == 16) {
        const int32_t index = NextElementIndex(strSubID);
        cn.Execute("Update t_MF_FuncElement set FClassName=" +
                   Q(modBasic::GetSubSysComponent(vb::CLng(Variant(vb::Val(std::string_view(strSubID)))))) + ", FTevSubID = " +
                   Num(strSubID) + ",FTEVIndex=" + Num(index) + " Where  FClassParam=" + Q(kRptParam + key) + " ");
        return true;
    }
    modBasic::ShowMsg("本帐套中已存在报表[" + strName + "],添加失败!");
    return true;
}

// One row in t_MF_FuncElement is the whole menu entry in this edition. It is written with element
// type 3, the type NextElementTop measures, so that the next report is placed below it.
std::string ClsProfessional::BuildMenuSql(const std::string& key, const std::string& strSubID,
                                          const std::string& strName, const std::string& sAppCode) {
    const double top = NextElementTop(vb::CLng(Variant(vb::Val(std::string_view(strSubID)))));
    const int32_t index = NextElementIndex(strSubID);
    return std::string("Insert into t_MF_FuncElement(FName,FAppType,FTEVSubID,FTEVIndex,FTEVCaption,FTEVElementType,") +
           kCrLf + " FLeft,FTop,FDetailFuncID,FSubFuncID,FClassName,FClassParam,FFuncName,FFuncType,FDetailFuncType,FShowMode)" +
           kCrLf + " values(" + Q(sAppCode) + ",0," + Num(strSubID) + "," + Num(index) + "," + Q(strName) + ",3,80," +
           Variant(top).ToString() + ",30406,2213," + kCrLf + "'VOSKClient.Application'," + Q(kRptParam + key) + "," +
           Q(strName) + ",1,3,4)" + kCrLf;
}

// Works like the retail version on a single menu table, limited to FAppType 0. menuRemoved_ is set
// after the last statement, so a failure on the way does not make the host refresh.
bool ClsProfessional::RemoveFromMenu(const std::string& key) {
    try {
        ado::Connection& cn = Cn();
        auto rs = cn.Execute("Select FID,FTEVSubID,FTEVCaption from t_MF_FuncElement where FAppType=0 and  FClassParam=" +
                             Q(kRptParam + key));
        if (rs->Eof()) return true;
        cn.Execute("delete from t_MF_FuncElement  where FAppType=0 and FClassParam=" + Q(kRptParam + key) + kCrLf +
                   "delete from t_MF_TableItem Where FID=" + Num(rs->Value("FID").Lng()) + kCrLf);
        RemoveDeskItems(key, kRptParam);
        menuRemoved_ = true;
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

// Edition numbers other than 0, 1 and 2 give a null pointer, which the caller has to test before
// use.
std::unique_ptr<IClsReportInterface> MakeEdition(int16_t edition) {
    switch (edition) {
        case 0: return std::make_unique<ClsProfessional>();
        case 1: return std::make_unique<ClsCommerce>();
        case 2: return std::make_unique<ClsRetail>();
        default: return nullptr;
    }
}

}  // namespace report_import
