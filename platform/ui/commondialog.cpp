/*
 * Keeps the settings of the file, colour and font dialogs as properties and shows those dialogs
 * through Interaction. A caller sets properties, calls one of the Show methods, then reads the
 * result back from the same properties, since the Show methods return nothing. Each dialog starts
 * from the stored values, and only a confirmed choice overwrites them. A cancelled dialog goes
 * through Cancelled, which either raises an error or returns quietly.
 */
#include "platform/ui/commondialog.h"

#include <QFileInfo>
#include <QWidget>

#include "platform/ui/interaction.h"
#include "platform/ui/members_detail.h"
#include "platform/ui/qt_detail.h"
#include "platform/vb/error.h"

namespace ui {

struct CommonDialog::Impl {
    std::string filter, fileName, title, initDir, defaultExt;
    int filterIndex = 1;
    int32_t flags = 0;
    bool cancelError = false;
    int32_t color = 0;
    FontChoice font;
};

CommonDialog::CommonDialog() : p_(std::make_unique<Impl>()) { p_->font.name = "宋体"; }
// Defaulted here, after Impl is defined, because unique_ptr needs the complete type to delete it.
CommonDialog::~CommonDialog() = default;

// The control has nothing to draw on the form, so its widget is an empty one of size 0 by 0 that
// lets mouse events through and never takes the focus.
QWidget* CommonDialog::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->resize(0, 0);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

std::string CommonDialog::Filter() const { return p_->filter; }
void CommonDialog::Filter(const std::string& v) { p_->filter = v; }
int CommonDialog::FilterIndex() const { return p_->filterIndex; }
void CommonDialog::FilterIndex(int v) { p_->filterIndex = v; }
std::string CommonDialog::FileName() const { return p_->fileName; }
void CommonDialog::FileName(const std::string& v) { p_->fileName = v; }
// Derived from FileName on each call, so it has no setter. Backslashes become slashes first
// because QFileInfo splits on a backslash only on Windows: "C:\data\a.txt" gives "a.txt" on any
// platform. A path that ends in a separator gives an empty string.
std::string CommonDialog::FileTitle() const {
    QString f = detail::Q(p_->fileName);
    f.replace('\\', '/');
    return detail::S(QFileInfo(f).fileName());
}
std::string CommonDialog::DialogTitle() const { return p_->title; }
void CommonDialog::DialogTitle(const std::string& v) { p_->title = v; }
std::string CommonDialog::InitDir() const { return p_->initDir; }
void CommonDialog::InitDir(const std::string& v) { p_->initDir = v; }
std::string CommonDialog::DefaultExt() const { return p_->defaultExt; }
void CommonDialog::DefaultExt(const std::string& v) { p_->defaultExt = v; }
int32_t CommonDialog::Flags() const { return p_->flags; }
void CommonDialog::Flags(int32_t v) { p_->flags = v; }
bool CommonDialog::CancelError() const { return p_->cancelError; }
void CommonDialog::CancelError(bool v) { p_->cancelError = v; }
int32_t CommonDialog::Color() const { return p_->color; }
void CommonDialog::Color(int32_t v) { p_->color = v; }
std::string CommonDialog::FontName() const { return p_->font.name; }
void CommonDialog::FontName(const std::string& v) { p_->font.name = v; }
double CommonDialog::FontSize() const { return p_->font.size; }
void CommonDialog::FontSize(double v) { p_->font.size = v; }
bool CommonDialog::FontBold() const { return p_->font.bold; }
void CommonDialog::FontBold(bool v) { p_->font.bold = v; }
bool CommonDialog::FontItalic() const { return p_->font.italic; }
void CommonDialog::FontItalic(bool v) { p_->font.italic = v; }
bool CommonDialog::FontUnderline() const { return p_->font.underline; }
void CommonDialog::FontUnderline(bool v) { p_->font.underline = v; }
bool CommonDialog::FontStrikethru() const { return p_->font.strikethru; }
void CommonDialog::FontStrikethru(bool v) { p_->font.strikethru = v; }

// With CancelError off this returns normally and the properties keep their old values, so a
// FileName of "a.txt" is still "a.txt" after a cancel and the caller can't tell the two outcomes
// apart by it.
void CommonDialog::Cancelled() {
    if (p_->cancelError) vb::Raise(cdlCancel, Name(), "Cancel was selected.");
}

namespace {
std::string DefaultTitle(bool save) { return save ? "另存为" : "打开"; }
}

void CommonDialog::ShowOpen() { ShowFile(false); }

void CommonDialog::ShowSave() { ShowFile(true); }

void CommonDialog::ShowFile(bool save) {
    // The values fill the request by position, so their order must match the fields of
    // FileDialogRequest.
    FileDialogRequest q{save, p_->title.empty() ? DefaultTitle(save) : p_->title, p_->filter, p_->filterIndex,
                        p_->initDir, p_->fileName, p_->defaultExt, p_->flags};
    // The dialog gets a copy to write to, so a cancel can't disturb FilterIndex.
    int index = p_->filterIndex;
    std::optional<std::string> path = Interaction::FileDialog(q, &index);
    if (!path) return Cancelled();
    p_->fileName = *path;
    p_->filterIndex = index;
}

void CommonDialog::ShowColor() {
    std::optional<int32_t> c = Interaction::ColorDialog(p_->color, p_->title.empty() ? "颜色" : p_->title);
    if (!c) return Cancelled();
    p_->color = *c;
}

void CommonDialog::ShowFont() {
    std::optional<FontChoice> f = Interaction::FontDialog(p_->font, p_->title.empty() ? "字体" : p_->title);
    if (!f) return Cancelled();
    // Replaces the whole font at once, so FontName, FontSize and the style properties all reflect
    // the new choice.
    p_->font = *f;
}

const com::Members* CommonDialog::GetMembers() const {
    // Built on the first call and shared by all instances; the accessors therefore take the object
    // as an argument. BaseMembers supplies the members common to controls.
    static const com::Members m = com::MakeMembers<CommonDialog>({
        UI_PROP_STR(CommonDialog, Filter), UI_PROP_INT(CommonDialog, FilterIndex), UI_PROP_STR(CommonDialog, FileName),
        UI_PROP_STR(CommonDialog, DialogTitle), UI_PROP_STR(CommonDialog, InitDir), UI_PROP_STR(CommonDialog, DefaultExt),
        UI_PROP_INT(CommonDialog, Flags), UI_PROP_BOOL(CommonDialog, CancelError), UI_PROP_INT(CommonDialog, Color),
        UI_PROP_STR(CommonDialog, FontName), UI_PROP_DBL(CommonDialog, FontSize), UI_PROP_BOOL(CommonDialog, FontBold),
        UI_PROP_BOOL(CommonDialog, FontItalic), UI_PROP_BOOL(CommonDialog, FontUnderline),
        UI_PROP_BOOL(CommonDialog, FontStrikethru),
        {"FileTitle", com::PropGet, [](CommonDialog& c, com::Args&) -> com::Variant { return c.FileTitle(); }},
        UI_METHOD0(CommonDialog, ShowOpen), UI_METHOD0(CommonDialog, ShowSave), UI_METHOD0(CommonDialog, ShowColor),
        UI_METHOD0(CommonDialog, ShowFont),
    }, BaseMembers());
    return &m;
}

}  // namespace ui
