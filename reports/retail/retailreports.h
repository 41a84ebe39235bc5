#pragma once
// The retail report component QELRetailRpt: its report classes and filter
// forms by report id, for the framework's Application.
//
// Each report is an entry of the component's table: its class made from its
// RetailReportDef and its filter form made from its FilterFormDef. Reports
// whose rules are all data are RetailReport and FilterForm with their
// definitions; the collections report (a column per pay way of the range)
// and the retail flow (a column per period field of the rows) have code of
// their own.
#include <string>

#include "report_framework/component.h"
#include "report_framework/filterform.h"
#include "reports/retail/retailreport.h"

namespace retailrpt {

extern const RetailReportDef kRpt10818, kRpt10601, kRpt10809, kRpt10801, kRpt10802, kRpt10803, kRpt10804,
    kRpt10805, kRpt10808;
extern const FilterFormDef kFilter10818, kFilter10601, kFilter10809, kFilter10801, kFilter10802, kFilter10803,
    kFilter10804, kFilter10805, kFilter10808;

// Collections by pay way: the pay ways of the range's day sums become columns.
class Rpt10818 : public RetailReport {
public:
    Rpt10818() : RetailReport(kRpt10818) {}
    // The query of the range's pay ways (branch codes quoted as literals).
    static std::string PayWaySql(Run& run);

protected:
    void MoreColumns(Run& run) override;
};
using Rpt10601 = rpt::Defined<RetailReport, kRpt10601>;
using rpt10809 = rpt::Defined<RetailReport, kRpt10809>;
// The retail flow: a field "FAmount<period>" of the rows adds a period column.
class Rpt10801 : public RetailReport {
public:
    Rpt10801() : RetailReport(kRpt10801) {}
    // The period caption of a key for a period type ("" for none).
    static std::string GetPeriodCaption(const std::string& key, const std::string& periodType);

protected:
    void RowColumns(const com::Variant& rs) override;
};

using Rpt10802 = rpt::Defined<RetailReport, kRpt10802>;
// The retail summary: the group columns by GroupBy, which must be 0 to 9.
class Rpt10803 : public RetailReport {
public:
    Rpt10803() : RetailReport(kRpt10803) {}

protected:
    void LeadColumns(Run& run) override;
};
// The cashier summary: a column per pay way of the day sums.
class Rpt10804 : public RetailReport {
public:
    Rpt10804() : RetailReport(kRpt10804) {}
    // The pay-way query, as sent.
    static const char* const kPayWaySql;

protected:
    void MoreColumns(Run& run) override;
};
using Rpt10805 = rpt::Defined<RetailReport, kRpt10805>;
using Rpt10808 = rpt::Defined<RetailReport, kRpt10808>;

using frmFilter10818 = rpt::Defined<FilterForm, kFilter10818>;
using frmFilter10601 = rpt::Defined<FilterForm, kFilter10601>;
using frmFilter10809 = rpt::Defined<FilterForm, kFilter10809>;
using frmFilter10801 = rpt::Defined<FilterForm, kFilter10801>;

using frmFilter10802 = rpt::Defined<FilterForm, kFilter10802>;
// The class-level box follows the grouping as it is chosen: a goods-class
// grouping offers the levels of the goods classes (a failing level query is
// shown), the member classes one level.
class frmFilter10803 : public FilterForm {
public:
    frmFilter10803();

private:
    void GroupClick();
};
using frmFilter10804 = rpt::Defined<FilterForm, kFilter10804>;
using frmFilter10805 = rpt::Defined<FilterForm, kFilter10805>;
// The grouping and summary-only controls act only when grouping is ticked.
class frmFilter10808 : public FilterForm {
public:
    frmFilter10808() : FilterForm(kFilter10808) {}

protected:
    void OptionsChanged() override;
};

// The drill-down from a summary row into its flow: the detail report's
// filter from the clicked row and the run's filter.
void RetailDetailFilter(const com::Variant& rs, const DictPtr& filter, const DictPtr& property,
                        const com::Variant& detailRptID, const DictPtr& detail);

// The component's report-id table and its Application's choices.
extern const rpt::ComponentSpec kRetailRpt;

}  // namespace retailrpt
