#include "viewer/dialogs/viewerlinks.h"

#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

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

void Prompt(const std::string& text) { ui::MsgBox(text, ui::vbInformation, "程序提示"); }

}  // namespace viewer
