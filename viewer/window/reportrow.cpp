// The ICReport rows of a custom report key. A file of its own: the report
// bridges link it without the rest of the window.
#include "platform/ado/ado.h"
#include "platform/ado/constants.h"
#include "platform/ado/sqlsafe.h"
#include "viewer/window/frmreportdata.h"

namespace viewer {

using com::Variant;

com::Ptr<ado::Recordset> frmReportData::GetCustomReportRow(ado::Connection& cn, const std::string& key) {
    const std::string sql =
        "Select FProcedure,FTemplateID,FNote,Fsum,FRptType,FRptGrpID,FRptProperty,FRptStyle,FObjectType,"
        "FObjectID,FBillType,FInterID,FVis,FCountPriceType,FMergeCol,FEObjectType,FEObjectID "
        "From ICReport "
        "Where cast(FProcedure as varchar(5000))=" + ado::Quote("VOSKReportEngine.rptX/" + key) +
        " Order by FInterID ";
    auto rs = com::New<ado::Recordset>();
    rs->SetCursorLocation(ado::adUseClient);
    rs->Open(sql, Variant(&cn), ado::adOpenStatic, ado::adLockBatchOptimistic);
    rs->SetActiveConnection(Variant::Nothing());
    return rs;
}

}  // namespace viewer
