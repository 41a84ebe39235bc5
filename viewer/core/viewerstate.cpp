/*
 * Holds the viewer's process-wide settings in file-scope variables that the setters replace, finds
 * the library's folder, and routes error texts to syslog or to a sink.
 */
#include "viewer/core/viewerstate.h"

#include <dlfcn.h>
#include <syslog.h>

#include <filesystem>
#include <utility>

namespace viewer {

namespace {
std::string g_props;
int16_t g_edition = -1;
bool g_design = false;
ErrorLogSink g_logSink = nullptr;
}  // namespace

const std::string& PropsStr() { return g_props; }
void SetPropsStr(std::string props) { g_props = std::move(props); }

int16_t EditionIndex() { return g_edition; }
void SetEditionIndex(int16_t index) { g_edition = index; }

bool IsDesign() { return g_design; }
void SetIsDesign(bool on) { g_design = on; }

// Asks the loader which binary contains this very function, giving the library's folder rather
// than the host program's; the current directory is the fallback.
std::string ViewerFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ViewerFolder), &info) && info.dli_fname)
        return std::filesystem::absolute(info.dli_fname).parent_path().string();
    return std::filesystem::current_path().string();
}

void SetErrorLogSink(ErrorLogSink sink) { g_logSink = sink; }

void LogError(const std::string& text) {
    if (g_logSink) return g_logSink(text);
    ::syslog(LOG_USER | LOG_WARNING, "VOSKClientReport: %s", text.c_str());
}

}  // namespace viewer
