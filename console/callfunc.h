#pragma once
// The road from a clicked function to the business component that does the
// work: function items of the console page and the work table, call
// dictionaries of the main window's menus, the built-in functions, the help
// and shell actions, the sub-system id of the session and the user-rights
// check.
#include <cstdint>
#include <string>

#include "platform/com/object.h"

namespace trellis { class Dictionary; }

namespace console {

class ZQMainService;

namespace CallFunc {

// Runs a function item (a panel item whose Data is a FunctionItem, or the
// FunctionItem dictionary itself).
void RunFuncItem(const com::Variant& item);
// A work-table item whose class parameter has "/" forms: True when handled.
bool RunTableItem(const com::Variant& item);
// Checks the account set's state and runs the call dictionary's function;
// params may be replaced by the dictionary an "Other" component hands back.
void LoadAppFunc(com::Ptr<trellis::Dictionary>& params);
void RouteAppFunc(const com::Ptr<trellis::Dictionary>& params);
// "Other" after RouteAppFunc recognised an "Other" class parameter, else "".
const std::string& FunctionKind();

// The console's service object, made and published as "ZQMainApp" on first use.
com::Ptr<ZQMainService> GetMainService();

// The sub-system id in the shared login property string and the shared
// property SubID.
void SetSubID(const std::string& id);
std::string GetSubID();

// Whether the session's user holds the right; a refusal is told to the user
// by the rights component.
bool CheckAccess(std::string& props, int32_t objectType, int32_t objectID, int32_t mask, const std::string& caller);

// The built-in functions by their code.
void RunBuiltinFunc(const std::string& code);
// Whether a function's FClassName and FClassParam name a built-in function
// (the console's own class with a numeric code), which every road runs here.
bool IsBuiltin(const trellis::Dictionary& fi);

// The main window's help and link commands.
void DoShellAction(const std::string& action, com::Variant& context);
void ShowHelp(const com::Variant& context);
void ShowAbout();
// Closes the help windows whose caption contains the text (the console's
// help viewer's caption part when none is given).
bool CloseHelpWindows(const std::string& captionPart = {});
void RunExternalTool(const std::string& name);
std::string GetSystemDir();
void EnsureTrailingBackslash(std::string& path);

// The addresses of the three link actions.
inline constexpr const char* kTevLink = "https://www.orvane.com.cn/tev/";
inline constexpr const char* kTevOnline = "https://service.orvane.com.cn/";
inline constexpr const char* kFelmarLink = "https://www.felmar.com.cn/";

// The environment variable that carries the login property string to a
// program a work-table item starts ("/1" form).
inline constexpr const char* kPropsEnvironment = "QEL_PROPSSTRING";

}  // namespace CallFunc
}  // namespace console
