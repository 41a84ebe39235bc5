#pragma once
// What a report component adds to the framework: its report-id table and its
// own choices. The framework's Application and ReportFilter run every
// component's reports unchanged from this data.
//
//   const rpt::ReportEntry kReports[] = {
//       {302, "Rpt302", rpt::MakeReport<Rpt302>, "frmFilter302", rpt::MakeForm<frmFilter302>, "库存查询表"},
//       ...
//   };
//   const rpt::ComponentSpec kStockRpt{"QELStockRpt", kReports, ...};
//   QEL_COMPONENT("QELStockRpt", {"Application", rpt::CreateApplication<kStockRpt>})
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "interfaces/ireport.h"
#include "report_framework/records.h"

namespace ui { class Form; }

namespace rpt {

// One report id of a component.
struct ReportEntry {
    int32_t rptID;
    const char* reportClass;                      // "Rpt302"; nullptr when the id has no report class
    com::Ptr<IQueryReport> (*createReport)();     // a new report object; nullptr with no class
    const char* filterForm;                       // "frmFilter302"; nullptr when the id has no filter form
    com::Ptr<ui::Form> (*createFilterForm)();     // a new, not yet loaded filter form
    const char* title;                            // the report's title
    bool itemByItem = false;                      // the report lists items (GetReportData, ItemID) before its run
};

// Builds the detail report's filter for a drill-down from the current row of
// rs: the run's filter, its properties and their "DetailRptID" are given;
// the keys go into detail.
using DetailFilterFn = void (*)(const com::Variant& rs, const DictPtr& filter, const DictPtr& property,
                                const com::Variant& detailRptID, const DictPtr& detail);

struct ComponentSpec {
    const char* name;                        // "QELStockRpt"; the entry class is name + ".Application"
    std::span<const ReportEntry> reports;
    // Application serves RsItem and FirstItem/LastItem/PreviousItem/NextItem.
    bool itemNavigation = false;
    // The filter step copies the form's "OpenNew" choice into the ResultDict.
    bool copyOpenNew = false;
    // The drill-down's detail filter; nullptr: GetDetailReport gives Nothing.
    DetailFilterFn detailFilter = nullptr;
    // The component's message-text hook; nullptr leaves texts unchanged.
    std::string (*localText)(std::string_view text) = nullptr;

    const ReportEntry* Find(int32_t rptID) const;
    std::string ProgID() const { return std::string(name) + ".Application"; }
    std::string Text(std::string_view text) const { return localText ? localText(text) : std::string(text); }
};

template <class T>
com::Ptr<IQueryReport> MakeReport() { return com::Ptr<IQueryReport>(new T()); }
template <class F>
com::Ptr<ui::Form> MakeForm() { return com::Ptr<ui::Form>(new F()); }

// A report or filter-form class that is its definition and nothing more:
//   using Rpt10301 = rpt::Defined<SalesReport, kRpt10301>;
template <class Base, const auto& Def>
class Defined : public Base {
public:
    Defined() : Base(Def) {}
};

// The drill-down of the stock reports: from a row of a receipt and issue
// summary into the detail report 10413 (the item's number as both ends of the
// item range, "FromSummary" 1); any other detail report gets an empty filter.
void StockDetailFilter(const com::Variant& rs, const DictPtr& filter, const DictPtr& property,
                       const com::Variant& detailRptID, const DictPtr& detail);

// The value of a field in the current row of a record set.
com::Variant FieldValue(const com::Variant& rs, std::string_view name);

// Whether a value counts as True in a condition (Empty, Null and values that
// do not convert count as False).
bool IsTrue(const com::Variant& v);

}  // namespace rpt
