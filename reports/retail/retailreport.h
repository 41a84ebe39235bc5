#pragma once
// The shape every retail report class shares, driven by the report's data.
//
// A retail report is a RetailReportDef: its id and class name, its title,
// its columns and display properties, and the tables of its data query that
// carry per-user rights. RetailReport runs any definition through
// IQueryReport as the component's Application expects:
//   SetRptProperty       "Name" (the title through the text hook), then the
//                        property rows in order
//   GetRptList           the columns, the report's own columns (MoreColumns),
//                        the rights condition under "DataRightWhere" when the
//                        report has rights rows, then the rows of
//                        QELMRetailRpt.GLData for the filter, passed by
//                        reference; columns that follow from the rows
//                        (RowColumns); every path ends the progress window
//   BuiltRptTitleObject  "ShowDateDiff" of the date range and the filter lines
// A report whose columns depend on the run derives from RetailReport.
#include <cstdint>
#include <span>
#include <string>

#include "interfaces/ireport.h"
#include "report_framework/records.h"
#include "report_framework/reportdefs.h"
#include "reports/retail/retailpublic.h"

namespace retailrpt {

using rpt::ColumnDef;
using rpt::DictPtr;
using rpt::PropertyDef;
using rpt::Run;
using rpt::VectorPtr;

struct RetailReportDef {
    int32_t rptID;
    const char* className;                   // "Rpt10818"
    const char* title;                       // the "Name" property
    std::span<const ColumnDef> columns;
    std::span<const PropertyDef> properties; // after "Name"
    std::span<const DataRightRow> rights;    // empty: no rights condition
};

class RetailReport : public rpt::IQueryReport {
public:
    explicit RetailReport(const RetailReportDef& def);
    ~RetailReport() override;
    std::string TypeName() const override { return def_.className; }

    void BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) override;
    com::Variant GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, com::Variant& m_Rs,
                            DictPtr& m_Result) override;
    com::Variant SetRptProperty(DictPtr& m_Property) override;
    DictPtr Filter() override { return m_dctFilter; }
    void Filter(const DictPtr& filter) override { m_dctFilter = filter; }
    // No retail report keeps its rows: they reach the caller through GetRptList.
    com::Variant rs() override { return com::Variant::Nothing(); }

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
    // Columns that follow from the rows, added after the data call.
    virtual void RowColumns(const com::Variant& rs) { (void)rs; }

    DictPtr m_dctFilter;
    std::string m_sRptID;
    int32_t m_lRptID;

private:
    const RetailReportDef& def_;
};

// Condition of a column that exists only at head office.
bool AtHeadOffice(Run& run);

}  // namespace retailrpt
