#pragma once
// The console's process-wide environment dictionary AppEnvironment and the
// product settings that fill its first keys. The dictionary is published as
// a property of the desktop window named by the decimal process id, so every
// component loaded into the console's process reads it without a reference
// to the console; the typed accessors below read and write its keys.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vb/variant.h"

namespace console::TEVPublic {

// The edition title, AppName's value when none is set.
inline constexpr const char* kEditionTitle = "TEV零售版";
// The product's registry root under HKEY_LOCAL_MACHINE.
inline constexpr const char* kProductRegRoot = "SOFTWARE\\Orvane\\Retail\\";
inline constexpr const char* kBaseSchemeIni = "PAZBaseScheme.ini";

// Creates and publishes the dictionary and fills AppPath, AppType, ISRT,
// AppOEM and AppName (appType 0: from the program folder's base-scheme INI).
void InitAppEnvironment(int32_t appType);
// Empties and unpublishes the dictionary.
void ReleaseAppEnvironment();

// The item of the key; the default (Empty when none) for a missing key.
// Without a published dictionary both raise 91 (object variable not set).
vb::Variant GetShareValue(std::string_view key, std::optional<vb::Variant> def = std::nullopt);
void SetShareValue(std::string_view key, const vb::Variant& value);

// Typed accessors, one per key; a reader gives its default for a missing key.
std::string AppPath();
void AppPath(const std::string& v);
int32_t AppType();
void AppType(int32_t v);   // 0 and values above 4 are stored as 2
bool ISRT();
void ISRT(bool v);
void ISNetWork(bool v);
bool ISBranch();
void ISBranch(bool v);
bool SVCardShareType();
void SVCardShareType(bool v);
void OrganizationType(const std::string& v);
void BranchNum(const std::string& v);
void BranchID(const std::string& v);
void DefStockID(const std::string& v);
void DefStockNum(bool v);
void AdjPriceCentralized(bool v);
void UnifyBizModeMainSup(bool v);
std::string AppName();     // cut at a NUL; the edition title when empty
void AppName(const std::string& v);
void AppOEM(bool v);
bool GLAndICUnite();
void GLAndICUnite(bool v);
void GLStatus(bool v);
void AuthrizeItemClassList(const std::string& v);
void NeedAuthrize(bool v);
bool RetailEnalbed();
void RetailEnalbed(bool v);
std::string BranchType();
void BranchType(const std::string& v);
bool InitClosed();
void InitClosed(bool v);
void BranchNotShowInPrice(bool v);
void BranchNotShowTradPrice(bool v);
bool ICClosed();
void ICClosed(bool v);
void QuantityDecPlaces(int32_t v);
void PriceDecPlaces(int32_t v);
void RatioDecPlaces(int32_t v);
void MainFormWnd(int32_t v);

// The product's registry key of the installed edition (below
// HKEY_LOCAL_MACHINE), chosen by AppType and ISRT.
std::string GetRegKeyPath();
// 1 the shared files' folder, 2 the product's common folder, 3 the product's
// installation folder from the registry; "" for any other kind.
std::string GetInstallPath(int32_t kind);
// A string value of a key under HKEY_LOCAL_MACHINE, trimmed; "" when missing.
std::string RegReadString(std::string_view keyPath, std::string_view valueName);
// A private-profile value; the default when the file or key is missing.
std::string ReadIniString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view def);
// 96 / the display's logical dots per inch (horizontal or vertical).
double GetDpiFactor(intptr_t hdc, bool horizontal);

}  // namespace console::TEVPublic
