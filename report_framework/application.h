#pragma once
// The entry class of a report component ("<Component>.Application").
//
// The caller's order: set RptID; call ShowFilter (the report's filter form)
// or set Filter; call GetReportData; then read Result and, when "OK" is True,
// rs, Header, Title and Property. The run happens inside the modal progress
// window. Errors stay inside each operation and show in Result "OK"/"Error".
#include <cstdint>
#include <string>

#include "report_framework/component.h"

namespace rpt {

class Bar;

class Application : public com::Object {
public:
    explicit Application(const ComponentSpec& spec);
    ~Application() override;
    std::string TypeName() const override { return "Application"; }

    // Accepted and ignored (a drill-down passes the detail report id).
    void ExtFirter(const std::string& value);
    // The drill-down from row lRow (from 0) of rs: a second instance of the
    // component running the detail report, or Nothing.
    com::Variant GetDetailReport(int32_t lRow);
    // Runs the report of RptID with Filter; does nothing while Result "OK" is not True.
    com::Variant GetReportData();
    // Runs the current report again with its current filter.
    void Refresh();
    // Shows the report's filter form; bShowFilter (by reference) may be omitted.
    com::Variant ShowFilter(com::Variant& bShowFilter);
    com::Variant ShowFilter(bool bShowFilter = false);
    // Item navigation of item-by-item reports.
    int32_t FirstItem();
    int32_t LastItem();
    int32_t PreviousItem();
    int32_t NextItem();

    // The current objects themselves, never copies.
    DictPtr Filter() const { return filter_; }
    // A dictionary (or Nothing); any other value raises 13.
    void Filter(const com::Variant& filter);
    VectorPtr Header() const { return header_; }
    DictPtr Property() const { return property_; }
    DictPtr Result() const { return result_; }
    int32_t RptID() const { return rptID_; }
    void RptID(int32_t id) { rptID_ = id; }
    com::Variant rs() const { return rs_; }
    VectorPtr Title() const { return title_; }
    com::Variant RsItem() const;
    int32_t ItemID() const { return itemID_; }

    const ComponentSpec& Spec() const { return spec_; }

protected:
    const com::Members* GetMembers() const override;

private:
    void CreateReport();
    void ShowItem(int32_t itemID);
    int32_t ShowEndItem(const char* move);
    void StepItem(const char* move, const char* backTo);
    void ShowBar();
    void OnActive();

    const ComponentSpec& spec_;
    int32_t rptID_ = 0;
    DictPtr filter_;
    DictPtr result_ = NewResultDict();
    DictPtr property_ = trellis::Dictionary::New();
    VectorPtr header_, title_;
    com::Variant rs_ = com::Variant::Nothing();
    com::Variant rsItem_ = com::Variant::Nothing();
    int32_t itemID_ = 0;
    com::Ptr<IQueryReport> report_;
    com::Ptr<Bar> m_ProgBar;
    int barSink_ = 0;
};

// The factory a component names in its class list:
//   QEL_COMPONENT("QELStockRpt", {"Application", rpt::CreateApplication<kStockRpt>})
template <const ComponentSpec& Spec>
com::Object* CreateApplication() { return new Application(Spec); }

}  // namespace rpt
