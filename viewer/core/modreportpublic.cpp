/*
 * Reads single values out of delimited property strings, and replaces Null values, without keeping
 * state. GetConnectPart is built from nested SplitItem calls, while GetKeyValue searches for its
 * key directly; both give an empty string when the piece is absent, so a caller cannot tell a
 * missing value from an empty one.
 */
#include "viewer/core/modreportpublic.h"

#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace viewer::modReportPublic {

vb::Variant NullToValue(const vb::Variant& value, const vb::Variant& def) {
    if (!value.IsNull()) return value;
    if (def.IsMissing()) return vb::Variant("");
    return def;
}

std::string SplitItem(std::string_view text, std::string_view delimiter, int16_t index) {
    if (index < 0) vb::Raise(vb::errSubscript);
    if (text.empty()) return {};
    if (delimiter.empty()) return index == 0 ? std::string(text) : std::string();
    size_t start = 0;
    // Item n begins at start. For "a;b;c", delimiter ";" and index 1, the second pass has start 2
    // and at 3, which gives "b".
    for (int16_t n = 0;; ++n) {
        const size_t at = text.find(delimiter, start);
        if (n == index) return std::string(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return {};
        start = at + delimiter.size();
    }
}

// For "p{c};k1=v1;k2=v2", part 0 is "c", part 1 is "v1" and part 2 is "v2". Items are found by
// position, so their names are not checked.
std::string GetConnectPart(std::string_view text, int16_t part) {
    switch (part) {
    case 0:
        return SplitItem(SplitItem(text, "}", 0), "{", 1);
    case 1:
        return SplitItem(SplitItem(SplitItem(text, "};", 1), ";", 0), "=", 1);
    case 2:
        return SplitItem(SplitItem(SplitItem(text, "};", 1), ";", 1), "=", 1);
    default:
        return {};
    }
}

std::string GetKeyValue(std::string_view text, std::string_view key) {
    const std::string find = std::string(key) + "=";
    const size_t at = text.find(find);
    if (at == std::string_view::npos) return {};
    const size_t valueStart = at + find.size();
    const size_t end = text.find(';', at);
    return vb::Trim(text.substr(valueStart, end == std::string_view::npos ? std::string_view::npos : end - valueStart));
}

}  // namespace viewer::modReportPublic
