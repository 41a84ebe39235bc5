// The work table page: its controls, life cycle, the set-up of each panel,
// the loading of the function panels and the placeholder of empty to-do and
// alert panels.
#include "console/worktable/frmworktable.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "console/worktable/pictures.h"
#include "console/worktable/worktable_detail.h"
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/vb/strings.h"

namespace console::worktable {

using com::Variant;
using ui::frame::FramePanel;
using ui::frame::ViewItem;

namespace detail {

std::string PanelKey(std::string_view name) { return vb::UCase(name); }
bool IsFunctionPanel(const std::string& key) { return key == "BASEINFO" || key == "SEQBOOK" || key == "REPORT"; }
bool IsAlertPanel(const std::string& key) { return key == "PENDINGREMIND" || key == "WARNING"; }

std::string ExistingFile(const std::string& path) {
    QString file = QString::fromStdString(path);
    file.replace('\\', '/');
    QFileInfo fi(file);
    if (fi.isFile()) return fi.filePath().toStdString();
    // The program folder's files were named on a file system that ignores
    // letter case ("Report.bmp" and "report.bmp" are one file there).
    const QString name = fi.fileName();
    if (name.isEmpty()) return {};
    for (const QFileInfo& other : QDir(fi.path()).entryInfoList(QDir::Files))
        if (other.fileName().compare(name, Qt::CaseInsensitive) == 0) return other.filePath().toStdString();
    return {};
}

std::string SkinFolder() { return ui::App::Path() + "\\Graphics\\SkinFile\\"; }

ui::PicturePtr LoadProgramPicture(const std::string& path) {
    const std::string file = ExistingFile(path);
    return ui::LoadPicture(file.empty() ? path : file);
}

}  // namespace detail

using namespace detail;

namespace {

using ui::bars::Tool;

FramePanel* PanelArg(const Variant& v) {
    return v.IsObject() ? dynamic_cast<FramePanel*>(v.RawObject().get()) : nullptr;
}
template <class T>
T* ObjectArg(const Variant& v) {
    return v.IsObject() ? dynamic_cast<T*>(v.RawObject().get()) : nullptr;
}

// The tools of the page's bar: the 系统 menu and the templates of the panels'
// pop-up commands.
void BuildBar(ui::bars::ActiveBar& bar) {
    auto* menu = bar.GetBands()->Add("Menu");
    menu->Type(ui::bars::BandMenuBar);
    auto* system = menu->GetTools()->Add(1, "mnuSystem");
    system->Caption("系统(&S)");
    system->SubBand("mnuSystem");
    auto* popup = bar.GetBands()->Add("mnuSystem");
    popup->Type(ui::bars::BandPopup);
    popup->GetTools()->Add(2, "mnuSetMyTable")->Caption("设置我的工作台");
    popup->GetTools()->Add(3, "miSeparator")->ControlType(ui::bars::ToolSeparator);
    popup->GetTools()->Add(4, "Import")->Caption("自定义报表维护");
    int id = 10;
    for (auto [name, caption] : {std::pair{"mnuDelete", "从工作台删除"}, {"mnuOpen", "打开"}, {"mnuHelp", "帮助"},
                                 {"mnuRefresh", "刷新"}, {"mnuSet", "设置"}})
        bar.GetTools()->Add(id++, name)->Caption(caption);
}

}  // namespace

frmWorkTable::frmWorkTable() : Form("frmWorkTable") {
    MDIChild(true);
    Caption("应用平台");
    FontName("宋体");
    FontSize(9);
    ClientSize(13500, 9000);
    KeyPreview(true);   // F1 reaches the page whichever panel has the focus

    Bar = Add<ui::bars::ActiveBar>("Bar");
    BuildBar(*Bar);
    // The main window shows these menus while the page is its active child.
    Bar->Visible(false);

    dfTable = Add<ui::frame::PlatFrame>("dfTable");
    dfTable->FrameTypeID(2);
    dfTable->FixLayout(false);
    dfTable->AsPlugInTest(false);
    dfTable->IsAppPlat(true);
    dfTable->BandMargin(4);
    dfTable->BackPicStyle(3);
    dfTable->BackPicture(WorkTableBackPicture());
    dfTable->Advise([this](std::string_view event, com::Args& args) { OnFrameEvent(event, args); });

    tmrOperation = Add<ui::Timer>("tmrOperation");
    tmrOperation->Interval(1000);
    tmrOperation->Enabled(false);
    tmrOperation->TimerEvent = [this] { tmrOperation_Timer(); };
}

frmWorkTable::~frmWorkTable() {
    if (m_notifySource) m_notifySource->Unadvise(m_notifyCookie);
}

const com::Members* frmWorkTable::GetMembers() const {
    static const com::Members m = com::MakeMembers<frmWorkTable>({
        {"RefreshWarningItems", com::Method, [](frmWorkTable& f, com::Args&) -> Variant {
             f.RefreshWarningItems();
             return {};
         }},
        {"ChangeSkin", com::Method, [](frmWorkTable& f, com::Args& a) -> Variant {
             f.ChangeSkin(a[0].ToString());
             return {};
         }},
    }, Form::BaseMembers());
    return &m;
}

void frmWorkTable::OnFrameEvent(std::string_view event, com::Args& a) {
    if (event == "PanelSetup") {
        if (FramePanel* p = PanelArg(a[0])) dfTable_PanelSetup(p);
    } else if (event == "PanelItemsNeeded") {
        if (FramePanel* p = PanelArg(a[0])) dfTable_PanelItemsNeeded(p);
    } else if (event == "PanelPaint") {
        if (FramePanel* p = PanelArg(a[0])) dfTable_PanelPaint(p, a[1].ToLong());
    } else if (event == "ItemClick") {
        dfTable_ItemClick(PanelArg(a[0]), ObjectArg<ViewItem>(a[1]), a[2].ToLong());
    } else if (event == "ItemRightClick") {
        if (FramePanel* p = PanelArg(a[0])) dfTable_ItemRightClick(p);
    } else if (event == "PopupCommand") {
        FramePanel* p = PanelArg(a[0]);
        auto* c = ObjectArg<ui::frame::PopupCommand>(a[1]);
        if (p && c) dfTable_PopupCommand(p, c);
    } else if (event == "TitleButtonClick") {
        FramePanel* p = PanelArg(a[0]);
        auto* b = ObjectArg<ui::frame::TitleButton>(a[1]);
        if (p && b) dfTable_TitleButtonClick(p, b);
    }
}

// ---------------------------------------------------------------- life cycle

void frmWorkTable::Form_Load() {
    const vb::Error e = vb::TryRun([&] {
        Variant holder(com::CreateObject("QELAppContext.Holder"));
        Variant context = com::Get(holder, "CurrentContext");
        m_cnnSession = com::QueryInterface<ado::Connection>(com::Get(context, "Connection"));
        context = com::Get(holder, "CurrentContext");
        m_lUserID = com::Get(com::Get(context, "User"), "UserID").ToLong();
        dfTable->Initialize();
    });
    if (e.Number()) ui::MessageHelper::ShowError(e);
}

void frmWorkTable::Form_Activate() {
    ui::MDIForm* main = ui::MDIForm::Instance();
    if (!main) return;
    const vb::Error e = vb::TryRun([&] {
        Variant mainWindow(static_cast<com::Object*>(main));
        if (main->ActiveForm() == this) {
            Variant bar(static_cast<com::Object*>(Bar.get()));
            com::Call(mainWindow, "SetToolBar", com::ByRef(bar));
            main->Caption(AppName());
        }
        com::Call(mainWindow, "SetModuleAndPeriod", "", "", 2);
        com::Call(mainWindow, "RefreshSystem");
    });
    if (e.Number()) ui::MessageHelper::ShowError(e);
}

void frmWorkTable::Form_Resize() {
    vb::TryRun([&] { dfTable->Move(0, 0, ScaleWidth(), ScaleHeight()); });
}

void frmWorkTable::Form_QueryUnload(int&, int&) {
    SaveItemOrder();   // the page closes whatever the saving says
}

void frmWorkTable::Form_Unload(int&) { m_cnnSession = nullptr; }

// ---------------------------------------------------------------- panels

void frmWorkTable::dfTable_PanelSetup(FramePanel* Panel) {
    ui::frame::PopupCommands* commands = Panel->Commands();
    if (!commands) return;
    const std::string N = PanelKey(Panel->Name());
    vb::StepRunner steps;
    auto addTool = [&](const char* name) {
        steps.Step([&] { AddPopupTool(commands, Bar->GetTools()->Item(name)); });
    };
    auto icon = [&] {
        steps.Step([&] {
            const std::string path = ui::App::Path() + "\\" + "Graphics\\MainForm\\" + "TAB_" + N + ".ico";
            if (!ExistingFile(path).empty())
                Panel->Icon(LoadProgramPicture(path));
        });
    };
    auto itemPicture = [&](const char* file) {
        steps.Step([&] {
            Panel->View()->ItemPicture(1, LoadProgramPicture(SkinFolder() + file));
        });
    };
    if (N == "DESKTOP") {
        itemPicture("subfunction.bmp");
    } else if (IsFunctionPanel(N)) {
        for (const char* t : {"mnuOpen", "mnuDelete", "mnuHelp", "mnuSet"}) addTool(t);
        icon();
        itemPicture("report.bmp");
    } else if (IsAlertPanel(N)) {
        for (const char* t : {"mnuRefresh", "mnuOpen"}) addTool(t);
        icon();
        steps.Step([&] { Panel->Refresh(true); });
    } else if (N == "SCHEDULE") {
        icon();
    }
    steps.Step([&] { SetTitleButtons(Panel); });
}

void frmWorkTable::AddPopupTool(ui::frame::PopupCommands* commands, ui::bars::Tool* tool) {
    if (!commands || !tool) return;
    ui::frame::PopupCommand* c = commands->Add(tool->Name());
    c->caption = tool->Caption();
    c->checked = tool->Checked();
    c->enabled = tool->Enabled();
    c->visible = tool->Visible();
}

void frmWorkTable::SetTitleButtons(FramePanel* Panel) {
    ui::frame::TitleButtons* buttons = Panel->Buttons();
    if (!buttons) return;
    buttons->Clear();
    const std::string N = PanelKey(Panel->Name());
    if (IsFunctionPanel(N)) {
        buttons->Add("Refresh")->caption = "设置";
    } else if (IsAlertPanel(N)) {
        ui::frame::TitleButton* b = buttons->Add("Refresh");
        b->caption = "刷新";
        b->toolTipText = N == "WARNING" ? "点击刷新预警信息" : "点击刷新待办事项";
    }
}

void frmWorkTable::dfTable_PanelItemsNeeded(FramePanel* Panel) {
    const vb::Error e = vb::TryRun([&] {
        if (IsFunctionPanel(PanelKey(Panel->Name()))) LoadTableItems(Panel);
    });
    if (e.Number()) ui::MessageHelper::ShowError(e);
}

void frmWorkTable::LoadTableItems(FramePanel* Panel) {
    const vb::Error e = vb::TryRun([&] {
        std::string sql =
            "SELECT a.FLeftRatio,a.FTopRatio,b.FFuncID as FID,b.FFuncID as FTEVIndex,0 as FSubFuncID,"
            "b.FCaption as FTEVCaption,a.FOrderIndex,c.FBeginGroup,b.*,d.FHelpFile FROM t_MF_TableItem a "
            "JOIN t_MF_FuncInfo b  ON a.FID=b.FFuncID ";
        sql += "inner join t_MF_ModuleFunc c on c.FFuncID=b.FFuncID ";
        sql += "inner join t_MF_SubModule d on c.FModuleID=d.FModuleID  WHERE a.FUserID=";
        sql += std::to_string(m_lUserID);
        const std::string& name = Panel->Name();
        bool baseInfo = false;
        if (name == "Desktop") {
            sql += " AND FDetailFuncType=1 AND d.FModuleID<> 6 AND d.FModuleID <> 5";
        } else if (name == "BaseInfo") {
            sql += " AND (d.FModuleID=19 OR b.FDetailFuncType=2) and b.FFuncID<>39";
            baseInfo = true;
        } else if (name == "SeqBook") {
            sql += " AND FDetailFuncType=-2 AND d.FModuleID<>19 and d.FModuleID<>10 ";
        } else if (name == "Report") {
            sql += " AND FDetailFuncType=-1 AND d.FModuleID<>6";
        }
        sql += " ORDER BY a.FOrderIndex";

        if (!m_cnnSession) vb::Raise(vb::errObjectVariableNotSet, "frmWorkTable");
        com::Ptr<ado::Recordset> rs = m_cnnSession->Execute(sql);
        ui::frame::ViewItems* items = Panel->View()->Items();
        items->Clear();
        for (; !rs->Eof(); rs->MoveNext()) {
            const int type = baseInfo ? 2 : rs->Value("FDetailFuncType").ToLong();
            ViewItem* item = nullptr;
            switch (type) {
            case 1: {
                const std::string key = vb::Trim(rs->Value("FName").Str());
                if (items->Contains(key)) break;
                item = items->Add(key);
                const std::string image = rs->Value("FImage").Str();
                if (!image.empty()) {
                    const std::string icon = ui::App::Path() + "\\" + "Graphics\\MainForm\\" + image + ".ico";
                    if (!ExistingFile(icon).empty())
                        item->Picture(LoadProgramPicture(icon));
                }
                break;
            }
            case 2: {
                const std::string key = rs->Value("FName").Str();
                if (!items->Contains(key)) item = items->Add(key);
                break;
            }
            case -1:
                item = items->Add(rs->Value("FID").ToString());
                // A missing group mark starts no group.
                item->BeginGroup(rs->Value("FBeginGroup").Bool(false));
                item->SecondText("");
                break;
            case -2: {
                const std::string key = rs->Value("FID").ToString();
                if (!items->Contains(key)) item = items->Add(key);
                break;
            }
            default:
                break;
            }
            if (!item) continue;
            item->Caption(rs->Value("FCaption").Str());
            trellis::Dictionary* d = item->Data();
            d->Set("FID", rs->Value("FID"));
            d->Set("FTEVIndex", rs->Value("FTEVIndex"));
            d->Set("FDetailFuncID", rs->Value("FDetailFuncID"));
            d->Set("FSubFuncID", rs->Value("FSubFuncID"));
            d->Set("FFuncType", rs->Value("FFuncType"));
            for (const char* key : {"FClassName", "FClassParam", "FFuncName", "FHelpTitle", "FProjectID", "FHelpFile",
                                    "FCanRunInInit"})
                d->Set(key, rs->Value(key).Str());
        }
        rs->Close();
        Panel->Refresh(false);
    });
    if (e.Number()) ui::MessageHelper::ShowError(e);
}

void frmWorkTable::dfTable_PanelPaint(FramePanel* Panel, int32_t hDC) {
    const std::string N = PanelKey(Panel->Name());
    if (!IsAlertPanel(N) || Panel->View()->Items()->Count() != 0) return;
    const vb::Error e = vb::TryRun([&] {
        const int right = Panel->ClientWidth(), bottom = Panel->ClientHeight();
        const std::string text = N == "PENDINGREMIND" ? "暂无待办事项或正在加载" : "暂无预警信息或正在加载";
        // Measured in the page's font and in the panel's pixels, so that the
        // text stands in the middle of the panel.
        const double textHeight = ui::TwipsToPixelsY(TextHeight("工作台"));
        const double textWidth = ui::TwipsToPixelsX(TextWidth(text));
        // A panel narrower than the text shows its beginning.
        const int top = std::max(0, int((bottom - 1.5 * textHeight) / 2));
        const int left = std::max(0, int((right - 1.5 * textWidth) / 2));
        Panel->DrawText(hDC, left, top, right, bottom, text, ui::RGB(148, 150, 153), "宋体", 12, true, false, false);
    });
    if (e.Number()) ui::MessageHelper::ShowError(e);
}

com::Ptr<frmWorkTable> ShowWorkTable() {
    com::Ptr<frmWorkTable> page;
    for (const ui::FormPtr& f : ui::Forms())
        if (auto* p = dynamic_cast<frmWorkTable*>(f.get())) page = com::Ptr<frmWorkTable>(p);
    if (!page) page = com::New<frmWorkTable>();
    page->Show(ui::vbModeless);
    return page;
}

}  // namespace console::worktable
