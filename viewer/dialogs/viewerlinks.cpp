#include "viewer/dialogs/viewerlinks.h"

#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "viewer/dialogs/pictures.h"

namespace viewer {

DialogLinks& Links() {
    static DialogLinks links;
    return links;
}

namespace {
template <class F>
const F& Wired(const F& f, const char* name) {
    if (!f) vb::Raise(vb::errObjectVariableNotSet, "VOSKClientReport", std::string("报表查看器未提供") + name + "。");
    return f;
}
}  // namespace

namespace link {
std::string PropsString() { return Wired(Links().PropsString, "属性串")(); }
com::Variant GLView() { return Wired(Links().GLView, "总账视图对象")(); }
com::Variant GetChartPlan(int32_t rptID, int32_t typeID, const std::string& plan) {
    return Wired(Links().GetChartPlan, "图表方案读取")(rptID, typeID, plan);
}
void DelChartPlan(int32_t rptID, int32_t typeID, const std::string& plan) {
    Wired(Links().DelChartPlan, "图表方案删除")(rptID, typeID, plan);
}
com::Variant GetPlanValue(const com::Variant& rs, const std::string& key, const com::Variant& def) {
    return Wired(Links().GetPlanValue, "图表方案取值")(rs, key, def);
}
}  // namespace link

void OKCancelButtons(ui::CommandButton& ok, ui::CommandButton& cancel, int left, int top) {
    ok.Caption("确定(&O)");
    ok.Default(true);
    ok.Move(left, top, 1140, 375);
    cancel.Caption("取消(&C)");
    cancel.Cancel(true);
    cancel.Move(left + 1260, top, 1140, 375);
}

void LookUpButton(ui::CommandButton& b, int left, int top) {
    b.Style(1);
    b.Picture(LookUpPicture());
    b.TabStop(false);
    b.Move(left, top, 315, 315);
}

void EnterMovesOn(int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    ui::SendKeys("{TAB}");
}

void Prompt(const std::string& text) { ui::MsgBox(text, ui::vbInformation, "程序提示"); }

}  // namespace viewer
