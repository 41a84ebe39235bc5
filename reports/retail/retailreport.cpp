#include "reports/retail/retailreport.h"

#include "platform/com/factory.h"
#include "platform/vb/error.h"
#include "report_framework/bar.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"

namespace retailrpt {

using com::Variant;

namespace {

constexpr const char* kDataServer = "QELMRetailRpt.GLData";

}  // namespace

bool AtHeadOffice(Run& run) { return !run.AtBranch(); }

RetailReport::RetailReport(const RetailReportDef& def)
    : m_sRptID(std::to_string(def.rptID)), m_lRptID(def.rptID), def_(def) {}

RetailReport::~RetailReport() = default;

void RetailReport::BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) {
    // A run without a filter has already failed in GetRptList.
    if (!m_dctFilter) return;
    DictPtr title = trellis::Dictionary::New();
    title->Set("ShowDateDiff", "BDate," + m_dctFilter->Item("BDate").Str() + "|EDate," +
                                   m_dctFilter->Item("EDate").Str());
    dctResult->Set("RptTitleObject", Variant(title));
    dctTitle = rpt::BuildFilterHeader(m_dctFilter, dctProperty);
}

std::string RetailReport::DataRightWhere() const {
    std::string where;
    BuildDataRightWhere(DataRightRows(def_.rights), where);
    return where;
}

Variant RetailReport::GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_Rs,
                                 DictPtr& m_Result) {
    try {
        // Without a filter the run fails with an empty message.
        if (!m_dctFilter) throw vb::Error(vb::errObjectVariableNotSet, "", "");
        if (!m_ProgBar) vb::Raise(vb::errObjectVariableNotSet);
        rpt::SetColumns(m_header);
        Run run(m_dctFilter);
        LeadColumns(run);
        rpt::AddColumns(def_.columns, run);
        MoreColumns(run);
        if (!def_.rights.empty()) m_dctFilter->Set("DataRightWhere", DataRightWhere());
        Variant data = Variant(com::CreateObject(kDataServer));
        com::Let(data, "RptID", m_lRptID);
        m_ProgBar->HideProgBar();
        m_ProgBar->SetMsg(GetLocalText("正在从服务器读取数据，请稍候..."));
        // The filter goes by reference; whatever the server leaves there is kept.
        Variant filter(m_dctFilter);
        m_Rs = com::Call(data, "GetRptData", rpt::PropsString(), com::ByRef(filter));
        if (DictPtr back = rpt::AsDict(filter)) m_dctFilter = back;
        RowColumns(m_Rs);
        rpt::SetColumns(nullptr);
        m_ProgBar->Unload();
        m_Result->Set("OK", true);
        m_Result->Set("Error", "");
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        rpt::SetColumns(nullptr);
        m_Result->Set("OK", false);
        m_Result->Set("Error", e.Description());
        if (m_ProgBar) m_ProgBar->Unload();
    }
    return {};
}

Variant RetailReport::SetRptProperty(DictPtr& m_Property) {
    m_Property->Set("Name", GetLocalText(def_.title));
    rpt::WriteProperties(def_.properties, m_Property);
    return {};
}

}  // namespace retailrpt
