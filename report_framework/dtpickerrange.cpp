/*
 * Ties two date pickers to a report id and keeps the facts about their range. A call to attach
 * drops the earlier pickers, subscribes to the new begin picker, looks up the report's start-date
 * rule, reads the minimum date and then runs the check once. After that the check runs when the
 * begin picker loses focus, until the next attach or the destructor unsubscribes.
 */
#include "report_framework/dtpickerrange.h"

#include "platform/ui/comctl.h"
#include "platform/vb/error.h"
#include "report_framework/rptfunctions.h"

namespace rpt {

using com::Args;
using com::Variant;

ClsDtpickerRange::~ClsDtpickerRange() { Detach(); }

void ClsDtpickerRange::Detach() {
    // The handler captures a raw this, so it must be removed before the picker is let go;
    // otherwise a later LostFocus could call into a destroyed object.
    if (dtpBegin) dtpBegin->Unadvise(beginSink_);
    dtpBegin = nullptr;
    dtpEnd = nullptr;
}

void ClsDtpickerRange::attach(const com::Ptr<ui::DTPicker>& dtpB, const com::Ptr<ui::DTPicker>& dtpE,
                              const std::string& sRid, bool bCheckSysMinDate) {
    Detach();
    dtpBegin = dtpB;
    dtpEnd = dtpE;   // held for the range; its events have no handler
    if (dtpBegin)
        beginSink_ = dtpBegin->Advise([this](std::string_view event, Args&) {
            if (event == "LostFocus") DTPickerValidateAfterLostFocus(true);
        });
    lngStartDateLimited = IsStartDateLimitedRpt(sRid);
    blnCheckSysMinDate = bCheckSysMinDate;
    ReadMinDate();
    DTPickerValidateAfterLostFocus(false);
}

void ClsDtpickerRange::ReadMinDate() {
    dtMinDate = com::Get(Variant(dtpBegin), "MinDate").ToDate().serial;
    strMinDateCaption = "控件最小时间";
}

bool ClsDtpickerRange::DTPickerValidateAfterLostFocus(bool blnShowMsg) {
    (void)blnShowMsg;
    return false;
}

const com::Members* ClsDtpickerRange::GetMembers() const {
    static const com::Members m = com::MakeMembers<ClsDtpickerRange>({
        {"attach", com::Method, [](ClsDtpickerRange& r, Args& a) -> Variant {
             r.attach(com::QueryInterface<ui::DTPicker>(a[0]), com::QueryInterface<ui::DTPicker>(a[1]),
                      a[2].ToString(), a[3].ToBool());
             return {};
         }},
        {"DTPickerValidateAfterLostFocus", com::Method, [](ClsDtpickerRange& r, Args& a) -> Variant {
             return r.DTPickerValidateAfterLostFocus(a[0].ToBool());
         }},
    });
    return &m;
}

}  // namespace rpt
