#pragma once
// The data object of the stock reports ("QELMStockRpt.GLData"): a report
// sets RptID and calls GetRptData with the login property string and its
// filter; the object runs the report's stored procedure with the filter
// flattened into ParaString and hands back the rows without a connection.
// Every failure reaches the caller as error -7000 with the source
// kGetRptDataSource and the failure's own text.
#include <cstdint>
#include <string>

#include "platform/com/object.h"

namespace trellis { class Dictionary; }

namespace stockdata {

inline constexpr int32_t kReportDataError = -7000;
inline constexpr const char* kGetRptDataSource = "QELMRetailRpt.ReportData.GetRptData";

// The filter as the procedures read it: "$" key "$" value "|" for every
// entry whose value, as text, is not empty, in the dictionary's order. A key
// or value holding "$" or "|" would split wrongly in the procedure, so it is
// refused (error 5 with a message naming the entry) instead of being sent.
std::string BuildParaString(const trellis::Dictionary* filter);

// The stored procedure of a report id: "pr_GetReportData" and the id, 3021
// sharing 302's; "" for an id that has none.
std::string GetProcName(int32_t rptID);

class GLData : public com::Object {
    COM_DECLARE_MEMBERS(GLData)
public:
    // Takes the current application context from the holder; a holder that
    // cannot be reached makes the creation fail.
    GLData();
    ~GLData() override;

    // The report's rows: a record set with no active connection. sDsn is a
    // property string (the login's, or a context text); dctFilter is left
    // unchanged. Raises -7000 on any failure.
    com::Variant GetRptData(const std::string& sDsn, const com::Variant& dctFilter);
    // The rows of a query run by the class-data server in the current
    // context; Nothing on any error.
    com::Variant Getdata(const std::string& strSql);
    // Runs a statement through the class-update server; errors reach the caller.
    void ExecuteSQLNoReturn(const std::string& strSql);
    int16_t RptID() const { return rptID_; }
    void RptID(int16_t id) { rptID_ = id; }
    int32_t TransMode() const { return 3; }

private:
    void InitContext(const std::string& sDsn);
    std::string ContextText() const;
    int16_t rptID_ = 0;
    com::Variant context_;
};

}  // namespace stockdata
