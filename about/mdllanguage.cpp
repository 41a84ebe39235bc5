#include "about/mdllanguage.h"

#include <optional>

#include "console/mdllanguage.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"

namespace about::mdlLanguage {

using com::Variant;
namespace shared = console::mdlLanguage;

namespace {

constexpr const char* kSeparator = "^|^";
constexpr const char* kKeyMark = "~$~";
Variant g_frmLoader;

// This component's copy of the language module reads its own group.
void UseGroup() { shared::SetResFileBaseName(kResGroup); }

}  // namespace

int32_t CurrentLanguageID() { return shared::CurrentLanguageID(); }
std::string GetLanguageCode() { return shared::GetLanguageCode(); }

Variant InitResLoader(const std::string& languageCode) {
    UseGroup();
    return shared::InitResLoader(languageCode);
}

Variant GetResLoader() {
    UseGroup();
    return shared::GetResLoader("");
}

Variant FrmResLoader() {
    if (!g_frmLoader.IsObject() || g_frmLoader.IsNothing())
        g_frmLoader = Variant(com::CreateObject("QELFrmRes.FrmResLoader"));
    return g_frmLoader;
}

std::string LoadFormStrings(const Variant& form, const Variant& options) {
    std::string text;
    const vb::Error e = vb::TryRun([&] {
        Variant list = com::Call(FrmResLoader(), "LoadFrmResStrings", form, GetLanguageCode(), "", kResGroup, options);
        const int32_t upper = com::Get(list, "UBound").ToLong();
        const int32_t lower = com::Get(list, "LBound").ToLong();
        for (int32_t i = lower; i <= upper; ++i) text += list(Variant::Long(i)).ToString() + "\r\n";
    });
    return e.Number() != 0 || !e.Description().empty() ? e.Description() : text;
}

std::string LoadLangString(const std::string& text, vb::ErrState* pending) {
    std::optional<vb::Error> saved;
    if (pending && pending->failed()) saved = pending->last;
    if (text.find(kSeparator) != std::string::npos) return ExpandResKeys(text);
    UseGroup();
    std::string result = shared::LoadLangStringEx(text, 0, "");
    if (saved) pending->last = *saved;
    return result;
}

std::string ExpandResKeys(const std::string& text) {
    std::string result;
    const std::string sep = kSeparator;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(sep, start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.compare(0, 3, kKeyMark) == 0) result += LoadLangString(piece.substr(3));
        else result += piece;
        if (end == std::string::npos) break;
        start = end + sep.size();
    }
    return result;
}

}  // namespace about::mdlLanguage
