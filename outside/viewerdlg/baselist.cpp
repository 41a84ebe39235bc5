// TEVBaseList.BaseList: the goods list of the base data, narrowed by a
// keyword (in the number, short number or name); Show gives the chosen row.
#include "outside/ui/datalist.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = "TEVBaseList.BaseList";
constexpr int32_t kGoods = 4;

class BaseList : public com::Object {
    COM_DECLARE_MEMBERS(BaseList)
public:
    std::string KeyWord, Filter;
    Variant Show(int32_t itemClass) const;
};

// Show(mode, item class): the chosen goods as a row object (FItemID,
// FNumber, FShortNumber, FName), or Nothing when the user chose none.
Variant BaseList::Show(int32_t itemClass) const {
    if (itemClass != kGoods) vb::Raise(vb::errInvalidProcedureCall, kSource, "资料列表只提供商品资料。");
    if (!vb::Trim(Filter).empty())
        vb::Raise(vb::errInvalidProcedureCall, kSource, "资料列表不接受过滤条件：" + Filter);
    const std::string key = vb::Trim(KeyWord);
    std::string sql = "SELECT FNumber, FName, FShortNumber FROM t_ICItem";
    std::vector<Variant> params;
    if (!key.empty()) {
        sql += " WHERE CHARINDEX(?, FNumber) > 0 OR CHARINDEX(?, FShortNumber) > 0 OR CHARINDEX(?, FName) > 0";
        params = {key, key, key};
    }
    const std::string title = key.empty() ? "商品" : "商品（关键字：" + key + "）";
    Variant number = outside::ShowAccountSetList({title, {"代码", "名称", "简码"}, sql + " ORDER BY FNumber", params, true},
                                                 kSource);
    if (number.IsEmpty()) return Variant::Nothing();
    auto rs = ado::Query(*outside::LoggedInAccountSet(kSource),
                         "SELECT FItemID, FNumber, FShortNumber, FName FROM t_ICItem WHERE FNumber = ?", {number});
    if (rs->Eof()) return Variant::Nothing();
    auto row = trellis::Dictionary::New();
    for (const char* f : {"FItemID", "FNumber", "FShortNumber", "FName"}) {
        const Variant& v = rs->Value(f);
        row->Set(f, v.IsNull() ? Variant(std::string()) : v);
    }
    return Variant(row);
}

const com::Members* BaseList::GetMembers() const {
    static const com::Members m = com::MakeMembers<BaseList>({
        {"KeyWord", com::PropGet, [](BaseList& b, Args&) { return Variant(b.KeyWord); }},
        {"KeyWord", com::PropLet, [](BaseList& b, Args& a) { b.KeyWord = a.Value().ToString(); return Variant(); }},
        {"Filter", com::PropGet, [](BaseList& b, Args&) { return Variant(b.Filter); }},
        {"Filter", com::PropLet, [](BaseList& b, Args& a) { b.Filter = a.Value().ToString(); return Variant(); }},
        {"Show", com::Method, [](BaseList& b, Args& a) { return b.Show(a[1].ToLong()); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("TEVBaseList", {"BaseList", com::Create<BaseList>})
