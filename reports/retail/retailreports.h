#pragma once
// The retail report component QELRetailRpt: its report classes and filter
// forms by report id, for the framework's Application.
//
// Each report is an entry of the component's table: its class made from its
// RetailReportDef and its filter form made from its RetailFormDef. Reports
// whose rules are all data are RetailReport and RetailFilterForm with their
// definitions; the collections report (a column per pay way of the range)
// and the retail flow (a column per period field of the rows) have code of
// their own.
#include <string>

#include "report_framework/component.h"
#include "reports/retail/retailform.h"
#include "reports/retail/retailreport.h"

namespace retailrpt {

extern const RetailReportDef kRpt10818, kRpt10601, kRpt10809, kRpt10801;
extern const RetailFormDef kFilter10818, kFilter10601, kFilter10809, kFilter10801;

// Collections by pay way: the pay ways of the range's day sums become columns.
class Rpt10818 : public RetailReport {
public:
    Rpt10818() : RetailReport(kRpt10818) {}
    // The query of the range's pay ways (branch codes quoted as literals).
    static std::string PayWaySql(Run& run);

protected:
    void MoreColumns(Run& run) override;
};
class Rpt10601 : public RetailReport {
public:
    Rpt10601() : RetailReport(kRpt10601) {}
};
class rpt10809 : public RetailReport {
public:
    rpt10809() : RetailReport(kRpt10809) {}
};
// The retail flow: a field "FAmount<period>" of the rows adds a period column.
class Rpt10801 : public RetailReport {
public:
    Rpt10801() : RetailReport(kRpt10801) {}
    // The period caption of a key for a period type ("" for none).
    static std::string GetPeriodCaption(const std::string& key, const std::string& periodType);

protected:
    void RowColumns(const com::Variant& rs) override;
};

class frmFilter10818 : public RetailFilterForm {
public:
    frmFilter10818() : RetailFilterForm(kFilter10818) {}
};
class frmFilter10601 : public RetailFilterForm {
public:
    frmFilter10601() : RetailFilterForm(kFilter10601) {}
};
class frmFilter10809 : public RetailFilterForm {
public:
    frmFilter10809() : RetailFilterForm(kFilter10809) {}
};
class frmFilter10801 : public RetailFilterForm {
public:
    frmFilter10801() : RetailFilterForm(kFilter10801) {}
};

// The drill-down from a summary row into its flow: the detail report's
// filter from the clicked row and the run's filter.
void RetailDetailFilter(const com::Variant& rs, const DictPtr& filter, const DictPtr& property,
                        const com::Variant& detailRptID, const DictPtr& detail);

// The component's report-id table and its Application's choices.
extern const rpt::ComponentSpec kRetailRpt;

}  // namespace retailrpt
