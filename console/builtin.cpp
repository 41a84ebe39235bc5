// The built-in functions: lists, look-ups and maintenance windows of the
// account set's shared view components, chosen by the function row's
// numeric code, behind the user's right where the function needs one.
#include <functional>
#include <optional>
#include <vector>

#include "console/callfunc.h"
#include "console/mmts.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace console::CallFunc {

using com::ByRef;
using com::Variant;

namespace {

constexpr const char* kCaller = "QELMain.MDIMain";

struct Right {
    int32_t type, id, mask;
};

bool Allowed(const Right& r) {
    std::string props = MMTS::PropsString();
    return CheckAccess(props, r.type, r.id, r.mask, kCaller);
}

Variant Int16(int v) { return Variant::Integer(int16_t(v)); }

// The code as a number, when it is one.
std::optional<double> NumberOf(const std::string& code) {
    if (!vb::IsNumeric(Variant(code))) return std::nullopt;
    return vb::CDbl(Variant(code));
}

// A code of a look-up type and an item type ("4#1"): its type's number.
std::optional<double> TypeOf(const std::string& code) {
    const int32_t hash = vb::InStr(code, "#");
    if (hash < 2) return NumberOf(code);
    return NumberOf(vb::Left(code, hash - 1));
}

bool In(double v, double low, double high) { return v >= low && v <= high; }

// itemlookup / Sublookup: the look-up type, two omitted arguments and the
// options by reference.
void LookUp(const Variant& view, const char* member, int16_t type, const com::Ptr<trellis::Dictionary>& options) {
    Variant opts(options);
    com::Call(view, member, Variant::Integer(type), Variant::Missing(), Variant::Missing(), ByRef(opts));
}

com::Ptr<trellis::Dictionary> Options(std::initializer_list<std::pair<const char*, Variant>> items) {
    auto d = trellis::Dictionary::New();
    for (const auto& [k, v] : items) d->Set(k, v);
    return d;
}

// Case 11: a look-up type, with an item type after "#".
void ItemLookUp(const Variant& view, const std::string& code) {
    std::string type = code, itemType;
    const int32_t hash = vb::InStr(code, "#");
    if (hash >= 2) {
        type = vb::Left(code, hash - 1);
        itemType = vb::Mid(code, hash + 1);
    }
    int16_t lookupType = vb::CInt(Variant(type));
    if (lookupType == 44) lookupType = 9;
    auto options = trellis::Dictionary::New();
    options->Set("ShowMode", Int16(1));
    const std::string item = vb::RTrim(itemType);
    if (vb::IsNumeric(Variant(item)) && vb::CDbl(Variant(item)) == 2 && lookupType == 4) {
        options->Set("MultiSlt", Int16(1));
        options->Set("optTypeVisible1", false);
        options->Set("tvRootName", "商品表");
    } else {
        options->Set("MultiSlt", Int16(0));
    }
    if (lookupType == 5) options->Set("GetFormType", Int16(1));
    options->Set("AdminFace", Int16(1));
    if (!itemType.empty()) options->Set("ItemTypeID", vb::CDbl(Variant(itemType)));
    if (lookupType >= 1121 && lookupType <= 1124) options->Set("MergeShow", Int16(1));
    LookUp(view, "itemlookup", lookupType, options);
}

}  // namespace

// Codes are matched in the order of the cases below; the first that matches
// runs. A numeric case matches a numeric code of that value; the look-up
// case also matches a code made of a look-up type, "#" and an item type by
// its type.
void RunBuiltinFunc(const std::string& rawCode) {
    const Variant view(com::CreateObject("QELJOCGLView.GLView"));
    const std::string code = vb::Trim(rawCode);
    const std::optional<double> n = NumberOf(code);
    auto is = [&](double v) { return n && *n == v; };

    if (is(15)) {
        com::Call(Variant(com::CreateObject("QELSysMaintain.SysFace")), "Show", 0);
    } else if (is(16)) {
        com::Call(Variant(com::CreateObject("QELVchExp.ExpView")), "ViewVchExp");
    } else if (is(7)) {
        if (Allowed({40, 1200, 1})) com::Call(view, "UnitShowList", *n);
    } else if (is(34)) {
        if (Allowed({40, 2100, 1})) com::Call(view, "SettTypeShowList");
    } else if (is(40)) {
        if (Allowed({40, 1600, 1})) com::Call(view, "AccountShowList");
    } else if (is(41)) {
        if (Allowed({40, 1500, 1})) com::Call(view, "VoucherGroupShowList");
    } else if (is(42)) {
        if (Allowed({40, 2100, 1})) com::Call(view, "CurrencyShowList");
    } else if (is(43)) {
        if (Allowed({40, 1700, 1})) com::Call(Variant(com::CreateObject("QELGLVchTemplate.VchView")), "LoadTemp");
    } else if (is(1080003)) {
        com::Call(view, "ShowLyrBill", code, 1);
    } else if (code == "4#1" || code == "4#2") {
        const std::string itemType = vb::Mid(code, 3);
        if (!Allowed(itemType == "1" ? Right{40, 1900, 1} : Right{80, 1300, 32})) return;
        LookUp(view, "itemlookup", 4,
               Options({{"ShowMode", Int16(1)}, {"MultiSlt", Int16(0)}, {"AdminFace", Int16(1)},
                        {"ItemTypeID", vb::CDbl(Variant(itemType))}}));
    } else if (const std::optional<double> t = TypeOf(code);
               t && (In(*t, 1, 12) || *t == 44 || In(*t, 1121, 1124) || *t > 3000)) {
        ItemLookUp(view, code);
    } else if (is(502) || is(503) || is(520)) {
        auto options = Options({{"ShowMode", Int16(1)}, {"MultiSlt", Int16(0)}, {"AdminFace", Int16(1)}});
        if (is(502)) options->Set("GetFormType", Int16(1));
        if (is(520)) options->Set("tvRootName", "商品组织表");
        LookUp(view, "Sublookup", vb::CInt(Variant(code)), options);
    } else if (n && (In(*n, 46, 49) || In(*n, 620, 626))) {
        com::Call(Variant(com::CreateObject("QELLSBaseData.BaseDataManage")), "ShowBaseData", *n);
    } else if (is(627)) {
        if (Allowed({80, 1100, 32})) com::Call(Variant(com::CreateObject("QELExImItem.clsExInItem")), "Show", *n);
    } else if (is(630)) {
        if (Allowed({80, 1200, 32})) com::Call(view, "HelpCodeUpdate");
    } else if (is(631)) {
        if (Allowed({80, 1600, 32})) com::Call(Variant(com::CreateObject("QELWizardExpAndImp.clsForm")), "ShowForm", 1);
    } else if (is(27)) {
        if (Allowed({40, 250, 1})) com::Call(view, "SubMesShowList", 27);
    } else if (is(31) || is(501)) {
        LookUp(view, "itemlookup", is(31) ? 4 : 1,
               Options({{"BeShortNumber", false}, {"ShowMode", Int16(1)}, {"MultiSlt", Int16(0)},
                        {"AdminFace", Int16(1)}, {"GetDataType", Int16(2)}, {"GetFormType", Int16(1)},
                        {"TypeID", *n}, {"m_NodesSlt", Int16(1)}}));
    } else {
        if (!Allowed({40, 2100, 1})) return;
        const double rest = vb::CDbl(Variant(vb::Replace(code, "#", "")));
        if (rest >= 1) com::Call(view, "SubMesShowList", rest);
    }
}

}  // namespace console::CallFunc
