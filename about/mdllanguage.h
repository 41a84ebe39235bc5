#pragma once
// The about box's language module: the console's language readers and
// loaders on the resource group "M8INDUSTRY", plus the form loader and the
// composed texts ("^|^" pieces, "~$~" keys) of the about window.
#include <cstdint>
#include <string>

#include "platform/com/object.h"
#include "platform/vb/error.h"

namespace about::mdlLanguage {

inline constexpr const char* kResGroup = "M8INDUSTRY";

int32_t CurrentLanguageID();
std::string GetLanguageCode();
com::Variant InitResLoader(const std::string& languageCode);
com::Variant GetResLoader();
com::Variant FrmResLoader();

// Sets the form's captions for the current language; the loaded texts, each
// followed by CR LF, or the error's description when the load failed.
std::string LoadFormStrings(const com::Variant& form, const com::Variant& options);
// The text in the current language (blanks around it kept). An error the
// caller has pending (pending) is still pending afterwards.
std::string LoadLangString(const std::string& text, vb::ErrState* pending = nullptr);
// Each "^|^" piece as it is, or translated when it starts with "~$~".
std::string ExpandResKeys(const std::string& text);

}  // namespace about::mdlLanguage
