// The report window's rights check before export and print.
#include "platform/ado/ado.h"
#include "platform/vb/convert.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/window_detail.h"

namespace viewer {

using com::Variant;
using namespace viewer::window;

bool frmReportData::CheckRight(int32_t accessType) {
    try {
        BuildList();
        auto cn = OpenSessionConnection();
        const std::string key = KeyValue(PropsStr(), "AppID");
        auto rows = GetCustomReportRow(*cn, key);
        // A report defined in tables is found by its own key when the
        // property string names another one (or none).
        if (rows->RecordCount() == 0) {
            std::string rptKey;
            if (Guarded([&] { rptKey = com::Get(m_Report, "RptKey").ToString(); }) && !rptKey.empty() &&
                rptKey != key)
                rows = GetCustomReportRow(*cn, rptKey);
        }
        Variant mask = Variant::Long(accessType);
        bool allowed = false;
        if (rows->RecordCount() == 0) {
            allowed = vb::CBool(com::Call(m_Report, "CheckAccess", com::ByRef(mask)));
        } else {
            rows->MoveFirst();
            const Variant answer = com::Call(GLData(), "AccessCheck", rows->Value("FObjectType"),
                                             rows->Value("FObjectID"), com::ByRef(mask));
            allowed = !answer.IsNull() && vb::CBool(answer);
        }
        if (allowed) return true;
        Inform("对不起，你没有相应的权限！", "程序提示");
        return false;
    } catch (const vb::Error& e) {
        Inform(e.Description(), "程序提示");
        return false;
    }
}

}  // namespace viewer
