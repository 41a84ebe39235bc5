#pragma once
// The switch between a report id and the report's filter form. Application
// makes one per filter step: the switch shows the component's filter form of
// the id modally and hands back the outcome (Result) and, when the user
// confirmed, the form's result dictionary itself as the run's filter.
#include <cstdint>

#include "report_framework/component.h"

namespace rpt {

class ReportFilter : public com::Object {
    COM_DECLARE_MEMBERS(ReportFilter)
public:
    explicit ReportFilter(const ComponentSpec& spec);
    // A form still loaded is unloaded with the switch.
    ~ReportFilter() override;

    // Shows the filter form of RptID modally and reads its result. An id
    // without a form shows nothing and leaves "OK" False.
    void Init();
    DictPtr Filter() const { return filter_; }
    DictPtr Result() const { return result_; }
    int16_t RptID() const { return rptID_; }
    void RptID(int16_t id) { rptID_ = id; }
    bool ShowFilter() const { return showFilter_; }
    void ShowFilter(bool v) { showFilter_ = v; }

private:
    void Release();
    const ComponentSpec& spec_;
    DictPtr result_ = NewResultDict();
    DictPtr filter_;
    int16_t rptID_ = 0;
    bool showFilter_ = false;
    com::Ptr<ui::Form> frmItem;
    int sink_ = 0;
};

}  // namespace rpt
