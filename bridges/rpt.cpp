#include "bridges/rpt.h"

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"
#include "viewer/core/mparse.h"
#include "viewer/window/frmreportdata.h"

namespace bridge {

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = "GetRptByID";
constexpr int32_t kLedgerMask = 0x100000;

struct ModuleState {
    int16_t productLine = 0;
    int32_t systemType = 0, subSysID = 0;
    Variant glData;
};
ModuleState& Module() {
    static ModuleState* m = new ModuleState();
    return *m;
}

std::string Text(std::string_view s) { return viewer::MParse::GetLocalText(s); }

Variant GLData() {
    Variant& g = Module().glData;
    if (!g.IsObject() || g.IsNothing()) g = Variant(com::CreateObject("TEVJOCGLView.GLData"));
    return g;
}

Variant GetShareProperty(const std::string& name) {
    const char* progid = "";
    switch (Module().productLine) {
        case 0: progid = "TEVPropsMgr.ShareProps"; break;
        case 1: progid = "PAZPropsMgr.ShareProps"; break;
        case 2: progid = "QELPropsMgr.ShareProps"; break;
        default: break;
    }
    Variant mgr(com::CreateObject(progid));
    Variant pid = Variant::Long(int32_t(win::GetCurrentProcessId()));
    Variant key = name;
    return com::Call(mgr, "GetProperty", com::ByRef(pid), com::ByRef(key));
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string PropsString() { return GetShareProperty("PropsString").ToString(); }
int16_t ProductLine() { return Module().productLine; }

rpt::~rpt() = default;

Variant rpt::GetRptByID(const std::string& RptKey, Variant& oSqlConn, Variant& oLocConn, int16_t iVersion,
                        Variant FRepType, bool IsCallForRptCenter) {
    // A second call on one object starts from OK False.
    ok_ = false;
    const vb::Error e = vb::TryRun([&] {
        Module().productLine = iVersion;
        const int32_t mask = iVersion != 0 ? 1 : kLedgerMask;
        if (!IsCallForRptCenter) {
            auto cn = com::QueryInterface<ado::Connection>(oSqlConn);
            if (!cn) vb::Raise(vb::errObjectRequired, kSource, Text("没有账套连接。"));
            auto rows = viewer::frmReportData::GetCustomReportRow(*cn, RptKey);
            if (rows->RecordCount() == 0) vb::Raise(5, kSource, Text("指定的报表不存在！"));
            bool allowed;
            if (iVersion != 0) {
                allowed = CheckAccess(*cn, rows->Value("FObjectType").ToLong(), rows->Value("FObjectID").ToLong(), mask);
            } else {
                allowed = com::Call(GLData(), "AccessCheck", rows->Value("FObjectType"), rows->Value("FObjectID"),
                                    Variant::Long(kLedgerMask))
                              .ToBool();
            }
            if (!allowed) vb::Raise(5, kSource, Text("对不起，你没有相应的权限！"));
        }
        ok_ = false;
        report_ = Variant(com::CreateObject("VOSKReportEngine.rptX"));
        Variant key = RptKey;
        const Variant result =
            com::Call(report_, "getReportdata", com::ByRef(key), com::ByRef(oSqlConn), com::ByRef(oLocConn),
                      com::ByRef(FRepType));
        ok_ = result.ToBool();
    });
    if (e.Number() != 0 || !e.Description().empty()) {
        ui::MsgBox(e.Description(), ui::vbInformation, Text("Orvane提示"));
        report_ = Variant::Nothing();
    }
    return Variant();
}

std::string rpt::GetUserID() {
    const std::string s = PropsString();
    const size_t at = s.find("UserID=");
    if (at == std::string::npos) return {};
    const size_t start = at + 7;
    const size_t end = s.find("DBMS Name");
    if (end == std::string::npos || end < start + 1)
        vb::Raise(vb::errInvalidProcedureCall, kSource, Text("登录属性串中没有用户：缺少“DBMS Name”。"));
    return s.substr(start, end - start - 1);
}

bool rpt::CheckAccess(ado::Connection& cn, int32_t objectType, int32_t objectID, int32_t mask) {
    const std::string user = GetUserID();
    // The user id goes into the statement as a number only.
    if (!AllDigits(user)) vb::Raise(5, kSource, Text("登录属性串中的用户编号无效：") + user);
    const int32_t userID = std::stoi(user);
    if (IsAdministrator(cn, userID)) return true;
    auto rs = ado::Query(cn,
                         "Select C.FAccessMask   From t_AccessControl C \r\n inner join t_User U on C.FUserID=U.FUserID "
                         "\r\n Where U.FUserID=?\r\n   And C.FObjectType=? And C.FObjectID=?",
                         {Variant::Long(userID), Variant::Long(objectType), Variant::Long(objectID)});
    if (rs->Eof()) return false;
    return (rs->Value(0).ToLong() & mask) != 0;
}

bool rpt::IsAdministrator(ado::Connection& cn, int32_t user) {
    auto rs = ado::Query(cn, "select FPrimaryGroup from t_user where fuserid=? and FPrimaryGroup=1",
                         {Variant::Long(user)});
    return !rs->Eof();
}

const com::Members* rpt::GetMembers() const {
    using com::Method;
    using com::PropGet;
    using com::PropLet;
    static const com::Members m = com::MakeMembers<rpt>({
        {"SystemID", PropLet, [](rpt& r, Args& a) -> Variant {
             r.systemID = a.Value().ToLong();
             return {};
         }},
        {"GroupID", PropGet | PropLet, [](rpt& r, Args& a) -> Variant {
             if (a.size() == 1) {
                 r.groupID = a.Value().ToLong();
                 return {};
             }
             return Variant::Long(r.groupID);
         }},
        {"SystemType", PropLet, [](rpt&, Args& a) -> Variant {
             Module().systemType = a.Value().ToLong();
             return {};
         }},
        {"RptType", PropLet, [](rpt& r, Args& a) -> Variant {
             r.rptType = a.Value().ToInteger();
             return {};
         }},
        {"SubSysID", PropLet, [](rpt&, Args& a) -> Variant {
             Module().subSysID = a.Value().ToLong();
             return {};
         }},
        {"Report", PropGet, [](rpt& r, Args&) -> Variant { return r.Report(); }},
        {"OK", PropGet, [](rpt& r, Args&) -> Variant { return r.OK(); }},
        {"RptID", PropGet, [](rpt&, Args&) -> Variant { return Variant::Long(0); }},
        {"GetRptByID", Method, [](rpt& r, Args& a) -> Variant {
             return r.GetRptByID(a[0].ToString(), a[1], a[2], a[3].ToInteger(), a.Opt(4, Variant::Long(-1)),
                                 a.Opt(5, false).ToBool());
         }},
    });
    return &m;
}

const com::Members* InterFace::GetMembers() const {
    static const com::Members m = com::MakeMembers<InterFace>({
        {"Show", com::Method, [](InterFace&, Args&) -> Variant { return Variant(); }},
    });
    return &m;
}

}  // namespace bridge
