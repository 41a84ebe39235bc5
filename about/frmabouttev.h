#pragma once
// The about window: a window without title bar whose client area is the
// product's background picture, with the platform and version lines and the
// close, system-information and web-site picture buttons over it.
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace about {

class frmAboutTEV : public ui::Form {
public:
    frmAboutTEV();

    // The caller's application object; only its Path is read.
    com::Variant ThisApp;

    com::Ptr<ui::Image> imgMain, imgClose, imgSys, imgWeb;
    com::Ptr<ui::Label> lblPUT1, lblVersion, lblPUT;

    // Reads a registry value as text (REG_SZ, or REG_DWORD as its decimal
    // value); False with an empty text when the key or value cannot be read.
    bool GetKeyValue(const com::Variant& KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                     std::string& KeyVal);
    void StartSysInfo();
    // "major.minor.revision" of the file's version information, else "N/A".
    std::string GetFileVersion(const std::string& file);

    // The button the pointer is over: 0 none, 1 web site, 2 system information, 3 close.
    int HoverState() const { return hover_; }

protected:
    void Form_Load() override;
    void Form_Click() override;
    void Form_DblClick() override;
    void Form_MouseDown(int Button, int Shift, float X, float Y) override;
    void Form_MouseMove(int Button, int Shift, float X, float Y) override;
    // Lets the window system move the window with the pointer.
    virtual void StartSystemMove();

private:
    void OpenWebSite();
    void CloseForm();
    void ShowSysInfo();
    void ScaleControl(ui::Control& control);
    // Shows the named button picture of the current language; a picture the
    // component does not carry leaves the current one.
    void ShowPicture(ui::Image& img, const std::string& name);
    void SetHover(int state, const char* sys, const char* web, const char* close);

    int hover_ = 0;
    double factor_ = 0;
};

}  // namespace about
