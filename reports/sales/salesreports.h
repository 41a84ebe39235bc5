#pragma once
// The sales report component QELSaleRpt: its report classes and filter forms
// by report id, for the framework's Application. Each report is data on the
// sales frame; forms are the sales filter-form frame with their definitions.
#include "report_framework/component.h"
#include "reports/sales/salesframe.h"

namespace salesrpt {

extern const SalesReportDef kRpt10301, kRpt10302, kRpt10303, kRpt10304;
extern const retailrpt::RetailFormDef kFilter10301, kFilter10302, kFilter10303, kFilter10304;

// The deepest level of the group (non-detail) items of an item class; 0 without groups.
int32_t GetMaxLevelofBaseItem(int32_t lItemClass);

class Rpt10301 : public SalesReport {
public:
    Rpt10301() : SalesReport(kRpt10301) {}
};
class Rpt10302 : public SalesReport {
public:
    Rpt10302() : SalesReport(kRpt10302) {}
};

class Rpt10303 : public SalesReport {
public:
    Rpt10303() : SalesReport(kRpt10303) {}
};
// The ranking: its chart's column and row filter follow the rank.
class Rpt10304 : public SalesReport {
public:
    Rpt10304() : SalesReport(kRpt10304) {}
    com::Variant SetRptProperty(DictPtr& m_Property) override;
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

// The gross-profit and ranking forms: a level box whose upper limit is the
// depth of the goods' groups while the category breakdown is chosen.
class ProfitFilterForm : public SalesFilterForm {
public:
    using SalesFilterForm::SalesFilterForm;
protected:
    void LevelRule(bool byClass);
};

class frmFilter10303 : public ProfitFilterForm {
public:
    frmFilter10303();
protected:
    void LoadLists() override;
    void ResetControls() override;
private:
    void SummaryRule();
};

// The ranking drives the level, the source (customers and salesmen are
// wholesale only) and the salesman range.
class frmFilter10304 : public ProfitFilterForm {
public:
    frmFilter10304();
protected:
    void LoadLists() override;
    void ResetControls() override;
    void LoadScheme(trellis::Dictionary& dict) override;
private:
    void EnableRule();
    void RankRules();
    void SourceClick();
};

// The component's report-id table and its Application's choices.
extern const rpt::ComponentSpec kSaleRpt;

}  // namespace salesrpt
