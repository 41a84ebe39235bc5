// The remark window and its page view.
#include "console/page/frmremark.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "platform/ui/app.h"

namespace console {

namespace {
// The cast is unchecked. It holds for a RemarkBrowser because its CreateWidget makes a
// QTextBrowser, so pass no other kind of control.
QTextBrowser* View(const ui::Control& c) { return static_cast<QTextBrowser*>(c.widget()); }

// Holds the one window behind Instance and UnloadInstance. It is empty until Instance fills it.
com::Ptr<frmRemark>& TheRemark() {
    static com::Ptr<frmRemark> f;
    return f;
}
}  // namespace

// ---------------------------------------------------------------- RemarkBrowser

QWidget* RemarkBrowser::CreateWidget(QWidget* parent) {
    auto* w = new QTextBrowser(parent);
    w->setOpenExternalLinks(true);
    w->setFrameShape(QFrame::NoFrame);
    return w;
}

// Keeps the address as it was given for LocationURL and opens a converted copy.
// "/opt/app\Remark\a.htm" becomes "/opt/app/Remark/a.htm", which is absolute and turns into a file
// URL; anything not absolute, such as a relative path or a web address, is parsed as a URL as it
// stands.
void RemarkBrowser::Navigate(const std::string& url) {
    url_ = url;
    QString path = QString::fromStdString(url);
    path.replace('\\', '/');
    const QUrl target = QFileInfo(path).isAbsolute() ? QUrl::fromLocalFile(path) : QUrl(path);
    View(*this)->setSource(target);
}

const com::Members* RemarkBrowser::GetMembers() const {
    static const com::Members m = com::MakeMembers<RemarkBrowser>({
        {"Navigate", com::Method, [](RemarkBrowser& b, com::Args& a) -> com::Variant { b.Navigate(a[0].ToString()); return {}; }},
        {"LocationURL", com::PropGet, [](RemarkBrowser& b, com::Args&) -> com::Variant { return b.LocationURL(); }},
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- frmRemark

frmRemark::frmRemark() : Form("frmRemark") {
    Caption("业务说明");
    WebRemark = Add<RemarkBrowser>("WebRemark");
}

void frmRemark::Form_Load() {
    Width(ui::Screen::TwipsPerPixelX() * 778);
    Height(ui::Screen::TwipsPerPixelY() * 650);
}

void frmRemark::Form_Resize() { WebRemark->Move(0, 0, ScaleWidth(), ScaleHeight()); }

// The page has to be set before Show, since a modal Show returns only after the window is closed.
// An empty address leaves the view as it was.
void frmRemark::ShowWeb(const std::string& strUrl) {
    Load();
    if (!strUrl.empty()) WebRemark->Navigate(strUrl);
    Show(ui::vbModal);
}

frmRemark& frmRemark::Instance() {
    if (!TheRemark()) TheRemark() = com::New<frmRemark>();
    return *TheRemark();
}

// The pointer is taken out of the shared holder before Unload, and f keeps the window alive until
// this returns. A later Instance call makes a new window.
void frmRemark::UnloadInstance() {
    com::Ptr<frmRemark> f = std::move(TheRemark());
    if (f && f->IsLoaded()) f->Unload();
}

const com::Members* frmRemark::GetMembers() const {
    static const com::Members m = com::MakeMembers<frmRemark>({
        {"ShowWeb", com::Method, [](frmRemark& f, com::Args& a) -> com::Variant { f.ShowWeb(a[0].ToString()); return {}; }},
    }, Form::BaseMembers());
    return &m;
}

}  // namespace console
