/*
 * Translates Chinese literals through one shared string-resource loader and remembers the
 * interface language as a number. A text goes from LoadLangString to LoadLangStringEx, which hands
 * Chinese back untouched and otherwise asks the loader that GetResLoader supplies. Language number
 * and loader are module-wide state: both are filled on first use, and InitResLoader replaces the
 * two together.
 */
#include "console/mdllanguage.h"

#include "platform/com/factory.h"
#include "platform/trellis/helpers.h"
#include "platform/vb/error.h"

namespace console::mdlLanguage {

using com::Variant;

namespace {

std::string g_resFileBase = "M8Base";
// 0 means not determined yet; CurrentLanguageID then fills it once with 1, 2 or 3.
int32_t g_languageID = 0;
Variant g_loader;

std::string CodeOf(int32_t id) {
    switch (id) {
        case 2: return "en";
        case 3: return "cht";
        default: return "chs";
    }
}

Variant NewLoader() {
    Variant loader(com::CreateObject("M8ResLoader.Loader"));
    com::Let(loader, "ResDirectory", "");
    com::Let(loader, "ResFileBaseName", g_resFileBase);
    return loader;
}

bool HasLoader() { return g_loader.IsObject() && !g_loader.IsNothing(); }

size_t Blanks(const std::string& s, bool leading) {
    size_t n = 0;
    if (leading)
        while (n < s.size() && s[n] == ' ') ++n;
    else
        while (n < s.size() && s[s.size() - 1 - n] == ' ') ++n;
    return n;
}

}  // namespace

// Reaches only loaders made afterwards; a cached loader keeps its group until InitResLoader
// replaces it.
void SetResFileBaseName(const std::string& group) { g_resFileBase = group; }
const std::string& ResFileBaseName() { return g_resFileBase; }

// Asks the component on every call; an unknown code or a failing component leaves 1.
int32_t GetLanguageID() {
    int32_t id = 1;
    vb::TryRun([&] {
        const std::string lang = com::Get(Variant(com::CreateObject("QELLangInfo.LangInfo")), "CurrentLanguage").ToString();
        if (lang == "cht") id = 3;
        else if (lang == "en") id = 2;
    });
    return id;
}

int32_t CurrentLanguageID() {
    if (g_languageID == 0) g_languageID = GetLanguageID();
    return g_languageID;
}

std::string GetLanguageCode() { return CodeOf(CurrentLanguageID()); }

Variant InitResLoader(const std::string& languageCode) {
    if (HasLoader()) {
        com::Call(g_loader, "Unload");
        g_loader = Variant();
    }
    g_loader = NewLoader();
    const std::string code = languageCode.empty() ? CodeOf(GetLanguageID()) : languageCode;
    com::Let(g_loader, "LanguageID", code);
    g_languageID = code == "cht" ? 3 : code == "en" ? 2 : 1;
    return g_loader;
}

Variant GetResLoader(const std::string& languageCode) {
    if (!HasLoader()) g_loader = NewLoader();
    // Set on each call because an earlier caller may have left the shared loader on another
    // language; g_languageID is not touched.
    com::Let(g_loader, "LanguageID", languageCode.empty() ? GetLanguageCode() : languageCode);
    return g_loader;
}

std::string LoadLangString(const std::string& text) { return LoadLangStringEx(text, 0, ""); }

std::string LoadLangStringEx(const std::string& text, int mode, const std::string& languageCode) {
    if (languageCode == "chs" || (languageCode.empty() && CurrentLanguageID() == 1)) return text;
    const size_t lead = Blanks(text, true);
    if (lead == text.size()) return text;   // empty or only blanks
    const size_t trail = Blanks(text, false);
    std::string result = text;
    // When the loader fails, result still holds the untranslated text.
    vb::TryRun([&] {
        Variant loader = GetResLoader(languageCode);
        // The lookup key carries no outer blanks: with two leading and one trailing blank around
        // "Save", lead is 2, trail is 1 and the key is the 4 characters from position 2.
        const std::string core = text.substr(lead, text.size() - lead - trail);
        const std::string translated = com::Call(loader, mode == 1 ? "LoadString2" : "LoadString", core).ToString();
        result = std::string(lead, ' ') + translated + std::string(trail, ' ');
    });
    return result;
}

std::string FormatMsg(const std::string& tpl, const std::vector<Variant>& values) {
    return trellis::FormatTemplate(tpl, values);
}

}  // namespace console::mdlLanguage
