/*
 * Holds the login values and the form language, and passes fonts and captions from a COM loader to
 * forms and the grid printer. ParseProps fills the key list that GetPropValue reads, so it has to
 * run first; GetPropsStringValue bypasses that list and searches the viewer's property string on
 * each call. The font path runs from SetPrinterFonts through DefaultFontFace to GetFontProps,
 * which asks the loader. The shared state is in plain globals with no locking.
 */
#include "viewer/core/mparse.h"

#include <utility>
#include <vector>

#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/small/common.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "viewer/core/viewerstate.h"

namespace viewer::MParse {

namespace {

constexpr const char* kLoader = "TEVFrmRes.FrmResLoader";

// Filled by ParseProps alone, which keeps the names unique under com::SameName.
std::vector<std::pair<std::string, std::string>> g_keys;
bool g_parsed = false;
std::string g_lastParsed;
std::string g_language;
com::Variant g_frmLoader;

// Splits text once at the first separator (any case): the part before it is
// the result and text keeps the part after it; without one the whole text.
std::string SplitOnce(std::string& text, std::string_view sep) {
    const int32_t at = vb::InStr(1, text, sep, vb::vbTextCompare);
    std::string head;
    if (at > 0) {
        head = vb::Left(text, at - 1);
        text = vb::Mid(text, at + vb::Len(sep));
    } else {
        head = std::move(text);
        text.clear();
    }
    return head;
}

// The language is looked up on first use and then kept in g_language for later calls.
const std::string& Language() {
    if (g_language.empty()) g_language = GetPropsStringValue("Language");
    return g_language;
}

}  // namespace

bool ParseProps(std::string_view props) {
    g_keys.clear();
    g_parsed = true;
    g_lastParsed = std::string(props);
    std::string text(props);
    for (;;) {
        const std::string key = vb::Trim(SplitOnce(text, "="));
        // An empty key ends the parse. That is the normal end once the text is used up, but an
        // item such as "=2" also stops it, and the items after it are not read.
        if (key.empty()) break;
        text = vb::Trim(text);
        std::string value;
        if (!text.empty() && text.front() == '{') {
            text.erase(0, 1);
            value = SplitOnce(text, "}");
            // Drops the rest of the item after the brace, so that the next key does not start with
            // ";". For "B={x;y};C=1" the value is "x;y" and the text left is "C=1".
            SplitOnce(text, ";");
        } else {
            value = SplitOnce(text, ";");
        }
        value = vb::Trim(value);
        bool seen = false;
        for (const auto& k : g_keys) seen = seen || com::SameName(k.first, key);
        if (!seen) g_keys.emplace_back(key, std::move(value));
    }
    return true;
}

std::string GetPropValue(std::string_view key) {
    for (const auto& k : g_keys)
        if (com::SameName(k.first, key)) return k.second;
    vb::Raise(vb::errInvalidProcedureCall, "VOSKClientReport", "属性串中没有“" + std::string(key) + "”。");
}

std::string GetPropsStringValue(std::string_view key) {
    if (com::SameName(key, "LANGUAGE")) return "chs";
    std::string props = PropsStr();
    // A closing ";" guarantees that the search for the end succeeds. In "A=1;Key=5" the match for
    // "Key=" is at 5, so start is 9, end is 10 and the value is "5".
    if (props.empty() || props.back() != ';') props += ';';
    const int32_t at = vb::InStr(1, props, std::string(key) + "=", vb::vbTextCompare);
    if (at <= 0) return {};
    const int32_t start = at + vb::Len(key) + 1;
    const int32_t end = vb::InStr(start, props, ";");
    return vb::Mid(props, start, end - start);
}

std::string GetLocalText(std::string_view text) { return std::string(text); }

void LoadFormRes(const com::Variant& form, com::Ptr<trellis::Dictionary>& options, std::string_view group) {
    // Uses the cached language if there is one, but does not fill the cache itself.
    const std::string language = g_language.empty() ? GetPropsStringValue("LANGUAGE") : g_language;
    if (com::SameName(language, "chs")) return;
    com::Variant loader = com::CreateObject(kLoader);
    // The dictionary is passed by reference, so one created here stays with the caller for its
    // next call. A dictionary the caller already has is passed on unchanged.
    if (!options) {
        options = trellis::Dictionary::New();
        options->Set("NeedMLColumnHeaders", true);
    }
    com::Call(loader, "LoadFrmResStrings", form, language, "", std::string(group), com::Variant(options));
}

void SetFormFont(const com::Variant& form) {
    const std::string language = Language();
    // The loader is created once and reused for later forms. Unlike in GetFontProps, an error from
    // creating or calling it reaches the caller.
    if (g_frmLoader.IsEmpty() || g_frmLoader.IsNothing()) g_frmLoader = com::CreateObject(kLoader);
    com::Call(g_frmLoader, "SetFrmFont", form, language);
}

com::Ptr<trellis::Dictionary> GetFontProps() {
    const std::string language = Language();
    com::Variant props;
    // Any error in creating or calling the loader ends as a null result, which DefaultFontFace
    // answers with its built-in name and charset.
    const vb::Error e = vb::TryRun([&] { props = com::Call(com::Variant(com::CreateObject(kLoader)), "GetM8FontProps", language); });
    if (e.Number() != 0) return nullptr;
    return com::QueryInterface<trellis::Dictionary>(props);
}

FontFace DefaultFontFace() {
    FontFace f{"宋体", 134};
    if (auto props = GetFontProps()) {
        f.name = props->GetValue("Font.Name", "宋体").Str("宋体");
        f.charset = props->GetValue("Font.Charset", 134).Lng(134);
    }
    return f;
}

void SetPrinterFonts(ui::Gridmere& grid) {
    // Fetched once before the loop, since each call creates a loader object; the same face then
    // goes to all twenty slots.
    const FontFace face = DefaultFontFace();
    auto& printer = grid.Printer();
    for (int i = 0; i < 10; ++i) {
        for (auto* slot : {printer.headers[size_t(i)].get(), printer.footers[size_t(i)].get()}) {
            slot->font->Name(face.name);
            slot->font->Charset(face.charset);
        }
    }
}

}  // namespace viewer::MParse
