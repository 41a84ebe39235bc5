// QELJOCGLView.GLView: the account set's look-ups and list windows that the
// built-in functions open. Each shows the rows of the logged-in account set;
// a look-up gives the number of the row the user chose.
#include "outside/ui/datalist.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace outside {

namespace {

#ifndef GLVIEW_COMPONENT
#define GLVIEW_COMPONENT "QELJOCGLView"
#endif
constexpr const char* kSource = GLVIEW_COMPONENT ".GLView";

com::Ptr<ado::Connection> AccountSet() { return LoggedInAccountSet(kSource); }

Variant Show(const DataList& spec) { return ShowAccountSetList(spec, kSource); }

// The caption of an item class, for the window title.
std::string ClassName(int32_t type, const std::string& fallback) {
    auto rs = ado::Query(*AccountSet(), "SELECT FName FROM t_ItemClass WHERE FItemClassID = ?", {type});
    return rs->Eof() || rs->Value(0).Str().empty() ? fallback : rs->Value(0).Str();
}

// The items of a class: looked up (pick) or listed.
Variant Items(int32_t type, bool pick, const std::string& fallback) {
    return Show({ClassName(type, fallback), {"代码", "名称"},
                 "SELECT FNumber, FName FROM t_Item WHERE FItemClassID = ? AND FDeleted = 0 ORDER BY FNumber",
                 {type}, pick});
}

}  // namespace

class GLView : public com::Object {
    COM_DECLARE_MEMBERS(GLView)
};

const com::Members* GLView::GetMembers() const {
    static const com::Members m = com::MakeMembers<GLView>({
        {"UnitShowList", com::Method,
         [](GLView&, Args&) {
             return Show({"计量单位", {"代码", "名称"}, "SELECT FNumber, FName FROM t_MeasureUnit ORDER BY FNumber"});
         }},
        {"SettTypeShowList", com::Method,
         [](GLView&, Args&) {
             return Show({"结算方式", {"代码", "名称"}, "SELECT FPayWay, FPayName FROM t_pos_paymenttype ORDER BY FIndex"});
         }},
        {"AccountShowList", com::Method,
         [](GLView&, Args&) {
             return Show({"账户", {"代码", "名称", "开户银行"},
                          "SELECT FNumber, FName, FBankName FROM t_cc_Account ORDER BY FNumber"});
         }},
        {"VoucherGroupShowList", com::Method, [](GLView&, Args&) { return Show({"凭证字", {"名称"}, ""}); }},
        {"CurrencyShowList", com::Method, [](GLView&, Args&) { return Show({"币别", {"代码", "名称"}, ""}); }},
        {"ShowLyrBill", com::Method,
         [](GLView&, Args&) {
             return Show({"单据类型", {"类型", "名称"},
                          "SELECT FClassTypeID, FName FROM t_cc_BillType ORDER BY FClassTypeID"});
         }},
        // itemlookup(type, , , options): the number of the chosen item.
        {"itemlookup", com::Method,
         [](GLView&, Args& a) { return Items(a[0].ToLong(), true, "核算项目"); }},
        {"Sublookup", com::Method, [](GLView&, Args& a) { return Items(a[0].ToLong(), true, "辅助资料"); }},
        {"SubMesShowList", com::Method, [](GLView&, Args& a) { return Items(a[0].ToLong(), false, "辅助资料"); }},
        // Mnemonic codes are made from the names' pinyin, which this
        // installation has no table for: say so and change nothing.
        {"HelpCodeUpdate", com::Method,
         [](GLView&, Args&) -> Variant {
             AccountSet();
             ui::MsgBox("本系统没有拼音码表，无法生成助记码；助记码未作更改。", ui::vbExclamation, "信息提示");
             return false;
         }},
    });
    return &m;
}

com::Object* NewGLView() { return new GLView(); }

}  // namespace outside
