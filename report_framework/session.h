#pragma once
// How a report component reaches the session and the environment of the
// console it runs in. It holds no reference to the console: the environment
// dictionary is found through the desktop window's property named by the
// decimal process id, the login property string through the shared-property
// manager, and the ledger objects are created by ProgID and cached.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/object.h"

namespace rpt {

// --- The console's environment dictionary --------------------------------
// The item of key, or def (Empty when none is given) when the dictionary does
// not hold it. Raises 91 when no dictionary is published in this process.
com::Variant GetShareValue(std::string_view key, const com::Variant& def = com::Variant());
// Sets the item of key in that dictionary (adding it when missing); the
// dictionary stays the console's. Raises 91 when none is published.
void SetShareValue(std::string_view key, const com::Variant& value);
int32_t AppType();          // "AppType", 2 when missing
bool ISBranch();            // "ISBranch", False when missing
std::string BranchNum();    // "BranchNum", "" when missing
std::string BranchID();     // "BranchID", "" when missing
// Whether an edition mask (AppType bits) admits the running edition:
// mask AND AppType equals AppType.
bool EditionAdmits(int32_t mask);

// --- Shared properties of the process -------------------------------------
// The shared property's value (an object stays an object); the manager's
// creation error reaches the caller unchanged.
com::Variant GetShareProperty(std::string_view name);
// The login property string.
std::string PropsString();
// The account set of the login, for the filter forms' look-ups: the
// connection text in the braces of the property string (Empty when there is
// no login).
com::Variant LoginConnection();

// --- Cached ledger objects --------------------------------------------------
// QELJOCGLView.GLData, created on first use and kept while the component is loaded.
com::Variant GLData();
// GLData's SystemProfile, read on first use and kept.
com::Variant SystemProfile();

// --- Property-string parser -------------------------------------------------
// Items are key "=" value ";"; a value in "{" "}" runs to the first "}" and
// may hold ";" and "="; the last ";" may be missing.
std::string SplitFirst(std::string& rest, std::string_view separator);
std::string NextKey(std::string& rest);
std::string NextValue(std::string& rest);
// Parses into the component's collection, replacing the one before; stops at
// the first item without a key. A key given twice raises 457.
bool ParseProps(const std::string& propsString);
// The value parsed for key; raises 5 for a key the last parse did not find.
std::string GetPropValue(std::string_view key);
// A single key read straight from the login property string ("" on any
// error); "LANGUAGE" in any case is "chs" without reading it.
std::string GetPropsStringValue(std::string_view key);
// The parsed "UserID" as a 16-bit integer (13 or 6 when it does not convert).
int16_t GetUserID();

// Loads a form's captions in the session's language; the built-in captions
// are Chinese, so for "chs" nothing is loaded. colOptions may be Nothing.
void LoadFormRes(const com::Variant& form, com::Variant& colOptions, const std::string& resourceGroup);

}  // namespace rpt
