// The web page window over pages written by the test into a folder of its
// own: titles, links, new windows, the page closing its window, addresses
// that cannot be shown, and resizing.
#include <gtest/gtest.h>

#include <QTextBrowser>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "console/frmwebbrowser.h"
#include "platform/ui/mdi.h"
#include "platform/ui/tests/harness.h"

using console::frmWebBrowser;

namespace {

// A bare MDI frame named MDIMain, kept open for the whole suite while each test opens and closes
// its own browser windows.
class TestFrame : public ui::MDIForm {
public:
    TestFrame() : MDIForm("MDIMain") {}
};

namespace fs = std::filesystem;

// Binary mode writes the bytes unchanged on every platform. The stream closes at the end of the
// function, so the page is complete on disk before a window reads it.
void Write(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class WebWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the folder name keeps test runs that go on at the same time apart.
        dir = fs::temp_directory_path() / ("qel-subapp-web-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The links are written in different ways on purpose: upper-case tag and attributes, an
        // unquoted target, single quotes, an escaped ampersand, a target naming the same window,
        // and script addresses.
        Write(dir / "index.html",
              "<html><head><meta charset=\"utf-8\"><title>首页</title></head><body>"
              "<p><a href=\"page2.html\">第二页</a></p>"
              "<p><A TARGET=_blank HREF='page3.html?a=1&amp;b=2'>新窗口</A></p>"
              "<p><a href=\"notitle.html\" target=\"_self\">本窗口</a></p>"
              "<p><a href=\"javascript:window.close();\">关闭</a> <a href=\"javascript:alert('x')\">脚本</a></p>"
              "</body></html>");
        Write(dir / "page2.html", "<html><head><meta charset=\"utf-8\"><title>第二页</title></head><body>二</body></html>");
        Write(dir / "page3.html", "<html><head><meta charset=\"utf-8\"><title>第三页</title></head><body>三</body></html>");
        Write(dir / "notitle.html", "<html><body>没有标题</body></html>");
        frame = new TestFrame();
        // The static raw pointer holds one reference counted by hand; TearDownTestSuite gives it
        // back after unloading the frame.
        frame->AddRef();
        frame->Show();
    }
    static void TearDownTestSuite() {
        frame->Unload();
        frame->Release();
        fs::remove_all(dir);
    }
    // Closes whatever browser windows a test left open, including a second one opened by a link.
    // The cast passes over the frame, which has to last until the end of the suite.
    void TearDown() override {
        for (auto& f : ui::Forms())
            if (dynamic_cast<frmWebBrowser*>(f.get())) f->Unload();
        ui::test::Process();
    }
    // Expected addresses are built by Qt, so that slashes and escapes in the temporary path are
    // written the way a file URL needs them.
    static std::string Url(const std::string& name) {
        return QUrl::fromLocalFile(QString::fromStdString((dir / name).string())).toString().toStdString();
    }
    // The address is set before Show, and the pending events are processed before the window is
    // handed out. The returned pointer keeps the form object alive after an unload, so a test can
    // still ask IsLoaded().
    com::Ptr<frmWebBrowser> Open(const std::string& url) {
        auto f = com::New<frmWebBrowser>();
        f->url(url);
        f->Show();
        ui::test::Process();
        return f;
    }
    // The pointers are borrowed and hold no reference; fetch the list again after anything that
    // may open or close a window.
    static std::vector<frmWebBrowser*> Windows() {
        std::vector<frmWebBrowser*> out;
        for (auto& f : ui::Forms())
            if (auto* w = dynamic_cast<frmWebBrowser*>(f.get())) out.push_back(w);
        return out;
    }
    // Raises the view's link signal directly, so no link has to be located on screen. The href
    // goes in as the page gives it, possibly relative, and resolving it is left to the component
    // under test.
    static void Click(frmWebBrowser& f, const char* href) {
        auto* view = static_cast<QTextBrowser*>(f.web->widget());
        Q_EMIT view->anchorClicked(QUrl(QString::fromUtf8(href)));
        ui::test::Process();
    }
    static fs::path dir;
    static TestFrame* frame;
};

fs::path WebWindow::dir;
TestFrame* WebWindow::frame = nullptr;

TEST_F(WebWindow, ShowsThePageAndFollowsItsTitle) {
    // A plain file path goes in here, and the form must report it back as a file URL.
    auto f = Open((dir / "index.html").string());
    EXPECT_EQ(f->Caption(), "首页");
    EXPECT_EQ(f->url(), Url("index.html"));
    EXPECT_EQ(f->web->LocationURL(), Url("index.html"));
    EXPECT_NE(static_cast<QTextBrowser*>(f->web->widget())->toPlainText().indexOf(QStringLiteral("第二页")), -1);
    ui::test::Screenshot(*frame, "web-page");

    // The relative link is resolved against the address of the current page.
    Click(*f, "page2.html");
    EXPECT_EQ(f->Caption(), "第二页");
    EXPECT_EQ(f->url(), Url("page2.html"));
    // A page without a title shows its address.
    f->web->Navigate("notitle.html");
    ui::test::Process();
    EXPECT_EQ(f->Caption(), Url("notitle.html"));
}

TEST_F(WebWindow, TheAddressFollowsBeforeTheNavigation) {
    auto f = Open(Url("index.html"));
    std::vector<std::string> seen;
    // Argument 1 of BeforeNavigate2 is the target address. The sink notes it together with the
    // form's own address at that moment, which shows whether the form had already been updated.
    int cookie = f->web->Advise([&](std::string_view ev, com::Args& a) {
        if (ev == "BeforeNavigate2") seen.push_back(a[1].ToString() + " / " + f->url());
    });
    Click(*f, "notitle.html");
    // The sink refers to local variables, so it is taken off once the click has been handled.
    f->web->Unadvise(cookie);
    // The form's handler ran first, then the sinks: both see the new address.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Url("notitle.html") + " / " + Url("notitle.html"));
}

// The new window is decided by the target attribute of the link in the page, not by the address
// itself.
TEST_F(WebWindow, ALinkForANewWindowOpensASecondWindow) {
    auto f = Open(Url("index.html"));
    ASSERT_EQ(Windows().size(), 1u);
    // The page writes the ampersand as an entity, while the click carries the decoded address; the
    // two must still be recognised as the same link.
    Click(*f, "page3.html?a=1&b=2");
    auto windows = Windows();
    ASSERT_EQ(windows.size(), 2u);
    // Nothing is assumed about the order of the form list; the second window is simply the one
    // that is not f.
    frmWebBrowser* second = windows[0] == f.get() ? windows[1] : windows[0];
    EXPECT_EQ(second->Caption(), "第三页");
    // The query stays part of the address although the file on disk is just page3.html.
    EXPECT_EQ(second->url(), Url("page3.html") + "?a=1&b=2");
    // The first window keeps its page.
    EXPECT_EQ(f->Caption(), "首页");
    EXPECT_EQ(f->url(), Url("index.html"));
    // A link with the page's own target stays in the window.
    Click(*f, "notitle.html");
    EXPECT_EQ(Windows().size(), 2u);
    EXPECT_EQ(f->url(), Url("notitle.html"));
}

// Of the two script links only window.close() has an effect: the alert neither navigates nor
// closes anything.
TEST_F(WebWindow, APageThatClosesItsWindow) {
    auto f = Open(Url("index.html"));
    Click(*f, "javascript:alert('x')");
    EXPECT_TRUE(f->IsLoaded());
    EXPECT_EQ(f->url(), Url("index.html"));
    Click(*f, "javascript:window.close();");
    EXPECT_FALSE(f->IsLoaded());
}

TEST_F(WebWindow, TheBrowserQuitting) {
    auto f = Open(Url("index.html"));
    // No events are processed afterwards, so the form has to be unloaded by the time Quit returns.
    f->web->Quit();
    EXPECT_FALSE(f->IsLoaded());
}

TEST_F(WebWindow, AddressesThatCannotBeShown) {
    auto f = Open(Url("missing.html"));
    std::vector<int> codes;
    // The sink is attached after the first failure, so missing.html is not in the list; the two
    // codes come from the two Navigate calls below.
    f->web->Advise([&](std::string_view ev, com::Args& a) {
        if (ev == "NavigateError") codes.push_back(a[3].ToLong());
    });
    EXPECT_EQ(f->Caption(), "无法显示网页");
    EXPECT_TRUE(f->IsLoaded());
    f->web->Navigate("http://www.example.com/");
    ui::test::Process();
    // The form keeps the requested address although the page could not be shown.
    EXPECT_EQ(f->url(), "http://www.example.com/");
    EXPECT_EQ(f->Caption(), "无法显示网页");
    f->web->Navigate(Url("nothing-here.html"));
    // No events are processed after the last Navigate, so the error must be reported before that
    // call returns.
    ASSERT_EQ(codes.size(), 2u);
    // The event delivers a signed 32-bit value, hence the cast: 0x800C000D becomes -2146697203.
    // The web address and the missing file must give different codes.
    EXPECT_EQ(codes[0], int(0x800C000Du));
    EXPECT_EQ(codes[1], int(0x800C0005u));
}

TEST_F(WebWindow, AnEmptyAddressShowsAnEmptyPage) {
    auto f = Open("");
    EXPECT_EQ(f->url(), "about:blank");
    EXPECT_TRUE(static_cast<QTextBrowser*>(f->web->widget())->toPlainText().isEmpty());
}

TEST_F(WebWindow, TheBrowserFillsTheWindowUnlessMinimized) {
    auto f = Open(Url("index.html"));
    // Sizes are set in the normal state, so that they apply to the window itself.
    f->WindowState(ui::vbNormal);
    f->Width(7000);
    f->Height(5000);
    ui::test::Process();
    EXPECT_EQ(f->web->Width(), f->ScaleWidth());
    EXPECT_EQ(f->web->Height(), f->ScaleHeight());
    // The sizes are kept for comparison: minimising must leave the browser as it was, not shrink
    // it to the tiny client area.
    const int width = f->web->Width(), height = f->web->Height();
    f->WindowState(ui::vbMinimized);
    ui::test::Process();
    EXPECT_EQ(f->web->Width(), width);
    EXPECT_EQ(f->web->Height(), height);
    EXPECT_EQ(f->web->Left(), 0);
}

// Does by name, through variants, what the other tests do through the C++ interface, down to
// navigating through the object that the browser's Application property returns.
TEST_F(WebWindow, LateBound) {
    auto f = com::New<frmWebBrowser>();
    com::Let(com::Variant(f), "url", Url("page2.html"));
    f->Show();
    ui::test::Process();
    EXPECT_EQ(com::Get(com::Variant(f), "Caption").ToString(), "第二页");
    com::Variant web = com::Get(com::Variant(f), "web");
    EXPECT_TRUE(com::Get(web, "Silent").ToBool());
    EXPECT_EQ(com::Get(web, "LocationURL").ToString(), Url("page2.html"));
    com::Call(com::Get(web, "Application"), "Navigate", "page3.html");
    // Read without processing events in between, so the address must have changed when Navigate
    // returns.
    EXPECT_EQ(com::Get(com::Variant(f), "url").ToString(), Url("page3.html"));
}

}  // namespace
