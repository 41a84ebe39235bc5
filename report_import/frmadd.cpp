/*
 * Builds the maintenance form and links its controls to the import, listing and edition objects.
 * The constructor only creates controls and attaches handlers; loading opens the account
 * connection, prepares the definition tables, hands the combo boxes and the grid to the objects
 * that fill them, and does the first refresh. The handlers pass what the controls hold to one of
 * these objects, and once the work is done the lists are reloaded from the database. The
 * connection lives in State(), is reached through modBasic::Cn(), and is closed on unload.
 */
#include "report_import/frmadd.h"

#include "platform/ado/ado.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "report_import/clsinitreport.h"
#include "report_import/modbasic.h"
#include "viewer/core/modreportpublic.h"

namespace report_import {

void ClsLyrReport::FillRptComboBox() {
    if (!combo_) return;
    auto rs = modBasic::Cn().Execute("select FRepKey,FRepName from T_RepList order by FRepKey");
    // Cleared only after the query has run, so a failing query leaves the old entries in place.
    combo_->Clear();
    // The 100 spaces push the key out of sight to the right, while cmdSave_Click can still cut it
    // from the text. A report "Sales" with key "R01" becomes "Sales", 100 spaces and "|R01".
    for (; !rs->Eof(); rs->MoveNext())
        combo_->AddItem(rs->Value("FRepName").Str() + std::string(100, ' ') + "|" + rs->Value("FRepKey").Str());
}

frmAdd::frmAdd() : Form("frmAdd") {
    Caption("自定义报表维护");
    BorderStyle(ui::vbFixedSingle);
    MinButton(false);
    MaxButton(false);
    StartUpPosition(ui::vbStartUpScreen);
    ClientSize(9180, 6240);
    FontName("宋体");
    FontSize(9);

    SSTab1 = Add<ui::SSTab>("SSTab1");
    SSTab1->Move(120, 150, 8985, 6015);
    SSTab1->Tabs(1);
    SSTab1->TabCaption(0, "自定义报表");
    const ui::Where tab(SSTab1, 0);

    auto button = [](ui::CommandButton* b, int left, int top, const char* caption) {
        b->Move(left, top, 1260, 330);
        b->Caption(caption);
        b->FontName("宋体");
        b->FontSize(9);
    };
    auto frame = [&](const char* name, int l, int t, int w, int h, const char* caption) {
        auto f = Add<ui::Frame>(name, tab);
        f->Move(l, t, w, h);
        f->Caption(caption);
        f->FontName("宋体");
        f->FontSize(9);
        return f;
    };

    fraTable = frame("fraTable", 120, 360, 8715, 1095, "");
    lblLabels = Array<ui::Label>("lblLabels");
    ui::Label* path = lblLabels.Add(3, fraTable);
    path->Move(120, 480);
    path->AutoSize(true);
    path->Caption("导入文件路径:");
    txtAIS = Add<ui::TextBox>("txtAIS", fraTable);
    txtAIS->Move(1290, 420, 5355, 345);
    cmdOpen = Add<ui::CommandButton>("cmdOpen", fraTable);
    cmdOpen->Move(6630, 420, 345, 345);
    cmdOpen->Caption("...");
    CmdImport = Add<ui::CommandButton>("CmdImport", fraTable);
    button(CmdImport.get(), 7350, 420, "导入(&I)");
    dlgX = Add<ui::CommonDialog>("dlgX", fraTable);
    lblCaption = Add<ui::Label>("lblCaption", fraTable);
    lblCaption->Move(390, 720, 2835, 255);
    lblCaption->Caption("");

    fraAddRpt = frame("fraAddRpt", 150, 1530, 7095, 1185, "添加报表");
    Label1 = Add<ui::Label>("Label1", fraAddRpt);
    Label1->Move(480, 300, 2715, 255);
    Label1->Caption("已导入TEV系统的自定义报表:");
    RptCbo = Add<ui::ComboBox>("RptCbo", fraAddRpt);
    // Style 2 is the drop-down list: the user can pick but not type, so the text is one of the
    // entries built by FillRptComboBox.
    RptCbo->Style(2);
    RptCbo->Move(480, 630, 2685, 300);
    Label2 = Add<ui::Label>("Label2", fraAddRpt);
    Label2->Move(4140, 300, 2325, 285);
    Label2->Caption("加入TEV系统模块:");
    MdlCbo = Add<ui::ComboBox>("MdlCbo", fraAddRpt);
    MdlCbo->Style(2);
    MdlCbo->Move(4140, 630, 2415, 300);

    cmdSave = Add<ui::CommandButton>("cmdSave", tab);
    button(cmdSave.get(), 7470, 1620, "添加(&S)");
    cmdRefresh = Add<ui::CommandButton>("cmdRefresh", tab);
    button(cmdRefresh.get(), 7470, 2130, "刷新(&R)");

    fraList = frame("fraList", 150, 2880, 7095, 3015, "已添加的自定义报表");
    fpReport = Add<ui::vaSpread>("fpReport", fraList);
    fpReport->Move(180, 240, 6765, 2655);

    cmdDelete = Array<ui::CommandButton>("cmdDelete");
    cmdDelete.On(&ui::CommandButton::Click, [this](int index) { cmdDelete_Click(index); });
    // The array index goes unchanged through cmdDelete_Click to DeleteReport, so 0 must stay the
    // menu-only button and 1 the complete deletion.
    button(cmdDelete.Add(0, tab), 7470, 4470, "删除(&D)");
    button(cmdDelete.Add(1, tab), 7470, 4980, "彻底删除(&C)");
    cmdExit = Add<ui::CommandButton>("cmdExit", tab);
    button(cmdExit.get(), 7470, 5490, "退出(&E)");

    CmdImport->Click = [this] { CmdImport_Click(); };
    cmdSave->Click = [this] { cmdSave_Click(); };
    cmdRefresh->Click = [this] { cmdRefresh_Click(); };
    cmdExit->Click = [this] { Unload(); };
    // import_ exists only from Form_Load to Form_Unload, so this handler relies on the form being
    // loaded.
    cmdOpen->Click = [this] { txtAIS->Text(import_->FileName()); };
}

frmAdd::~frmAdd() = default;

// An empty sConnStr keeps the text already in State(), which is how Form_Load calls it; other text
// replaces it for later users too.
bool frmAdd::Init(const std::string& sConnStr) {
    ImportState& s = State();
    if (!sConnStr.empty()) s.connText = sConnStr;
    // Must come before ClsInitReport: without "ConnectString=" in the text this yields no
    // connection, and modBasic::Cn() on the next line then raises error 3704.
    s.cn = modBasic::OpenAccountConnection();
    ClsInitReport init(modBasic::Cn());
    if (!init.IsUsingLYRReport()) init.InitReport();
    lyr_ = std::make_unique<ClsLyrReport>();
    lyr_->RptCbo(RptCbo.get());
    edition_ = MakeEdition(s.edition);
    // Edition numbers other than 0, 1 and 2 give no object. The form still lists the imported
    // reports, but adding and deleting then change nothing.
    if (edition_) {
        edition_->fpReport(fpReport.get());
        edition_->MdlCbo(MdlCbo.get());
    }
    return true;
}

bool frmAdd::HasChanged() const { return State().changed; }

// Init comes first because the refresh needs its connection and lyr_. The grid is laid out before
// the refresh, which has the edition object fill it.
void frmAdd::Form_Load() {
    Init("");
    SetUpGrid();
    import_ = com::New<clsImport>();
    import_->m_dlgX = vb::Variant(static_cast<com::Object*>(dlgX.get()));
    cmdRefresh_Click();
}

void frmAdd::Form_Unload(int&) {
    // Also empties the shared pointer, so modBasic::Cn() raises until Init has opened a new
    // connection.
    modBasic::CloseConnection(State().cn);
    import_ = {};
}

void frmAdd::SetUpGrid() {
    ui::vaSpread& g = *fpReport;
    // The common look of the component's grids.
    com::Let(vb::Variant(static_cast<com::Object*>(&g)), "DisplayRowHeaders", vb::Variant(true));
    g.SetRowHeight(0, 22);
    g.SetText(0, 0, "序号");
    g.SetMaxCols(5);
    g.SetMaxRows(20);
    const double widths[] = {25, 15, 1, 1, 1};
    for (int c = 1; c <= 5; ++c) g.SetColWidth(c, widths[c - 1]);
    const char* headers[] = {"报表名称", "所属模块", "MDLID", "MDLINDEX", "ID"};
    for (int c = 1; c <= 5; ++c) g.SetText(c, 0, headers[c - 1]);
    // Columns 3 to 5 hold the ids behind a row, not text for the user. Row -1 addresses the whole
    // column, so the hiding applies to all its rows.
    for (int c = 3; c <= 5; ++c) {
        g.SetAddress(c, -1);
        g.SetColHidden(true);
    }
    // Every cell read only.
    g.SetAddress(-1, -1);
    g.SetLock(true);
}

void frmAdd::CmdImport_Click() {
    try {
        import_->m_filepath = vb::Trim(txtAIS->Text());
        if (import_->CheckData()) {
            std::string product, appCode, conn, rptID;
            if (import_->ImportFile(product, appCode, conn, rptID)) {
                modBasic::ShowMsg("导入数据成功！");
                cmdRefresh_Click();
            }
        } else if (txtAIS->Enabled() && txtAIS->Visible()) {
            // A disabled or hidden control cannot take the focus, and trying to set it raises an
            // error in VB; hence the test above.
            txtAIS->SetFocus();
        }
    } catch (const vb::Error& e) {
        modBasic::ShowMsg(modBasic::ErrorText(e));
    }
}

void frmAdd::cmdSave_Click() {
    try {
        if (!fraAddRpt->Enabled()) return;
        // ListIndex is -1 while nothing is selected.
        if (RptCbo->ListIndex() < 0) {
            modBasic::ShowMsg("请选择报表!");
            RptCbo->SetFocus();
            return;
        }
        if (MdlCbo->ListIndex() < 0) {
            modBasic::ShowMsg("请选择TEV系统模块!");
            MdlCbo->SetFocus();
            return;
        }
        const std::string item = RptCbo->Text();
        // The key is what follows the last "|": a name may hold "|" itself.
        const auto bar = item.rfind('|');
        // Undoes the layout of FillRptComboBox. With "A|B", the spaces and "|R01", the last bar
        // gives key "R01", and the trimmed rest gives name "A|B".
        const std::string key = bar == std::string::npos ? "" : item.substr(bar + 1);
        const std::string module = viewer::modReportPublic::SplitItem(MdlCbo->Text(), ":", 0);
        const std::string name = vb::Trim(bar == std::string::npos ? item : item.substr(0, bar));
        if (edition_) edition_->AddRptToModule(key, module, name, false, "");
        // Reached after the edition object returns; an error thrown by it skips the refresh and is
        // shown below.
        cmdRefresh_Click();
    } catch (const vb::Error& e) {
        modBasic::ShowMsg(std::to_string(e.Number()) + e.Description());
    }
}

void frmAdd::cmdRefresh_Click() {
    // lyr_ is used without a test, so Init must have run.
    lyr_->FillRptComboBox();
    if (edition_) edition_->Refresh();
}

void frmAdd::cmdDelete_Click(int index) {
    if (edition_) edition_->DeleteReport(int16_t(index));
    cmdRefresh_Click();
}

}  // namespace report_import
