// QELRpt.Application: the business component of the function tables' report
// rows ("Rpt" and the report id). It runs the report in the report component
// of its area (filter, data) and shows the result in the report viewer. A
// filter the user cancels ends the function; a failed report is raised with
// the component's error text.
//
// The viewer is handed a report object of our own that wraps the component's
// Application: it serves the row list the viewer reads (VectRs), each row
// read from the Application's record set by position when asked, and passes
// every other member on to the Application.
#include <string>

#include "interfaces/ibizconsole.h"
#include "outside/common/acctdb.h"
#include "outside/common/props.h"
#include "outside/common/recordrows.h"
#include "outside/common/shared.h"
#include "platform/ado/ado.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = "QELRpt.Application";

// The report object the viewer is given: VectRs from the Application's
// record set; the members a report window calls that an Application serves
// otherwise (RptKey, LocDBConn, the three-argument GetReportData of a new
// filter); everything else from the Application itself, so a member that
// neither serves raises 438.
class RptReport : public com::Object {
public:
    RptReport(Variant app, std::string props) : app_(std::move(app)), props_(std::move(props)) {}
    std::string TypeName() const override { return "RptReport"; }
    Variant Invoke(std::string_view name, com::CallType type, Args& args) override {
        if (com::SameName(name, "VectRs") && type == com::PropGet) return VectRs();
        if (com::SameName(name, "RptKey") && (type & com::PropGet)) return com::Get(app_, "RptID");
        if (com::SameName(name, "LocDBConn") && (type & com::PropGet)) return Variant::Nothing();
        if (com::SameName(name, "GetReportData") && args.size() == 3) return Refilter();
        if (com::SameName(name, "CheckAccess") && args.size() == 1) return CheckAccess(args[0].ToLong());
        if (com::SameName(name, "GetDetailReport") && args.size() == 1) return DetailReport(args[0]);
        for (const char* move : {"FirstItem", "PreviousItem", "NextItem", "LastItem"})
            if (com::SameName(name, move) && args.size() == 0) return MoveItem(move);
        return com::Invoke(app_, name, type, args);
    }
    const Variant& App() const { return app_; }

private:
    Variant VectRs() {
        auto rs = com::QueryInterface<ado::Recordset>(com::Get(app_, "rs"));
        if (!rs) return Variant::Nothing();
        return Variant(com::New<outside::RecordRows>(rs));
    }
    // The report window's filter: the Application's filter form, then its
    // run when the user confirmed; Result tells how it went.
    Variant Refilter() {
        Variant show = true;
        com::Call(app_, "ShowFilter", com::ByRef(show));
        if (!com::Get(app_, "Result")("OK").Bool()) return false;
        com::Call(app_, "GetReportData");
        return com::Get(app_, "Result")("OK").Bool();
    }
    // An item move of the Application, answered as the report window reads
    // it: -1 no item, 1 at the first (moving back) or the last (moving on)
    // item, 2 between them.
    Variant MoveItem(const char* move) {
        com::Call(app_, move);
        Variant items = com::Get(app_, "RsItem");
        if (!items.IsObject() || items.IsNothing()) return -1;
        const int32_t count = com::Get(items, "RecordCount").ToLong();
        if (count <= 0) return -1;
        const int32_t at = com::Get(items, "AbsolutePosition").ToLong();
        const bool back = com::SameName(move, "FirstItem") || com::SameName(move, "PreviousItem");
        if (back ? at <= 1 : at >= count) return 1;
        return 2;
    }
    // The user's right to print or export the report: the account set's
    // rights for the report's own rights object (found by the report's name
    // in t_ObjectType); administrators always pass, and a report without a
    // rights object of its own asks none.
    Variant CheckAccess(int32_t mask) {
        auto cn = outside::ConnectionFor(props_, kSource);
        const std::string name = com::Get(app_, "Property")("Name").Str();
        auto rs = ado::Query(*cn, "SELECT FObjectType, FObjectID FROM t_ObjectType WHERE FName = ? AND FObjectID <> 0",
                             {name});
        const int32_t user = outside::PropsUserID(props_);
        if (rs->Eof()) return true;
        return outside::AccessCheck(*cn, user, rs->Value(0).Lng(), rs->Value(1).Lng(), mask);
    }
    // The Application's drill-down, handed on as a report object of ours.
    Variant DetailReport(const Variant& row) {
        Variant detail = com::Call(app_, "GetDetailReport", row);
        if (!detail.IsObject() || detail.IsNothing()) return Variant::Nothing();
        return Variant(com::New<RptReport>(detail, props_));
    }
    Variant app_;
    std::string props_;
};

// The report component that serves a report id.
std::string ComponentOf(int32_t id) {
    static const struct {
        const char* component;
        std::initializer_list<int32_t> ids;
    } areas[] = {
        {"QELStockRpt", {302, 303, 304, 305, 3021, 10412, 10413, 10415, 10416, 10418, 10419, 10420, 10421}},
        {"QELRetailRpt", {10601, 10801, 10802, 10803, 10804, 10805, 10808, 10809, 10818}},
        {"QELSaleRpt", {10301, 10302, 10303, 10304, 10503, 10504, 10505, 10507}},
        {"QELVipRpt", {10901, 10902, 10903, 10904, 10905}},
        {"QELPurchaseRpt", {10211, 10212, 10501, 10506}},
    };
    for (const auto& a : areas)
        for (int32_t i : a.ids)
            if (i == id) return a.component;
    return {};
}

// "Rpt302" -> 302; 0 for a parameter that names no report.
int32_t ReportID(const std::string& param) {
    if (param.size() <= 3 || !com::SameName(param.substr(0, 3), "Rpt")) return 0;
    int32_t id = 0;
    for (char c : param.substr(3)) {
        if (c < '0' || c > '9' || id > 100000000) return 0;
        id = id * 10 + (c - '0');
    }
    return id;
}

class RptApp : public IBizConsole {
    COM_DECLARE_MEMBERS(RptApp)
public:
    std::string SubID() override { return "lsbhtzd"; }
    std::string GetPeriodString() override { return {}; }
    void OneTimeAlert() override {}

    void CallFunc(const com::Ptr<trellis::Dictionary>& dct, const com::Ptr<com::Object>&) override {
        if (!dct) vb::Raise(vb::errObjectRequired, kSource, "没有调用参数。");
        const std::string param = dct->Item("FClassParam").Str();
        const int32_t id = ReportID(param);
        const std::string component = ComponentOf(id);
        if (component.empty())
            vb::Raise(vb::errInvalidProcedureCall, kSource, "没有处理报表“" + param + "”的报表组件。");
        // The login property string of the session.
        std::string props = dct->Item("ConnectString").Str();
        if (props.empty())
            props = outside::SharedProperties::Get(win::GetCurrentProcessId(), "PropsString").Str();

        Variant report = com::CreateObject(component + ".Application");
        com::Let(report, "RptID", id);
        Variant show = true;
        com::Call(report, "ShowFilter", com::ByRef(show));
        if (!Ok(report)) return;   // the user closed the filter
        com::Call(report, "GetReportData");
        if (!Ok(report))
            vb::Raise(vb::errInvalidProcedureCall, kSource, "报表“" + dct->Item("FFuncName").Str() + "”未能运行。");
        Variant viewer = com::CreateObject("VOSKClientReport.Application");
        com::Let(viewer, "PropsString", props);
        Variant p = props;
        com::Call(viewer, "ShowReport", com::ByRef(p), Variant(com::New<RptReport>(report, props)));
    }

private:
    // The run went through; a failure with a text is raised, one without
    // (a cancelled filter) just ends the function.
    static bool Ok(const Variant& report) {
        Variant result = com::Get(report, "Result");
        if (result("OK").Bool()) return true;
        const std::string error = result("Error").Str();
        if (!error.empty()) vb::Raise(vb::errInvalidProcedureCall, kSource, error);
        return false;
    }
};

const com::Members* RptApp::GetMembers() const {
    static const com::Members m = com::MakeMembers<RptApp>({
        {"SubID", com::PropGet, [](RptApp& r, Args&) -> Variant { return r.SubID(); }},
        {"GetPeriodString", com::Method, [](RptApp& r, Args&) -> Variant { return r.GetPeriodString(); }},
        {"OneTimeAlert", com::Method, [](RptApp&, Args&) -> Variant { return Variant(); }},
        {"CallFunc", com::Method,
         [](RptApp& r, Args& a) -> Variant {
             r.CallFunc(com::QueryInterface<trellis::Dictionary>(a[0]), nullptr);
             return Variant();
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELRpt", {"Application", com::Create<RptApp>})
