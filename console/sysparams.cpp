// The system parameters of the account set, copied from the system profile
// into the environment dictionary, where the console and every report
// component read them without asking the database again.
#include "console/mdimain.h"
#include "console/publics.h"
#include "console/tevpublic.h"
#include "platform/vb/convert.h"

namespace console {

using com::Variant;

void MDIMain::LoadSystemParameters() {
    const Variant profile = SysObjects::SystemProfile();
    auto get = [&](const char* category, const char* key, const Variant& def) {
        return com::Call(profile, "GetSystemProfile", category, key, def);
    };
    const Variant four = Variant::Integer(4);
    auto flag = [&](const char* category, const char* key, const Variant& def = Variant::Integer(0)) {
        return get(category, key, def).ToBool();
    };
    auto text = [&](const char* key) { return get("IC", key, "0").ToString(); };
    // A decimal-place count: the leading number of the stored text.
    auto places = [&](const char* key) {
        const std::string stored = get("IC", key, four).ToString();
        return Variant(vb::Val(std::string_view(stored))).ToLong();
    };

    TEVPublic::MainFormWnd(Publics::WindowHandle(widget()));
    // The flag is stored as its opposite.
    TEVPublic::GLAndICUnite(!flag("General", "GLAndJXCUnite"));
    TEVPublic::RetailEnalbed(flag("IC", "RetailState"));
    TEVPublic::InitClosed(flag("GL", "InitClosed"));
    TEVPublic::ICClosed(flag("IC", "ICClosed"));
    TEVPublic::QuantityDecPlaces(places("QuantityDigitCount"));
    TEVPublic::PriceDecPlaces(places("PriceDigitCount"));
    TEVPublic::RatioDecPlaces(places("OtherRateCount"));
    TEVPublic::ISNetWork(flag("IC", "is_network"));
    TEVPublic::ISBranch(flag("IC", "is_branch"));
    TEVPublic::OrganizationType(text("is_distributed"));
    TEVPublic::BranchNum(text("g_branch_no"));
    TEVPublic::BranchID(text("g_branch_id"));
    TEVPublic::DefStockID(text("DefaultStockID"));
    TEVPublic::DefStockNum(flag("IC", "DefaultStockNum", "0"));
    TEVPublic::AdjPriceCentralized(flag("IC", "AdjPriceCentralized"));
    TEVPublic::UnifyBizModeMainSup(flag("IC", "uniform_saleway"));
    TEVPublic::GLStatus(flag("IC", "GLStatus"));
    TEVPublic::SVCardShareType(flag("VIP", "SVCardShareType"));
    TEVPublic::BranchNotShowInPrice(flag("IC", "BranchNotShowInPrice"));
    TEVPublic::BranchNotShowTradPrice(flag("IC", "BranchNotShowTradPrice"));
    com::Call(Variant(cmlVELD), "ApplyParameters");
    TEVPublic::NeedAuthrize(com::Call(SysObjects::GLData(), "GetNeedAuthority").ToBool());
    TEVPublic::AuthrizeItemClassList(com::Call(SysObjects::GLData(), "GetAuthItemClassList").ToString());
}

}  // namespace console
