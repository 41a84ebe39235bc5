#pragma once
// The sales component's variants of the framework's routines, which the
// member and purchase components link too: the text hook, the sales column
// record (FWidth, FShowTime, no FForceHide), the filter-summary builder, the
// item-class level query; and the frame of every sales report class and
// sales filter form.
//
// A sales report is a SalesReportDef: its id, class name and title, the
// price right it asks before its columns (object type 22 and its object id,
// mask 1024; none when 0), its column table, its display properties and
// whether "MultiLevel" 1 turns it into a summary (RptProperty 6, no sorting).
// SalesReport runs any definition on the report frame (rpt::QueryReport);
// a report whose columns need code derives from it.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "interfaces/ireport.h"
#include "report_framework/filterform.h"
#include "report_framework/queryreport.h"
#include "report_framework/records.h"
#include "report_framework/reportdefs.h"

namespace salesrpt {

using namespace rpt::defs;

// The text hook: texts pass unchanged.
std::string GetLocalText(std::string_view text);

// Appends a sales ColumnRecord to the current column list: FColCaption,
// FHeadSecond, FColType, FColName, FVisible (16-bit 1 or 0), FWidth (double),
// FShowTime; the edition mask is accepted and ignored.
void AddColumn(const std::string& caption, const std::string& headSecond, const std::string& colType,
               const std::string& colName, bool visible, int32_t appTypeMask = 7, double width = 0,
               bool showTime = false);
// Adds the columns of a table whose conditions hold, as sales records.
void AddColumns(std::span<const ColumnDef> columns, Run& run);

// The filter-summary lines of a sales, member or purchase report; sets
// "ShowInPreview" 1 in prop (made when null). Never raises.
VectorPtr BuildFilterHeader(const DictPtr& filter, DictPtr& prop);

// The number of levels of the item classes (class 4: the goods' categories,
// from t_icitem_cls); 1 for every other class.
int16_t GetMaxItemClassLevel(int32_t classID);

// The data server of the sales reports.
inline constexpr const char* kSaleDataServer = "QELMSaleRpt.GLData";

struct SalesReportDef {
    int32_t rptID;
    const char* className;                   // "Rpt10301"
    const char* title;                       // the "Name" property
    int32_t priceRightID;                    // AccessCheck(22, id, 1024) before the columns; 0 none
    std::span<const ColumnDef> columns;
    std::span<const PropertyDef> properties; // after "Name"
    bool multiLevel = false;                 // "MultiLevel" 1: RptProperty 6 and EnableSort False
    const char* dataServer = kSaleDataServer;
    int32_t priceRightType = 22;             // the object type of the price right (purchase: 21)
};

class SalesReport : public rpt::QueryReport {
public:
    explicit SalesReport(const SalesReportDef& def);
    ~SalesReport() override;

    com::Variant SetRptProperty(DictPtr& m_Property) override;

    const SalesReportDef& Def() const { return def_; }

protected:
    // Columns of the report's own code, added after the column table.
    virtual void MoreColumns(Run& run) { (void)run; }
    // The price right, asked before any column.
    void BeforeColumns(Run& run) override;
    void Columns(Run& run) override;
    // The sales filter-summary lines.
    VectorPtr TitleLines(DictPtr& dctProperty) override;
    // The dates of the title as CStr reads them (a Null date raises).
    std::string TitleDate(const com::Variant& date) const override { return date.ToString(); }

private:
    const SalesReportDef& def_;
};

// Conditions of the sales column tables: the summary ("MultiLevel" true)
// and the detail layout, and the grouping ("GroupBy").
bool Summary(Run& run);
bool Detail(Run& run);
// The summary grouped by "GroupBy" value G.
template <int32_t G>
bool SummaryGroup(Run& run) { return Summary(run) && run.Item("GroupBy") == G; }
// The summary's goods block: the groupings 0 to 4 (not 5, two subjects).
bool SummaryItemBlock(Run& run);
// The summary and detail layouts with and without a price right
// (AccessCheck(Type, ID, 1024)).
template <int32_t Type, int32_t ID>
struct PriceLayouts {
    static bool Price(Run& r) { return r.Right(Type, ID, 1024); }
    static bool SumPrice(Run& r) { return Summary(r) && Price(r); }
    static bool SumNoPrice(Run& r) { return Summary(r) && !Price(r); }
    static bool DetPrice(Run& r) { return Detail(r) && Price(r); }
    static bool DetNoPrice(Run& r) { return Detail(r) && !Price(r); }
};
// The keys of the summary options that the order and bill forms write after
// their own.
inline constexpr std::array<KeyDef, 4> kSummaryKeys = {{
    {"GroupBy", KeyKind::Combo, -1, "cboGroup"},
    {"ShowSumOnly", KeyKind::Check, -1, "chkShowSumOnly"},
    {"MultiLevel", KeyKind::Check, -1, "chkMultiLevel"},
    {"Level", KeyKind::Combo, -1, "cboSumLevel"},
}};
// The display properties of a receivables or payables report, which is its
// own detail report.
template <int32_t ID, int32_t EnableSort = 1>
inline constexpr PropertyDef kLedgerProperties[] = {
    {PropertyDef::Int16, "RptProperty", 1},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", ID},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", EnableSort},
};
// "类别级次<Level + 1>$": the caption of a summary's item-class column.
std::string ClassLevelCaption(Run& run);

// The frame of the sales filter forms: the shared filter-form frame with the
// scheme control named as the sales forms name it, plus the summary rule of
// forms with a "分类汇总" box: with chkMultiLevel ticked the summary-only box
// and the grouping are enabled, the level list only for the grouping by item
// class (else back at its first entry); unticked, all three are disabled.
class SalesFilterForm : public rpt::FilterForm {
public:
    explicit SalesFilterForm(const rpt::FilterFormDef& def, bool groupClickRule = true);

    // The level list "1级" .. "<n>级", item data the list index.
    void FillLevels(int16_t n);
    void SetMultiLevelControls();

protected:
    void Form_Load() override;
    // Every list back at its first entry; dates, boxes and ticks stay.
    void ResetControls() override;
    // Called after the shared load; a form fills its own lists here.
    virtual void LoadLists() {}
};

}  // namespace salesrpt
