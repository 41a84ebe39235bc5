#include "reports/stock/stockreport.h"

#include "platform/com/factory.h"
#include "platform/vb/error.h"
#include "report_framework/bar.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"

namespace stockrpt {

using com::Variant;

namespace {

constexpr const char* kDataObject = "QELMStockRpt.GLData";

Variant Obj(const DictPtr& d) { return d ? Variant(d) : Variant::Nothing(); }

}  // namespace

// ---------------------------------------------------------------- conditions

bool ByStock(Run& run) { return run.Item("ByStock") == 1; }
bool ByAux(Run& run) { return run.Item("ByAux") == 1; }
bool ByBranchValue(Run& run) { return run.Value("ByBranch") == 1; }

bool LevelColumn(Run& run) {
    if (run.Item("ByLevel") != 1) return false;
    const int32_t base = run.Value("LevelBase");
    return base >= 1 && base <= 5;
}

std::string LevelCaption(Run& run) {
    switch (run.Value("LevelBase")) {
    case 1: return "类别级次" + std::to_string(run.Item("DisLevel")) + "$";
    case 2: return "仓库$";
    case 3: return "供应商$";
    case 4: return "品牌$";
    default: return "分店$";
    }
}

bool BranchColumn(Run& run) {
    if (run.Value("ByBranch") != 1) return false;
    const int32_t byLevel = run.Item("ByLevel");
    return byLevel == 0 || (byLevel == 1 && run.Value("LevelBase") != 5);
}

bool PriceRight(Run& run) { return run.StockRight(100); }
bool AmountRight(Run& run) { return run.StockRight(800); }

// ---------------------------------------------------------------- StockReport

StockReport::StockReport(const ReportDef& def)
    : QueryReport({def.rptID, def.className, nullptr, def.properties, kDataObject, def.dataFirst}), def_(def) {}

StockReport::~StockReport() = default;

void StockReport::BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) {
    if (def_.title == TitleObject::None) return;
    DictPtr title = trellis::Dictionary::New();
    if (def_.title == TitleObject::DateRange && m_dctFilter)
        title->Set("ShowDateDiff", "BDate," + m_dctFilter->Item("BDate").Str() + "|EDate," +
                                       m_dctFilter->Item("EDate").Str());
    dctResult->Set("RptTitleObject", Variant(title));
    dctTitle = rpt::BuildFilterHeader(m_dctFilter, dctProperty);
}

void StockReport::Columns(Run& run) {
    for (const char* key : def_.switches) run.Item(key);
    AddColumns(def_.columns, run);
    MoreColumns(run);
}

Variant StockReport::QueryRows(const Variant& data) {
    com::Let(data, "RptID", m_lRptID);
    // The filter goes by reference, as the data object's callers pass it.
    Variant filter = Obj(m_dctFilter);
    return com::Call(data, "GetRptData", rpt::PropsString(), com::ByRef(filter));
}

Variant StockReport::GetReportData(com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_RsItem, DictPtr& m_Result) {
    (void)m_ProgBar;
    (void)m_Result;
    m_RsItem = Variant::Nothing();
    return {};
}

Variant StockReport::SetRptProperty(DictPtr& m_Property) {
    rpt::WriteProperties(def_.properties, m_Property);
    // A grouped query is never offered sorting.
    if (def_.sortOffByLevel && m_dctFilter && m_dctFilter->GetValue("ByLevel", 0).ToLong() == 1)
        m_Property->Set("EnableSort", false);
    return {};
}

}  // namespace stockrpt
