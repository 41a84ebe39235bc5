#include "reports/retail/retailreport.h"

namespace retailrpt {

namespace {

constexpr const char* kDataServer = "QELMRetailRpt.GLData";

}  // namespace

bool AtHeadOffice(Run& run) { return !run.AtBranch(); }

RetailReport::RetailReport(const RetailReportDef& def)
    : QueryReport({def.rptID, def.className, def.title, def.properties, kDataServer}), def_(def) {}

RetailReport::~RetailReport() = default;

std::string RetailReport::DataRightWhere() const {
    std::string where;
    BuildDataRightWhere(DataRightRows(def_.rights), where);
    return where;
}

void RetailReport::Columns(Run& run) {
    LeadColumns(run);
    rpt::AddColumns(def_.columns, run);
    MoreColumns(run);
}

void RetailReport::BeforeQuery() {
    if (!def_.rights.empty()) m_dctFilter->Set("DataRightWhere", DataRightWhere());
}

}  // namespace retailrpt
