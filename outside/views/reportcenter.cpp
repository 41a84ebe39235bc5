// QELReport.ReportCenter: the report centre. Show lists the reports of the
// function tables by function number and name (what a user knows them by,
// not the component's parameter); the one the user picks comes back as its
// menu-tool tag (function id, parameter, name, module, 0, 0, parameter,
// component, help topic, may run before the account set is enabled), which
// the console runs like a menu tool. Nothing picked gives "".
#include <string>

#include "outside/ui/datalist.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"

namespace {

constexpr const char* kSource = "QELReport.ReportCenter";

// A tag field must not end early at a comma.
std::string Field(const vb::Variant& v) {
    std::string s = v.Str();
    for (size_t p; (p = s.find(',')) != std::string::npos;) s.replace(p, 1, "，");
    return s;
}

std::string Pick() {
    vb::Variant chosen = outside::ShowAccountSetList(
        {"报表中心", {"功能号", "报表"},
         "SELECT FFuncID, FFuncName FROM t_MF_FuncInfo WHERE FDetailFuncType < 0 ORDER BY FFuncID",
         {}, true},
        kSource);
    if (chosen.IsEmpty()) return {};
    auto cn = outside::LoggedInAccountSet(kSource);
    auto rs = ado::Query(*cn,
                         "SELECT a.FDetailFuncID, a.FClassParam, a.FFuncName, "
                         "ISNULL((SELECT MIN(b.FModuleID) FROM t_MF_ModuleFunc b WHERE b.FFuncID = a.FFuncID), 0), "
                         "a.FClassName, a.FHelpTitle, a.FCanRunInInit FROM t_MF_FuncInfo a WHERE a.FFuncID = ?",
                         {chosen.ToLong()});
    if (rs->Eof()) return {};
    return Field(rs->Value(0)) + "," + Field(rs->Value(1)) + "," + Field(rs->Value(2)) + "," + Field(rs->Value(3)) +
           ",0,0," + Field(rs->Value(1)) + "," + Field(rs->Value(4)) + "," + Field(rs->Value(5)) + "," +
           (rs->Value(6).Bool(true) ? "1" : "0");
}

class ReportCenter : public com::Object {
    COM_DECLARE_MEMBERS(ReportCenter)
};

const com::Members* ReportCenter::GetMembers() const {
    static const com::Members m = com::MakeMembers<ReportCenter>({
        {"Show", com::Method, [](ReportCenter&, com::Args&) -> com::Variant { return Pick(); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELReport", {"ReportCenter", com::Create<ReportCenter>})
