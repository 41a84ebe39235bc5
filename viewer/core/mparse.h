#pragma once
// MParse: the login values read from the property string, the message-text
// hook and the form-font services of the viewer.
#include <string>
#include <string_view>

#include "platform/com/object.h"
#include "platform/trellis/dictionary.h"

namespace ui {
class Gridmere;
}

namespace viewer::MParse {

// Parses a property string into the parsed login keys (replacing the
// previous ones): items of key "=" value ";", a value in "{" "}" may hold
// ";". A key that occurs twice keeps its first value. Always True.
bool ParseProps(std::string_view text);
// The parsed value of key (any case); raises 5 for a key not parsed.
std::string GetPropValue(std::string_view key);
// The value of key read directly from the viewer property string (braces
// kept); "LANGUAGE" in any case gives "chs"; "" when missing or on error.
std::string GetPropsStringValue(std::string_view key);
// The message-text hook: the text unchanged.
std::string GetLocalText(std::string_view text);
// Localised captions of a form; nothing while the language is "chs".
void LoadFormRes(const com::Variant& form, com::Ptr<trellis::Dictionary>& options, std::string_view group);
// The form-resource loader sets the form's font for the language.
void SetFormFont(const com::Variant& form);
// The loader's font properties ("Font.Name", "Font.Charset"); nothing when
// the loader cannot be created.
com::Ptr<trellis::Dictionary> GetFontProps();
// Font name and charset of the grid printer's ten header and ten footer slots.
void SetPrinterFonts(ui::Gridmere& grid);

// The font properties' name and charset with their defaults ("宋体", 134).
struct FontFace {
    std::string name;
    int charset;
};
FontFace DefaultFontFace();

}  // namespace viewer::MParse
