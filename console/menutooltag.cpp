/*
 * Turns a function row into the comma-separated text kept in a menu tool's tag, and turns that
 * text back into call parameters. The two row methods build the text through Join; WriteCallParams
 * takes it apart with Split. Both sides rely on field positions alone, so a change of order must
 * be made in both.
 */
#include "console/menutooltag.h"

#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"

namespace console::MenuToolTag {

std::string Field(const vb::Variant& value) { return value.Str(); }

std::string Join(const std::vector<vb::Variant>& values) {
    std::string tag;
    for (size_t i = 0; i < values.size(); ++i) {
        // The comma goes before every field but the first, so empty fields still hold their place.
        if (i) tag += ',';
        tag += Field(values[i]);
    }
    return tag;
}

std::string OfFunctionRow(const ado::Recordset& rs) {
    // FClassParam is written twice because the reader stores it under both OTHERPARAM and
    // FClassParam.
    return Join({rs.Value("FDetailFuncID"), rs.Value("FClassParam"), rs.Value("FFuncName"), rs.Value("FModuleID"),
                 "0", "0", rs.Value("FClassParam"), rs.Value("FClassName"), rs.Value("FHelpTitle"),
                 rs.Value("FCanRunInInit")});
}

std::string OfNineFieldRow(const ado::Recordset& rs, std::string_view classParamColumn) {
    const vb::Variant& classParam = rs.Value(classParamColumn);
    return Join({rs.Value("FDetailFuncID"), classParam, rs.Value("FFuncName"), rs.Value("FModuleID"), "0", "0",
                 classParam, rs.Value("FClassName"), rs.Value("FHelpTitle")});
}

std::vector<std::string> Split(std::string_view tag) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = tag.find(',', start);
        // "a,,b" gives three pieces with an empty middle one; an empty tag gives one empty piece.
        fields.emplace_back(tag.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

bool WriteCallParams(trellis::Dictionary& call, std::string_view tag) {
    const std::vector<std::string> f = Split(tag);
    // A missing piece is the split's subscript error, as the dispatcher shows it.
    auto at = [&f](size_t i) -> const std::string& {
        if (i >= f.size()) vb::Raise(vb::errSubscript);
        return f[i];
    };
    call.Set("FUNCID", at(0));
    call.Set("OTHERPARAM", at(1));
    call.Set("FFuncName", at(2));
    call.Set("FSubSystemID", at(3));
    // An empty field leaves any value the dictionary already holds under this key.
    if (!at(4).empty()) call.Set("FFlag", at(4));
    if (!at(5).empty()) call.Set("FInterID", at(5));
    call.Set("FClassParam", at(6));
    call.Set("FClassName", at(7));
    if (f.size() > 8) call.Set("FHelpTitle", f[8]);
    // A stray comma makes eleven fields, so the flag is then not written.
    if (f.size() != 10) return false;
    bool canRun = false;
    if (vb::TryRun([&] { canRun = vb::Variant(f[9]).ToBool(); }).Number() != 0) return false;
    call.Set("FCanRunInInit", canRun);
    return true;
}

}  // namespace console::MenuToolTag
