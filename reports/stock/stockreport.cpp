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
constexpr int32_t kStockObjectType = 23;
constexpr int32_t kStockRightMask = 1024;

Variant Obj(const DictPtr& d) { return d ? Variant(d) : Variant::Nothing(); }

}  // namespace

// ---------------------------------------------------------------- Run

int32_t Run::Item(const char* key) {
    auto it = items_.find(key);
    if (it != items_.end()) return it->second;
    if (!filter_) vb::Raise(vb::errObjectVariableNotSet);
    const int32_t v = filter_->Item(key).ToLong();
    items_.emplace(key, v);
    return v;
}

int32_t Run::Value(const char* key) {
    auto it = values_.find(key);
    if (it != values_.end()) return it->second;
    if (!filter_) vb::Raise(vb::errObjectVariableNotSet);
    const int32_t v = filter_->GetValue(key, 0).ToLong();
    values_.emplace(key, v);
    return v;
}

std::string Run::Text(const char* key) {
    if (!filter_) vb::Raise(vb::errObjectVariableNotSet);
    return filter_->GetValue(key, "").ToString();
}

bool Run::AtBranch() {
    if (atBranch_ < 0) atBranch_ = rpt::ISBranch() ? 1 : 0;
    return atBranch_ == 1;
}

bool Run::StockRight(int32_t objectID) {
    if (AtBranch()) return false;
    auto it = rights_.find(objectID);
    if (it != rights_.end()) return it->second;
    const bool right = com::Call(rpt::GLData(), "AccessCheck", kStockObjectType, objectID, kStockRightMask).ToBool();
    rights_.emplace(objectID, right);
    return right;
}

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

void AddColumns(std::span<const ColumnDef> columns, Run& run) {
    for (const ColumnDef& c : columns) {
        if (c.when && !c.when(run)) continue;
        rpt::AddColumn(c.captionFn ? c.captionFn(run) : std::string(c.caption), c.headSecond, c.colType, c.colName,
                       c.visible, c.mask);
    }
}

// ---------------------------------------------------------------- StockReport

StockReport::StockReport(const ReportDef& def)
    : m_sRptID(std::to_string(def.rptID)), m_lRptID(def.rptID), def_(def) {}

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

Variant StockReport::QueryRows(const Variant& data) {
    com::Let(data, "RptID", m_lRptID);
    // The filter goes by reference, as the data object's callers pass it.
    Variant filter = Obj(m_dctFilter);
    return com::Call(data, "GetRptData", rpt::PropsString(), com::ByRef(filter));
}

Variant StockReport::GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_Rs,
                                DictPtr& m_Result) {
    try {
        // Without a filter the run fails with an empty message.
        if (!m_dctFilter) throw vb::Error(vb::errObjectVariableNotSet, "", "");
        if (!m_ProgBar) vb::Raise(vb::errObjectVariableNotSet);
        Variant data;
        if (def_.dataFirst) data = Variant(com::CreateObject(kDataObject));
        rpt::SetColumns(m_header);
        Run run(m_dctFilter);
        for (const char* key : def_.switches) run.Item(key);
        AddColumns(def_.columns, run);
        MoreColumns(run);
        if (!def_.dataFirst) data = Variant(com::CreateObject(kDataObject));
        m_ProgBar->HideProgBar();
        m_ProgBar->SetMsg("正在从服务器读取数据，请稍候...");
        m_Rs = QueryRows(data);
        rpt::SetColumns(nullptr);
        m_ProgBar->Unload();
        m_Result->Set("OK", true);
        m_Result->Set("Error", "");
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        m_Result->Set("OK", false);
        m_Result->Set("Error", e.Description());
        if (m_ProgBar) m_ProgBar->Unload();
    }
    return {};
}

Variant StockReport::GetReportData(com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_RsItem, DictPtr& m_Result) {
    (void)m_ProgBar;
    (void)m_Result;
    m_RsItem = Variant::Nothing();
    return {};
}

Variant StockReport::SetRptProperty(DictPtr& m_Property) {
    for (const PropertyDef& p : def_.properties) {
        switch (p.kind) {
        case PropertyDef::Int16: m_Property->Set(p.key, Variant::Integer(int16_t(p.number))); break;
        case PropertyDef::Bool: m_Property->Set(p.key, p.number != 0); break;
        case PropertyDef::Text: m_Property->Set(p.key, p.text); break;
        }
    }
    // A grouped query is never offered sorting.
    if (def_.sortOffByLevel && m_dctFilter && m_dctFilter->GetValue("ByLevel", 0).ToLong() == 1)
        m_Property->Set("EnableSort", false);
    return {};
}

}  // namespace stockrpt
