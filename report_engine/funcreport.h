#pragma once
// FuncReport: the engine's twin report class. One GetReportData call reads
// the definition, shows the filter, fetches the data and builds rows,
// properties and columns, without the progress window; its keyword dialog
// is reached through ShowFilter with the report key.
#include "report_engine/core.h"
#include "report_engine/frmsqlfilter.h"
#include "platform/vb/variant.h"

namespace eng {

class FuncReport : public ReportCore {
    COM_DECLARE_MEMBERS(FuncReport)
public:
    FuncReport();
    ~FuncReport() override;

    bool GetReportData(const std::string& sKey, const Variant& oSqlConn, const Variant& oLocConn,
                       int32_t repType = -1);
    bool ShowFilter(const std::string& strKey);

    // The summing controls of a field list: control name to field, and the
    // names and zero values of the summed fields appended to the arrays.
    Variant CheckSumControl(const std::string& controlList, const std::string& fieldText, vb::Array& names,
                            vb::Array& values);
    // The report's configuration text (the row with the lowest FIndex).
    std::string GetRepConfig(const std::string& key);

    com::Ptr<frmSQLFilter> m_KeywordDialog;

private:
    void SetResult(const std::string& key, const Variant& value);
};

}  // namespace eng
