#pragma once
// Binds the begin and end date pickers of a filter form to a report: records
// whether the report's begin date is bounded by the account set's start
// date, and the begin picker's own minimum date. Its range check compares no
// dates and always answers False; leaving the begin picker runs it.
#include <cstdint>
#include <string>

#include "platform/com/object.h"

namespace ui { class DTPicker; }

namespace rpt {

class ClsDtpickerRange : public com::Object {
    COM_DECLARE_MEMBERS(ClsDtpickerRange)
public:
    ~ClsDtpickerRange() override;
    // Raises what reading the begin picker's MinDate raises.
    void attach(const com::Ptr<ui::DTPicker>& dtpB, const com::Ptr<ui::DTPicker>& dtpE, const std::string& sRid,
                bool bCheckSysMinDate);
    virtual bool DTPickerValidateAfterLostFocus(bool blnShowMsg);

    int32_t StartDateLimited() const { return lngStartDateLimited; }
    bool CheckSysMinDate() const { return blnCheckSysMinDate; }
    double MinDate() const { return dtMinDate; }
    const std::string& MinDateCaption() const { return strMinDateCaption; }

private:
    void ReadMinDate();
    void Detach();
    com::Ptr<ui::DTPicker> dtpBegin, dtpEnd;
    int beginSink_ = 0;
    int32_t lngStartDateLimited = 0;
    bool blnCheckSysMinDate = false;
    double dtMinDate = 0;   // the serial date
    std::string strMinDateCaption;
};

}  // namespace rpt
