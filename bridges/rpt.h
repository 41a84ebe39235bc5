#pragma once
// The platform report bridge VOSKReportLyr.Rpt: finds a custom report's
// ICReport row, checks the user's right on its object, runs the custom
// report engine and keeps its report object for the caller.
#include <cstdint>
#include <string>

#include "platform/com/object.h"

namespace ado { class Connection; }

namespace bridge {

class rpt : public com::Object {
    COM_DECLARE_MEMBERS(rpt)
public:
    ~rpt() override;
    // Always returns Empty; the caller reads OK and Report afterwards.
    com::Variant GetRptByID(const std::string& RptKey, com::Variant& oSqlConn, com::Variant& oLocConn,
                            int16_t iVersion, com::Variant FRepType = com::Variant(int32_t(-1)),
                            bool IsCallForRptCenter = false);
    com::Variant Report() const { return report_; }
    bool OK() const { return ok_; }

    // The user id cut from the login property string (before "DBMS Name").
    std::string GetUserID();
    bool CheckAccess(ado::Connection& cn, int32_t objectType, int32_t objectID, int32_t mask);
    bool IsAdministrator(ado::Connection& cn, int32_t user);

    int32_t systemID = 0, groupID = 0;
    int16_t rptType = 0;

private:
    com::Variant report_ = com::Variant::Nothing();
    bool ok_ = false;
};

// VOSKReportLyr.InterFace: one member, Show, that does nothing.
class InterFace : public com::Object {
    COM_DECLARE_MEMBERS(InterFace)
};

// The login property string through the property manager of the product line.
std::string PropsString();
// The product line of the last GetRptByID of the process.
int16_t ProductLine();

}  // namespace bridge
