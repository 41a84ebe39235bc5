#pragma once
// rptimport: the host of the report import component. It logs an
// administrator into an account-set file, builds the connection text the
// component reads and opens the component's maintenance dialog from its
// window; the window lists the custom reports of the menu and refreshes the
// list when the component reports a removed entry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/win/types.h"

namespace rptimport {

// The connection text of the account set for a user: "ConnectString={"
// connection string "};UserName=" user ...
std::string ConnectionText(const std::string& file, const std::string& user);

// The login's check: the password of a user who is not forbidden, and the
// user an administrator (primary group 1). The refusal's text otherwise.
std::optional<std::string> CheckAdministrator(const std::string& file, const std::string& user,
                                              const std::string& password);

// Imports a report package through the component, as the app store's host
// does: the edition (clsMain.Version), then clsImport's FilePath and
// ImportFile with the product id, the app code and the account set's
// connection text. The import's result; installed (when given) receives
// what it committed, "name[key]" per report.
bool ImportPackage(const std::string& file, const std::string& user, int16_t edition, const std::string& zip,
                   const std::string& appCode, const std::string& productID,
                   std::vector<std::string>* installed = nullptr);

// The captions of the custom reports registered as menu functions.
std::vector<std::string> RegisteredReports(const std::string& file);

// The line of an unattended run: the reports the import committed
// ("name[key]", joined by "、") and the app code, e.g.
// "已导入报表：门店日报[APP1]，应用代码：APP1".
std::string InstalledLine(const std::vector<std::string>& reports, const std::string& appCode);

// The host's frame: what the component reads its window from.
class HostFrame : public com::Object {
    COM_DECLARE_MEMBERS(HostFrame)
public:
    explicit HostFrame(win::HWND hwnd) : hwnd_(hwnd) {}
    win::HWND hwnd() const { return hwnd_; }

private:
    win::HWND hwnd_;
};

class frmHost : public ui::Form {
public:
    frmHost(std::string file, std::string user, int16_t edition);
    ~frmHost() override;

    void RefreshList();
    // Opens the maintenance dialog through the component.
    void OpenMaintenance();
    win::HWND hwnd() const { return hwnd_; }
    int refreshes = 0;

    com::Ptr<ui::Label> lblAcct;
    com::Ptr<ui::ListBox> lstReports;
    com::Ptr<ui::CommandButton> cmdMaintain, cmdExit;

private:
    void Form_Load() override;
    std::string file_, user_;
    int16_t edition_;
    win::HWND hwnd_, frameHwnd_;
};

}  // namespace rptimport
