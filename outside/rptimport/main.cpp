// rptimport <account-set file> [user] [edition] [--package <zip> [app code] [product id]] [--yes]:
// (an account set on a server is named by its connection text,
// "Provider=PostgreSQL;Server=...", its password in libpq's own places)
// logs the user in (the password is read from standard input) and opens the
// custom-report window, or, with --package, imports the package as the app
// store's host does (exit status 0 when the import completed). With --yes
// (scripts, the app store's automation) nothing is shown: every question is
// answered with its affirmative button and every message goes to standard
// error; on success one line on standard output names what was installed.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>

#include "outside/rptimport/host.h"
#include "platform/ui/app.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitnote.h"
#include "platform/vb/error.h"

int main(int argc, char** argv) {
    std::vector<std::string> args, package;
    bool inPackage = false, unattended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--package") {
            inPackage = true;
            continue;
        }
        if (a == "--yes") {
            unattended = true;
            continue;
        }
        (inPackage ? package : args).push_back(a);
    }
    if (args.empty() || (inPackage && package.empty()) || (unattended && !inPackage)) {
        std::fprintf(stderr,
                     "usage: rptimport <account-set file | server connection text> [user] [edition 0|1|2] "
                     "[--package <zip> [app code] [product id] [--yes]]\n");
        return 2;
    }
    // Nothing is shown, so no display is needed.
    if (unattended && !std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ui::App::UseChineseLocale();
    QApplication app(argc, argv);
    if (unattended) ui::Interaction::SetUnattended(true);
    ui::ShowDataWaits();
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
            std::vector<std::string> installed;
            if (!rptimport::ImportPackage(file, user, edition, package[0], appCode, productID, &installed)) return 1;
            if (unattended) std::printf("%s\n", rptimport::InstalledLine(installed, appCode).c_str());
            return 0;
        }
        auto host = com::New<rptimport::frmHost>(file, user, edition);
        host->Show(ui::vbModal);
    } catch (const vb::Error& e) {
        ui::MsgBox(std::to_string(e.Number()) + ":" + e.Description(), ui::vbCritical, "Orvane提示");
        return 1;
    }
    return 0;
}
