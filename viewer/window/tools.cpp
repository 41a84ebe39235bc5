// The report window's tools: the catalogue of the menu and toolbar control,
// the rules that show and hide them for a report (SetupMenus) and the
// report's own menu information applied after every build (ApplyMenuInfo).
#include <optional>

#include "platform/trellis/dictionary.h"
#include "platform/ui/bars/activebar.h"
#include "platform/vb/convert.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/window_detail.h"

namespace viewer {

using com::Variant;
using ui::bars::Tool;
using namespace viewer::window;

namespace {

enum Where : int { kFile = 1, kView = 2 };

struct ToolDef {
    const char* key;
    int menu;              // kFile, kView or 0
    const char* menuCaption;
    const char* barCaption;   // nullptr: not on the toolbar
    const char* tip;
    bool visible;
    bool checked;
};

// The catalogue, in menu order within each menu.
constexpr ToolDef kTools[] = {
    {"iPrint", kFile, "打印(&P)...", "打印", "打印(Ctrl+P)", true, false},
    {"iPrintPreView", kFile, "打印预览(&V)...", "预览", "打印预览(Ctrl+V)", true, false},
    {"iMutilPagePrint", kFile, "连续打印(&R)", nullptr, "Print", true, false},
    {"iMutilPagePrintView", kFile, "连续打印预览(&C)", nullptr, "连续打印预览", true, false},
    {"iPrintSetup", kFile, "打印设置(&S)...", nullptr, "打印设置", true, false},
    {"iRestoreFoot", kFile, "恢复系统页眉页脚", nullptr, "", true, false},
    {"iExport", kFile, "引出(&E)", "引出", "引出报表", true, false},
    {"ReportDistribute", kFile, "报表发布...", nullptr, "", true, false},
    {"iExit", kFile, "关闭(&X)", "关闭", "", true, false},
    {"iRefresh", kView, "刷新", "刷新", "", true, false},
    {"iFilter", kView, "过滤条件(&Q)...", "过滤", "过滤条件", true, false},
    {"iFirst", kView, "首条记录(&F)", "首条", "", true, false},
    {"iPrevious", kView, "上一记录(&P)", "上一", "", true, false},
    {"iNext", kView, "下一记录(&N)", "下一", "", true, false},
    {"iLast", kView, "末条记录(&L)", "末条", "", true, false},
    {"iFindItem", kView, "查找物料", nullptr, "", true, false},
    {"iViewBillUp", kView, "单据上查(&S)", "上查", "单据上查", false, false},
    {"iViewBillDown", kView, "单据下查(&X)", "下查", "单据下查", false, false},
    {"PageSetting", kView, "页面设置(&G)...", nullptr, "页面设置", true, false},
    {"iRestoreFormat", kView, "恢复预设格式", nullptr, "", false, false},
    {"iHideCol", kView, "显示/隐藏列(&H)", "显示/隐藏列", "显示/隐藏列", true, false},
    {"mnuFrozenColumn", kView, "设置冻结列数", "冻结列", "设置冻结列数", true, false},
    {"iNumWarnBound", kView, "超宽预警", nullptr, "", true, false},
    {"iDecimal", kView, "设置汇总行精度", "精度", "设置汇总行精度", true, false},
    {"iShowChart", kView, "图表反映报表(&T)...", "图表", "图表反映报表", true, false},
    {"iZeroShowNull", kView, "数值为零显示为空", nullptr, "", true, true},
    {"UnShowZero", kView, "数量列尾零不显示", nullptr, "", true, true},
    {"iOutBill", 0, nullptr, "出单", "生成成本调整单", false, false},
    {"iBack", 0, nullptr, "返回", "返回当前选择数据", false, false},
    {"iDetail", 0, nullptr, "明细", "", false, false},
};

// Separators follow these keys in the menus and on the toolbar.
constexpr const char* kFileGroups[] = {"iPrintSetup", "iRestoreFoot", "ReportDistribute"};
constexpr const char* kViewGroups[] = {"iFilter", "iFindItem", "iViewBillDown", "PageSetting", "iShowChart",
                                       "iZeroShowNull"};
// The toolbar's order; "|" marks a separator.
constexpr const char* kToolbar[] = {"iExport", "iPrint", "iPrintPreView", "|", "iDecimal", "|", "iFirst",
                                    "iPrevious", "iNext", "iLast", "|", "iFilter", "iRefresh", "iShowChart", "|",
                                    "iViewBillUp", "iViewBillDown", "|", "iFindItem", "|", "iOutBill", "|",
                                    "iBack", "|", "iDetail", "|", "iHideCol", "mnuFrozenColumn", "|", "iExit"};

template <size_t N>
bool In(const char* key, const char* const (&keys)[N]) {
    for (const char* k : keys)
        if (std::string_view(k) == key) return true;
    return false;
}

// A value compared with a number as the report's rules compare it: numeric
// text as its number, Empty as 0; Null gives no answer; other text and
// objects cannot be compared (13).
std::optional<double> Number(const Variant& v) {
    if (v.IsNull()) return std::nullopt;
    if (v.IsEmpty() || (v.IsString() && v.RawString().empty())) return 0.0;
    if (v.IsObject() || (v.IsString() && !vb::IsNumeric(v))) vb::Raise(vb::errTypeMismatch);
    return vb::CDbl(v);
}

// A rule's test: True or False, or failed (the member is missing or raises).
enum class Test { Held, NotHeld, Failed };
Test Evaluate(const std::function<bool()>& test) {
    try {
        return test() ? Test::Held : Test::NotHeld;
    } catch (const vb::Error&) {
        return Test::Failed;
    }
}

// The bitwise complement of a truth value, as a truth value.
bool NotValue(const Variant& v) {
    int32_t n = 0;
    if (v.Type() == vb::vbBoolean) n = v.RawBool() ? -1 : 0;
    else if (v.IsEmpty()) n = 0;
    else if (v.IsString() && !vb::IsNumeric(v)) n = vb::CBool(v) ? -1 : 0;
    else n = vb::CLng(v);
    return ~n != 0;
}

}  // namespace

void frmReportData::BuildTools() {
    auto* bands = BarList->GetBands();
    auto* menu = bands->Add("Menu");
    menu->Type(ui::bars::BandMenuBar);
    auto* file = bands->Add("mnuFile");
    file->Type(ui::bars::BandPopup);
    auto* view = bands->Add("mnuView");
    view->Type(ui::bars::BandPopup);
    auto* bar = bands->Add("tbrMain");
    bar->Type(ui::bars::BandNormal);
    bar->Caption("工具栏");

    int32_t id = 1;
    auto* tFile = menu->GetTools()->Add(id++, "mnuFile");
    tFile->Caption("文件(&F)");
    tFile->SubBand("mnuFile");
    auto* tView = menu->GetTools()->Add(id++, "mnuView");
    tView->Caption("查看(&V)");
    tView->SubBand("mnuView");

    auto separator = [&id](ui::bars::Band* band) {
        const int32_t own = id++;
        band->GetTools()->Add(own, "sep" + std::to_string(own))->ControlType(ui::bars::ToolSeparator);
    };
    for (const ToolDef& t : kTools) {
        Tool* tool = BarList->GetTools()->Add(id++, t.key);
        tool->Caption(t.menuCaption ? t.menuCaption : t.barCaption);
        if (t.barCaption) {
            tool->Description(t.barCaption);
            tool->BarCaption(t.barCaption);
        }
        tool->ToolTipText(t.tip);
        tool->Visible(t.visible);
        tool->Checked(t.checked);
        if (t.menu) {
            auto* band = t.menu == kFile ? file : view;
            band->GetTools()->Insert(-1, tool);
            if (In(t.key, kFileGroups) || In(t.key, kViewGroups)) separator(band);
        }
    }
    // The toolbar's find tool is a second tool of the same key, hidden.
    Tool* find = BarList->GetTools()->Add(id++, "iFindItem");
    find->Caption("查找");
    find->ToolTipText("查找物料(&F)");
    find->Visible(false);
    for (const char* key : kToolbar) {
        if (std::string_view(key) == "|") {
            separator(bar);
            continue;
        }
        Tool* tool = std::string_view(key) == "iFindItem" ? find : BarList->GetTools()->Find(key);
        bar->GetTools()->Insert(-1, tool);
    }
}

Tool* frmReportData::FindTool(std::string_view key) const { return BarList->GetTools()->Find(key); }

void frmReportData::ShowTool(std::string_view key, bool visible) {
    // A key the toolbar lacks fails; the callers pass the failure over.
    BarList->GetTools()->Item(key)->Visible(visible);
}

void frmReportData::SetupMenus() {
    auto hide = [this](std::initializer_list<const char*> keys, bool visible = false) {
        for (const char* k : keys) Guarded([&] { ShowTool(k, visible); });
    };
    auto property = [this] { return Number(Prop(m_Report, "RptProperty")); };
    auto rptID = [this] { return Number(com::Get(m_Report, "RptID")); };
    auto is = [](std::optional<double> v, std::initializer_list<double> values) {
        if (!v) return false;
        for (double x : values)
            if (*v == x) return true;
        return false;
    };
    // A rule whose test cannot be evaluated acts as if it held.
    auto rule = [](const std::function<bool()>& test) { return Evaluate(test) != Test::NotHeld; };

    if (rule([&] { auto p = property(); return p && *p != 4; }))
        hide({"iFirst", "iPrevious", "iNext", "iLast", "iFindItem"});
    if (rule([&] { return is(property(), {15}); })) hide({"iDecimal", "iSelectReport"});
    // A failing test changes nothing here; Null is neither 1 nor 4.
    if (Evaluate([&] { return !is(property(), {1, 4}); }) == Test::Held) hide({"iViewBillUp", "iViewBillDown"});
    if (rule([&] { return is(property(), {5}); })) hide({"iFilter"});
    if (rule([&] { return is(rptID(), {2168, 2169}); })) hide({"iOutBill"}, true);
    hide({"iBack"}, m_BGetReportSelectData);
    if (rule([&] { return is(rptID(), {502}); })) hide({"iDetail"}, true);
    if (rule([&] { return is(rptID(), {545}); })) hide({"iSMDP", "iEditICMO", "iEditPPBOM"}, true);
    if (rule([&] { return is(rptID(), {546}); })) {
        hide({"iPurchaseDetail", "iICMODetail", "iPPBomDetail"}, true);
        hide({"iFilter"});
    }
    if (rule([&] { return is(rptID(), {905}); })) hide({"iSelectReport"});
    if (rule([&] { return is(rptID(), {547}); })) {
        hide({"MenuCallBills"}, true);
        hide({"iViewBillUp", "iViewBillDown", "iFirst", "iPrevious", "iNext", "iLast", "iFindItem"});
    }
    if (rule([&] { return is(property(), {0}); })) hide({"iFilter", "iRefresh", "iShowChart", "iView"});
    Guarded([&] {
        Variant pack = com::Get(m_Report, "PackMenuInfo");
        for (const Variant& item : Items(pack))
            Guarded([&] {
                const Variant name = item("FMenuName");
                if (name.IsString() && !name.RawString().empty()) ShowTool(name.RawString(), false);
            });
    });
    hide({"iFilter"}, true);
    hide({"UnShowZero", "iMutilPagePrintView", "iMutilPagePrint", "iFirst", "iPrevious", "iNext", "iLast",
          "iFindItem"});
}

void frmReportData::ApplyMenuInfo() {
    Guarded([&] {
        Variant info = Prop(m_Report, "mnuInfo");
        for (const Variant& item : Items(info)) {
            Tool* tool = nullptr;
            Guarded([&] {
                tool = BarList->GetTools()->Item(std::string_view(item("ToolName").ToString()));
                tool->Visible(NotValue(item("Hiden")));
            });
            Guarded([&] {
                if (!tool) tool = BarList->GetTools()->Item(std::string_view(item("ToolName").ToString()));
                tool->Checked(vb::CBool(com::Call(item, "GetValue", "Checked", false)));
            });
        }
    });
    auto tick = [this](const char* key, const std::function<bool()>& on) {
        Guarded([&] { BarList->GetTools()->Item(key)->Checked(on()); });
    };
    tick("iZeroShowNull", [this] { return vb::CLng(com::Get(m_List, "m_ZeroShowNull")) == 1; });
    tick("iNumWarnBound", [this] { return vb::CLng(com::Get(m_List, "m_NumWarnBound")) == 1; });
    tick("UnShowZero", [this] { return vb::CBool(com::Get(m_List, "UnShowZero")); });
    tick("mnuLockCols", [this] { return vb::CLng(com::Get(m_List, "mintLockCols")) == 1; });
}

}  // namespace viewer
