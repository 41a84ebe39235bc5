// TEVBOM.GetBomInfo: the bills of materials of one item. GetBomList shows
// the item's BOMs and gives the chosen one's FInterID and FBOMNUMBER.
#include "outside/ui/datalist.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = "TEVBOM.GetBomInfo";

// The item id of the filter "t1.FItemID=<id>": read as a number, the text
// itself never reaches the SQL.
int32_t FilterItem(const std::string& filter) {
    const std::string text = vb::Replace(filter, " ", "");
    const std::string prefix = "t1.FItemID=";
    const std::string value = vb::Mid(text, int32_t(prefix.size()) + 1);
    if (!com::SameName(vb::Left(text, int32_t(prefix.size())), prefix) || value.empty() ||
        value.find_first_not_of("0123456789") != std::string::npos)
        vb::Raise(vb::errInvalidProcedureCall, kSource, "不支持的BOM过滤条件：" + filter);
    return vb::CLng(Variant(value));
}

// GetBomList(options): "Filter" names the item; the chosen BOM, or Nothing.
Variant GetBomList(const Variant& options) {
    const int32_t item = FilterItem(options("Filter").ToString());
    if (!vb::Trim(options("Filter1").ToString()).empty())
        vb::Raise(vb::errInvalidProcedureCall, kSource, "不支持的BOM过滤条件：" + options("Filter1").ToString());
    Variant number = outside::ShowAccountSetList(
        {"物料清单", {"BOM编号", "BOM类型"}, "SELECT FBOMNumber, FBOMType FROM ICBOM WHERE FItemID = ? ORDER BY FBOMNumber",
         {item}, true},
        kSource);
    if (number.IsEmpty()) return Variant::Nothing();
    auto rs = ado::Query(*outside::LoggedInAccountSet(kSource),
                         "SELECT FInterID, FBOMNumber FROM ICBOM WHERE FItemID = ? AND FBOMNumber = ?", {item, number});
    if (rs->Eof()) return Variant::Nothing();
    auto bom = trellis::Dictionary::New();
    bom->Set("FInterID", rs->Value(0));
    bom->Set("FBOMNUMBER", rs->Value(1));
    return Variant(bom);
}

class GetBomInfo : public com::Object {
    COM_DECLARE_MEMBERS(GetBomInfo)
};

const com::Members* GetBomInfo::GetMembers() const {
    static const com::Members m = com::MakeMembers<GetBomInfo>({
        {"GetBomList", com::Method, [](GetBomInfo&, Args& a) { return GetBomList(a[0]); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("TEVBOM", {"GetBomInfo", com::Create<GetBomInfo>})
