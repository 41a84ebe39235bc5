#pragma once
// The shape every stock report class shares, driven by the report's data.
//
// A stock report is described by a ReportDef: its id and title, its columns
// (each with the condition under which it is present), its display
// properties and its title object. StockReport runs any ReportDef through
// IQueryReport as the component's Application expects:
//   SetRptProperty       writes the property rows in order; reports that
//                        switch sorting off for a grouped query say so
//   GetRptList           reads the switches the report reads up front, adds
//                        the columns whose condition holds (then MoreColumns,
//                        a report's own code), and asks QELMStockRpt.GLData
//                        for the rows; every path ends the progress window
//   BuiltRptTitleObject  an empty title object, or the date range, or none
// What really differs from report to report is code in a class derived
// from StockReport (305's warehouse or branch columns); the rest is data.
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "interfaces/ireport.h"
#include "report_framework/records.h"

namespace stockrpt {

using rpt::DictPtr;
using rpt::VectorPtr;

// The values one run of a report reads: the filter's switches and the
// session's branch and rights. Each value is read once, on first need, in
// the way the report reads it.
class Run {
public:
    explicit Run(DictPtr filter) : filter_(std::move(filter)) {}
    // The filter's value as a Long (CLng of the item: a missing key is 0, a
    // Null or a text that is no number raises as it would for the report).
    int32_t Item(const char* key);
    // The filter's value read with GetValue(key, 0).
    int32_t Value(const char* key);
    // The filter's value read with GetValue(key, "").
    std::string Text(const char* key);
    // The console runs at a branch.
    bool AtBranch();
    // The logged-in user's right to see the stock figures of an object id
    // (AccessCheck(23, id, 1024)); never asked at a branch, where it is False.
    bool StockRight(int32_t objectID);
    const DictPtr& Filter() const { return filter_; }

private:
    DictPtr filter_;
    std::map<std::string, int32_t> items_, values_;
    std::map<int32_t, bool> rights_;
    int atBranch_ = -1;
};

// A condition on a run: whether a column is present.
using Condition = bool (*)(Run&);
// The caption of a column that depends on the run.
using CaptionFn = std::string (*)(Run&);

struct ColumnDef {
    const char* caption;          // "商品编码$"; ignored when captionFn is set
    const char* colType;          // "0" date, "1" text, "2" quantity, "4" price, "6" amount
    const char* colName;          // the field in the result set
    bool visible;
    Condition when = nullptr;     // nullptr: always present
    CaptionFn captionFn = nullptr;
    const char* headSecond = "";  // the second header row of a "+|" group
    int16_t mask = 7;             // editions (AppType bits) that may show the column
};

// One display property: its key and value.
struct PropertyDef {
    enum Kind { Int16, Bool, Text } kind;
    const char* key;
    int32_t number = 0;
    const char* text = nullptr;
};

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

class StockReport : public rpt::IQueryReport {
public:
    explicit StockReport(const ReportDef& def);
    ~StockReport() override;
    std::string TypeName() const override { return def_.className; }

    void BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) override;
    com::Variant GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, com::Variant& m_Rs,
                            DictPtr& m_Result) override;
    com::Variant GetReportData(com::Ptr<rpt::Bar>& m_ProgBar, com::Variant& m_RsItem, DictPtr& m_Result) override;
    com::Variant SetRptProperty(DictPtr& m_Property) override;
    DictPtr Filter() override { return m_dctFilter; }
    void Filter(const DictPtr& filter) override { m_dctFilter = filter; }
    int32_t ItemID() override { return m_lItemID; }
    void ItemID(int32_t id) override { m_lItemID = id; }

    const ReportDef& Def() const { return def_; }

protected:
    // Columns of the report's own code, added after the column table.
    virtual void MoreColumns(Run& run) { (void)run; }
    // The report's data call: the filter's rows from the data object.
    virtual com::Variant QueryRows(const com::Variant& data);

    DictPtr m_dctFilter;
    std::string m_sRptID;
    int32_t m_lRptID;
    int32_t m_lItemID = 0;

private:
    const ReportDef& def_;
};

// Adds the columns of a table whose conditions hold.
void AddColumns(std::span<const ColumnDef> columns, Run& run);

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
