// QELJOCGLView.GLView: the account set's look-ups and list windows that the
// built-in functions open. Each shows the rows of the logged-in account set;
// an item look-up answers with the item the user chose.
#include <optional>

#include "outside/ui/datalist.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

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

// The chosen item of a look-up: its number and id, and its fields by name.
class LookUpItem : public com::Object {
    COM_DECLARE_MEMBERS(LookUpItem)
public:
    com::Ptr<trellis::Dictionary> properties = trellis::Dictionary::New();
};

const com::Members* LookUpItem::GetMembers() const {
    static const com::Members m = com::MakeMembers<LookUpItem>({
        {"Number", com::PropGet, [](LookUpItem& i, Args&) { return i.properties->Item("FNumber"); }},
        {"ItemID", com::PropGet, [](LookUpItem& i, Args&) { return i.properties->Item("FItemID"); }},
        {"Name", com::PropGet, [](LookUpItem& i, Args&) { return i.properties->Item("FName"); }},
        {"Properties", com::PropGet, [](LookUpItem& i, Args&) { return Variant(i.properties); }},
    });
    return &m;
}

// What a look-up answers: ReturnOK, and the item when the user chose one.
class LookUpAnswer : public com::Object {
    COM_DECLARE_MEMBERS(LookUpAnswer)
public:
    com::Ptr<LookUpItem> item;
};

const com::Members* LookUpAnswer::GetMembers() const {
    static const com::Members m = com::MakeMembers<LookUpAnswer>({
        {"ReturnOK", com::PropGet, [](LookUpAnswer& a, Args&) { return Variant(bool(a.item)); }},
        {"ReturnObject", com::PropGet, [](LookUpAnswer& a, Args&) { return Variant(a.item); }},
    });
    return &m;
}

// The goods' ERP class a look-up is narrowed to: the condition is one of the
// system's constants ("FErpClsID=7"); no other text is taken.
std::optional<int32_t> ErpClass(const Variant& condition) {
    if (condition.IsMissing() || condition.IsEmpty() || vb::Trim(condition.ToString()).empty()) return std::nullopt;
    const std::string text = vb::Replace(condition.ToString(), " ", "");
    const std::string prefix = "FErpClsID=";
    const std::string value = vb::Mid(text, int32_t(prefix.size()) + 1);
    if (!com::SameName(vb::Left(text, int32_t(prefix.size())), prefix) || value.empty() ||
        value.find_first_not_of("0123456789") != std::string::npos)
        vb::Raise(vb::errInvalidProcedureCall, kSource, "不支持的查找条件：" + condition.ToString());
    return vb::CLng(Variant(value));
}

// itemlookup(type, [text], [condition], [options]): the items of the class,
// narrowed to an ERP class by the condition; the answer carries the chosen
// item's FItemID, FNumber, FShortNumber and FName.
Variant ItemLookUp(Args& a) {
    const int32_t type = a[0].ToLong();
    const auto erp = ErpClass(a.Opt(2));
    std::string sql = "SELECT FNumber, FName FROM t_Item WHERE FItemClassID = ? AND FDeleted = 0";
    std::vector<Variant> params = {type};
    if (erp) {
        sql += " AND FItemID IN (SELECT FItemID FROM t_ICItem WHERE FErpClsID = ?)";
        params.push_back(*erp);
    }
    auto answer = com::New<LookUpAnswer>();
    Variant number = Show({ClassName(type, "核算项目"), {"代码", "名称"}, sql + " ORDER BY FNumber", params, true});
    if (number.IsEmpty()) return Variant(answer);
    auto rs = ado::Query(*AccountSet(),
                         "SELECT FItemID, FNumber, FShortNumber, FName FROM t_Item WHERE FItemClassID = ? AND FNumber = ?",
                         {type, number});
    if (rs->Eof()) return Variant(answer);
    answer->item = com::New<LookUpItem>();
    for (const char* f : {"FItemID", "FNumber", "FShortNumber", "FName"}) {
        Variant v = rs->Value(f);
        answer->item->properties->Set(f, v.IsNull() ? Variant(std::string()) : v);
    }
    return Variant(answer);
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
        {"itemlookup", com::Method, [](GLView&, Args& a) { return ItemLookUp(a); }},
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
