#pragma once
// The purchase report component QELPurchaseRpt: its report classes and
// filter forms by report id, for the framework's Application. Each report is
// data on the purchase frame.
#include "report_framework/component.h"
#include "reports/purchase/purchaseframe.h"

namespace purchaserpt {

extern const salesrpt::SalesReportDef kRpt10211, kRpt10212, kRpt10501, kRpt10506;
extern const rpt::FilterFormDef kFilter10211, kFilter10212, kFilter10501, kFilter10506;

using Rpt10211 = rpt::Defined<PurchaseReport, kRpt10211>;
using Rpt10212 = rpt::Defined<PurchaseReport, kRpt10212>;
class Rpt10501 : public PurchaseReport {
public:
    Rpt10501() : PurchaseReport(kRpt10501, true) {}
};
using Rpt10506 = rpt::Defined<PurchaseReport, kRpt10506>;

// Order execution: the level list from the goods' categories; supplier
// look-ups are not limited at a branch.
class frmFilter10211 : public PurchaseFilterForm {
public:
    frmFilter10211() : PurchaseFilterForm(kFilter10211, false) {}
protected:
    void LoadLists() override;
};
using frmFilter10212 = rpt::Defined<PurchaseFilterForm, kFilter10212>;

// Payables: the summary switch enables its grouping and summary-only box,
// and a change of it since the last OK asks the viewer for a new window
// ("OpenNew").
class frmFilter10501 : public PurchaseFilterForm {
public:
    frmFilter10501();
    bool OpenNew() const { return openNew_; }
protected:
    void Form_Activate() override;
    void FilterOK(bool& Cancel) override;
private:
    void ApplyByLevelRule();
    bool openNew_ = false;
};
using frmFilter10506 = rpt::Defined<PurchaseFilterForm, kFilter10506>;

// The component's report-id table and its Application's choices.
extern const rpt::ComponentSpec kPurchaseRpt;

}  // namespace purchaserpt
