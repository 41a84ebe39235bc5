#pragma once
// The remark window: one per process, showing a module's remark page
// (program folder\Remark\<item key>.htm) modally.
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace console {

// The page view of the remark window: it shows a local HTML page.
class RemarkBrowser : public ui::Control {
    COM_DECLARE_MEMBERS(RemarkBrowser)
public:
    void Navigate(const std::string& url);
    // The page shown last.
    const std::string& LocationURL() const { return url_; }
protected:
    QWidget* CreateWidget(QWidget* parent) override;
private:
    std::string url_;
};

class frmRemark : public ui::Form {
public:
    frmRemark();
    // Shows the page (when strUrl is not empty) and waits until the window
    // is closed.
    void ShowWeb(const std::string& strUrl);
    com::Ptr<RemarkBrowser> WebRemark;

    // The process's remark window (made on first use).
    static frmRemark& Instance();
    // Unloads it when it is loaded.
    static void UnloadInstance();

protected:
    const com::Members* GetMembers() const override;

private:
    void Form_Load() override;
    void Form_Resize() override;
};

}  // namespace console
