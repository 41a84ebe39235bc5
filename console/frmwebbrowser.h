#pragma once
// frmWebBrowser: the MDI child window "应用平台浏览器" that shows one web
// page. Its caller sets url and shows it; the window keeps its caption equal
// to the page's title, follows the address as the user navigates, and opens
// the pages that ask for a new window in a new window of its own kind.
//
// WebBrowser is the window's browser control: a small layer over a rich-text
// browser that shows the product's own pages and remark pages from this
// computer (files and file: addresses, with their pictures). It runs no
// scripts; of the script links it knows only the one that closes the window.
// Other addresses get an error page and NavigateError.
#include <string>
#include <vector>

#include "platform/ui/form.h"

namespace console {

class WebBrowser : public ui::Control {
    COM_DECLARE_MEMBERS(WebBrowser)
public:
    WebBrowser();
    ~WebBrowser() override;

    // No dialogs of scripts or errors (this control shows none in any case).
    bool Silent() const { return silent_; }
    void Silent(bool v) { silent_ = v; }
    // Goes to the address: a file path, a file: address, or one relative to
    // the page shown; "" and "about:blank" show an empty page.
    void Navigate(const std::string& url);
    // The address and the title of the page shown.
    std::string LocationURL() const { return location_; }
    std::string LocationName() const;
    // The object through which a navigation continues in this control.
    com::Object* Application() { return this; }
    // Ends the browser: raises OnQuit.
    void Quit();

    // Follows a link of the page shown, as a click on it does.
    void FollowLink(const std::string& href);

    // Events: the typed handler of the form, then the object's sinks.
    ui::Event<const std::string&> TitleChange;                                     // Text
    ui::Event<com::Object*, const std::string&, int, const std::string&, const com::Variant&, const std::string&,
              bool&>
        BeforeNavigate2;   // pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel
    ui::Event<com::Variant&, bool&> NewWindow2;                                    // ppDisp, Cancel
    ui::Event<> OnQuit;
    ui::Event<bool, bool&> WindowClosing;                                          // IsChildWindow, Cancel
    ui::Event<com::Object*, const std::string&, const std::string&, int, bool&> NavigateError;   // pDisp, URL, Frame, StatusCode, Cancel

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void Show(const std::string& address, const std::string& localFile);
    void ShowError(const std::string& address, int statusCode);
    bool silent_ = false;
    std::string location_;
    std::vector<std::string> newWindowLinks_;   // hrefs of the page that open a new window
};

class frmWebBrowser : public ui::Form {
public:
    frmWebBrowser();
    ~frmWebBrowser() override;

    // The current address: set by the caller before the window loads.
    std::string url() const { return m_url; }
    void url(std::string v) { m_url = std::move(v); }

    com::Ptr<WebBrowser> web;

    static const com::Members* WebMembers();

protected:
    const com::Members* GetMembers() const override;

private:
    void Form_Load() override;
    void Form_Resize() override;
    void web_TitleChange(const std::string& Text);
    void web_BeforeNavigate2(const std::string& URL);
    void web_NewWindow2(com::Variant& ppDisp, bool& Cancel);
    void web_OnQuit();
    void web_WindowClosing(bool IsChildWindow, bool& Cancel);
    void OpenInNewWindow(com::Variant& ppDisp);

    std::string m_url;
};

}  // namespace console
