/*
 * Shows local HTML pages in a browser control built on QTextBrowser and gives that control an MDI
 * window. Navigate turns an address into a full one, lets BeforeNavigate2 cancel it, and then
 * shows a blank page, a local file or an error page. A clicked link goes through FollowLink, which
 * scrolls, closes the window, asks for a new one or ends in Navigate. location_ is the address
 * shown and the base for relative links; newWindowLinks_ belongs to the same page, so a page
 * change renews both. The window learns its caption, its current address, new windows and closing
 * from the control's events.
 */
#include "console/frmwebbrowser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>

#include "platform/vb/error.h"

namespace console {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The browser's own status codes for an address it cannot show.
constexpr int kResourceNotFound = int(0x800C0005u);
constexpr int kUnknownProtocol = int(0x800C000Du);

// Valid once CreateWidget has run, as the cast relies on the widget made there.
QTextBrowser* View(const ui::Control& c) { return static_cast<QTextBrowser*>(c.widget()); }

// The address of text, relative to the page shown (base).
QUrl Resolve(const std::string& text, const std::string& base) {
    const QString a = Q(text).trimmed();
    if (a.isEmpty() || a.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return QUrl(QStringLiteral("about:blank"));
    // Tested before the text is read as a URL: on Windows the drive letter of "C:\help\a.htm"
    // would otherwise count as a scheme.
    if (QDir::isAbsolutePath(a)) return QUrl::fromLocalFile(a);
    const QUrl url(a);
    if (!url.isRelative()) return url;
    const QUrl from(Q(base));
    if (from.isLocalFile()) return from.resolved(url);
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(a));
}

// The hrefs of the page's links that name a target window other than the
// page's own (such a link opens a new window).
std::vector<std::string> NewWindowLinks(const QString& html) {
    std::vector<std::string> links;
    const int n = int(html.size());
    int i = 0;
    while ((i = int(html.indexOf(QLatin1Char('<'), i))) >= 0) {
        ++i;
        // Takes "a" in either case followed by white space; "</a>" and "<abbr" fail, and the
        // search resumes just behind their "<".
        if (i + 1 >= n || html[i].toLower() != QLatin1Char('a') || !html[i + 1].isSpace()) continue;
        // The attributes up to the end of the tag; quoted values may hold ">".
        QString href, target;
        int p = i + 1;
        while (p < n && html[p] != QLatin1Char('>')) {
            while (p < n && html[p].isSpace()) ++p;
            const int nameStart = p;
            while (p < n && !html[p].isSpace() && html[p] != QLatin1Char('=') && html[p] != QLatin1Char('>')) ++p;
            const QString name = html.mid(nameStart, p - nameStart).toLower();
            while (p < n && html[p].isSpace()) ++p;
            QString value;
            if (p < n && html[p] == QLatin1Char('=')) {
                ++p;
                while (p < n && html[p].isSpace()) ++p;
                if (p < n && (html[p] == QLatin1Char('"') || html[p] == QLatin1Char('\''))) {
                    const QChar quote = html[p++];
                    const int end = int(html.indexOf(quote, p));
                    // A quote that is not closed takes the rest of the text as its value, which
                    // also ends the scan.
                    const int stop = end < 0 ? n : end;
                    value = html.mid(p, stop - p);
                    p = stop + 1;
                } else {
                    const int valueStart = p;
                    while (p < n && !html[p].isSpace() && html[p] != QLatin1Char('>')) ++p;
                    value = html.mid(valueStart, p - valueStart);
                }
            }
            if (name == QLatin1String("href")) href = value;
            else if (name == QLatin1String("target")) target = value.trimmed().toLower();
            if (p == nameStart) ++p;   // a stray character: go on
        }
        i = p;
        if (href.isEmpty() || target.isEmpty()) continue;
        // These names keep the link in its own window; another one, such as "_blank" or "help",
        // puts it on the list.
        if (target == QLatin1String("_self") || target == QLatin1String("_top") || target == QLatin1String("_parent"))
            continue;
        // As the page's document hands the link over: entities decoded.
        href.replace(QLatin1String("&amp;"), QLatin1String("&"));
        // Written the way QUrl writes it, because FollowLink puts the clicked link through the
        // same conversion before it looks for it here.
        links.push_back(S(QUrl(href).toString()));
    }
    return links;
}

// The one script link the browser knows: the page closes its window.
bool ClosesWindow(QString script) {
    script = script.trimmed();
    while (script.endsWith(QLatin1Char(';'))) script.chop(1);
    // The second trim is for blanks before the semicolon: "window.close() ;" loses ";" and then
    // the blank. The comparison is exact, so "Window.Close()" or a call within a longer script
    // does not count.
    script = script.trimmed();
    for (const char* call : {"window.close()", "self.close()", "top.close()", "close()"})
        if (script == QLatin1String(call)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- WebBrowser

WebBrowser::WebBrowser() = default;
WebBrowser::~WebBrowser() = default;

QWidget* WebBrowser::CreateWidget(QWidget* parent) {
    auto* view = new QTextBrowser(parent);
    // Links come here: the control decides where they go.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    QObject::connect(view, &QTextBrowser::anchorClicked, Context(),
                     [this](const QUrl& link) { Guard([&] { FollowLink(S(link.toString())); }); });
    location_ = "about:blank";
    return view;
}

std::string WebBrowser::LocationName() const {
    const std::string title = S(View(*this)->documentTitle());
    return title.empty() ? location_ : title;
}

void WebBrowser::Navigate(const std::string& url) {
    const QUrl target = Resolve(url, location_);
    const std::string address = S(target.toString());
    bool cancel = false;
    // Fired before anything changes, so a cancelled navigation leaves the page, location_ and the
    // link list as they were.
    Fire(BeforeNavigate2, "BeforeNavigate2", static_cast<com::Object*>(this), address, 0, std::string(),
         com::Variant(), std::string(), cancel);
    if (cancel) return;
    if (address == "about:blank") {
        View(*this)->clear();
        newWindowLinks_.clear();
        location_ = address;
        Fire(TitleChange, "TitleChange", address);
        return;
    }
    // An http address, for example, ends here with the error page; the control loads local files
    // alone.
    if (!target.isLocalFile()) {
        ShowError(address, kUnknownProtocol);
        return;
    }
    Show(address, S(target.toLocalFile()));
}

void WebBrowser::Show(const std::string& address, const std::string& localFile) {
    QFile file(Q(localFile));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        ShowError(address, kResourceNotFound);
        return;
    }
    const QByteArray data = file.readAll();
    // The file is read twice: here to find the links that open new windows, then by the view
    // itself through setSource. For this scan the bytes are decoded by the character set the HTML
    // declares, or as UTF-8 when there is no valid decoder for it.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(data);
    newWindowLinks_ = NewWindowLinks(decoder.isValid() ? decoder.decode(data) : QString::fromUtf8(data));
    QTextBrowser* view = View(*this);
    view->setSource(QUrl(Q(address)));
    // Set before TitleChange, since LocationName falls back on it when the page has no title.
    location_ = address;
    Fire(TitleChange, "TitleChange", LocationName());
}

void WebBrowser::ShowError(const std::string& address, int statusCode) {
    bool cancel = false;
    Fire(NavigateError, "NavigateError", static_cast<com::Object*>(this), address, std::string(), statusCode, cancel);
    newWindowLinks_.clear();
    // The address is escaped so that a "<" in it appears as text. The failed address becomes
    // location_ afterwards, while TitleChange reports the title of this error page.
    View(*this)->setHtml(QStringLiteral("<html><head><title>无法显示网页</title></head><body><h3>无法显示网页</h3><p>") +
                         Q(address).toHtmlEscaped() + QStringLiteral("</p></body></html>"));
    location_ = address;
    Fire(TitleChange, "TitleChange", LocationName());
}

void WebBrowser::FollowLink(const std::string& href) {
    const QString link = Q(href).trimmed();
    // Scrolling within the page fires no navigation event and leaves location_ alone.
    if (link.startsWith(QLatin1Char('#'))) {
        View(*this)->scrollToAnchor(link.mid(1));
        return;
    }
    // The prefix "javascript:" is 11 characters long, hence mid(11) for the script itself. A
    // script that closes the window fires WindowClosing; another one does nothing.
    if (link.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
        // Scripts do not run here; a page that closes its window does.
        if (ClosesWindow(link.mid(11))) {
            bool cancel = false;
            Fire(WindowClosing, "WindowClosing", false, cancel);
        }
        return;
    }
    // Made absolute before NewWindow2 fires: the new browser starts on about:blank and could not
    // resolve a link relative to this page.
    const std::string address = S(Resolve(href, location_).toString());
    const std::string asLink = S(QUrl(link).toString());
    if (std::find(newWindowLinks_.begin(), newWindowLinks_.end(), asLink) != newWindowLinks_.end()) {
        com::Variant ppDisp;
        bool cancel = false;
        // Three outcomes: cancel drops the link, an object in ppDisp is sent the address by name,
        // and an empty ppDisp lets the navigation go on in this browser.
        Fire(NewWindow2, "NewWindow2", ppDisp, cancel);
        if (cancel) return;
        // The navigation goes on in the browser the host handed back.
        if (ppDisp.IsObject() && !ppDisp.IsNothing()) {
            com::Call(ppDisp, "Navigate", address);
            return;
        }
    }
    Navigate(address);
}

void WebBrowser::Quit() { Fire(OnQuit, "OnQuit"); }

const com::Members* WebBrowser::GetMembers() const {
    static const com::Members m = com::MakeMembers<WebBrowser>(
        {
            {"Silent", com::PropGet, [](WebBrowser& w, com::Args&) -> com::Variant { return w.Silent(); }},
            {"Silent", com::PropLet,
             [](WebBrowser& w, com::Args& a) -> com::Variant {
                 w.Silent(a.Value().ToBool());
                 return {};
             }},
            {"Navigate", com::Method,
             [](WebBrowser& w, com::Args& a) -> com::Variant {
                 w.Navigate(a[0].ToString());
                 return {};
             }},
            {"LocationURL", com::PropGet, [](WebBrowser& w, com::Args&) -> com::Variant { return w.LocationURL(); }},
            {"LocationName", com::PropGet, [](WebBrowser& w, com::Args&) -> com::Variant { return w.LocationName(); }},
            {"Application", com::PropGet,
             [](WebBrowser& w, com::Args&) -> com::Variant { return com::Variant(w.Application()); }},
            {"Quit", com::Method,
             [](WebBrowser& w, com::Args&) -> com::Variant {
                 w.Quit();
                 return {};
             }},
        },
        BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- frmWebBrowser

frmWebBrowser::frmWebBrowser() : Form("frmWebBrowser") {
    MDIChild(true);
    Caption("应用平台浏览器");
    ClientSize(9600, 7200);
    web = Add<WebBrowser>("web");
    web->Move(0, 0, 9600, 7200);
    // The handlers are in place before Form_Load navigates, so the first page already sets caption
    // and address. The one for BeforeNavigate2 leaves the cancel argument alone, so this window
    // lets navigations pass.
    web->TitleChange = [this](const std::string& Text) { web_TitleChange(Text); };
    web->BeforeNavigate2 = [this](com::Object*, const std::string& URL, int, const std::string&, const com::Variant&,
                                  const std::string&, bool&) { web_BeforeNavigate2(URL); };
    web->NewWindow2 = [this](com::Variant& ppDisp, bool& Cancel) { web_NewWindow2(ppDisp, Cancel); };
    web->OnQuit = [this] { web_OnQuit(); };
    web->WindowClosing = [this](bool IsChildWindow, bool& Cancel) { web_WindowClosing(IsChildWindow, Cancel); };
    // Navigation errors are the browser's: it shows its error page.
}

frmWebBrowser::~frmWebBrowser() = default;

void frmWebBrowser::Form_Load() {
    web->Silent(true);
    // An empty m_url leads to about:blank. Navigate gets its argument by reference while
    // web_BeforeNavigate2 assigns to m_url during the call; this works because Navigate reads the
    // argument only before it fires the event.
    web->Navigate(m_url);
}

void frmWebBrowser::Form_Resize() {
    if (WindowState() == ui::vbMinimized) return;
    vb::TryRun([&] { web->Move(0, 0, ScaleWidth(), ScaleHeight()); });
}

void frmWebBrowser::web_TitleChange(const std::string& Text) {
    Caption(Text);
    m_url = web->LocationURL();
}

void frmWebBrowser::web_BeforeNavigate2(const std::string& URL) { m_url = URL; }

void frmWebBrowser::web_NewWindow2(com::Variant& ppDisp, bool& Cancel) {
    (void)Cancel;
    OpenInNewWindow(ppDisp);
}

void frmWebBrowser::web_OnQuit() { Unload(); }

void frmWebBrowser::web_WindowClosing(bool IsChildWindow, bool& Cancel) {
    (void)IsChildWindow;
    (void)Cancel;
    // Runs inside the event that FollowLink fires; FollowLink returns right after it without
    // touching the page.
    Unload();
}

// A new window of its own kind: its load goes to its still empty address,
// and the browser continues the requested navigation in it.
void frmWebBrowser::OpenInNewWindow(com::Variant& ppDisp) {
    auto window = com::New<frmWebBrowser>();
    // Must come before the hand-over. FollowLink sends the real address once this method has
    // returned; if loading came later, its navigation to the empty address would replace the page.
    window->Show();
    ppDisp = com::Variant(window->web->Application());
}

const com::Members* frmWebBrowser::WebMembers() {
    static const com::Members m = com::MakeMembers<frmWebBrowser>(
        {
            {"url", com::PropGet, [](frmWebBrowser& f, com::Args&) -> com::Variant { return f.url(); }},
            {"url", com::PropLet,
             [](frmWebBrowser& f, com::Args& a) -> com::Variant {
                 f.url(a.Value().ToString());
                 return {};
             }},
        },
        BaseMembers());
    return &m;
}

const com::Members* frmWebBrowser::GetMembers() const { return WebMembers(); }

}  // namespace console
