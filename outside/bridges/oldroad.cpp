// The older custom-report road ("RPT/<folder>/<id>"): its report bridge
// TEVReportLYR.rpt and its viewer TEVClientReport.Application. That road
// reads local report databases this system does not have; each says so,
// naming the report, and produces nothing.
#include "platform/com/component.h"
#include "platform/ui/msgbox.h"

namespace {

constexpr const char* kNotHere = "“%1”属于旧版报表通道，本系统未提供旧版报表通道。";

std::string Message(const std::string& report) {
    std::string text = kNotHere;
    text.replace(text.find("%1"), 2, report);
    return text;
}

class OldRpt : public com::Object {
    COM_DECLARE_MEMBERS(OldRpt)
};

const com::Members* OldRpt::GetMembers() const {
    static const com::Members m = com::MakeMembers<OldRpt>({
        {"GetRptByID", com::Method,
         [](OldRpt&, com::Args& a) -> com::Variant {
             ui::MsgBox(Message("报表" + a[0].ToString()), ui::vbInformation, "Orvane提示");
             return com::Variant();
         }},
        {"OK", com::PropGet, [](OldRpt&, com::Args&) -> com::Variant { return false; }},
        {"Report", com::PropGet, [](OldRpt&, com::Args&) -> com::Variant { return com::Variant::Nothing(); }},
    });
    return &m;
}

class OldViewer : public com::Object {
    COM_DECLARE_MEMBERS(OldViewer)
};

const com::Members* OldViewer::GetMembers() const {
    static const com::Members m = com::MakeMembers<OldViewer>({
        {"ShowReport", com::Method,
         [](OldViewer&, com::Args&) -> com::Variant {
             ui::MsgBox(Message("报表"), ui::vbInformation, "Orvane提示");
             return false;
         }},
    });
    return &m;
}

}  // namespace

#ifdef OLDROAD_VIEWER
QEL_COMPONENT("TEVClientReport", {"Application", com::Create<OldViewer>})
#else
QEL_COMPONENT("TEVReportLYR", {"rpt", com::Create<OldRpt>})
#endif
