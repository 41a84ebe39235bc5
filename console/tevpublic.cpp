/*
 * Keeps the settings of the running application in one dictionary and publishes its address as a
 * property of the desktop window. InitAppEnvironment must run first: it creates and publishes the
 * dictionary, then fills in path, type and name from an ini file. The typed getters and setters
 * all go through GetShareValue and SetShareValue, which look the dictionary up again on each call
 * and raise an error when none is published. The edition stored there selects the registry key,
 * and that key in turn gives the install path.
 */
#include "console/tevpublic.h"

#include <cstdlib>

#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/process.h"
#include "platform/win/profile.h"
#include "platform/win/registry.h"
#include "platform/win/station.h"
#include "platform/win/winprops.h"

namespace console::TEVPublic {

using vb::Variant;

namespace {

// The module's one reference; the desktop window's property holds only the
// address.
com::Ptr<trellis::Dictionary> g_env;

// The desktop window is shared by all programs, while the address is valid only in this process;
// the process id as name keeps several running instances apart.
std::string PropName() { return std::to_string(win::GetCurrentProcessId()); }

// Without the property, that is before InitAppEnvironment or after ReleaseAppEnvironment, every
// access ends in the "object variable not set" error and not in a null pointer.
trellis::Dictionary& Published() {
    auto* d = reinterpret_cast<trellis::Dictionary*>(win::GetProp(win::GetDesktopWindow(), PropName()));
    if (!d) vb::Raise(vb::errObjectVariableNotSet);
    return *d;
}

// The default of these three readers stands in for a missing key only; a stored value of another
// type is converted.
bool ReadBool(const char* key, bool def) { return GetShareValue(key, def).ToBool(); }
int32_t ReadLong(const char* key, int32_t def) { return GetShareValue(key, def).ToLong(); }
std::string ReadText(const char* key, const char* def) { return GetShareValue(key, def).ToString(); }

}  // namespace

// Type 0 takes path and type from the application's own folder, 1 to 7 take the path from the
// registry. With any other value the ini name stays empty, so ReadIniString returns the defaults:
// ISRT and OEM are false and the name is kEditionTitle.
void InitAppEnvironment(int32_t appType) {
    g_env = com::QueryInterface<trellis::Dictionary>(Variant(com::CreateObject("Trellis.Dictionary")));
    if (!g_env) vb::Raise(vb::errTypeMismatch, "TEVPublic", "Trellis.Dictionary");
    // The property holds a bare address and no reference, so it must be set again whenever g_env
    // gets another object. The setters below work only from here on.
    win::SetProp(win::GetDesktopWindow(), PropName(), reinterpret_cast<intptr_t>(g_env.get()));

    std::string ini;
    if (appType == 0) {
        AppPath(ui::App::Path() + "\\");
        ini = ui::App::Path() + "\\" + kBaseSchemeIni;
        // Val reads the leading number and gives 0 for text without one, which the setter then
        // turns into 2.
        AppType(vb::CLng(Variant(vb::Val(std::string_view(ReadIniString(ini, "Version", "AppType", "2"))))));
    } else if (appType >= 1 && appType <= 7) {
        // The type has to be stored before the path is fetched, because GetInstallPath(3) builds
        // its registry key from it.
        AppType(appType);
        AppPath(GetInstallPath(3));
        ini = AppPath() + kBaseSchemeIni;
    }
    ISRT(vb::CBool(Variant(ReadIniString(ini, "Version", "ISRetail", "0"))));
    AppOEM(vb::CBool(Variant(ReadIniString(ini, "Version", "OEM", "0"))));
    AppName(ReadIniString(ini, "Version", "AppName", kEditionTitle));
}

// Empties the dictionary and withdraws its address. The object itself stays referenced by g_env,
// but the accessors can no longer reach it.
void ReleaseAppEnvironment() {
    if (g_env) g_env->RemoveAll();
    win::RemoveProp(win::GetDesktopWindow(), PropName());
}

// The default applies only if the key is absent; a key stored with an empty value returns that
// value. Without a default a missing key gives an empty Variant.
Variant GetShareValue(std::string_view key, std::optional<Variant> def) {
    trellis::Dictionary& d = Published();
    Variant item;
    if (d.Lookup(key, &item)) return item;
    return def ? *def : Variant();
}

void SetShareValue(std::string_view key, const Variant& value) { Published().Set(key, value); }

std::string AppPath() { return ReadText("AppPath", ui::App::Path().c_str()); }
void AppPath(const std::string& v) { SetShareValue("AppPath", v); }
int32_t AppType() { return ReadLong("AppType", 2); }
// Types 1 to 4 are kept, while 0 and anything above 4 become 2. A start with type 6 is thus
// stored, and read back, as 2.
void AppType(int32_t v) { SetShareValue("AppType", Variant::Long(v == 0 || v > 4 ? 2 : v)); }
bool ISRT() { return ReadBool("ISRT", false); }
void ISRT(bool v) { SetShareValue("ISRT", v); }
void ISNetWork(bool v) { SetShareValue("ISNetWork", v); }
bool ISBranch() { return ReadBool("ISBranch", false); }
void ISBranch(bool v) { SetShareValue("ISBranch", v); }
bool SVCardShareType() { return ReadBool("SVCardShareType", false); }
void SVCardShareType(bool v) { SetShareValue("SVCardShareType", v); }
void OrganizationType(const std::string& v) { SetShareValue("OrganizationType", v); }
void BranchNum(const std::string& v) { SetShareValue("BranchNum", v); }
void BranchID(const std::string& v) { SetShareValue("BranchID", v); }
void DefStockID(const std::string& v) { SetShareValue("DefStockID", v); }
void DefStockNum(bool v) { SetShareValue("DefStockNum", v); }
void AdjPriceCentralized(bool v) { SetShareValue("AdjPriceCentralized", v); }
void UnifyBizModeMainSup(bool v) { SetShareValue("UnifyBizModeMainSup", v); }

// The name is cut at the first NUL, so "Abc" followed by padding gives "Abc". If nothing is left,
// the edition title is used, and callers always get a name to show.
std::string AppName() {
    std::string name = GetShareValue("AppName").ToString();
    if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    return name.empty() ? std::string(kEditionTitle) : name;
}
void AppName(const std::string& v) { SetShareValue("AppName", v); }

void AppOEM(bool v) { SetShareValue("AppOEM", v); }
// Reads as true until a value is stored, unlike ISRT or ISBranch, which start as false.
bool GLAndICUnite() { return ReadBool("GLAndICUnite", true); }
void GLAndICUnite(bool v) { SetShareValue("GLAndICUnite", v); }
void GLStatus(bool v) { SetShareValue("GLStatus", v); }
void AuthrizeItemClassList(const std::string& v) { SetShareValue("AuthrizeItemClassList", v); }
void NeedAuthrize(bool v) { SetShareValue("NeedAuthrize", v); }
bool RetailEnalbed() { return ReadBool("RetailEnalbed", true); }
void RetailEnalbed(bool v) { SetShareValue("RetailEnalbed", v); }
std::string BranchType() { return ReadText("BranchType", ""); }
void BranchType(const std::string& v) { SetShareValue("BranchType", v); }
// Also true while unset, as is ICClosed below; code that runs before the value is stored sees the
// closed state.
bool InitClosed() { return ReadBool("InitClosed", true); }
void InitClosed(bool v) { SetShareValue("InitClosed", v); }
void BranchNotShowInPrice(bool v) { SetShareValue("BranchNotShowInPrice", v); }
void BranchNotShowTradPrice(bool v) { SetShareValue("BranchNotShowTradPrice", v); }
bool ICClosed() { return ReadBool("ICClosed", true); }
void ICClosed(bool v) { SetShareValue("ICClosed", v); }
void QuantityDecPlaces(int32_t v) { SetShareValue("QuantityDecPlaces", Variant::Long(v)); }
void PriceDecPlaces(int32_t v) { SetShareValue("PriceDecPlaces", Variant::Long(v)); }
void RatioDecPlaces(int32_t v) { SetShareValue("RatioDecPlaces", Variant::Long(v)); }
void MainFormWnd(int32_t v) { SetShareValue("MainFormWnd", Variant::Long(v)); }

// Needs the published dictionary, as it reads the type from it. Only type 4 also depends on ISRT;
// type 3 falls to the general name.
std::string GetRegKeyPath() {
    // One subkey per edition; the about box builds the same key.
    std::string edition;
    switch (AppType()) {
        case 1: edition = "TEVRetailSingle"; break;
        case 2: edition = "TEVRetailChain"; break;
        case 4: edition = ISRT() ? "TEVRetailRT" : "TEVRetailHQ"; break;
        default: edition = "TEVRetail"; break;
    }
    return std::string(kProductRegRoot) + edition;
}

std::string GetInstallPath(int32_t kind) {
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    switch (kind) {
        case 1: return env("CommonProgramFiles") + "\\Orvane\\";
        case 2: return env("ProgramFiles") + "\\Orvane\\TEV\\Retail\\Common\\";
        // A missing registry value leaves just "\\", so a caller cannot recognise the failure by
        // an empty result; only an unknown kind returns an empty text.
        case 3: return RegReadString(GetRegKeyPath(), "Path") + "\\";
        default: return {};
    }
}

// Errors from the registry are swallowed: a missing key, a missing value and an empty value all
// give an empty text.
std::string RegReadString(std::string_view keyPath, std::string_view valueName) {
    std::string text;
    vb::TryRun([&] {
        auto v = win::RegQueryValue(win::Hive::LocalMachine, keyPath, valueName);
        if (v) text = vb::Trim(v->ToString());
    });
    return text;
}

std::string ReadIniString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view def) {
    if (file.empty()) return std::string(def);
    return win::GetPrivateProfileString(section, key, def, file, 256);
}

// Gives the factor from device pixels to 96 dpi: at 120 dpi it is 96 / 120 = 0.8. The result is 0
// if the resolution cannot be read, so check it before dividing by it. The window handle is not
// used.
double GetDpiFactor(intptr_t, bool horizontal) {
    double factor = 0;
    vb::TryRun([&] {
        const double dpi = win::LogicalDpi(horizontal);
        if (dpi > 0) factor = 96.0 / dpi;
    });
    return factor;
}

}  // namespace console::TEVPublic
