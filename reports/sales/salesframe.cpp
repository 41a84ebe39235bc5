/*
 * Builds what the shared report frame asks of a sales report: its columns, the filter-summary
 * lines above them and the display properties, and drives the summary controls of the filter
 * forms. A SalesReport runs its definition's price right first, then its column table, then any
 * columns of its own code. The summary lines and the display properties are both read from the
 * filter dictionary the report holds, while the column conditions read the same kind of choices
 * through Run. On a form, the lists have to be filled before the summary rule is applied, because
 * that rule reads them.
 */
#include "reports/sales/salesframe.h"

#include <cmath>
#include <functional>

#include "platform/com/factory.h"
#include "platform/ui/controls.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "report_framework/bar.h"
#include "report_framework/component.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"

namespace salesrpt {

using com::Variant;

std::string GetLocalText(std::string_view text) { return std::string(text); }

void AddColumn(const std::string& caption, const std::string& headSecond, const std::string& colType,
               const std::string& colName, bool visible, int32_t appTypeMask, double width, bool showTime) {
    (void)appTypeMask;
    DictPtr column = trellis::Dictionary::New();
    column->Set("FColCaption", caption);
    column->Set("FHeadSecond", headSecond);
    column->Set("FColType", colType);
    column->Set("FColName", colName);
    column->Set("FVisible", Variant::Integer(visible ? 1 : 0));
    column->Set("FWidth", width);
    column->Set("FShowTime", showTime);
    rpt::AppendColumnRecord(column);
}

// The caption handed to the callback is used instead of a field of the ColumnDef. Width and time
// display are not passed on, so table columns keep the defaults 0 and false; a report that needs
// other values calls AddColumn itself.
void AddColumns(std::span<const ColumnDef> columns, Run& run) {
    rpt::AddColumns(columns, run, [](const ColumnDef& c, const std::string& caption) {
        AddColumn(caption, c.headSecond, c.colType, c.colName, c.visible);
    });
}

// ---------------------------------------------------------------- the filter-summary builder

namespace {

// Collects the lines in call order. The filter must be set before Text, Range or SumBy is called,
// since they use it without a null check.
struct HeaderBuilder {
    DictPtr filter;
    VectorPtr lines = trellis::Vector::New();
    int32_t rptID = 0;
    int32_t appType = 2;
    // Zero-based FIndex of the next line; it moves on only after the line has been added.
    int16_t counter = 0;

    // An Empty caption still adds a line and takes up an index, but its record has no FCaption
    // key.
    void Append(const Variant& caption) {
        DictPtr line = trellis::Dictionary::New();
        if (!caption.IsEmpty()) line->Set("FCaption", caption);
        line->Set("FIndex", Variant::Integer(counter));
        lines->Add(Variant(line));
        ++counter;
    }
    std::string Text(const char* key) const { return vb::Trim(filter->GetValue(key, "").ToString()); }
    // Adds nothing unless both keys exist. Two blank ends give "[全部]"; one blank end stays
    // visible, so "A01" and "" give "从[A01]到[]".
    void Range(const std::string& caption, const char* b, const char* e) {
        if (!filter->Exists(b) || !filter->Exists(e)) return;
        const std::string bv = Text(b), ev = Text(e);
        Append(bv.empty() && ev.empty() ? caption + "[全部]" : caption + "从[" + bv + "]到[" + ev + "]");
    }
    // The summary line: "汇总依据[x]", with the level range when MultiLevel
    // holds (or cannot be read as a truth value).
    void SumBy(const std::string& x) {
        // A missing switch means no levels; one that is no truth value shows them.
        bool multi = filter->Exists("MultiLevel");
        // If CBool raises, the assignment never happens and multi keeps the true it got from
        // Exists.
        if (multi) vb::TryRun([&] { multi = vb::CBool(filter->GetValue("MultiLevel", "")); });
        // With x "商品", begin 1 and end 3 the line reads "汇总依据[商品(1-3级)]".
        if (multi)
            Append("汇总依据[" + x + "(" + filter->GetValue("MultiLevelBegin", "1").ToString() + "-" +
                   filter->GetValue("MultiLevelEnd", "1").ToString() + "级)]");
        else
            Append("汇总依据[" + x + "]");
    }
    bool Is(std::initializer_list<int32_t> ids) const {
        for (int32_t id : ids)
            if (id == rptID) return true;
        return false;
    }
};

}  // namespace

// The order of the steps below is the order of the printed lines. A null filter is replaced by a
// local one with four blank keys, which yields two lines: goods code and warehouse code, both
// "[全部]".
VectorPtr BuildFilterHeader(const DictPtr& filterIn, DictPtr& prop) {
    HeaderBuilder h;
    // If the lookup fails, appType stays 2 and the lines that type 1 leaves out are kept.
    vb::TryRun([&] { h.appType = rpt::AppType(); });
    vb::TryRun([&] {
        if (!prop) prop = trellis::Dictionary::New();
        prop->Set("ShowInPreview", Variant::Integer(1));
    });
    h.filter = filterIn;
    if (!h.filter) {
        h.filter = trellis::Dictionary::New();
        for (const char* k : {"BItemNumber", "EItemNumber", "BStockNumber", "EStockNumber"}) h.filter->Set(k, "");
    } else {
        // An unreadable RptID leaves 0, so the general captions and key names apply.
        vb::TryRun([&] { h.rptID = h.filter->GetValue("RptID", 0).ToLong(); });
    }
    // Each step on its own: a failing one is passed over.
    auto step = [](const std::function<void()>& f) { vb::TryRun(f); };
    // Set by the OnTime step and read by the print-date step, which therefore has to run later.
    bool dateLine = false;
    step([&] { h.Range(h.rptID == 10524 ? "支出类别" : "收入类别", "BTypeIn", "ETypeIn"); });
    // nonZero starts as true, so an OnTime text that CDbl refuses counts as current stock. With
    // zero, the end date is shown instead; a blank EDate adds a line without caption and still
    // allows the print date.
    step([&] {
        if (h.rptID != 302 || !h.filter->Exists("OnTime")) return;
        bool nonZero = true;
        vb::TryRun([&] { nonZero = vb::CDbl(Variant(h.Text("OnTime"))) != 0; });
        if (nonZero) {
            h.Append("日期[即时库存]");
            dateLine = true;
        } else if (h.filter->Exists("EDate")) {
            const std::string e = h.Text("EDate");
            h.Append(e.empty() ? Variant() : Variant("截止日期[" + e + "]"));
            dateLine = true;
        }
    });
    step([&] {
        const bool itemNo = h.Is({12015, 12016});
        h.Range(h.rptID == 10506 ? "往来单位" : "商品代码", itemNo ? "BItemNo" : "BItemNumber",
                itemNo ? "EItemNo" : "EItemNumber");
    });
    step([&] {
        if (h.rptID == 302 && dateLine) h.Append("打印日期[" + vb::Format(Variant(vb::Now()), "YYYY-MM-DD") + "]");
    });
    step([&] {
        if (!h.Is({10219, 10220})) h.Range("客户代码", "BCustNumber", "ECustNumber");
    });
    step([&] { h.Range("部门代码", "BDeptNumber", "EDeptNumber"); });
    step([&] {
        if (h.rptID == 10413) return;
        h.Range(h.Is({10506, 10522, 10524, 10501}) ? "经手人代码" : "业务员代码", "BEmpNumber", "EEmpNumber");
    });
    step([&] {
        const bool no = h.rptID == 10354;
        h.Range("仓库代码", no ? "BStockNo" : "BStockNumber", no ? "EStockNo" : "EStockNumber");
    });
    // Reports 10219 and 10220 keep their supplier range under the customer keys, which is why the
    // customer step above passes them over.
    step([&] {
        if (h.Is({10219, 10220})) h.Range("供应商代码", "BCustNumber", "ECustNumber");
        else if (h.rptID == 10229) h.Range("供应商代码", "BSupply", "ESupply");
        else h.Range("供应商代码", "BSupplyNumber", "ESupplyNumber");
    });
    step([&] {
        if (h.appType == 1) return;
        const bool stock = h.rptID == 302;
        h.Range("辅助属性", stock ? "BAuxNumber" : "BAuxPropNumber", stock ? "EAuxNumber" : "EAuxPropNumber");
    });
    step([&] { h.Range("批号", "BBatchNo", "EBatchNo"); });
    // For appType 1 only 10354 gets a line here, because its caption is not "订单编号".
    step([&] {
        const std::string caption = h.rptID == 10354 ? "单据编号" : "订单编号";
        if (caption == "订单编号" && h.appType == 1) return;
        const bool no = h.Is({10351, 10352, 10357, 10325, 10354, 10227});
        h.Range(caption, no ? "BBillNo" : "BBillNumber", no ? "EBillNo" : "EBillNumber");
    });
    // Keeps the part before the separator: "商品|3" gives "商品". Without a separator find returns
    // npos and substr takes the whole text.
    step([&] {
        if (!h.filter->Exists("SumBy") || h.Text("SumBy").empty()) return;
        const std::string sep = h.Is({10901, 10903}) ? "_" : "|";
        std::string x = h.Text("SumBy");
        x = vb::Trim(x.substr(0, x.find(sep)));
        h.SumBy(x);
    });
    step([&] {
        if (h.rptID == 302) h.SumBy("商品");
    });
    return h.lines;
}

// Every class but 4 returns before the query. The level is half the length of the longest code, so
// a longest code of 6 characters gives 3; isnull turns an empty table into 1. Errors of the query
// are not caught here.
int16_t GetMaxItemClassLevel(int32_t classID) {
    int16_t level = 1;
    if (classID != 4) return level;
    Variant rs = rpt::ExecuteSQL("select isnull(max(len(Fnumber)/2),1) as FLevel from t_icitem_cls");
    if (rs.IsObject() && !rs.IsNothing() && !com::Get(rs, "EOF").ToBool())
        level = int16_t(std::trunc(vb::Val(std::string_view(rpt::FieldValue(rs, "FLevel").ToString()))));
    return level;
}

// ---------------------------------------------------------------- report classes

bool Summary(Run& run) { return run.Item("MultiLevel") != 0; }
// The exact opposite of Summary, so a column conditioned on one never appears together with a
// column conditioned on the other.
bool Detail(Run& run) { return run.Item("MultiLevel") == 0; }
bool SummaryItemBlock(Run& run) {
    const int32_t g = run.Item("GroupBy");
    return Summary(run) && g >= 0 && g <= 4;
}
// Level counts from 0: Level 2 gives "类别级次3$".
std::string ClassLevelCaption(Run& run) { return "类别级次" + std::to_string(int16_t(run.Item("Level")) + 1) + "$"; }

// def_ is a reference, so the definition must outlive the report.
SalesReport::SalesReport(const SalesReportDef& def)
    : QueryReport({def.rptID, def.className, def.title, def.properties, def.dataServer}), def_(def) {}
SalesReport::~SalesReport() = default;

// The result is not used here; column conditions such as those of PriceLayouts ask for the right
// again.
void SalesReport::BeforeColumns(Run& run) {
    if (def_.priceRightID) run.Right(def_.priceRightType, def_.priceRightID, 1024);
}

void SalesReport::Columns(Run& run) {
    salesrpt::AddColumns(def_.columns, run);
    MoreColumns(run);
}

VectorPtr SalesReport::TitleLines(DictPtr& dctProperty) { return BuildFilterHeader(m_dctFilter, dctProperty); }

// The base call comes first so that the values set here stand over those it wrote. Without a
// filter, or for a definition without multiLevel, its values remain.
Variant SalesReport::SetRptProperty(DictPtr& m_Property) {
    QueryReport::SetRptProperty(m_Property);
    if (def_.multiLevel && m_dctFilter) {
        if (m_dctFilter->GetValue("MultiLevel", 0).ToLong() == 1) {
            m_Property->Set("EnableSort", false);
            m_Property->Set("RptProperty", Variant::Integer(6));
        } else {
            m_Property->Set("RptProperty", Variant::Integer(1));
            m_Property->Set("EnableSort", true);
        }
    }
    return {};
}

// ---------------------------------------------------------------- filter forms

SalesFilterForm::SalesFilterForm(const rpt::FilterFormDef& def, bool groupClickRule) : FilterForm(def) {
    // Check and Combo may give null for a form without that control, which then simply gets no
    // handler.
    if (ui::CheckBox* multi = Check("chkMultiLevel")) multi->Click = [this] { SetMultiLevelControls(); };
    if (groupClickRule)
        if (ui::ComboBox* group = Combo("cboGroup")) group->Click = [this] { SetMultiLevelControls(); };
}

// LoadLists runs before the summary rule, which reads the list positions and counts. Each has its
// own TryRun, so the controls are still set when a list fails to load.
void SalesFilterForm::Form_Load() {
    FilterForm::Form_Load();
    vb::TryRun([&] { LoadLists(); });
    vb::TryRun([&] { SetMultiLevelControls(); });
}

// An empty list is skipped, and a list that raises does not keep the later ones from being reset.
void SalesFilterForm::ResetControls() {
    FilterForm::ResetControls();
    for (const rpt::OptionDef& o : Def().options)
        if (o.kind == rpt::OptionKind::Combo)
            vb::TryRun([&] {
                if (ui::ComboBox* c = Combo(o.name); c && c->ListCount() > 0) c->ListIndex(0);
            });
}

// Clearing first lets a repeated call replace the list. FillLevels(3) gives "1级", "2级", "3级" with
// item data 0, 1, 2; n below 1 leaves it empty.
void SalesFilterForm::FillLevels(int16_t n) {
    ui::ComboBox* levels = Combo("cboSumLevel");
    if (!levels) return;
    levels->Clear();
    for (int16_t i = 1; i <= n; ++i) {
        levels->AddItem(std::to_string(i) + "级");
        levels->ItemData(levels->ListCount() - 1, i - 1);
    }
}

// Changes nothing unless all four controls exist.
void SalesFilterForm::SetMultiLevelControls() {
    ui::CheckBox* multi = Check("chkMultiLevel");
    ui::CheckBox* sumOnly = Check("chkShowSumOnly");
    ui::ComboBox* group = Combo("cboGroup");
    ui::ComboBox* levels = Combo("cboSumLevel");
    if (!multi || !sumOnly || !group || !levels) return;
    if (multi->Value() == 1) {
        sumOnly->Enabled(true);
        // Position 0 is the grouping by item class; any other position, including no selection,
        // locks the level list.
        if (group->ListIndex() == 0) {
            levels->Enabled(true);
        } else {
            levels->Enabled(false);
            if (levels->ListCount() > 0) levels->ListIndex(0);
        }
        group->Enabled(true);
    } else {
        // Only the enabled state changes here; the tick and the list positions keep their values.
        sumOnly->Enabled(false);
        group->Enabled(false);
        levels->Enabled(false);
    }
}

}  // namespace salesrpt
