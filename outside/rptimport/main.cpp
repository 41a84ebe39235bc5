// rptimport <account-set file> [user] [edition]: logs the user in (the
// password is read from standard input) and opens the custom-report window.
#include <cstdio>
#include <iostream>
#include <string>

#include <QApplication>

#include "outside/rptimport/host.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rptimport <account-set file> [user] [edition 0|1|2]\n");
        return 2;
    }
    const std::string file = argv[1];
    const std::string user = argc > 2 ? argv[2] : "administrator";
    const int16_t edition = int16_t(argc > 3 ? std::stoi(argv[3]) : 2);
    std::string password;
    std::getline(std::cin, password);
    try {
        if (auto refused = rptimport::CheckAdministrator(file, user, password)) {
            ui::MsgBox(*refused, ui::vbExclamation, "Orvane提示");
            return 1;
        }
        auto host = com::New<rptimport::frmHost>(file, user, edition);
        host->Show(ui::vbModal);
    } catch (const vb::Error& e) {
        ui::MsgBox(std::to_string(e.Number()) + ":" + e.Description(), ui::vbCritical, "Orvane提示");
        return 1;
    }
    return 0;
}
