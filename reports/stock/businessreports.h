#pragma once
// The stock component's movement, price, profit and business reports:
// 10412 goods receipt and issue summary, 10413 its detail, 10415 goods price
// information, 10416 gross profit per bill, 10418 slow-moving and dead stock,
// 10419 daily business overview, 10420 goods overstock and shortage, 10421
// goods business daily.
//
// They share the stock report shape (StockReport with a ReportDef). Two of
// them run branch by branch: before the query they list the branches of the
// filter's branch range (a combined item 90 "所含店综合" in front when there
// is more than one), and every run, also after the caller moves to another
// branch, sends the branch shown as the filter's "BranchID".
#include <array>

#include "report_framework/component.h"
#include "reports/stock/stockform.h"
#include "reports/stock/stockreport.h"

namespace ui::small { class InputTool; }

namespace stockrpt {

// The properties of a report that runs once for its filter, in this order.
constexpr std::array<PropertyDef, 6> OneRunProperties(const char* title, int16_t frozenColumns, int16_t detailRptID,
                                                      bool enableSort) {
    return {{
        {PropertyDef::Text, "Name", 0, title},
        {PropertyDef::Int16, "RptProperty", 6},
        {PropertyDef::Int16, "FrozenColumn", frozenColumns},
        {PropertyDef::Int16, "DetailRptID", detailRptID},
        {PropertyDef::Bool, "HasDefaultFilterOption", 1},
        {PropertyDef::Bool, "EnableSort", enableSort ? 1 : 0},
    }};
}

inline bool AtHeadOffice(Run& run) { return !run.AtBranch(); }

extern const ReportDef kRpt10412, kRpt10413, kRpt10415, kRpt10416, kRpt10418, kRpt10419, kRpt10420, kRpt10421;

// A report that runs for one item of a list: the current item travels to the
// procedure as "BranchID" when it is 1 or more.
class ItemReport : public StockReport {
public:
    using StockReport::StockReport;

protected:
    com::Variant QueryRows(const com::Variant& data) override;
};

// A report that runs branch by branch over the top-level stock places of the
// filter's branch range.
class BranchListReport : public ItemReport {
public:
    using ItemReport::ItemReport;
    ~BranchListReport() override;

    // The branch list: FItemID, FNumber, FName of the branches in the range,
    // with the combined item in front when there are two or more. Range
    // values are quoted, so a typed apostrophe stays inside its literal.
    static std::string BranchListSql(const std::string& beginNumber, const std::string& endNumber);
    // The combined item of the branch list.
    static constexpr int32_t kCombinedItem = 90;

    void BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) override;
    com::Variant GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, com::Variant& m_Rs,
                            DictPtr& m_Result) override;
    com::Variant GetReportData(com::Ptr<rpt::Bar>& m_ProgBar, com::Variant& m_RsItem, DictPtr& m_Result) override;

protected:
    // Where the new list stands before the first run: its first row, or (the
    // detail report) the branch that the drill-down names.
    virtual void Position(const com::Variant& list);

    DictPtr m_dctItemName;   // branch names by the decimal text of their item id

private:
    bool m_bNoItems = false;   // the range holds no branch: the run reports "没有数据!"
};

using Rpt10412 = rpt::Defined<BranchListReport, kRpt10412>;

// The detail opens on the branch a drill-down names ("FBranchShopID").
class Rpt10413 : public BranchListReport {
public:
    Rpt10413() : BranchListReport(kRpt10413) {}

protected:
    void Position(const com::Variant& list) override;
};

// Prices by the system profile's branch settings and one column per member type.
class Rpt10415 : public StockReport {
public:
    Rpt10415() : StockReport(kRpt10415) {}

protected:
    void MoreColumns(Run& run) override;
    // The data object gets the application context's text.
    com::Variant QueryRows(const com::Variant& data) override;
};

using Rpt10416 = rpt::Defined<StockReport, kRpt10416>;

using Rpt10418 = rpt::Defined<StockReport, kRpt10418>;

// The amount columns follow "OtherInOut".
class Rpt10419 : public StockReport {
public:
    Rpt10419() : StockReport(kRpt10419) {}

protected:
    void MoreColumns(Run& run) override;
};

using Rpt10420 = rpt::Defined<ItemReport, kRpt10420>;

// The identifying columns follow "GroupBy".
class Rpt10421 : public StockReport {
public:
    Rpt10421() : StockReport(kRpt10421) {}

protected:
    void MoreColumns(Run& run) override;
};

// ---------------------------------------------------------------- filter forms

extern const FormDef kFilter10412, kFilter10413, kFilter10415, kFilter10416, kFilter10418, kFilter10419,
    kFilter10420, kFilter10421;

// The receipt and issue forms tell the procedure whether they ran at a branch.
class MovementFilterForm : public StockFilterForm {
public:
    using StockFilterForm::StockFilterForm;

protected:
    void SaveCustomKey(trellis::Dictionary& dict, const KeyDef& k) override;
};

// The summary's level base: goods, warehouse, supplier or goods class, with
// the display level of the goods class.
class frmFilter10412 : public MovementFilterForm {
public:
    frmFilter10412();

protected:
    void Form_Load() override;
    void LoadScheme(trellis::Dictionary& dict) override;
    void FillLevelBaseCombo() override;
    int32_t ClassLevelBase() const override { return 4; }
};

using frmFilter10413 = rpt::Defined<MovementFilterForm, kFilter10413>;

using frmFilter10415 = rpt::Defined<StockFilterForm, kFilter10415>;

// Which bills: all, wholesale or retail.
class frmFilter10416 : public StockFilterForm {
public:
    frmFilter10416();
    com::Ptr<ui::Frame> fraGroup;
    com::Ptr<ui::ComboBox> cboInClude;

protected:
    void Form_Load() override;
    void ResetControls() override;
};

// The two analyses read as sentences: "在最近" N "天，销量小于等于" X
// "的商品为滞销商品", and "在最近" N "天没有购销业务发生的商品为呆滞商品".
class frmFilter10418 : public StockFilterForm {
public:
    frmFilter10418();
    ~frmFilter10418() override;
    com::Ptr<ui::Frame> fraGoodsType;
    com::Ptr<ui::OptionButton> optSale, optPur;
    com::Ptr<ui::small::IntText3D> SaleDay, PurDay;
    com::Ptr<ui::small::InputTool> SaleCount;

protected:
    void Form_Load() override;
    void ResetControls() override {}
    void SaveScheme(trellis::Dictionary& dict) override;
    void LoadScheme(trellis::Dictionary& dict) override;
};

class frmFilter10419 : public StockFilterForm {
public:
    frmFilter10419();

protected:
    void Form_Load() override;
    void SaveCustomKey(trellis::Dictionary& dict, const KeyDef& k) override;
    void LoadCustomKey(trellis::Dictionary& dict, const KeyDef& k) override;
};

// Which goods: all, shortage only or overstock only.
class frmFilter10420 : public StockFilterForm {
public:
    frmFilter10420();
    com::Ptr<ui::Frame> Frame1;
    com::Ptr<ui::OptionButton> OpAll, OpShortage, OpStorage;

protected:
    void SaveCustomKey(trellis::Dictionary& dict, const KeyDef& k) override;
    void LoadCustomKey(trellis::Dictionary& dict, const KeyDef& k) override;
};

// Grouped by goods or, at head office, by branch.
class frmFilter10421 : public StockFilterForm {
public:
    frmFilter10421();
    com::Ptr<ui::Frame> Frame1;
    com::Ptr<ui::ComboBox> cboGroupBy;
    com::Ptr<ui::CheckBox> chkSumOnly;

protected:
    void Form_Load() override;
    void SaveCustomKey(trellis::Dictionary& dict, const KeyDef& k) override;
    void LoadCustomKey(trellis::Dictionary& dict, const KeyDef& k) override;
};

}  // namespace stockrpt
