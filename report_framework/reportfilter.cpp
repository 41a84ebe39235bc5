/*
 * Runs one modal filter form and converts the way it ended into a result dictionary and, on
 * confirmation, a filter. Init finds the form through the component's spec, hooks its events,
 * waits in Show and then reads the form's Result. RptID and ShowFilter have to be set before Init,
 * which passes them to the form ahead of showing it. GetMembers offers the same steps to callers
 * that work by member name.
 */
#include "report_framework/reportfilter.h"

#include "platform/ui/app.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

namespace rpt {

using com::Args;
using com::Variant;

ReportFilter::ReportFilter(const ComponentSpec& spec) : spec_(spec) {}

ReportFilter::~ReportFilter() {
    // An exception must not leave a destructor, so a failing unload is swallowed. The event sink
    // is still connected here, and result_, which the Unload handler writes, is still alive.
    if (frmItem && frmItem->IsLoaded()) {
        try {
            frmItem->Unload();
        } catch (...) {
        }
    }
    Release();
}

void ReportFilter::Release() {
    // The handler captures this, so it is disconnected before the pointer is dropped; another
    // holder could keep the form alive longer than this object.
    if (frmItem) frmItem->Unadvise(sink_);
    frmItem = nullptr;
}

void ReportFilter::Init() {
    const ReportEntry* entry = spec_.Find(rptID_);
    if (!entry || !entry->createFilterForm) return;
    try {
        frmItem = entry->createFilterForm();
        // Enter moves to the next field, and no field can receive an
        // apostrophe or Enter itself.
        sink_ = frmItem->Advise([this](std::string_view event, Args& args) {
            if (event == "KeyDown") {
                if (args[0].ToLong() == 13) ui::SendKeys("{TAB}");
            } else if (event == "KeyPress") {
                const int32_t key = args[0].ToLong();
                // Writing 0 back into the argument cancels the keystroke: 13 is Enter, 39 the
                // apostrophe.
                if (key == 13 || key == 39) args[0] = 0;
            } else if (event == "Unload") {
                // A form that the user simply closes thus ends with "OK" False and an empty
                // "Error", which tells it apart from the missing result below.
                result_->Set("Error", "");
            }
        });
        com::Variant form(static_cast<com::Object*>(frmItem.get()));
        com::Let(form, "RptID", Variant::Integer(rptID_));
        com::Let(form, "ShowFilter", showFilter_);
        frmItem->Show(ui::vbModal);

        Variant formResult = com::Get(form, "Result");
        if (!formResult.IsObject() || formResult.IsNothing()) {
            result_->Set("OK", false);
            result_->Set("Error", "过滤条件有误，请重新过滤！");
        } else if (!IsTrue(formResult("OK"))) {
            result_->Set("OK", false);
        } else {
            DictPtr chosen = AsDict(formResult);
            // Any object that answers "OK" gets this far, but the filter has to be a real
            // dictionary.
            if (!chosen) vb::Raise(vb::errTypeMismatch);
            result_->Set("OK", true);
            result_->Set("Error", "");
            filter_ = chosen;
            if (spec_.copyOpenNew) result_->Set("OpenNew", IsTrue(chosen->GetValue("OpenNew", false)));
            frmItem->Unload();
        }
    } catch (...) {
        // The error is captured first, because the unload below may raise and catch another one.
        // It is shown to the user and not passed on to the caller of Init.
        const vb::Error e = vb::CaughtError();
        // The form goes with the failed step rather than staying loaded, unseen.
        if (frmItem && frmItem->IsLoaded()) {
            try {
                frmItem->Unload();
            } catch (...) {
            }
        }
        Release();
        ui::MessageHelper::ShowError(e);
    }
}

const com::Members* ReportFilter::GetMembers() const {
    using com::Method;
    using com::PropGet;
    using com::PropLet;
    static const com::Members m = com::MakeMembers<ReportFilter>({
        {"Init", Method, [](ReportFilter& f, Args&) -> Variant { f.Init(); return {}; }},
        {"Filter", PropGet | com::NoArgs, [](ReportFilter& f, Args&) -> Variant {
             return f.Filter() ? Variant(f.Filter()) : Variant::Nothing();
         }},
        {"Result", PropGet | com::NoArgs, [](ReportFilter& f, Args&) -> Variant { return Variant(f.Result()); }},
        {"RptID", PropGet | PropLet, [](ReportFilter& f, Args& a) -> Variant {
             // One argument means an assignment, none means a read.
             if (a.size() == 1) { f.RptID(a.Value().ToInteger()); return {}; }
             return Variant::Integer(f.RptID());
         }},
        {"ShowFilter", PropGet | PropLet, [](ReportFilter& f, Args& a) -> Variant {
             if (a.size() == 1) { f.ShowFilter(a.Value().ToBool()); return {}; }
             return f.ShowFilter();
         }},
    });
    return &m;
}

}  // namespace rpt
