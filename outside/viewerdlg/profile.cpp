// TEVMCaculateRpt.Profile: the chart plans of the report grids, kept in the
// account set per report id, report category and user (the user of the
// property string). A plan is rows of a key and a value under its name.
#include <set>
#include <tuple>

#include "outside/common/acctdb.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = "TEVMCaculateRpt.Profile";

struct Store {
    com::Ptr<ado::Connection> cn;
    int32_t user = 0;
};

Store Open(const Variant& props) {
    const std::string text = props.ToString();
    Store s{outside::ConnectionFor(text, kSource), outside::PropsUserID(text)};
    if (s.user == 0) vb::Raise(vb::errInvalidProcedureCall, kSource, "属性串中没有用户，无法读写图表方案。");
    return s;
}

// The rows of a query as a record set that no longer holds the connection.
Variant Rows(Store& s, const std::string& sql, const std::vector<Variant>& values) {
    auto rs = ado::Query(*s.cn, sql, values);
    rs->SetActiveConnection(Variant::Nothing());
    return Variant(static_cast<com::Object*>(rs.get()));
}

// GetChartList(props, RptID, TypeID): one row per plan, its name and chart type.
Variant GetChartList(Args& a) {
    Store s = Open(a[0]);
    return Rows(s,
                "SELECT FPlan, FValue FROM t_RptChartProfile WHERE FRptID = ? AND FTypeID = ? AND FUserID = ?"
                " AND FKey = 'Chart' ORDER BY FPlan",
                {a[1].ToLong(), a[2].ToLong(), s.user});
}

// GetChartPlan(props, RptID, TypeID, plan): the plan's keys and values.
Variant GetChartPlan(Args& a) {
    Store s = Open(a[0]);
    return Rows(s,
                "SELECT FKey, FValue FROM t_RptChartProfile WHERE FRptID = ? AND FTypeID = ? AND FUserID = ?"
                " AND FPlan = ?",
                {a[1].ToLong(), a[2].ToLong(), s.user, a[3].ToString()});
}

constexpr const char* kDelete =
    "DELETE FROM t_RptChartProfile WHERE FRptID = ? AND FTypeID = ? AND FUserID = ? AND FPlan = ?";

Variant DelChartPlan(Args& a) {
    Store s = Open(a[0]);
    ado::Exec(*s.cn, kDelete, {a[1].ToLong(), a[2].ToLong(), s.user, a[3].ToString()});
    return Variant();
}

// SaveChartProfile(props, rows): each plan named in the rows is replaced by
// its rows, all in one transaction, so a failure keeps the stored plans.
Variant SaveChartProfile(Args& a) {
    Store s = Open(a[0]);
    auto rows = com::QueryInterface<trellis::Vector>(a[1]);
    if (!rows || rows->Count() == 0) vb::Raise(vb::errInvalidProcedureCall, kSource, "没有要保存的图表方案。");
    s.cn->BeginTrans();
    try {
        std::set<std::tuple<int32_t, int32_t, std::string>> replaced;
        for (int i = 1; i <= rows->Count(); ++i) {
            const Variant& r = rows->Item(i);
            const int32_t rpt = r("RptID").ToLong(), type = r("TypeID").ToLong();
            const std::string plan = r("Plan").ToString();
            if (replaced.insert({rpt, type, plan}).second) ado::Exec(*s.cn, kDelete, {rpt, type, s.user, plan});
            ado::Exec(*s.cn,
                      "INSERT INTO t_RptChartProfile (FRptID, FTypeID, FUserID, FPlan, FKey, FValue)"
                      " VALUES (?, ?, ?, ?, ?, ?)",
                      {rpt, type, s.user, plan, r("Key").ToString(), r("Value").ToString()});
        }
        s.cn->CommitTrans();
    } catch (...) {
        s.cn->RollbackTrans();
        throw;
    }
    return Variant();
}

class Profile : public com::Object {
    COM_DECLARE_MEMBERS(Profile)
};

const com::Members* Profile::GetMembers() const {
    static const com::Members m = com::MakeMembers<Profile>({
        {"GetChartList", com::Method, [](Profile&, Args& a) { return GetChartList(a); }},
        {"GetChartPlan", com::Method, [](Profile&, Args& a) { return GetChartPlan(a); }},
        {"DelChartPlan", com::Method, [](Profile&, Args& a) { return DelChartPlan(a); }},
        {"SaveChartProfile", com::Method, [](Profile&, Args& a) { return SaveChartProfile(a); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("TEVMCaculateRpt", {"Profile", com::Create<Profile>})
