#pragma once
// VOSKClientReport.Application: the viewer's one creatable class. The caller
// sets PropsString and calls ShowReport with the same property string and a
// report object; ShowReport opens the report window frmReportData on it.
#include <string>

#include "platform/com/object.h"

namespace ui {
class Form;
}

namespace viewer {

// The report window as the entry class drives it: a form with the
// late-bound method ShowReport(Report). The window's library hands its
// maker to SetReportWindowFactory when the component loads.
using ReportWindowFactory = com::Ptr<ui::Form> (*)();
void SetReportWindowFactory(ReportWindowFactory factory);
ReportWindowFactory GetReportWindowFactory();

class Application : public com::Object {
    COM_DECLARE_MEMBERS(Application)
public:
    static constexpr const char* kProgID = "VOSKClientReport.Application";

    const std::string& PropsString() const { return PropsString_; }
    void PropsString(std::string props) { PropsString_ = std::move(props); }
    // The design flag is module-wide: every instance sees it.
    bool IsDesign() const;
    void IsDesign(bool on);
    // Opens the report window on Report; always False. Errors of the window
    // reach the caller.
    bool ShowReport(const std::string& PropsStr, const com::Variant& Report);

private:
    std::string PropsString_;
};

}  // namespace viewer
