#pragma once
// The user-interface language and the translation of Chinese literals when
// that language is not Chinese: the language comes from the outside
// language-information component, translations from the string-resource
// loader's files of the module's resource group ("M8Base" for the console).
// Each component linking this module keeps its own language and loader.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/object.h"

namespace console::mdlLanguage {

// The resource group the loaders read ("M8Base" unless set).
void SetResFileBaseName(const std::string& group);
const std::string& ResFileBaseName();

// 1 simplified Chinese, 2 English, 3 traditional Chinese.
int32_t GetLanguageID();
int32_t CurrentLanguageID();
// "chs", "en" or "cht".
std::string GetLanguageCode();

// A new loader for the language code (the current language for ""); the
// cached language follows the code.
com::Variant InitResLoader(const std::string& languageCode);
com::Variant GetResLoader(const std::string& languageCode);

// The literal in the current language (mode 0, current code).
std::string LoadLangString(const std::string& text);
// The literal translated with LoadString (mode 0) or LoadString2 (mode 1);
// blanks around it are kept; a literal without translation comes back as it
// is. Chinese ("chs") needs no translation.
std::string LoadLangStringEx(const std::string& text, int mode, const std::string& languageCode);

// Fills "%1", "%2" ... of the template with the values.
std::string FormatMsg(const std::string& tpl, const std::vector<com::Variant>& values);
template <class... A>
std::string FormatMsg(const std::string& tpl, A&&... values) {
    const std::vector<com::Variant> list{com::Variant(std::forward<A>(values))...};
    return FormatMsg(tpl, list);
}

}  // namespace console::mdlLanguage
