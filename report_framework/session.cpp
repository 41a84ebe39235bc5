/*
 * Gives a report component its view of the console session. Two sources feed it: an environment
 * dictionary found through a desktop window property, behind GetShareValue and SetShareValue, and
 * a shared-property manager created by ProgID, behind GetShareProperty and the login string.
 * ParseProps cuts a property string into a process-wide list that GetPropValue and GetUserID read,
 * so these need a parse beforehand; GetPropsStringValue and LoginConnection search the login
 * string directly and leave that list alone. GLData and SystemProfile are created on demand, the
 * second read from the first, and kept in function-local caches.
 */
#include "report_framework/session.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/process.h"
#include "platform/win/winprops.h"

namespace rpt {

using com::Args;
using com::Variant;

namespace {

// The environment dictionary, used without taking a reference: the console
// keeps it alive for the life of the process.
com::Object& Environment() {
    // The property value is the object's address, which means something only inside the process
    // that published it; naming the property by process id keeps two consoles on one desktop
    // apart.
    const intptr_t p = win::GetProp(win::GetDesktopWindow(), std::to_string(win::GetCurrentProcessId()));
    if (!p) vb::Raise(vb::errObjectVariableNotSet);
    return *reinterpret_cast<com::Object*>(p);
}

// The component's parsed property collection: keys ignore case and occur once.
struct PropCollection {
    std::vector<std::pair<std::string, std::string>> items;
    const std::string* Find(std::string_view key) const {
        for (const auto& [k, v] : items)
            if (com::SameName(k, key)) return &v;
        return nullptr;
    }
};

PropCollection& Parsed() {
    static auto* c = new PropCollection();
    return *c;
}

// Caches that live until the component is unloaded; never released, so no
// object of another library is released while the process ends.
Variant& CachedGLData() {
    static auto* v = new Variant();
    return *v;
}
Variant& CachedSystemProfile() {
    static auto* v = new Variant();
    return *v;
}

}  // namespace

Variant GetShareValue(std::string_view key, const Variant& def) {
    com::Object& env = Environment();
    Args lookup{Variant(std::string(key))};
    // Asked before the item is read, so that a key the dictionary lacks yields def; an
    // omitted-argument marker passed as def becomes Empty instead of travelling on.
    if (!env.Invoke("Lookup", com::Method, lookup).ToBool()) return def.IsMissing() ? Variant() : def;
    Args item{Variant(std::string(key))};
    return env.Invoke("", com::PropGet, item);
}

void SetShareValue(std::string_view key, const Variant& value) {
    com::Object& env = Environment();
    Args item{Variant(std::string(key)), value};
    // The empty name addresses the dictionary's default member. An object is assigned by PropSet,
    // which stores the reference; PropLet is the assignment of a plain value.
    env.Invoke("", value.IsObject() ? com::PropSet : com::PropLet, item);
}

int32_t AppType() { return GetShareValue("AppType", 2).ToLong(); }
bool ISBranch() { return GetShareValue("ISBranch", false).ToBool(); }
std::string BranchNum() { return GetShareValue("BranchNum", "").ToString(); }
std::string BranchID() { return GetShareValue("BranchID", "").ToString(); }

bool EditionAdmits(int32_t mask) {
    const int32_t app = AppType();
    // The bits of the running edition must be in the mask: with AppType 2, mask 6 gives 6 AND 2 =
    // 2 and admits, mask 5 gives 0 and refuses. An AppType of 0 passes whatever the mask.
    return (mask & app) == app;
}

Variant GetShareProperty(std::string_view name) {
    Variant manager = com::CreateObject("QELPropsMgr.ShareProps");
    Variant pid = Variant::Long(int32_t(win::GetCurrentProcessId()));
    Variant key = std::string(name);
    return com::Call(manager, "GetProperty", com::ByRef(pid), com::ByRef(key));
}

std::string PropsString() { return GetShareProperty("PropsString").ToString(); }

Variant LoginConnection() {
    try {
        const std::string props = PropsString();
        const size_t open = props.find('{');
        // Without an opening brace close becomes npos too, and the answer is Empty. For
        // "{Provider=X};UserID=5;" open is 0 and close is 11, so the 10 characters between them
        // are returned.
        const size_t close = open == std::string::npos ? open : props.find('}', open);
        if (close != std::string::npos) return props.substr(open + 1, close - open - 1);
    } catch (const vb::Error&) {
        // no property manager in this process
    }
    return {};
}

Variant GLData() {
    Variant& v = CachedGLData();
    // Filled only once creation has succeeded: when CreateObject raises, the cache stays without
    // an object and the next call tries again.
    if (!v.IsObject()) v = Variant(com::CreateObject("QELJOCGLView.GLData"));
    return v;
}

Variant SystemProfile() {
    Variant& v = CachedSystemProfile();
    if (!v.IsObject()) v = com::Get(GLData(), "SystemProfile");
    return v;
}

// Returns the text before the separator and leaves rest just behind it: "UserID=5;" split at "="
// returns "UserID" and leaves "5;". Without a match all of rest is handed over and rest is
// emptied, which is how a last item without ";" is still read.
std::string SplitFirst(std::string& rest, std::string_view separator) {
    if (rest.empty()) return {};
    const int32_t at = vb::InStr(1, rest, separator, vb::vbTextCompare);
    if (at == 0 || separator.empty()) {
        std::string all = std::move(rest);
        rest.clear();
        return all;
    }
    std::string first = vb::Left(rest, at - 1);
    rest = vb::Mid(rest, at + vb::Len(separator));
    return first;
}

std::string NextKey(std::string& rest) { return vb::Trim(SplitFirst(rest, "=")); }

std::string NextValue(std::string& rest) {
    rest = vb::Trim(rest);
    std::string value;
    if (rest.rfind('{', 0) == 0) {
        rest.erase(0, 1);
        value = SplitFirst(rest, "}");
        // Drops what stands between the closing brace and the next ";". From "{a;b};UserID=5;" the
        // value is "a;b" and rest becomes "UserID=5;".
        SplitFirst(rest, ";");
    } else {
        value = SplitFirst(rest, ";");
    }
    return vb::Trim(value);
}

bool ParseProps(const std::string& propsString) {
    PropCollection& c = Parsed();
    // Emptied before parsing, so after a duplicate key has raised, the list holds the items read
    // up to that point and none of the earlier parse.
    c.items.clear();
    std::string rest = propsString;
    for (;;) {
        std::string key = NextKey(rest);
        std::string value = NextValue(rest);
        // A used-up rest gives an empty key and ends the loop; an item such as "=5;" ends it too,
        // and what follows is not read.
        if (key.empty()) break;
        if (c.Find(key))
            vb::Raise(457, "ParseProps", "This key is already associated with an element of this collection");
        c.items.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

std::string GetPropValue(std::string_view key) {
    const std::string* v = Parsed().Find(key);
    if (!v) vb::Raise(vb::errInvalidProcedureCall);
    return *v;
}

std::string GetPropsStringValue(std::string_view key) {
    if (vb::UCase(key) == "LANGUAGE") return "chs";
    try {
        std::string work = PropsString();
        // The search for the end of the value relies on a ";", so one is added when the last item
        // has none.
        if (work.empty() || work.back() != ';') work += ';';
        const int32_t at = vb::InStr(1, work, std::string(key) + "=", vb::vbTextCompare);
        if (at == 0) return {};
        // Positions count from 1. In "A=1;UserID=5;" the key is found at 5, so from is 5 + 6 + 1 =
        // 12, end is 13 and one character, "5", is returned.
        const int32_t from = at + vb::Len(key) + 1;
        const int32_t end = vb::InStr(from, work, ";");
        return vb::Mid(work, from, end - from);
    } catch (...) {
        return {};
    }
}

int16_t GetUserID() { return vb::CInt(Variant(GetPropValue("UserID"))); }

void LoadFormRes(const Variant& form, Variant& colOptions, const std::string& resourceGroup) {
    // The component keeps no language of its own, so the session's decides.
    // The forms are built with their Chinese captions: for "chs" (what the
    // session always answers) there is nothing to load.
    Variant language = GetPropsStringValue("LANGUAGE");
    if (vb::UCase(language.ToString()) == "CHS") return;
    Variant loader = com::CreateObject("QELFrmRes.FrmResLoader");
    // A dictionary the caller brings is passed on as it is; a missing one is created here and,
    // colOptions being a reference, stays with the caller afterwards.
    if (!colOptions.IsObject() || colOptions.IsNothing()) {
        auto options = trellis::Dictionary::New();
        options->Set("NeedMLColumnHeaders", true);
        colOptions = Variant(options);
    }
    Variant f = form, group = resourceGroup;
    com::Call(loader, "LoadFrmResStrings", com::ByRef(f), com::ByRef(language), "", com::ByRef(group),
              com::ByRef(colOptions));
}

}  // namespace rpt
