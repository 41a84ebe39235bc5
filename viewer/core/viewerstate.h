#pragma once
// The viewer's module-wide values: one set per process, shared by every
// report window. The entry class writes them on each ShowReport.
#include <cstdint>
#include <string>

namespace viewer {

// The viewer property string (PropsString form) of the last ShowReport.
const std::string& PropsStr();
void SetPropsStr(std::string props);

// The edition index: 0, 1, 2, or -1 for no known edition.
int16_t EditionIndex();
void SetEditionIndex(int16_t index);

// The design flag (False at load).
bool IsDesign();
void SetIsDesign(bool on);

// The folder of the viewer library, with "/" separators and no trailing one.
std::string ViewerFolder();

// The platform's error log (syslog), for failures that show no message.
void LogError(const std::string& text);
// Where LogError writes instead (nullptr: the system log again).
using ErrorLogSink = void (*)(const std::string& text);
void SetErrorLogSink(ErrorLogSink sink);

}  // namespace viewer
