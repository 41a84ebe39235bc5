/*
 * Tests how the edition classes enter a report in the account set, where AddRptToModule writes the
 * menu entry along with rights and report rows. Retail and commerce place the report through
 * t_MF_ModuleFunc and differ in the application type, while professional uses t_MF_FuncElement.
 * The report key inside FClassParam and FProcedure ties the rows to the report. New numbers
 * continue from the largest ones present, and a registration from the app store follows other
 * rules for an existing key than one from the dialog.
 */
#include <gtest/gtest.h>

#include "platform/ado/ado.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "report_import/editions.h"
#include "report_import/modbasic.h"
#include "report_import/tests/importfixture.h"

namespace {

using report_import::ClsCommerce;
using report_import::ClsProfessional;
using report_import::ClsRetail;
using report_import::State;

// The text stops inside a quoted value, so a caller has to append the key and the closing quote,
// as is done with APP1' below.
constexpr const char* kFunc = "select * from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/";

// Returns one column of the report's menu entry as text, whatever its type. The key goes into the
// SQL as given, so a key with an apostrophe must be passed with it doubled, as in K''1.
std::string FuncCol(importtest::AcctSet& set, const std::string& key, const std::string& col) {
    return set.Value("select " + col + " from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/" + key + "'").Str();
}

// Empties every table a registration reads its largest values from.
void EmptyRegistrationTables(importtest::AcctSet& set) {
    for (const char* t : {"t_GroupAccessType", "t_ObjectType", "t_ObjectAccessType", "t_ObjectAccess", "ICReport",
                          "t_MF_FuncInfo", "t_MF_ModuleFunc"})
        set.Cn().Execute(std::string("delete from ") + t);
}

TEST(EditionsRetail, RegistrationWritesMenuRightsAndReportRows) {
    importtest::AcctSet set;
    // The next numbers are worked out before registering, because afterwards the maxima already
    // include the new rows.
    const int nextFunc = set.Value("select max(FFuncID)+1 from t_MF_FuncInfo").Lng();
    const int nextFid = set.Value("select max(FID)+1 from t_MF_ModuleFunc").Lng();
    const int nextInter = set.Value("select max(FInterID)+1 from ICReport").Lng();
    ClsRetail retail;
    retail.AddRptToModule("QEL_NEW", "21", "新自定义报表", false, "");

    EXPECT_EQ(FuncCol(set, "QEL_NEW", "FFuncID"), std::to_string(nextFunc));
    // The detail number is joined as text and not added up: function 57 would get 202057.
    EXPECT_EQ(FuncCol(set, "QEL_NEW", "FDetailFuncID"), "2020" + std::to_string(nextFunc));
    EXPECT_EQ(FuncCol(set, "QEL_NEW", "FCaption"), "新自定义报表");
    EXPECT_EQ(FuncCol(set, "QEL_NEW", "FFuncName"), "新自定义报表");
    EXPECT_EQ(FuncCol(set, "QEL_NEW", "FClassName"), "VOSKClient.Application");
    EXPECT_EQ(FuncCol(set, "QEL_NEW", "FName"), "");
    EXPECT_EQ(FuncCol(set, "QEL_NEW", "FFuncType"), "-1");
    EXPECT_EQ(FuncCol(set, "QEL_NEW", "FDetailFuncType"), "-1");
    EXPECT_EQ(set.Value("select FBranchShow from t_MF_FuncInfo where FFuncID=" + std::to_string(nextFunc)).Lng(), 0);

    auto mf = set.Cn().Execute("select * from t_MF_ModuleFunc where FFuncID=" + std::to_string(nextFunc));
    ASSERT_FALSE(mf->Eof());
    EXPECT_EQ(mf->Value("FID").Lng(), nextFid);
    // The demo console reads application type 2: the row must be its.
    EXPECT_EQ(mf->Value("FAppType").Lng(), 2);
    EXPECT_EQ(mf->Value("FModuleID").Lng(), 21);
    EXPECT_EQ(mf->Value("FIndex").Lng(), 7);   // the module's reports have indexes 5 and 6
    EXPECT_EQ(mf->Value("FShowArea").Lng(), 4);
    EXPECT_DOUBLE_EQ(mf->Value("FLeft").Dbl(), 0.1);
    EXPECT_TRUE(mf->Value("FBeginGroup").Bool());

    // The demo's custom reports hold objects 1 and 2 of type 81 in group 4.
    EXPECT_EQ(retail.GroupID(), 4);
    EXPECT_EQ(retail.ObjectType(), 81);
    EXPECT_EQ(retail.ObjectID(), 3);
    EXPECT_EQ(set.Value("select FName from t_ObjectType where FObjectType=81 and FObjectID=3 and FIsdefined=1").Str(),
              "新自定义报表");
    // Rights come in threes: three access types for the new object and three access rows for group
    // 4. The group itself is reused, so there is still only one defined group.
    EXPECT_EQ(set.Count("select * from t_ObjectAccessType where FObjectType=81 and FObjectID=3"), 3);
    EXPECT_EQ(set.Value("select FAccessMask from t_ObjectAccessType where FObjectType=81 and FObjectID=3 and FIndex=2").Lng(),
              16384);
    EXPECT_EQ(set.Count("select * from t_ObjectAccess where FGroupID=4 and FObjectType=81 and FObjectID=3"), 3);
    EXPECT_EQ(set.Count("select * from t_GroupAccessType where FIsdefined=1"), 1);

    auto r = set.Cn().Execute("select * from ICReport where FProcedure='VOSKReportEngine.rptX/QEL_NEW'");
    ASSERT_FALSE(r->Eof());
    EXPECT_EQ(r->Value("FInterID").Lng(), nextInter);
    // The template number repeats the report's own number.
    EXPECT_EQ(r->Value("FTemplateID").Lng(), nextInter);
    EXPECT_EQ(r->Value("FObjectType").Lng(), 81);
    EXPECT_EQ(r->Value("FObjectID").Lng(), 3);
    EXPECT_EQ(r->Value("FRptName_EN").Str(), "Defined Report");
    EXPECT_EQ(r->Value("FRptType").Lng(), 40);
    EXPECT_EQ(r->Value("FRptGrpID").Lng(), 410);
    EXPECT_EQ(r->Value("FNote").Str(), "FNOTE");
}

TEST(EditionsRetail, FirstRegistrationsOnEmptyTablesShareOneGroupAndType) {
    importtest::AcctSet set;
    // With the tables empty, max() gives null instead of a number, and the numbering has to start
    // at 1.
    EmptyRegistrationTables(set);
    ClsRetail retail;
    retail.AddRptToModule("R1", "21", "报表一", false, "");
    EXPECT_EQ(retail.GroupID(), 1);
    EXPECT_EQ(retail.ObjectType(), 1);
    EXPECT_EQ(retail.ObjectID(), 1);
    // A new instance knows nothing of the first one's numbers, so it has to find the group and
    // type in the tables. Only the object number moves on, from 1 to 2.
    ClsRetail second;
    second.AddRptToModule("R2", "21", "报表二", false, "");
    EXPECT_EQ(second.GroupID(), 1);
    EXPECT_EQ(second.ObjectType(), 1);
    EXPECT_EQ(second.ObjectID(), 2);
    EXPECT_EQ(set.Count("select * from t_GroupAccessType"), 1);
    EXPECT_EQ(set.Count("select * from t_ObjectType where FObjectID=0 and FName='自定义报表业务'"), 1);
    // Three access types for each of the two reports make 6. The entry with object 0 stands for
    // the type itself and is written once, so it adds none.
    EXPECT_EQ(set.Count("select * from t_ObjectAccessType"), 6);
    EXPECT_EQ(set.Count("select * from ICReport"), 2);
    EXPECT_EQ(FuncCol(set, "R1", "FFuncID"), "1");
    EXPECT_EQ(FuncCol(set, "R2", "FFuncID"), "2");
    EXPECT_EQ(set.Value("select FIndex from t_MF_ModuleFunc where FFuncID=1").Lng(), 1);
}

TEST(EditionsRetail, ANameWithAnApostropheIsStoredAsItIs) {
    importtest::AcctSet set;
    ClsRetail retail;
    // The apostrophe is in the key and in the caption, so it passes through the class parameter
    // and the procedure name as well as the visible names.
    retail.AddRptToModule("K'1", "21", "O'Brien报表", false, "");
    EXPECT_EQ(FuncCol(set, "K''1", "FCaption"), "O'Brien报表");
    EXPECT_EQ(set.Value("select FRptName from ICReport where FProcedure='VOSKReportEngine.rptX/K''1'").Str(), "O'Brien报表");
}

TEST(EditionsRetail, ARegisteredKeyIsRefusedFromTheDialog) {
    importtest::AcctSet set;
    ui::test::Script script;
    const int before = set.Count("select * from t_MF_FuncInfo");
    // From the dialog a known key is answered with a message and a normal return, not with an
    // error, and no row is written.
    ui::script::OnMsgBox("本帐套中已存在报表[门店销售汇总],添加失败!", ui::vbOK);
    ClsRetail().AddRptToModule("QEL_STORESALES", "21", "门店销售汇总", false, "");
    EXPECT_EQ(set.Count("select * from t_MF_FuncInfo"), before);
}

TEST(EditionsRetail, AppStoreRegistrationBySameAndOtherAppCode) {
    importtest::AcctSet set;
    State().appCode = "APP1";
    // In this mode the first argument has no effect: the key comes from the app code in the shared
    // state, and the last argument is stored in FName. The entry is therefore found under APP1.
    ClsRetail().AddRptToModule("ignored", "16", "应用报表", true, "APP1");
    EXPECT_EQ(FuncCol(set, "APP1", "FName"), "APP1");
    const int rows = set.Count("select * from t_MF_FuncInfo");
    // The same app code again: nothing happens.
    ClsRetail().AddRptToModule("ignored", "16", "应用报表", true, "APP1");
    EXPECT_EQ(set.Count("select * from t_MF_FuncInfo"), rows);
    // Another app code under the same key: the old entry is replaced.
    ClsRetail().AddRptToModule("ignored", "16", "应用报表", true, "APP2");
    EXPECT_EQ(set.Count(std::string(kFunc) + "APP1'"), 1);
    EXPECT_EQ(FuncCol(set, "APP1", "FName"), "APP2");
    // The total is unchanged because the old entry goes when the new one comes. The place in the
    // module must point to the new entry's function number, and exactly once.
    EXPECT_EQ(set.Count("select * from t_MF_FuncInfo"), rows);
    EXPECT_EQ(set.Count("select * from t_MF_ModuleFunc where FFuncID=" + FuncCol(set, "APP1", "FFuncID")), 1);
}

TEST(EditionsRetail, AFailedStepLeavesNothingWritten) {
    importtest::AcctSet set;
    // Without this table the registration fails partway. The menu rows and the object type must
    // then be taken back before the error reaches the caller, which is why the counts are read
    // beforehand.
    set.Cn().Execute("drop table t_ObjectAccess");
    const int funcs = set.Count("select * from t_MF_FuncInfo");
    const int places = set.Count("select * from t_MF_ModuleFunc");
    EXPECT_THROW(ClsRetail().AddRptToModule("QEL_X", "21", "失败报表", false, ""), vb::Error);
    EXPECT_EQ(set.Count("select * from t_MF_FuncInfo"), funcs);
    EXPECT_EQ(set.Count("select * from t_MF_ModuleFunc"), places);
    EXPECT_EQ(set.Count("select * from t_ObjectType where FName='失败报表'"), 0);
    EXPECT_FALSE(set.Cn().InTransaction());
}

TEST(EditionsCommerce, WritesApplicationTypeZero) {
    importtest::AcctSet set;
    ClsCommerce().AddRptToModule("QEL_C", "2", "商业版报表", false, "");
    const std::string func = FuncCol(set, "QEL_C", "FFuncID");
    // Retail writes 2 to this column, so the two editions' entries differ here.
    EXPECT_EQ(set.Value("select FAppType from t_MF_ModuleFunc where FFuncID=" + func).Lng(), 0);
}

TEST(EditionsProfessional, ElementsStackInTheirSubSystem) {
    importtest::AcctSet set;
    ClsProfessional().AddRptToModule("P1", "7", "专业版一", false, "");
    ClsProfessional().AddRptToModule("P2", "7", "专业版二", false, "");
    auto rs = set.Cn().Execute("select * from t_MF_FuncElement where FTEVSubID=7 order by FTop");
    // The rows are sorted by their position, and the loop below steps through them in that order,
    // so the count is asserted before any value is read.
    ASSERT_EQ(rs->RecordCount(), 2);
    // Sub-system 7 holds no other elements. The first one is placed at 20 with index 2, and the
    // next goes 20 further down with index 3.
    struct { double top; int index; const char* caption; } want[] = {{20, 2, "专业版一"}, {40, 3, "专业版二"}};
    for (auto& w : want) {
        EXPECT_DOUBLE_EQ(rs->Value("FTop").Dbl(), w.top);
        EXPECT_EQ(rs->Value("FTEVIndex").Lng(), w.index);
        EXPECT_EQ(rs->Value("FTEVCaption").Str(), w.caption);
        EXPECT_EQ(rs->Value("FTEVElementType").Lng(), 3);
        EXPECT_DOUBLE_EQ(rs->Value("FLeft").Dbl(), 80);
        EXPECT_EQ(rs->Value("FDetailFuncID").Lng(), 30406);
        EXPECT_EQ(rs->Value("FSubFuncID").Lng(), 2213);
        EXPECT_EQ(rs->Value("FShowMode").Lng(), 4);
        rs->MoveNext();
    }
    EXPECT_EQ(set.Count("select * from ICReport where FProcedure like 'VOSKReportEngine.rptX/P%'"), 2);
}

TEST(EditionsProfessional, ADialogRegistrationMovesAnAppStoreEntry) {
    importtest::AcctSet set;
    State().appCode = "APPX";
    ClsProfessional().AddRptToModule("", "16", "应用报表", true, "APPX");
    // The second registration plays the part of the dialog, so the app code left by the first must
    // not stay in the shared state.
    State().appCode.clear();
    const int reports = set.Count("select * from ICReport");
    // The key is already registered, but the entry came from the app store, so it is moved from
    // sub-system 16 to 7 and not refused. One row remains, and as the first element of its new
    // sub-system it gets index 2.
    ClsProfessional().AddRptToModule("APPX", "7", "应用报表", false, "");
    auto rs = set.Cn().Execute("select * from t_MF_FuncElement where FClassParam='VOSKReportLyr.Rpt/APPX'");
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Value("FTEVSubID").Lng(), 7);
    EXPECT_EQ(rs->Value("FTEVIndex").Lng(), 2);
    EXPECT_EQ(rs->Value("FClassName").Str(), "TEVStock.Application");
    EXPECT_EQ(set.Count("select * from ICReport"), reports);   // no new rights or report rows
}

}  // namespace
