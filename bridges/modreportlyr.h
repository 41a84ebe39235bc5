#pragma once
// The client bridge's module: the property string it was handed, its product
// line, and the road from a report parameter through the platform report
// bridge to the report viewer.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/object.h"

namespace ado { class Connection; }
namespace trellis { class Dictionary; }

namespace bridge::modReportLyr {

// The module state of the last call that got past its first test.
struct State {
    std::string propsString;
    std::string connectString;
    int32_t productLine = -1;
    com::Ptr<ado::Connection> sqlConnection;
};
State& Module();

// 0 professional, 1 commerce, 2 retail, -1 not recognised, from the
// "ProductID=" item of the module's property string (it must end with ";").
int32_t GetProductLine();
// The value of key (any case): blanks after "=" skipped; a value in "{" ends
// at "}", any other at the next "&" (or the end).
std::string GetPropValue(std::string_view text, std::string_view key);
// The item at index of text split at every separator; "" beyond the last.
std::string SplitItem(std::string_view text, std::string_view separator, int16_t index);
// The property string the bridge runs with: the call's "PropsString", else
// its "ConnectString", else the process's shared login property string;
// with "AppID=<key>;" added when it names no AppID.
std::string CallPropsString(const trellis::Dictionary& dctPara, std::string_view reportKey);
// A new connection (kept as the module's) on the text inside the property
// string's first braces.
com::Ptr<ado::Connection> OpenSqlConnection();
// A connection to a local database file, or null (the failure is shown).
com::Ptr<ado::Connection> OpenLocalMdb(const std::string& path);
std::string JetConnectString(const std::string& path);
std::string SystemDirectory();
std::string GetComFolder();
// Runs one report parameter ("<ProgID>/<key>" or the older "RPT/<folder>/<id>").
// Errors go to the platform error reporter.
void RunPlatformReport(const std::string& param);

}  // namespace bridge::modReportLyr
