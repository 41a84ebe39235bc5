#pragma once
// The shape every stock report class shares, driven by the report's data.
//
// A stock report is described by a ReportDef: its id and title, its columns
// (each with the condition under which it is present), its display
// properties and its title object. StockReport runs any ReportDef on the
// report frame (rpt::QueryReport) with the rows of QELMStockRpt.GLData:
//   SetRptProperty       writes the property rows in order (no "Name");
//                        reports that switch sorting off for a grouped query
//                        say so
//   GetRptList           reads the switches the report reads up front, adds
//                        the columns whose condition holds (then MoreColumns,
//                        a report's own code); the filter the data object
//                        sees is not taken back
//   BuiltRptTitleObject  an empty title object, or the date range, or none
// What really differs from report to report is code in a class derived
// from StockReport (305's warehouse or branch columns); the rest is data.
#include <cstdint>
#include <span>
#include <string>

#include "interfaces/ireport.h"
#include "report_framework/queryreport.h"
#include "report_framework/records.h"
#include "report_framework/reportdefs.h"

namespace stockrpt {

using rpt::DictPtr;
using rpt::VectorPtr;

using rpt::CaptionFn;
using rpt::ColumnDef;
using rpt::Condition;
using rpt::PropertyDef;
using rpt::Run;

enum class TitleObject {
    Empty,      // an empty dictionary: no date line
    DateRange,  // "ShowDateDiff" = "BDate,<BDate>|EDate,<EDate>"
    None,       // the report writes no title object and keeps the title lines
};

struct ReportDef {
    int32_t rptID;
    const char* className;            // "Rpt302"
    std::span<const PropertyDef> properties;
    // "EnableSort" becomes False when the filter's ByLevel is 1.
    bool sortOffByLevel;
    // Switches read with Item as Long before the columns, in this order.
    std::span<const char* const> switches;
    std::span<const ColumnDef> columns;
    TitleObject title = TitleObject::Empty;
    // The data object is created before the column list is set (a failure
    // to create it leaves the header empty).
    bool dataFirst = false;
};

class StockReport : public rpt::QueryReport {
public:
    explicit StockReport(const ReportDef& def);
    ~StockReport() override;

    void BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) override;
    com::Variant GetReportData(com::Ptr<rpt::Bar>& m_ProgBar, com::Variant& m_RsItem, DictPtr& m_Result) override;
    com::Variant SetRptProperty(DictPtr& m_Property) override;
    int32_t ItemID() override { return m_lItemID; }
    void ItemID(int32_t id) override { m_lItemID = id; }

    const ReportDef& Def() const { return def_; }

protected:
    // Columns of the report's own code, added after the column table.
    virtual void MoreColumns(Run& run) { (void)run; }
    // The report's data call: the filter's rows from the data object.
    com::Variant QueryRows(const com::Variant& data) override;

    int32_t m_lItemID = 0;

private:
    void Columns(Run& run) override;

    const ReportDef& def_;
};

using rpt::AddColumns;

// --- Conditions and captions shared by the stock balance reports -----------
bool ByStock(Run& run);
bool ByAux(Run& run);
// "ByBranch" read with GetValue(key, 0) is 1.
bool ByBranchValue(Run& run);
// The level column: ByLevel 1 with a level base 1 to 5.
bool LevelColumn(Run& run);
// "类别级次" and the display level, "仓库", "供应商", "品牌" or "分店", then "$".
std::string LevelCaption(Run& run);
// The branch column, unless the level column already names the branch.
bool BranchColumn(Run& run);
// Prices of stock: at head office with the right 23/100/1024.
bool PriceRight(Run& run);
// Amounts of stock by warehouse: at head office with the right 23/800/1024.
bool AmountRight(Run& run);

}  // namespace stockrpt
