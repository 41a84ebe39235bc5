#pragma once
// The sales report component QELSaleRpt: its report classes and filter forms
// by report id, for the framework's Application. Each report is data on the
// sales frame; forms are the sales filter-form frame with their definitions.
#include "report_framework/component.h"
#include "reports/sales/salesframe.h"

namespace salesrpt {

extern const SalesReportDef kRpt10301, kRpt10302, kRpt10303, kRpt10304, kRpt10503, kRpt10504, kRpt10505, kRpt10507;
extern const rpt::FilterFormDef kFilter10301, kFilter10302, kFilter10303, kFilter10304, kFilter10503,
    kFilter10504, kFilter10505, kFilter10507;

// The deepest level of the group (non-detail) items of an item class; 0 without groups.
int32_t GetMaxLevelofBaseItem(int32_t lItemClass);

using Rpt10301 = rpt::Defined<SalesReport, kRpt10301>;
using Rpt10302 = rpt::Defined<SalesReport, kRpt10302>;

using Rpt10303 = rpt::Defined<SalesReport, kRpt10303>;
// The ranking: its chart's column and row filter follow the rank.
class Rpt10304 : public SalesReport {
public:
    Rpt10304() : SalesReport(kRpt10304) {}
    com::Variant SetRptProperty(DictPtr& m_Property) override;
};

// Receivables: the summary layout is RptProperty 6.
class Rpt10503 : public SalesReport {
public:
    Rpt10503() : SalesReport(kRpt10503) {}
    com::Variant SetRptProperty(DictPtr& m_Property) override;
};
using Rpt10504 = rpt::Defined<SalesReport, kRpt10504>;
using Rpt10505 = rpt::Defined<SalesReport, kRpt10505>;
using Rpt10507 = rpt::Defined<SalesReport, kRpt10507>;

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
    void LoadScheme(trellis::Dictionary& dict) override;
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

// A form whose customer look-ups list, at a branch, the customers that
// settle there.
class CustomerFilterForm : public SalesFilterForm {
public:
    CustomerFilterForm(const rpt::FilterFormDef& def, int firstBox, int lastBox)
        : SalesFilterForm(def), customerBoxes_{firstBox, lastBox} {}
protected:
    void GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) override;
private:
    int customerBoxes_[2];
};

// Receivables: the summary options follow "按类汇总".
class frmFilter10503 : public CustomerFilterForm {
public:
    frmFilter10503();
protected:
    void LoadLists() override;
private:
    void SummaryRule();
};

class frmFilter10504 : public CustomerFilterForm {
public:
    frmFilter10504();
protected:
    void LoadLists() override;
};

using frmFilter10505 = rpt::Defined<SalesFilterForm, kFilter10505>;
using frmFilter10507 = rpt::Defined<SalesFilterForm, kFilter10507>;

// The component's report-id table and its Application's choices.
extern const rpt::ComponentSpec kSaleRpt;

}  // namespace salesrpt
