// rptimport <account-set file> [user] [edition] [--package <zip> [app code] [product id]]:
// logs the user in (the password is read from standard input) and opens the
// custom-report window, or, with --package, imports the package as the app
// store's host does (exit status 0 when the import completed).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>

#include "outside/rptimport/host.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<std::string> args, package;
    bool inPackage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--package") {
            inPackage = true;
            continue;
        }
        (inPackage ? package : args).push_back(a);
    }
    if (args.empty() || (inPackage && package.empty())) {
        std::fprintf(stderr,
                     "usage: rptimport <account-set file> [user] [edition 0|1|2] "
                     "[--package <zip> [app code] [product id]]\n");
        return 2;
    }
    const std::string file = args[0];
    const std::string user = args.size() > 1 ? args[1] : "administrator";
    const int16_t edition = int16_t(args.size() > 2 ? std::stoi(args[2]) : 2);
    std::string password;
    std::getline(std::cin, password);
    try {
        if (auto refused = rptimport::CheckAdministrator(file, user, password)) {
            ui::MsgBox(*refused, ui::vbExclamation, "Orvane提示");
            return 1;
        }
        if (inPackage) {
            const std::string appCode = package.size() > 1 ? package[1] : "";
            const std::string productID = package.size() > 2 ? package[2] : "";
            return rptimport::ImportPackage(file, user, edition, package[0], appCode, productID) ? 0 : 1;
        }
        auto host = com::New<rptimport::frmHost>(file, user, edition);
        host->Show(ui::vbModal);
    } catch (const vb::Error& e) {
        ui::MsgBox(std::to_string(e.Number()) + ":" + e.Description(), ui::vbCritical, "Orvane提示");
        return 1;
    }
    return 0;
}
