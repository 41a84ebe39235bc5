#pragma once
// rptX: the engine's report object. One object runs one custom report: it
// reads the report's list row, shows its filter (condition dialog, keyword
// dialog or filter plug-in), fetches the data inside the modal progress
// window and then serves itself to the report window.
#include "report_engine/core.h"

namespace rpt { class Bar; }

namespace eng {

class rptX : public ReportCore {
    COM_DECLARE_MEMBERS(rptX)
public:
    rptX();
    ~rptX() override;

    // Full run (a key or a connection given) or rerun of the last filter.
    bool GetReportData(Args& a);
    bool ShowFilter(bool AutoFilter = true);
    bool ShowFilterAuto();
    void Refresh();

    Variant m_Cond = Variant::Nothing();
    std::string m_CondSql;
    Variant m_FilterPlugin = Variant::Nothing();
    bool m_Cancelled = false;
    // The progress window of the runs (null until the first run).
    rpt::Bar* ProgressBar() const;

private:
    void m_ProgBar_Active();
    void LoadData();
    void CloseProgress();
    com::Ptr<rpt::Bar> m_ProgBar;
    int barSink_ = 0;
    // A filter has been accepted once: the data road has something to rerun.
    bool m_Ran = false;
};

}  // namespace eng
