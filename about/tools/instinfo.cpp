// instinfo: writes what an installer writes for the edition installed in this
// program folder: the edition key's "Path" (the program folder) and "Version"
// (the product's version), under HKEY_LOCAL_MACHINE.
#include <cstdio>

#include <QCoreApplication>

#include "console/tevpublic.h"
#include "platform/ui/app.h"
#include "platform/vb/error.h"
#include "platform/win/fileversion.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

int main(int argc, char** argv) {
    // The program folder comes from the application object.
    QCoreApplication app(argc, argv);
    try {
        console::TEVPublic::InitAppEnvironment(0);
        const std::string key = console::TEVPublic::GetRegKeyPath();
        const std::string folder = ui::App::Path();
        std::string version;
        if (auto v = win::GetFileVersionInfo(win::ProgramDir() + "/QELMain"))
            version = std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->build) +
                      "." + std::to_string(v->revision);
        win::RegSetValue(win::Hive::LocalMachine, key, "Path", win::RegValue::Sz(folder));
        if (!version.empty()) win::RegSetValue(win::Hive::LocalMachine, key, "Version", win::RegValue::Sz(version));
        console::TEVPublic::ReleaseAppEnvironment();
    } catch (const vb::Error& e) {
        std::fprintf(stderr, "instinfo: %s\n", e.Description().c_str());
        return 1;
    }
    return 0;
}
