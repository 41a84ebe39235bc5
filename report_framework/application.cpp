#include "report_framework/application.h"

#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "report_framework/bar.h"
#include "report_framework/reportfilter.h"

namespace rpt {

using com::Args;
using com::Variant;

namespace {

int32_t RecordCount(const Variant& rs) { return com::Get(rs, "RecordCount").ToLong(); }

Variant Obj(const com::Ptr<com::Object>& p) { return p ? Variant(p) : Variant::Nothing(); }

}  // namespace

Application::Application(const ComponentSpec& spec) : spec_(spec) {}

Application::~Application() {
    if (m_ProgBar) m_ProgBar->Unadvise(barSink_);
}

void Application::ExtFirter(const std::string& value) { (void)value; }

Variant Application::RsItem() const { return rsItem_.IsObject() ? rsItem_ : Variant::Nothing(); }

void Application::Filter(const Variant& filter) {
    if (filter.IsEmpty() || filter.IsNothing()) {
        filter_ = nullptr;
        result_->Set("OK", false);
        result_->Set("Error", spec_.Text("请选择过滤条件！"));
        return;
    }
    DictPtr dict = AsDict(filter);
    if (!dict) vb::Raise(vb::errTypeMismatch);
    filter_ = dict;
    result_->Set("OK", true);
    result_->Set("Error", "");
}

Variant Application::ShowFilter(Variant& bShowFilter) {
    const bool show = bShowFilter.IsMissing() || bShowFilter.IsEmpty() ? false : bShowFilter.ToBool();
    return ShowFilter(show);
}

Variant Application::ShowFilter(bool bShowFilter) {
    // An error ends the step at once, without a message; Result and Filter
    // stay as far as the step got.
    try {
        com::Ptr<ReportFilter> step = com::New<ReportFilter>(spec_);
        step->RptID(Variant(rptID_).ToInteger());
        step->ShowFilter(bShowFilter);
        step->Init();
        result_ = step->Result();
        result_->Set("Error", "");
        if (IsTrue(result_->Item("OK"))) filter_ = step->Filter();
    } catch (...) {
    }
    return {};
}

void Application::CreateReport() {
    const ReportEntry* entry = spec_.Find(rptID_);
    // An id without a report class leaves the current report object as it is.
    if (entry && entry->createReport) report_ = entry->createReport();
    if (!filter_) vb::Raise(vb::errObjectVariableNotSet);
    filter_->Set("RptID", Variant::Long(rptID_));
}

Variant Application::GetReportData() {
    if (!IsTrue(result_->Item("OK"))) return {};
    try {
        CreateReport();
        if (!report_) vb::Raise(vb::errObjectVariableNotSet);
        com::Ptr<IQueryReport> report = report_;
        report->Filter(filter_);
        report->SetRptProperty(property_);
        const ReportEntry* entry = spec_.Find(rptID_);
        if (entry && entry->itemByItem) {
            report->GetReportData(m_ProgBar, rsItem_, result_);
            itemID_ = report->ItemID();
        }
        Refresh();
    } catch (...) {
        result_->Set("OK", false);
        result_->Set("Error", "");
    }
    return {};
}

void Application::Refresh() {
    // Without a report object (no GetReportData has created one) there is
    // nothing to run, and no window is opened.
    if (!report_) return;
    ShowBar();
}

void Application::ShowBar() {
    if (!m_ProgBar) {
        m_ProgBar = com::New<Bar>();
        barSink_ = m_ProgBar->Advise([this](std::string_view event, Args&) {
            if (event == "Active") OnActive();
        });
    }
    com::Ptr<Bar> bar = m_ProgBar;
    bar->Show();
}

void Application::OnActive() {
    com::Ptr<Application> keep(this);
    com::Ptr<IQueryReport> report = report_;
    try {
        m_ProgBar->SetMsg(spec_.Text("正在连接服务器"));
        title_ = trellis::Vector::New();
        header_ = trellis::Vector::New();
        rs_ = Variant(static_cast<com::Object*>(com::New<ado::Recordset>().get()));
        report->GetRptList(header_, m_ProgBar, rs_, result_);
        report->BuiltRptTitleObject(result_, title_, property_);
    } catch (...) {
        // A report must catch its own errors and close the window; one that
        // lets an error escape still ends the run, reported in Result,
        // instead of leaving the program inside an open progress window.
        const vb::Error e = vb::CaughtError();
        result_->Set("OK", false);
        result_->Set("Error", e.Description());
        if (m_ProgBar && m_ProgBar->Window()) m_ProgBar->Unload();
    }
}

Variant Application::GetDetailReport(int32_t lRow) {
    if (!spec_.detailFilter) return Variant::Nothing();
    try {
        com::Call(rs_, "MoveFirst");
        com::Call(rs_, "Move", lRow);
        // A total row has no detail.
        if (vb::Compare(FieldValue(rs_, "FSumSort"), Variant(100)) == 1) return Variant::Nothing();
        DictPtr detail = trellis::Dictionary::New();
        const Variant detailRptID = property_->Item("DetailRptID");
        spec_.detailFilter(rs_, filter_, property_, detailRptID, detail);

        Variant app = Variant(com::CreateObject(spec_.ProgID()));
        com::Let(app, "RptID", detailRptID);
        com::Set(app, "Filter", Variant(detail));
        com::Let(app, "ExtFirter", detailRptID);
        com::Call(app, "GetReportData");
        const Variant result = com::Get(app, "Result");
        if (IsTrue(result("OK"))) return app;
        const std::string error = result("Error").ToString();
        if (!error.empty()) vb::Raise(-1, spec_.ProgID(), error);
        ui::Screen::MousePointer(ui::vbDefault);
        return Variant::Nothing();
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        ui::MsgBox(e.Description(), ui::vbInformation, spec_.Text("信息提示"));
        return Variant::Nothing();
    }
}

void Application::ShowItem(int32_t itemID) {
    itemID_ = itemID;
    report_->ItemID(itemID);
    ShowBar();
}

// Moves the item list to its first or last row and shows that item; ends
// silently on any error.
int32_t Application::ShowEndItem(const char* move) {
    try {
        if (RecordCount(rsItem_) > 0) {
            com::Call(rsItem_, move);
            ShowItem(FieldValue(rsItem_, "FItemID").ToLong());
        }
    } catch (...) {
    }
    return 0;
}

// One step through the item list; a step past either end finds no item,
// goes back to that end and shows nothing.
void Application::StepItem(const char* move, const char* backTo) {
    try {
        com::Call(rsItem_, move);
        ShowItem(FieldValue(rsItem_, "FItemID").ToLong());
    } catch (...) {
        com::Call(rsItem_, backTo);
    }
}

int32_t Application::FirstItem() { return ShowEndItem("MoveFirst"); }
int32_t Application::LastItem() { return ShowEndItem("MoveLast"); }

int32_t Application::PreviousItem() {
    // Without an item list this is the object error, to the caller.
    if (RecordCount(rsItem_) <= 0) return 0;
    StepItem("MovePrevious", "MoveFirst");
    return 1;
}

int32_t Application::NextItem() {
    if (!rsItem_.IsObject() || rsItem_.IsNothing() || RecordCount(rsItem_) <= 0) return 0;
    StepItem("MoveNext", "MoveLast");
    return 1;
}

const com::Members* Application::GetMembers() const {
    using com::Method;
    using com::NoArgs;
    using com::PropGet;
    using com::PropLet;
    using com::PropSet;
    using M = com::TypedMember<Application>;
    // Slot order of the entry class; item-by-item components add the item
    // members after ShowFilter and RsItem at the end.
    const M extFirter{"ExtFirter", PropLet, [](Application& a, Args& x) -> Variant {
        a.ExtFirter(x.Value().ToString());
        return {};
    }};
    const M detail{"GetDetailReport", Method, [](Application& a, Args& x) -> Variant {
        return a.GetDetailReport(x[0].ToLong());
    }};
    const M getData{"GetReportData", Method, [](Application& a, Args&) -> Variant { return a.GetReportData(); }};
    const M refresh{"Refresh", Method, [](Application& a, Args&) -> Variant { a.Refresh(); return {}; }};
    const M showFilter{"ShowFilter", Method, [](Application& a, Args& x) -> Variant {
        if (x.IsMissing(0)) return a.ShowFilter(false);
        return a.ShowFilter(x[0]);
    }};
    const M first{"FirstItem", Method, [](Application& a, Args&) -> Variant { return a.FirstItem(); }};
    const M last{"LastItem", Method, [](Application& a, Args&) -> Variant { return a.LastItem(); }};
    const M previous{"PreviousItem", Method, [](Application& a, Args&) -> Variant { return a.PreviousItem(); }};
    const M next{"NextItem", Method, [](Application& a, Args&) -> Variant { return a.NextItem(); }};
    const M filter{"Filter", PropGet | NoArgs | PropLet | PropSet, [](Application& a, Args& x) -> Variant {
        if (x.size() == 1) { a.Filter(x.Value()); return {}; }
        return Obj(a.Filter());
    }};
    const M header{"Header", PropGet | NoArgs, [](Application& a, Args&) -> Variant { return Obj(a.Header()); }};
    const M property{"Property", PropGet | NoArgs, [](Application& a, Args&) -> Variant { return Obj(a.Property()); }};
    const M result{"Result", PropGet | NoArgs, [](Application& a, Args&) -> Variant { return Obj(a.Result()); }};
    const M rptID{"RptID", PropGet | PropLet, [](Application& a, Args& x) -> Variant {
        if (x.size() == 1) { a.RptID(x.Value().ToLong()); return {}; }
        return Variant::Long(a.RptID());
    }};
    const M rs{"rs", PropGet | NoArgs, [](Application& a, Args&) -> Variant { return a.rs(); }};
    const M title{"Title", PropGet | NoArgs, [](Application& a, Args&) -> Variant { return Obj(a.Title()); }};
    const M rsItem{"RsItem", PropGet | NoArgs, [](Application& a, Args&) -> Variant { return a.RsItem(); }};

    static const com::Members withItems = com::MakeMembers<Application>(
        {extFirter, detail, getData, refresh, showFilter, first, last, previous, next, filter, header, property,
         result, rptID, rs, title, rsItem});
    static const com::Members plain = com::MakeMembers<Application>(
        {extFirter, detail, getData, refresh, showFilter, filter, header, property, result, rptID, rs, title});
    return spec_.itemNavigation ? &withItems : &plain;
}

}  // namespace rpt
