#pragma once
// The shape every retail report class shares, driven by the report's data.
//
// A retail report is a RetailReportDef: its id and class name, its title,
// its columns and display properties, and the tables of its data query that
// carry per-user rights. RetailReport runs any definition on the report
// frame (rpt::QueryReport) with the rows of QELMRetailRpt.GLData: the
// report's own columns before (LeadColumns) and after (MoreColumns) the
// column table, then the rights condition under "DataRightWhere" when the
// report has rights rows; columns that follow from the rows come through
// RowColumns. A report whose columns depend on the run derives from
// RetailReport.
#include <cstdint>
#include <span>
#include <string>

#include "interfaces/ireport.h"
#include "report_framework/queryreport.h"
#include "report_framework/records.h"
#include "report_framework/reportdefs.h"
#include "reports/retail/retailpublic.h"

namespace retailrpt {

using namespace rpt::defs;

struct RetailReportDef {
    int32_t rptID;
    const char* className;                   // "Rpt10818"
    const char* title;                       // the "Name" property
    std::span<const ColumnDef> columns;
    std::span<const PropertyDef> properties; // after "Name"
    std::span<const DataRightRow> rights;    // empty: no rights condition
};

class RetailReport : public rpt::QueryReport {
public:
    explicit RetailReport(const RetailReportDef& def);
    ~RetailReport() override;

    const RetailReportDef& Def() const { return def_; }
    // The rights condition of the report's rows for the login ("" when data
    // rights are not in force or no row applies).
    std::string DataRightWhere() const;

protected:
    // Columns of the report's own code, added before the column table; it may
    // refuse the filter by raising.
    virtual void LeadColumns(Run& run) { (void)run; }
    // Columns of the report's own code, added after the column table.
    virtual void MoreColumns(Run& run) { (void)run; }

private:
    void Columns(Run& run) final;
    void BeforeQuery() final;

    const RetailReportDef& def_;
};

// Condition of a column that exists only at head office.
bool AtHeadOffice(Run& run);

}  // namespace retailrpt
