#pragma once
// MenuToolTag: the text a function tool of the main menus carries in its tag,
// from which the dispatcher rebuilds the function's call parameters. It is
// the only form in which a menu tool remembers its function.
//
// Fields are separated by "," with no quoting and no escaping; a Null column
// gives an empty field. In order, with the call-parameter key each one goes to:
//    1 FDetailFuncID  FUNCID         6 "0"          FInterID (only when not empty)
//    2 FClassParam    OTHERPARAM     7 FClassParam  FClassParam
//    3 FFuncName      FFuncName      8 FClassName   FClassName
//    4 FModuleID      FSubSystemID   9 FHelpTitle   FHelpTitle (optional)
//    5 "0"            FFlag (only when not empty)
//   10 FCanRunInInit  FCanRunInInit, as a Boolean, only in tags of exactly ten fields
// Base-data and system tools carry nine fields; the tools of the function and
// report bands carry ten. A comma inside a field shifts the later fields.
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/variant.h"

namespace ado {
class Recordset;
}
namespace trellis {
class Dictionary;
}

namespace console::MenuToolTag {

// The text of one column value as a tag field ("" for Null).
std::string Field(const vb::Variant& value);
// Joins the values' fields with ",".
std::string Join(const std::vector<vb::Variant>& values);

// The ten-field tag of the current row of a function or report query
// (columns FDetailFuncID, FClassParam, FFuncName, FModuleID, FClassName,
// FHelpTitle, FCanRunInInit).
std::string OfFunctionRow(const ado::Recordset& rs);
// The nine-field tag of a base-data or system row: no FCanRunInInit.
// classParam names the column holding the class parameter (FClassID for
// base-data rows, FClassParam for system rows).
std::string OfNineFieldRow(const ado::Recordset& rs, std::string_view classParamColumn);

// The pieces of a tag split at every ",".
std::vector<std::string> Split(std::string_view tag);

// Writes the tag's fields into the call dictionary under the dispatcher's
// keys, in the order above. Fewer than eight fields is an error (9, as a
// missing piece of the split); FHelpTitle and FCanRunInInit are left out when
// the tag has no such field, and FCanRunInInit also when its text is not a
// Boolean. Returns whether FCanRunInInit was written.
bool WriteCallParams(trellis::Dictionary& call, std::string_view tag);

}  // namespace console::MenuToolTag
