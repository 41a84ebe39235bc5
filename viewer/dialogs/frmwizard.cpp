/*
 * Leads through three steps, plan name and chart type, then row key and series direction, then
 * data columns, and writes the answers to Result, which also brings an existing plan in. Form_Load
 * fills the lists and then calls LoadPlan, which selects the plan's values in them. Next and Back
 * change the step through ShowStep and set the navigation buttons to match. The lists show
 * captions but identify a column by its FColOrder, kept as item data. Finish stores those orders,
 * so LoadPlan can find the columns again.
 */
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "viewer/dialogs/chartplans.h"
#include "viewer/dialogs/pictures.h"
#include "viewer/dialogs/dlgcommon.h"

using com::Variant;

namespace viewer {

namespace {

// A name of 25 characters passes and one of 26 is refused. The message in CheckPlanName spells the
// number out, so the two must change together.
constexpr int kMaxPlanName = 25;

}  // namespace

frmWizard::frmWizard() : Form("frmWizard") {
    Caption("图表向导");
    BorderStyle(ui::vbFixedDialog);
    StartUpPosition(ui::vbStartUpOwner);
    ClientSize(6000, 4260);
    ilsChart = Add<ui::ImageList>("ilsChart");
    // Pictures are added in the order of ChartTypeNames, in which Form_Load also fills lstChart,
    // so an entry's position finds its sample.
    for (int i = 0; i < int(ChartTypeNames().size()); ++i) ilsChart->Add(ChartSample(i));

    fChart = Array<ui::Frame>("fChart");
    for (int i = 0; i < 3; ++i) fChart.Add(i)->Move(120, 60, 5760, 3420);

    lblPlan = Add<ui::Label>("lblPlan", fChart(0));
    lblPlan->Caption("方案名：");
    lblPlan->Move(240, 330, 1000, 255);
    txtPlan = Add<ui::TextBox>("txtPlan", fChart(0));
    txtPlan->Move(1260, 285, 2640, 315);
    lblChart = Add<ui::Label>("lblChart", fChart(0));
    lblChart->Caption("图表类型：");
    lblChart->Move(240, 780, 1200, 255);
    lstChart = Add<ui::ListBox>("lstChart", fChart(0));
    lstChart->Move(240, 1080, 2160, 2160);
    lblSample = Add<ui::Label>("lblSample", fChart(0));
    lblSample->Caption("示例：");
    lblSample->Move(2640, 780, 1000, 255);
    imgChart = Add<ui::Image>("imgChart", fChart(0));
    imgChart->Stretch(true);
    imgChart->BorderStyle(1);
    imgChart->Move(2640, 1080, 2880, 2160);

    lblRowKey = Add<ui::Label>("lblRowKey", fChart(1));
    lblRowKey->Caption("行关键字：");
    lblRowKey->Move(480, 600, 1200, 255);
    cboRowKey = Add<ui::ComboBox>("cboRowKey", fChart(1));
    cboRowKey->Style(ui::vbComboDropdownList);
    cboRowKey->Move(1800, 555, 2880, 315);
    lblSeries = Add<ui::Label>("lblSeries", fChart(1));
    lblSeries->Caption("系列产生在：");
    lblSeries->Move(480, 1320, 1300, 255);
    OptSerial = Array<ui::OptionButton>("OptSerial");
    OptSerial.Add(0, fChart(1))->Caption("行");
    OptSerial(0)->Move(1800, 1290, 1000, 315);
    OptSerial(0)->Value(true);
    OptSerial.Add(1, fChart(1))->Caption("列");
    OptSerial(1)->Move(2900, 1290, 1000, 315);

    lblColumns = Add<ui::Label>("lblColumns", fChart(2));
    lblColumns->Caption("请选择数据列：");
    lblColumns->Move(240, 300, 2000, 255);
    lstSource = Add<ui::ListBox>("lstSource", fChart(2));
    lstSource->Move(240, 600, 2280, 2640);
    lstTarget = Add<ui::ListBox>("lstTarget", fChart(2));
    lstTarget->Move(3240, 600, 2280, 2640);
    cmdSelect = Array<ui::CommandButton>("cmdSelect");
    cmdSelect.Add(0, fChart(2))->Caption(">>");
    cmdSelect(0)->Move(2640, 1320, 480, 375);
    cmdSelect.Add(1, fChart(2))->Caption("<<");
    cmdSelect(1)->Move(2640, 1860, 480, 375);

    picNav = Add<ui::PictureBox>("picNav");
    picNav->BorderStyle(0);
    picNav->Move(0, 3600, 6000, 660);
    cmdNav = Array<ui::CommandButton>("cmdNav");
    const char* captions[] = {"(&C)取消", "< (&B)上一步", "(&N)下一步 >", "(&F)完成"};
    // The indexes start at 1, and the click handler below relies on them: 1 cancels, 2 goes back,
    // 3 goes on and 4 finishes.
    for (int i = 1; i <= 4; ++i) {
        auto* b = cmdNav.Add(i, picNav);
        b->Caption(captions[i - 1]);
        // Cancel stands apart at 120. The others start at 1560, 3030 and 4500, which leaves 120
        // between buttons 1350 wide.
        b->Move(i == 1 ? 120 : 1560 + (i - 2) * 1470, 150, 1350, 375);
    }
    cmdNav(1)->Cancel(true);

    // Quotes go first and outer blanks second, so "'A'B " becomes "AB". The text is written back
    // only when it differs, so a Change raised by that write finds nothing more to do.
    txtPlan->Change = [this] {
        const std::string clean = vb::Trim(vb::Replace(txtPlan->Text(), "'", ""));
        if (clean != txtPlan->Text()) txtPlan->Text(clean);
    };
    lstChart->Click = [this] {
        // The list counts from 0 and the image list from 1, so entry 2 shows picture 3. An index
        // of -1 means that nothing is selected.
        if (lstChart->ListIndex() >= 0) imgChart->Picture(ilsChart->Item(lstChart->ListIndex() + 1));
    };
    lstSource->DblClick = [this] { MoveColumn(*lstSource, *lstTarget); };
    lstTarget->DblClick = [this] { MoveColumn(*lstTarget, *lstSource); };
    cmdSelect.On(&ui::CommandButton::Click, [this](int Index) {
        if (Index == 0) MoveColumn(*lstSource, *lstTarget);
        else MoveColumn(*lstTarget, *lstSource);
    });
    cmdNav.On(&ui::CommandButton::Click, [this](int Index) {
        switch (Index) {
            case 1: Unload(); break;
            case 2: Back(); break;
            case 3: Next(); break;
            case 4: Finish(); break;
        }
    });
}

void frmWizard::Form_Load() {
    LoadFormRes(*this);
    // Maps each caption to its column order; Finish uses it to turn the chosen row key back into a
    // number.
    m_Orders = trellis::Dictionary::New();
    // Stays false unless Finish runs, so leaving the wizard in another way reads as a cancel.
    Result->Set("Yes", false);
    for (const auto& name : ChartTypeNames()) lstChart->AddItem(name);
    cmdNav(2)->Enabled(false);
    cmdNav(4)->Enabled(false);
    ShowStep(0);
    const int32_t columns = com::Get(ColInfo, "Count").ToLong();
    for (int32_t c = 1; c <= columns; ++c) {
        Variant col = ColInfo(c);
        m_Orders->Set(col("FColCaption").ToString(), col("FColOrder"));
        // The columns split here: those without data can be the row key, while LoadPlan offers the
        // data columns in the last step.
        if (!IsDataColumn(col("FColType").ToLong())) {
            cboRowKey->AddItem(col("FColCaption").ToString());
            cboRowKey->ItemData(cboRowKey->NewIndex(), col("FColOrder").ToLong());
        }
    }
    txtPlan->Text(Result->Item("Title").ToString());
    // Must come after the loops above, since it selects entries in lstChart and cboRowKey by
    // position.
    LoadPlan();
}

// A new plan gets the first chart type, the first row key and series by row; any other is restored
// from Result. An error on the way is swallowed, and what was set before it stays.
void frmWizard::LoadPlan() {
    const int32_t columns = com::Get(ColInfo, "Count").ToLong();
    auto fillColumns = [&] {
        lstSource->Clear();
        lstTarget->Clear();
        for (int32_t c = 1; c <= columns; ++c) {
            Variant col = ColInfo(c);
            if (!IsDataColumn(col("FColType").ToLong())) continue;
            lstSource->AddItem(col("FColCaption").ToString());
            lstSource->ItemData(lstSource->NewIndex(), col("FColOrder").ToLong());
        }
    };
    try {
        if (Result->Item("Func").ToString() == "New") {
            lstChart->ListIndex(0);
            if (cboRowKey->ListCount() > 0) cboRowKey->ListIndex(0);
            OptSerial(0)->Value(true);
            fillColumns();
        } else {
            lstChart->ListIndex(Result->Item("Chart").ToLong());
            // RowKey holds a column order, so the column is found first and its caption then
            // sought in the combo. If either search fails, entry 0 is selected.
            int entry = 0;
            for (int32_t c = 1; c <= columns; ++c) {
                Variant col = ColInfo(c);
                if (col("FColOrder").ToLong() != Result->Item("RowKey").ToLong()) continue;
                for (int i = 0; i < cboRowKey->ListCount(); ++i)
                    if (cboRowKey->List(i) == col("FColCaption").ToString()) {
                        entry = i;
                        break;
                    }
                break;
            }
            if (cboRowKey->ListCount() > 0) cboRowKey->ListIndex(entry);
            // Button 0 stands for a true Series and button 1 for false, the same coding Finish
            // writes.
            OptSerial(Result->Item("Series").ToBool() ? 0 : 1)->Value(true);
            fillColumns();
            const vb::Array numbers = vb::Split(Result->Item("SelCol").ToString(), ";");
            // With "3;5" the entries whose item data is 3 and 5 move to the target list. A number
            // that matches no entry is skipped. The inner loop must stop after RemoveItem, because
            // the later entries have moved up by one.
            for (const auto& n : numbers.items()) {
                for (int i = 0; i < lstSource->ListCount(); ++i) {
                    if (double(lstSource->ItemData(i)) != vb::Val(n)) continue;
                    lstTarget->AddItem(lstSource->List(i));
                    lstTarget->ItemData(lstTarget->NewIndex(), lstSource->ItemData(i));
                    lstSource->RemoveItem(i);
                    break;
                }
            }
        }
        // MoveColumn acts on the selected entry, so each list that has entries starts with its
        // first one selected.
        for (auto* list : {lstSource.get(), lstTarget.get()})
            if (list->ListCount() > 0) list->ListIndex(0);
    } catch (const vb::Error&) {
    }
}

// Returns True when the name can be used; otherwise it shows the reason and puts the focus back on
// the box. The plan's own Title is exempt, so an edited plan can keep its name. When PlanList is
// not a Vector, names are not compared.
bool frmWizard::CheckPlanName() {
    try {
        const std::string name = txtPlan->Text();
        std::string message;
        if (name.empty()) {
            message = "方案名不能为空！";
        } else if (vb::Len(name) > kMaxPlanName) {
            message = "方案名的最大长度为25！";
        } else if (auto plans = com::QueryInterface<trellis::Vector>(Result->Item("PlanList"))) {
            for (const auto& p : plans->items())
                if (p("Plan").ToString() == name && name != Result->Item("Title").ToString())
                    message = "方案名" + name + "已经存在";
        }
        if (message.empty()) return true;
        Prompt(message);
        txtPlan->SetFocus();
        return false;
    } catch (const vb::Error&) {
        // An error while the plans are read counts as a pass, so it does not hold the user on the
        // first step.
        return true;
    }
}

// The three frames lie on the same spot, so exactly one may be visible. The callers keep step
// between 0 and 2.
void frmWizard::ShowStep(int step) {
    for (int i = 0; i < 3; ++i) fChart(i)->Visible(i == step);
    m_Step = step;
}

void frmWizard::Next() {
    if (m_Step >= 2) return;
    // The name is checked only on leaving the first step. Finish does not check it again and
    // relies on its button being off until the last step.
    if (m_Step == 0 && !CheckPlanName()) return;
    ShowStep(m_Step + 1);
    cmdNav(2)->Enabled(true);
    if (m_Step == 2) {
        cmdNav(3)->Enabled(false);
        // Finishing needs at least one chosen column; MoveColumn keeps this state up to date
        // afterwards.
        cmdNav(4)->Enabled(lstTarget->ListCount() > 0);
    }
}

void frmWizard::Back() {
    if (m_Step <= 0) return;
    // Must be read before ShowStep, which overwrites m_Step.
    const bool leavingLast = m_Step == 2;
    ShowStep(m_Step - 1);
    if (m_Step == 0) cmdNav(2)->Enabled(false);
    if (leavingLast) {
        cmdNav(3)->Enabled(true);
        cmdNav(4)->Enabled(false);
    }
}

// The entry goes before the first entry of the other list with a greater
// column order, so both lists stay in column order.
void frmWizard::MoveColumn(ui::ListBox& from, ui::ListBox& to) {
    const int i = from.ListIndex();
    if (i < 0) return;
    const std::string caption = from.List(i);
    const int32_t order = from.ItemData(i);
    // Starts at the end, for the case that no entry has a greater order. Moving order 4 into a
    // list of 2, 5 and 9 stops at position 1 and gives 2, 4, 5, 9.
    int at = to.ListCount();
    for (int j = 0; j < to.ListCount(); ++j)
        if (to.ItemData(j) > order) {
            at = j;
            break;
        }
    // Taken before the insertion, after which the count is at least 1.
    const bool wasEmpty = to.ListCount() == 0;
    to.AddItem(caption, at);
    to.ItemData(at, order);
    from.RemoveItem(i);
    // The index now names the entry after the removed one, so repeated clicks walk down the list.
    // If the last of three entries (index 2) was removed, the selection falls back to index 1.
    if (from.ListCount() > 0) from.ListIndex(i < from.ListCount() ? i : from.ListCount() - 1);
    if (wasEmpty) to.ListIndex(0);
    cmdNav(4)->Enabled(lstTarget->ListCount() > 0);
}

// Orders 3, 5 and 9 give "3;5;9", the form that LoadPlan splits again; an empty list gives "".
std::string frmWizard::GetSelectedColumns() const {
    std::string joined;
    for (int i = 0; i < lstTarget->ListCount(); ++i) {
        if (i > 0) joined += ';';
        joined += std::to_string(lstTarget->ItemData(i));
    }
    return joined;
}

// Each value is set in its own Ignoring call, so that one that fails does not keep the others from
// being stored.
void frmWizard::Finish() {
    Result->Set("Yes", true);
    Ignoring([&] { Result->Set("Title", txtPlan->Text()); });
    Ignoring([&] { Result->Set("Chart", lstChart->ListIndex()); });
    Ignoring([&] {
        Variant order;
        // The raise skips the Set below, so a caption without a known order leaves the previous
        // RowKey in place.
        if (!m_Orders->Lookup(cboRowKey->Text(), &order)) vb::Raise(vb::errInvalidProcedureCall);
        Result->Set("RowKey", order);
    });
    Ignoring([&] { Result->Set("Series", OptSerial(0)->Value()); });
    Ignoring([&] { Result->Set("SelCol", GetSelectedColumns()); });
    Unload();
}

}  // namespace viewer
