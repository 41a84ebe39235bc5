#pragma once
// The frame every data-driven report class of the report components shares:
// a report with an id, a class name, a title and display properties whose
// rows come from one data server. QueryReport runs it through IQueryReport
// as the component's Application expects:
//   SetRptProperty       "Name" (the title), then the property rows in order
//   GetRptList           the columns (Columns, the component's and report's
//                        own), what the filter needs before the data call
//                        (BeforeQuery), then the rows of the data server for
//                        the filter (QueryRows: passed by reference, whatever
//                        the server leaves there kept); columns that follow
//                        from the rows (RowColumns); every path ends the
//                        progress window
//   BuiltRptTitleObject  "ShowDateDiff" of the date range and the filter lines
//                        of the component (TitleLines)
#include <cstdint>
#include <span>
#include <string>

#include "interfaces/ireport.h"
#include "report_framework/records.h"
#include "report_framework/reportdefs.h"

namespace rpt {

// What the frame reads of a report's definition.
struct QueryReportFrame {
    int32_t rptID;
    const char* className;                   // "Rpt10818"
    const char* title;                       // the "Name" property (nullptr: none)
    std::span<const PropertyDef> properties; // after "Name"
    const char* dataServer;                  // "QELMRetailRpt.GLData"
    // The data object is created before the column list is set (a failure
    // to create it leaves the header empty).
    bool dataFirst = false;
};

class QueryReport : public IQueryReport {
public:
    explicit QueryReport(const QueryReportFrame& frame);
    ~QueryReport() override;
    std::string TypeName() const override { return frame_.className; }

    void BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) override;
    com::Variant GetRptList(VectorPtr& m_header, com::Ptr<Bar>& m_ProgBar, com::Variant& m_Rs,
                            DictPtr& m_Result) override;
    com::Variant SetRptProperty(DictPtr& m_Property) override;
    DictPtr Filter() override { return m_dctFilter; }
    void Filter(const DictPtr& filter) override { m_dctFilter = filter; }
    // The rows of a run reach the caller through GetRptList only.
    com::Variant rs() override { return com::Variant::Nothing(); }

protected:
    // What the run checks before the column list is set; it may refuse the
    // run by raising.
    virtual void BeforeColumns(Run& run) { (void)run; }
    // Adds the report's columns to the current column list.
    virtual void Columns(Run& run) = 0;
    // What the filter needs after the columns, before the data call.
    virtual void BeforeQuery() {}
    // The report's data call: the filter's rows from the data object.
    virtual com::Variant QueryRows(const com::Variant& data);
    // Columns that follow from the rows, added after the data call.
    virtual void RowColumns(const com::Variant& rs) { (void)rs; }
    // The filter-summary lines of the title.
    virtual VectorPtr TitleLines(DictPtr& dctProperty);
    // A date of the title's range as text (a Null date as "").
    virtual std::string TitleDate(const com::Variant& date) const { return date.Str(); }

    DictPtr m_dctFilter;
    std::string m_sRptID;
    int32_t m_lRptID;

private:
    QueryReportFrame frame_;
};

}  // namespace rpt
