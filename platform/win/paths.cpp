#include "platform/win/paths.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/vb/error.h"

namespace win {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

std::string ParentOf(const std::string& file) {
    return std::filesystem::path(file).parent_path().string();
}

std::string HomeDir() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

std::string ConfigDir() {
    std::string dir = Env("QEL_CONFIG_DIR");
    if (!dir.empty()) return dir;
    return HomeDir() + "/.config/qel";
}

std::string DataDir() {
    std::string dir = Env("QEL_DATA_DIR");
    if (!dir.empty()) return dir;
    const std::string xdg = Env("XDG_DATA_HOME");
    return (xdg.empty() ? HomeDir() + "/.local/share" : xdg) + "/qel";
}

std::string ClassesDir() {
    std::string dir = Env("QEL_CLASSES_DIR");
    if (!dir.empty()) return dir;
    return PlatformLibDir() + "/registry";
}

std::string ProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path().string() : exe.parent_path().string();
}

std::string PlatformLibDir() {
    // Where this library was loaded from does not change while it is loaded;
    // it is asked at every creation of an object (the classes' registry).
    static const std::string dir = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&PlatformLibDir), &info) && info.dli_fname) {
            std::error_code ec;
            auto p = std::filesystem::canonical(info.dli_fname, ec);
            return ec ? ParentOf(info.dli_fname) : p.parent_path().string();
        }
        return ProgramDir();
    }();
    return dir;
}

void EnsureDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) vb::Raise(75, "win", "Cannot create the folder " + dir + ": " + ec.message());
}

}  // namespace win
