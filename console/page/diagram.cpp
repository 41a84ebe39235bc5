// The module list and the module diagrams of the console page: filling the
// panels from the catalogue record sets, the clicks on their items, and the
// panels' set-up and painting.
#include <QPixmap>

#include <cmath>

#include "console/page/consolelink.h"
#include "console/page/flowarrows.h"
#include "console/page/frmmainconsole.h"
#include "console/page/frmremark.h"
#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/small/common.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace console {

using namespace console::page;
using com::Variant;
using ui::frame::FramePanel;
using ui::frame::ViewItem;

namespace {

Variant Obj(com::Object* o) { return Variant(o); }

// Turns a missing panel into an error that the TryRun around the event code can catch, instead of
// a null access.
FramePanel& Need(FramePanel* panel) {
    if (!panel) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole");
    return *panel;
}

// The panel kinds, by the panel's name in upper case.
enum class PanelKind { Other, MainFunction, SubFunction, BaseInfo, Remark, Report, Alert };
PanelKind KindOf(const FramePanel& panel) {
    // Names are compared in upper case, so "SubFunction" and "SUBFUNCTION" are the same panel. An
    // unknown name becomes Other, which gets no set-up, no painting and no reaction to clicks.
    const std::string n = vb::UCase(panel.Name());
    if (n == "MAINFUNCTION") return PanelKind::MainFunction;
    if (n == "SUBFUNCTION") return PanelKind::SubFunction;
    if (n == "BASEINFO") return PanelKind::BaseInfo;
    if (n == "REMARK") return PanelKind::Remark;
    if (n == "REPORT") return PanelKind::Report;
    if (n == "ALERT") return PanelKind::Alert;
    return PanelKind::Other;
}

// The period-list key of a module's status text; "plat" has no period.
std::string PeriodCode(int32_t module) {
    // A module number not listed here has no period code, and ShowModulePeriod then skips the
    // cache read; a new module needs a case here before its period can appear.
    switch (module) {
    case 0: return "cg";
    case 1: return "xs";
    case 2: return "cc";
    case 3: return "arap";
    case 4: return "gl";
    case 5: return "csh";
    case 6: case 19: return "jc";
    case 11: case 17: case 18: case 24: return "ls";
    case 14: return "mc";
    case 16: return "plat";
    default: return "";
    }
}

// The module list's picture of the selected module.
const char* ModulePicture(int32_t module) {
    // For an unlisted module the result is null, and the paint handler then draws nothing over the
    // list.
    switch (module) {
    case 16: return "_work_icon.bmp";
    case 0: return "cggl.bmp";
    case 1: return "pfgl.bmp";
    case 2: return "kcgl.bmp";
    case 3: return "jsgl.bmp";
    case 4: return "cwgl.bmp";
    case 5: return "csh.bmp";
    case 6: return "xtgl.bmp";
    case 11: return "lsgl.bmp";
    case 14: return "hygl.bmp";
    case 24: return "bhzl.bmp";
    case 17: return "cxgl.bmp";
    case 18: return "lsps.bmp";
    case 19: return "jczl.bmp";
    default: return nullptr;
    }
}

// The pictures of the report area: above the panels, and the report
// panel's second background ("" clears it).
struct ReportPictures {
    const char* top;
    const char* back;
};
ReportPictures ReportPicturesOf(int32_t module) {
    // Modules 5 and 6 are the ones with a second background. ShowModule names the same two in its
    // test for clearing the old one, so a change here may need one there.
    switch (module) {
    case 5: return {"Report_cs2.jpg", "Report_cshbz.jpg"};
    case 6: return {"Report_sz2.jpg", "Report_szsm.jpg"};
    case 19: return {"Report_jc.jpg", ""};
    case 14: return {"Report_mk.jpg", ""};
    default: return {"Report.jpg", ""};
    }
}

// The FunctionItem keys that function items and child items share.
void FillFunctionData(trellis::Dictionary& d, const ado::Recordset& rs) {
    // FDetailFuncID and FFuncType keep the field's own type, the rest are stored as text. FID and
    // FTEVIndex are not set here, because only the function items get them.
    d.Set("FDetailFuncID", rs.Value("FDetailFuncID"));
    d.Set("FClassName", rs.Value("FClassName").Str());
    d.Set("FFuncType", rs.Value("FFuncType"));
    d.Set("FClassParam", rs.Value("FClassParam").Str());
    d.Set("FFuncName", rs.Value("FFuncName").Str());
    d.Set("FHelpTitle", rs.Value("FHelpTitle").Str());
    d.Set("FProjectID", rs.Value("FProjectID").Str());
    d.Set("FCanRunInInit", rs.Value("FCanRunInInit").Str());
}

}  // namespace

// ---------------------------------------------------------------- panel events

void frmMainConsole::dfConsole_PanelSetup(FramePanel* Panel) {
    if (!Panel) return;
    // The first picture that cannot be loaded ends the set-up, quietly.
    vb::TryRun([&] {
        ui::frame::PanelView& view = *Panel->View();
        const std::string skin = SkinFolder();
        auto back = [&](int index, const char* file) { view.BackPicture(index, Obj(ui::LoadPicture(skin + file).get())); };
        auto item = [&](int index, const char* file) { view.ItemPicture(index, Obj(ui::LoadPicture(skin + file).get())); };
        switch (KindOf(*Panel)) {
        case PanelKind::MainFunction:
            // Font and colour are set before the pictures, so they hold even when a picture cannot
            // be loaded and ends the set-up.
            Panel->Font()->Size(11);
            Panel->Font()->Bold(true);
            view.ForeColor(ui::RGB(101, 103, 116));
            back(3, "leftbg.jpg");
            back(2, "bottom_sm.jpg");
            item(1, "left_x2.JPG");
            item(0, "left_x.JPG");
            break;
        case PanelKind::SubFunction:
            Panel->Font()->Bold(true);
            view.ForeColor(ui::RGB(50, 50, 50));
            item(0, "subFunction_Normal.bmp");
            item(1, "subFunction_Active.bmp");
            item(2, "subFunction_Select.bmp");
            back(0, "lctbg.jpg");
            break;
        case PanelKind::BaseInfo:
            item(0, "Relation_Normal.bmp");
            item(1, "Relation_Active.bmp");
            item(2, "Relation_Select.bmp");
            back(0, "lctbg.jpg");
            break;
        case PanelKind::Remark:
            back(2, "bottombg.jpg");
            break;
        case PanelKind::Report:
            back(3, "rightbg.jpg");
            back(2, "bottom_yj.jpg");
            item(1, "report.bmp");
            break;
        case PanelKind::Alert:
            back(3, "rightbg.jpg");
            back(2, "bottom_yj.jpg");
            break;
        case PanelKind::Other:
            break;
        }
    });
}

void frmMainConsole::dfConsole_PanelItemsNeeded(FramePanel* Panel) {
    if (!Panel) return;
    ShowErrorOf(vb::TryRun([&] {
        // Only the module list fills itself on demand. The function, base info, remark and report
        // panels are filled by ShowModuleFunctions when a module is shown.
        if (KindOf(*Panel) == PanelKind::MainFunction) LoadMainFunction(*Panel);
    }));
}

void frmMainConsole::dfConsole_PanelPaint(FramePanel* Panel, int32_t hDC) {
    if (!Panel) return;
    // Nothing here is ever reported: a step that fails draws nothing.
    ui::frame::ViewItems& items = *Panel->View()->Items();
    switch (KindOf(*Panel)) {
    case PanelKind::MainFunction:
        vb::TryRun([&] {
            ViewItem* selected = items.SelectedItem();
            // Raised only to leave the block, since the result of TryRun is dropped; with no
            // module selected nothing is drawn.
            if (!selected) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole");
            const char* file = ModulePicture(selected->Data()->Item("FID").ToLong());
            if (!file) return;
            const std::string path = MainFormFolder() + file;
            if (!ui::MessageHelper::FileExists(path)) return;
            const ui::PicturePtr picture = ui::LoadPicture(path);
            // Picture sizes are in hundredths of a millimetre, 2540 to the inch, while twips are
            // 1440 to the inch. At 15 twips per pixel this gives 96 pixels per inch, so a width of
            // 847 becomes 847 * 96 / 2540 = 32.01, rounded to 32 pixels.
            const float perInch = 1440.0f / float(ui::Screen::TwipsPerPixelX());
            const int width = int(std::nearbyint(float(picture->Width()) * perInch / 2540.0f));
            const int height = int(std::nearbyint(float(picture->Height()) * perInch / 2540.0f));
            Panel->DrawPicture(hDC, Obj(picture.get()), 0, selected->RectTop(), width, height, 0xFF00FF);
        });
        break;
    case PanelKind::SubFunction:
        vb::TryRun([&] {
            // An empty diagram has no items to connect; module 16 leaves the panel this way.
            if (items.Count() == 0) return;
            // The lines depend on the module selected in the other panel. With no selection an
            // Empty id is passed on instead of raising.
            ViewItem* module = Need(PanelOf("MainFunction")).View()->Items()->SelectedItem();
            PanelConnectors connectors(*Panel, hDC);
            DrawModuleConnectors(items, module ? module->Data()->Item("FID") : Variant(), connectors);
        });
        break;
    default:
        break;
    }
}

void frmMainConsole::dfConsole_ItemClick(FramePanel* Panel, ViewItem* Item, int32_t value) {
    if (!Panel) return;
    com::Ptr<ViewItem> keep(Item);   // the item may leave its panel while its function runs
    ShowErrorOf(vb::TryRun([&] {
        // Looked up before the click is sorted by panel, so a missing report panel is reported
        // whichever panel was clicked.
        FramePanel& report = Need(PanelOf("REPORT"));
        if (!Item || value != 0) return;
        // An item of a list the page kept from before a re-login has gone
        // with that list; the new session's list is shown instead.
        if (FollowSession()) return;
        switch (KindOf(*Panel)) {
        case PanelKind::MainFunction:
            ShowModule(*Panel, *Item, report);
            break;
        case PanelKind::SubFunction:
        case PanelKind::BaseInfo:
            // The running timer is the guard itself, and SubFunction, BaseInfo and Report share
            // it: a click on a report soon after one in the diagram is dropped as well.
            if (tmrOperation->Enabled()) return;   // a second click within the guard
            // Started before the function runs, so a click that arrives while it is still running
            // is already dropped, and an error in the function does not lift the guard.
            tmrOperation->Enabled(true);
            if (Item->Key() == "POS_RJ") WriteMGLog();
            RunFuncItem(*Item);
            break;
        case PanelKind::Remark:
            // Needs no guard, as a repeated click only shows the same page again.
            ShowRemark(Item);
            break;
        case PanelKind::Report:
            if (tmrOperation->Enabled()) return;
            tmrOperation->Enabled(true);
            RunFuncItem(*Item);
            break;
        default:
            break;
        }
    }));
}

// The module's diagram, its period and the report area's pictures, as a
// click on the module shows them.
void frmMainConsole::ShowModule(FramePanel& Panel, ViewItem& Item, FramePanel& report) {
    // Must come before the selection is read below: for module 16 this call may itself move the
    // selection to Item.
    ShowModuleFunctions(Panel, Item);
    ShowModulePeriod(Item);
    ViewItem* selected = Panel.View()->Items()->SelectedItem();
    if (!selected) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole");
    // The module number comes from the list's selection and not from Item, so for modules other
    // than 16 the caller must have Item selected already, as ReloadModules does.
    const int32_t module = selected->Data()->Item("FID").ToLong();
    const ReportPictures pictures = ReportPicturesOf(module);
    // The second background left by module 5 or 6 must not stay behind another module's reports;
    // those two set their own below.
    if (module != 5 && module != 6) report.View()->BackPicture(1, Variant());
    const std::string skin = SkinFolder();
    if (ui::MessageHelper::FileExists(skin + pictures.top)) picTop->Picture(ui::LoadPicture(skin + pictures.top));
    // The name is tested first because an empty one would make the path that of the skin folder
    // itself.
    if (*pictures.back && ui::MessageHelper::FileExists(skin + pictures.back))
        report.View()->BackPicture(1, Obj(ui::LoadPicture(skin + pictures.back).get()));
    report.Refresh(false);
}

// The module list of a new session, showing the module the list showed
// before when the new user has it, else the first.
void frmMainConsole::ReloadModules(FramePanel& Panel) {
    ViewItem* before = Panel.View()->Items()->SelectedItem();
    // Taken out before Clear, since the item that before points to leaves the list there.
    const Variant shown = before ? before->Data()->Item("FID") : Variant();
    Panel.View()->Items()->Clear();
    // Must precede LoadMainFunction, which builds the list from ModuleRows.
    LoadUserModules();
    LoadMainFunction(Panel);
    ui::frame::ViewItems& items = *Panel.View()->Items();
    // Items count from 1, and the first is the fallback. If the list now holds modules 0, 4 and 16
    // and 4 was shown before, the loop moves target to item 2; if the new user lacks module 4,
    // target stays at item 1.
    ViewItem* target = items.Count() > 0 ? items.Item(1) : nullptr;
    for (int i = 1; i <= items.Count() && !shown.IsEmpty(); ++i)
        if (vb::Compare(items.Item(i)->Data()->Item("FID"), shown) == 0) target = items.Item(i);
    if (target) {
        // LoadMainFunction has already selected the first item, so that selection is taken back
        // before another item is selected.
        if (ViewItem* first = items.SelectedItem(); first && first != target) first->Selected(false);
        target->Selected(true);
        // Needed even when target is the first item: LoadMainFunction shows only its functions,
        // not its period or the report pictures.
        ShowModule(Panel, *target, Need(PanelOf("REPORT")));
    }
    Panel.Refresh(false);
}

// ---------------------------------------------------------------- filling the panels

void frmMainConsole::LoadMainFunction(FramePanel& Panel) {
    // A user without a layout row has no modules to show.
    if (!ModuleRows) return;
    ado::Recordset& rs = *ModuleRows;
    ui::frame::ViewItems& items = *Panel.View()->Items();
    // Bof and Eof together mean a record set without rows, where ADO's MoveFirst raises. The
    // rewind is needed because an earlier fill leaves the cursor at the end.
    if (!(rs.Bof() && rs.Eof())) rs.MoveFirst();
    for (; !rs.Eof(); rs.MoveNext()) {
        ViewItem& it = *items.Add("");
        it.Caption(rs.Value("FCaption").ToString());
        const std::string icon = ProgramFolder() + "/Graphics/MainForm/" + rs.Value("FIconName").Str() + ".ico";
        // Without an icon file the module is still listed, with its caption alone.
        if (ui::MessageHelper::FileExists(icon)) {
            it.Picture(Obj(ui::LoadPicture(icon).get()));
            it.IconFile(icon);
        }
        trellis::Dictionary& d = *it.Data();
        // In the module list FID holds the module number, which ShowModule, ShowModulePeriod and
        // the painting read; on function items the same key holds the catalogue row's id.
        d.Set("FID", rs.Value("FModuleID"));
        d.Set("FHelpFile", rs.Value("FHelpFile"));
        d.Set("FHasRpt", rs.Value("FHasRpt"));
        // Only this help file gets a topic path, made from the caption: "采购管理" gives
        // "::/采购管理.htm".
        const bool ownHelp = vb::Trim(rs.Value("FHelpFile").Str()) == "TEVV11.chm";
        d.Set("FHelpTitle", ownHelp ? "::/" + rs.Value("FCaption").Str() + ".htm" : std::string());
    }
    if (items.Count() == 0) return;
    ViewItem& first = *items.Item(1);
    // Selected before its functions are shown, so that when module 16 comes first its branch finds
    // the selection already right.
    first.Selected(true);
    ShowModuleFunctions(Panel, first);
}

void frmMainConsole::ShowModuleFunctions(FramePanel& Panel, ViewItem& Item) {
    const int32_t module = Item.Data()->Item("FID").ToLong();
    if (!FunctionRows) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole", "没有功能目录");
    ado::Recordset& rs = *FunctionRows;
    // Setting an ADO filter moves to the first matching row, so the loop below needs no MoveFirst.
    // FunctionRows is not local and the filter stays on after the return, so other code reading it
    // must set its own.
    rs.SetFilter(Variant("FShowArea<>0 and FModuleID=" + std::to_string(module)));
    // All four panels are found before one is cleared; if one is missing, the error comes while
    // the old diagram is still whole.
    FramePanel* flow = &Need(PanelOf("SubFunction"));
    FramePanel* base = &Need(PanelOf("BaseInfo"));
    FramePanel* remark = &Need(PanelOf("Remark"));
    FramePanel* report = &Need(PanelOf("Report"));
    for (FramePanel* p : {flow, base, remark, report}) p->View()->Items()->Clear();

    if (module == 16) {
        // The application module shows the cloud view instead of a diagram.
        vb::StepRunner steps;
        // Each action is a step of its own, so a cloud view that fails to show does not keep the
        // selection from moving.
        steps.Step([&] { CloudView->ShowCloud(true); });
        ViewItem* selected = nullptr;
        steps.Step([&] { selected = Panel.View()->Items()->SelectedItem(); });
        if (selected != &Item) {
            // With nothing selected this step only fails and is passed over, and the next one
            // still selects Item.
            steps.Step([&] {
                if (!selected) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole");
                selected->Selected(false);
            });
            steps.Step([&] { Item.Selected(true); });
        }
        return;
    }
    // From here on errors are no longer passed over: one ends the filling and goes to the caller,
    // before the panels are refreshed.
    CloudView->ShowCloud(false);
    // Read once for all rows, since each call looks up the desktop window's property again.
    const bool icClosed = Env::ICClosed(), initClosed = Env::InitClosed();
    for (; !rs.Eof(); rs.MoveNext()) {
        ViewItem* it = nullptr;
        const Variant name = rs.Value("FName");
        switch (rs.Value("FShowArea").ToLong()) {
        case 1: {
            it = flow->View()->Items()->Add(name.ToString());
            it->Left(rs.Value("FLeft").ToSingle());
            it->Top(rs.Value("FTop").ToSingle());
            const std::string image = rs.Value("FImage").Str();
            if (!image.empty()) {
                const std::string path = ProgramFolder() + "/Graphics/MainForm/" + image + ".ico";
                if (ui::MessageHelper::FileExists(path)) {
                    // The icon is forced to 16 by 16 pixels whatever its shape, while IconFile
                    // keeps the path of the unscaled file.
                    const QPixmap icon = ui::LoadPicture(path)->Pixmap().scaled(16, 16, Qt::IgnoreAspectRatio,
                                                                                Qt::SmoothTransformation);
                    it->Picture(ui::small::PictureFrom(icon));
                    it->IconFile(path);
                }
            }
            // Must be set before CreateSubItem, which reads the parent's id from the item's data.
            it->Data()->Set("FFuncID", rs.Value("FFuncID"));
            CreateSubItem(it);
            break;
        }
        case 2:
            // A Null name is replaced by a single blank before ToString is reached.
            it = base->View()->Items()->Add(name.IsNull() ? std::string(" ") : name.ToString());
            it->Left(rs.Value("FLeft").ToSingle());
            it->Top(rs.Value("FTop").ToSingle());
            break;
        case 3:
            // The name becomes the item's key, from which ShowRemark builds the file name: FName
            // "abc" opens Remark/abc.htm, so names and files must match.
            it = remark->View()->Items()->Add(name.Str());
            break;
        case 4:
            it = report->View()->Items()->Add("");
            it->BeginGroup(rs.Value("FBeginGroup").ToBool());
            break;
        default:
            // Goes straight to MoveNext; falling through would use the null item below.
            continue;   // no panel shows such a row
        }
        const int32_t funcId = rs.Value("FFuncID").Lng();
        std::string caption = rs.Value("FCaption").Str();
        // Functions 144 and 310 are named as their own reversal while their period is closed, "结账"
        // becoming "反结账". Both flags read as True when the environment lacks them, so the prefix
        // also appears then.
        if ((funcId == 144 && icClosed) || (funcId == 310 && initClosed)) caption = vb::Trim("反" + caption);
        it->Caption(caption);
        if (vb::Trim(caption).empty()) it->NoText(true);
        trellis::Dictionary& d = *it->Data();
        d.Set("FID", rs.Value("FID"));
        d.Set("FTEVIndex", rs.Value("FIndex"));
        FillFunctionData(d, rs);
    }
    for (FramePanel* p : {flow, base, remark, report}) p->Refresh(false);
}

void frmMainConsole::CreateSubItem(ViewItem* Item) {
    if (!Item) return;
    try {
        const int32_t parent = Item->Data()->Item("FFuncID").ToLong();
        // The join returns the children's rows from t_MF_FuncInfo, under the field names
        // FillFunctionData reads from the catalogue. The query runs once for each diagram item.
        // The parent id is an integer, so its text can join the statement without quoting.
        com::Ptr<ado::Recordset> rs = Connection->Execute(
            std::string("select b.* from t_MF_ChildFunc a inner join t_MF_FuncInfo b on a.FFuncID=b.FFuncID ") +
                " where a.FParentID = " + std::to_string(parent),
            nullptr, ado::adCmdUnspecified);
        for (; !rs->Eof(); rs->MoveNext()) {
            // The child list is made at the first row, so an item without child functions does not
            // get an empty one.
            ui::frame::ViewItems* children = Item->Children() ? Item->Children() : Item->NewChildren();
            ViewItem& child = *children->Add("");
            child.Picture(Obj(ChildFunctionPicture.get()));
            child.Caption(rs->Value("FCaption").Str());
            FillFunctionData(*child.Data(), *rs);
        }
    } catch (const std::exception&) {
        const vb::Error e = vb::CaughtError();
        // Number and description are kept and only the source is renamed. ShowModuleFunctions does
        // not catch the error, so one failed child query ends the filling of the whole diagram.
        vb::Raise(e.Number(), "CreateSubItem", e.Description());
    }
}

void frmMainConsole::ShowModulePeriod(ViewItem& Item) {
    const Variant id = Item.Data()->Item("FID");
    // The fallback -1 matches no case in PeriodCode, so an id that yields no number gets no period
    // code.
    const std::string code = PeriodCode(id.Lng(-1));
    std::string period;
    // A module without a period code shows no period ("plat" has none either).
    if (!code.empty() && code != "plat") period = CachedItem("Sys_PeriodStringList", code).Str();
    // The main window is required even for a module without a period, because the module's name is
    // sent to it as well.
    ui::MDIForm* main = ui::MDIForm::Instance();
    if (!main) vb::Raise(vb::errObjectVariableNotSet, "frmMainConsole", "主窗口未加载");
    // Id and caption travel as one text: module 0 with the caption "采购管理" is sent as "0/采购管理".
    com::Call(Obj(main), "SetModuleAndPeriod", vb::Concat(vb::Concat(id, "/"), Item.Caption()), period, 1);
}

void frmMainConsole::ShowRemark(ViewItem* Item) {
    if (!Item) return;
    const std::string path = ProgramFolder() + "/Remark/" + Item->Key() + ".htm";
    // A page that is not there is said, as a missing help file is.
    if (!ui::MessageHelper::FileExists(path)) {
        ui::MsgBox("没有找到业务说明文件：" + path + "。请确认业务说明已安装在程序文件夹中。", ui::vbInformation,
                   "信息提示");
        return;
    }
    // The shared instance is used again for each remark, so a new page takes the place of the one
    // shown before.
    frmRemark& remark = frmRemark::Instance();
    remark.Caption("业务说明：" + Item->Caption());
    remark.ShowWeb(path);
}

}  // namespace console
