#pragma once
// The sales report component QELSaleRpt: its report classes and filter forms
// by report id, for the framework's Application. Each report is data on the
// sales frame; forms are the sales filter-form frame with their definitions.
#include "report_framework/component.h"
#include "reports/sales/salesframe.h"

namespace salesrpt {

extern const SalesReportDef kRpt10301, kRpt10302;
extern const retailrpt::RetailFormDef kFilter10301, kFilter10302;

class Rpt10301 : public SalesReport {
public:
    Rpt10301() : SalesReport(kRpt10301) {}
};
class Rpt10302 : public SalesReport {
public:
    Rpt10302() : SalesReport(kRpt10302) {}
};

// Order execution: the level list from the goods' categories.
class frmFilter10301 : public SalesFilterForm {
public:
    frmFilter10301() : SalesFilterForm(kFilter10301) {}
protected:
    void LoadLists() override;
};

// Wholesale bills: the bill numbers from the bill picker, written only when given.
class frmFilter10302 : public SalesFilterForm {
public:
    frmFilter10302();
protected:
    void SaveScheme(trellis::Dictionary& dict) override;
private:
    void PickBills();
};

// The component's report-id table and its Application's choices.
extern const rpt::ComponentSpec kSaleRpt;

}  // namespace salesrpt
