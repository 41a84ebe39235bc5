// regsvr [/u] <library>...
// Calls each component library's registration entry point, which writes its
// classes into HKEY_CLASSES_ROOT (or removes them with /u).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/component.h"
#include "platform/com/library.h"

namespace {

using Entry = int (*)(const char*, char*, size_t);

int Usage() {
    std::fprintf(stderr, "usage: regsvr [/u] <component library>...\n");
    return 2;
}

int Run(const std::string& library, bool unregister) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(library, ec).lexically_normal().string();
    std::string why;
    void* h = com::OpenLibrary(path, why);
    if (!h) {
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    const char* name = unregister ? QEL_COMPONENT_UNREGISTER : QEL_COMPONENT_REGISTER;
    auto entry = reinterpret_cast<Entry>(::dlsym(h, name));
    if (!entry) {
        std::fprintf(stderr, "regsvr: %s has no entry point %s\n", path.c_str(), name);
        return 1;
    }
    char err[1024] = {};
    if (int rc = entry(path.c_str(), err, sizeof err)) {
        std::fprintf(stderr, "regsvr: %s of %s failed (%d): %s\n", unregister ? "unregistration" : "registration",
                     path.c_str(), rc, err);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    std::vector<std::string> libraries;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "/u" || a == "/U" || a == "-u") unregister = true;
        else if (!a.empty() && (a[0] == '/' || a[0] == '-') && !std::filesystem::exists(a)) return Usage();
        else libraries.push_back(a);
    }
    if (libraries.empty()) return Usage();
    int rc = 0;
    for (const auto& l : libraries) rc |= Run(l, unregister);
    return rc;
}
