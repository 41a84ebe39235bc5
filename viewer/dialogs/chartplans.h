#pragma once
// The chart plans of a report grid: frmCustomChart lists the plans stored
// for the report and opens, deletes, creates and changes them; frmWizard is
// the three-step wizard that creates and changes one (name and chart type,
// row key and series direction, data columns). Both work on one plan
// dictionary (frmCustomChart::m_Result).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace viewer {

// The chart types in the wizard's list order; the index is what is stored.
const std::vector<std::string>& ChartTypeNames();
// A data column (drawn as values) rather than a row-key column.
bool IsDataColumn(int32_t colType);

class frmCustomChart : public ui::Form {
public:
    frmCustomChart();

    int32_t RptID = 0;    // the report list object's report id
    int32_t TypeID = 0;   // its report category
    com::Variant ColInfo;   // ICList.GetColInfo: FColCaption, FColOrder, FColType per column
    // The plan dictionary: "OK", and for an opened plan "Title", "Chart",
    // "RowKey", "Series", "SelCol" and "cVec"; "Planlist" the listed plans.
    com::Ptr<trellis::Dictionary> m_Result;

    // Lists the stored plans of the report (and keeps their names under "Planlist").
    void FillChartListView();

    com::Ptr<ui::ImageList> ImageList1;
    com::Ptr<ui::SSTab> SSTab;
    com::Ptr<ui::ListView> lvwProject;
    ui::ControlArray<ui::CommandButton> cmdFun;   // 0 打开, 1 删除, 2 新建, 3 修改, 4 关闭

private:
    void Form_Load() override;
    void cmdFun_Click(int Index);
    std::string Selected() const;
    void OpenPlan();
    void DeletePlan();
    bool SavePlan();
    void AddPlanRow(const std::string& plan, const std::string& key, const std::string& value);
    bool RunWizard(const std::string& func);
    com::Ptr<trellis::Vector> m_PlanRows;
};

class frmWizard : public ui::Form {
public:
    frmWizard();

    com::Variant ColInfo;
    // The plan dictionary, edited in place; "Yes" True once finished.
    com::Ptr<trellis::Dictionary> Result;

    ui::ControlArray<ui::Frame> fChart;
    com::Ptr<ui::PictureBox> picNav;
    ui::ControlArray<ui::CommandButton> cmdNav;   // 1 取消, 2 上一步, 3 下一步, 4 完成
    com::Ptr<ui::Label> lblPlan, lblChart, lblSample, lblRowKey, lblSeries, lblColumns;
    com::Ptr<ui::TextBox> txtPlan;
    com::Ptr<ui::ListBox> lstChart, lstSource, lstTarget;   // column lists: item data = column order
    com::Ptr<ui::Image> imgChart;
    com::Ptr<ui::ImageList> ilsChart;
    com::Ptr<ui::ComboBox> cboRowKey;
    ui::ControlArray<ui::OptionButton> OptSerial;   // 0 行, 1 列
    ui::ControlArray<ui::CommandButton> cmdSelect;   // 0 >>, 1 <<

    int Step() const { return m_Step; }

private:
    void Form_Load() override;
    void LoadPlan();
    bool CheckPlanName();
    void ShowStep(int step);
    void Next();
    void Back();
    void MoveColumn(ui::ListBox& from, ui::ListBox& to);
    void Finish();
    std::string GetSelectedColumns() const;
    int m_Step = 0;
    com::Ptr<trellis::Dictionary> m_Orders;   // column caption -> column order
};

}  // namespace viewer
