/*
 * Builds the dialog that lists a report's stored chart plans and lets the user open, delete,
 * create or change them. Plans are read and deleted through MRpt and listed and saved through the
 * store object, with RptID and TypeID as the key. m_Result carries one plan between the steps:
 * OpenPlan fills it from storage, RunWizard lets the user edit it, and SavePlan turns it back into
 * rows. Storage steps run inside Ignoring, so a vb::Error there shows no message and the dialog
 * stays usable.
 */
#include "viewer/dialogs/chartplans.h"

#include <cmath>

#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "viewer/dialogs/pictures.h"
#include "viewer/core/mrpt.h"
#include "viewer/core/viewerstate.h"
#include "viewer/dialogs/dlgcommon.h"

using com::Variant;

namespace viewer {

// Plans store the position in this list, so reordering or inserting names would change what
// existing plans mean. OpenPlan's remainder by 7 relies on there being seven names.
const std::vector<std::string>& ChartTypeNames() {
    static const std::vector<std::string> names = {"饼图", "三维饼图", "柱形图", "三维柱形图",
                                                   "折线图", "堆积图", "三维堆积图"};
    return names;
}

// True for 2 to 6, 8 to 12 and negative types; 0, 1, 7 and anything above 12 give false.
bool IsDataColumn(int32_t colType) {
    switch (colType) {
        case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 12: return true;
        default: return colType < 0;
    }
}

namespace {

constexpr const char* kStore = "TEVMCaculateRpt.Profile";

com::Ptr<ado::Recordset> AsRecordset(const Variant& v) { return com::QueryInterface<ado::Recordset>(v); }

}  // namespace

frmCustomChart::frmCustomChart() : Form("frmCustomChart") {
    Caption("图表反映报表");
    BorderStyle(ui::vbFixedDialog);
    StartUpPosition(ui::vbStartUpOwner);
    ClientSize(6300, 4080);
    ImageList1 = Add<ui::ImageList>("ImageList1");
    ImageList1->Add(PlanIcon(true), "CrossTab");
    ImageList1->Add(PlanIcon(false), "Sql");
    SSTab = Add<ui::SSTab>("SSTab");
    SSTab->Tabs(1);
    SSTab->TabCaption(0, "图表方案");
    SSTab->Move(120, 120, 6060, 3840);
    lvwProject = Add<ui::ListView>("lvwProject", {SSTab, 0});
    lvwProject->View(ui::lvwReport);
    lvwProject->FullRowSelect(true);
    lvwProject->LabelEdit(1);
    lvwProject->SmallIcons(ImageList1.get());
    lvwProject->AddColumn("方案名称", 2400);
    lvwProject->AddColumn("图表类型", 1560);
    lvwProject->Move(120, 480, 4260, 3240);
    cmdFun = Array<ui::CommandButton>("cmdFun");
    const char* captions[] = {"打开(&O)", "删除(&D)", "新建(&N)", "修改(&M)", "关闭(&C)"};
    // The position of a caption is the index cmdFun_Click switches on, so both must keep the same
    // order. Button 3 stands at 480 + 3 * 480 = 1920.
    for (int i = 0; i < 5; ++i) {
        auto* b = cmdFun.Add(i, {SSTab, 0});
        b->Caption(captions[i]);
        b->Move(4560, 480 + i * 480, 1320, 375);
    }
    cmdFun(0)->Default(true);
    cmdFun(4)->Cancel(true);
    cmdFun.On(&ui::CommandButton::Click, [this](int Index) { cmdFun_Click(Index); });
    lvwProject->DblClick = [this] { cmdFun_Click(0); };
}

void frmCustomChart::Form_Load() {
    auto options = trellis::Dictionary::New();
    options->Set("frmCustomChart_lvwProject_NeedMLColumnHeaders", true);
    LoadFormRes(*this, options);
    // Must exist before FillChartListView, which stores "Planlist" in it.
    m_Result = trellis::Dictionary::New();
    FillChartListView();
    // Closing the dialog without opening a plan leaves this False for the caller.
    m_Result->Set("OK", false);
}

void frmCustomChart::FillChartListView() {
    Ignoring([&] {
        Variant props = PropsStr(), rpt = RptID, type = TypeID;
        // The list is cleared after this call, so when the store raises an error the rows already
        // shown remain. An answer that is no recordset leaves an empty list and an empty
        // "Planlist".
        Variant list = com::Call(com::CreateObject(kStore), "GetChartList", com::ByRef(props), com::ByRef(rpt),
                                 com::ByRef(type));
        lvwProject->ClearItems();
        auto plans = trellis::Vector::New();
        m_Result->Set("Planlist", Variant(plans));
        auto rs = AsRecordset(list);
        if (!rs) return;
        for (; !rs->Eof(); rs->MoveNext()) {
            const std::string name = rs->Value("FPlan").ToString();
            auto item = lvwProject->AddItem(name, {}, 1);
            const double chart = vb::Val(rs->Value("FValue"));
            const auto& types = ChartTypeNames();
            // A whole number from 0 to 6 picks its name, so 2 shows 柱形图; values such as -1, 7 or
            // 2.5 show the first name instead of indexing outside the list.
            item->SubItems(1, chart >= 0 && chart < double(types.size()) && chart == std::floor(chart)
                                  ? types[size_t(chart)]
                                  : types[0]);
            auto entry = trellis::Dictionary::New();
            entry->Set("Plan", name);
            plans->Add(Variant(entry));
        }
    });
}

std::string frmCustomChart::Selected() const {
    auto item = lvwProject->SelectedItem();
    return item ? item->Text() : std::string();
}

void frmCustomChart::cmdFun_Click(int Index) {
    const bool chosen = bool(lvwProject->SelectedItem());
    switch (Index) {
        case 0:
            if (!chosen) return;
            OpenPlan();
            m_Result->Set("OK", true);
            Unload();
            break;
        case 1:
            if (chosen) DeletePlan();
            break;
        case 2: {
            // Finds the lowest free number: with 方案1 and 方案3 listed, the new plan is offered as
            // 方案2.
            int n = 1;
            while (lvwProject->FindItem("方案" + std::to_string(n))) ++n;
            m_Result->Set("Title", "方案" + std::to_string(n));
            if (RunWizard("New")) SavePlan();
            break;
        }
        case 3: {
            if (!chosen) return;
            // Taken before saving, because SavePlan rebuilds the list and moves the selection to
            // the new plan.
            const std::string old = Selected();
            // Loads the stored values into m_Result, so the wizard starts from the plan as it is.
            OpenPlan();
            if (!RunWizard("Change")) return;
            // The changed plan is stored first; the old one goes only once the
            // new one is safe and carries another name.
            if (SavePlan() && !com::SameName(m_Result->Item("Title").ToString(), old)) {
                Ignoring([&] { MRpt::DelChartPlan(RptID, TypeID, old); });
                const std::string title = m_Result->Item("Title").ToString();
                // The list still shows the deleted plan, so it is read again; that loses the
                // selection, which is then restored by title.
                FillChartListView();
                if (auto item = lvwProject->FindItem(title)) lvwProject->SelectedItem(item);
            }
            break;
        }
        case 4: Unload(); break;
    }
}

bool frmCustomChart::RunWizard(const std::string& func) {
    auto wizard = com::New<frmWizard>();
    wizard->ColInfo = ColInfo;
    m_Result->Set("Func", func);
    wizard->Result = m_Result;
    // The modal Show returns once the wizard has closed, so its "Yes" can be read straight after.
    wizard->Show(ui::vbModal);
    m_Result = wizard->Result;
    return m_Result->Item("Yes").ToBool();
}

void frmCustomChart::OpenPlan() {
    Ignoring([&] {
        const std::string name = Selected();
        Variant rs = MRpt::GetChartPlan(RptID, TypeID, name);
        m_Result->Set("Title", name);
        // The remainder keeps the index within the seven chart types: a stored "9" becomes 2, and
        // a plan without the key gets 0.
        m_Result->Set("Chart", int32_t(std::trunc(vb::Val(MRpt::GetPlanValue(rs, "Chart", "0")))) % 7);
        const int32_t columns = com::Get(ColInfo, "Count").ToLong();
        int32_t rowKey = int32_t(vb::Val(MRpt::GetPlanValue(rs, "RowKey", "1")));
        // The report may have fewer columns than when the plan was saved: with 5 columns a row key
        // of 6 falls back to 1, while 5 stays.
        m_Result->Set("RowKey", rowKey > columns ? 1 : rowKey);
        // The stored number is the reverse of the flag: "0" is True and other numbers are False.
        // SavePlan writes it the same way round.
        m_Result->Set("Series", vb::Val(MRpt::GetPlanValue(rs, "Series", "0")) == 0);
        const std::string selCol = MRpt::GetPlanValue(rs, "SelCol", std::string()).ToString();
        m_Result->Set("SelCol", selCol);
        auto cVec = trellis::Vector::New();
        const vb::Array numbers = vb::Split(selCol, ";");
        // Walks the columns, not the stored numbers, so "5;2" and "2;5" give the captions in the
        // same order. A stored number that no column carries is passed over.
        for (int32_t c = 1; c <= columns; ++c) {
            Variant col = ColInfo(c);
            for (const auto& n : numbers.items())
                if (vb::Val(n) == vb::Val(col("FColOrder"))) {
                    auto entry = trellis::Dictionary::New();
                    entry->Set("FTitle", col("FColCaption"));
                    cVec->Add(Variant(entry));
                }
        }
        m_Result->Set("cVec", Variant(cVec));
    });
}

void frmCustomChart::DeletePlan() {
    Ignoring([&] {
        if (lvwProject->ItemCount() == 0) return;
        MRpt::DelChartPlan(RptID, TypeID, Selected());
        FillChartListView();
        // List items count from 1; the first remaining plan becomes the selection.
        if (lvwProject->ItemCount() > 0) lvwProject->SelectedItem(lvwProject->Item(1));
    });
}

bool frmCustomChart::SavePlan() {
    bool saved = false;
    Ignoring([&] {
        m_PlanRows = trellis::Vector::New();
        const std::string title = m_Result->Item("Title").ToString();
        AddPlanRow(title, "Chart", m_Result->Item("Chart").ToString());
        AddPlanRow(title, "RowKey", m_Result->Item("RowKey").ToString());
        AddPlanRow(title, "Series", m_Result->Item("Series").ToBool() ? "0" : "1");
        AddPlanRow(title, "SelCol", m_Result->Item("SelCol").ToString());
        Variant props = PropsStr(), rows = Variant(m_PlanRows);
        com::Call(com::CreateObject(kStore), "SaveChartProfile", com::ByRef(props), com::ByRef(rows));
        // Set as soon as the store has accepted the rows, so a vb::Error while refreshing the list
        // still reports the plan as saved. Changing a plan depends on this result before it
        // deletes the old name.
        saved = true;
        FillChartListView();
        if (lvwProject->ItemCount() > 0)
            if (auto item = lvwProject->FindItem(title)) lvwProject->SelectedItem(item);
    });
    return saved;
}

// A plan is stored as one row per setting, and the report, category and plan name are repeated in
// each so that the rows belong together.
void frmCustomChart::AddPlanRow(const std::string& plan, const std::string& key, const std::string& value) {
    auto row = trellis::Dictionary::New();
    row->Set("RptID", RptID);
    row->Set("TypeID", TypeID);
    row->Set("Plan", plan);
    row->Set("Key", key);
    row->Set("Value", value);
    m_PlanRows->Add(Variant(row));
}

}  // namespace viewer
