/*
 * Shows message, input, file, colour, font and modal-form dialogs, or answers them from queued
 * rules, and logs the outcomes in one process-wide state. The script functions queue rules; a
 * dialog looks for the first open one by kind and text, counts its use and takes its answer, and
 * without one it reports a failure and answers as if cancelled. A modal form's rule holds an
 * action instead, run inside the modal loop once activation has ended, so FormActivating and
 * FormActivated must bracket the activation. The rest words errors for users and sets the Chinese
 * locale, which must be requested before the application object exists.
 */
#include "platform/ui/interaction.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/app.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/qt_detail.h"

namespace ui {

using detail::Q;
using detail::S;

namespace {

// One scripted answer. Which of the value fields counts depends on kind; the others keep their
// defaults.
struct Rule {
    std::string kind;
    std::string part;
    int times = 1;
    int used = 0;
    // A button code for boxes; for file dialogs the 1-based filter index, where 0 keeps the index
    // of the request.
    int answer = 0;
    // nullopt plays a cancelled dialog, which differs from an empty string.
    std::optional<std::string> text;
    std::optional<int32_t> color;
    std::optional<FontChoice> font;
    std::function<void(Form&)> action;
    // With times at 2 the rule is open while used is 0 or 1; a kAlways rule stays open however
    // often it is used.
    bool Open() const { return times == script::kAlways || used < times; }
};

// Lives on the stack of RunModal, while State holds a bare pointer to it, so the pointer must
// leave the list before RunModal returns.
struct PendingModal {
    QPointer<QObject> guard;   // the form's window: gone with the form
    Form* form;
    std::function<void(Form&)> action;
    bool started = false;
    unsigned serial = 0;       // tells this display from a later one at the same address
    bool activating = false;   // its activation has begun: the action waits for its end
};

struct State {
    InteractionMode mode = InteractionMode::Interactive;
    bool unattended = false;
    std::vector<Rule> rules;
    std::vector<ShownMessage> shown;
    std::function<void(const std::string&)> fail;
    std::vector<PendingModal*> modals;
};

// Built on first use, so it also works for callers that run during static initialisation.
State& St() {
    static State s;
    return s;
}

// An empty part is found in every text, which is how the colour and font rules match whatever the
// title is.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool SameText(const std::string& a, const std::string& b) {
    return QString::compare(Q(a), Q(b), Qt::CaseInsensitive) == 0;
}

// Rules are tried in the order they were added and used-up ones are skipped, so two single-use
// rules for one prompt answer its first and second showing. The pointer dies when the list grows
// or is cleared, so callers read the rule before running code that could do either.
Rule* FindRule(const std::string& kind, const std::string& text, bool exact = false) {
    for (Rule& r : St().rules) {
        if (r.kind != kind || !r.Open()) continue;
        if (exact ? SameText(r.part, text) : Contains(text, r.part)) return &r;
    }
    return nullptr;
}

// scripted is true when a rule gave the answer; a person's choice, the unattended answer and a
// failure all log false.
void Record(std::string kind, std::string text, std::string title, int flags, std::string answer, bool scripted) {
    St().shown.push_back({std::move(kind), std::move(text), std::move(title), flags, std::move(answer), scripted});
}

// The answer of a message box that was closed without a choice.
int CancelAnswer(int buttons) {
    // The low three bits choose the button set, the higher ones icon and default: 36 & 7 is 4, a
    // Yes/No box, so closing it means No. A value without a case counts as a lone OK.
    switch (buttons & 7) {
        case vbOKCancel: return vbCancel;
        case vbAbortRetryIgnore: return vbAbort;
        case vbYesNoCancel: return vbCancel;
        case vbYesNo: return vbNo;
        case vbRetryCancel: return vbCancel;
        default: return vbOK;
    }
}

// The order matters: it is the order the buttons are added in, the one the default button number
// counts by, and its first entry is the usual unattended answer.
std::vector<int> Buttons(int buttons) {
    switch (buttons & 7) {
        case vbOKCancel: return {vbOK, vbCancel};
        case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
        case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
        case vbYesNo: return {vbYes, vbNo};
        case vbRetryCancel: return {vbRetry, vbCancel};
        default: return {vbOK};
    }
}

// The letter after & is the keyboard shortcut; it stands in brackets because the Chinese word has
// no letter to underline.
const char* ButtonText(int code) {
    switch (code) {
        case vbOK: return "确定";
        case vbCancel: return "取消";
        case vbAbort: return "中止(&A)";
        case vbRetry: return "重试(&R)";
        case vbIgnore: return "忽略(&I)";
        case vbYes: return "是(&Y)";
        case vbNo: return "否(&N)";
        default: return "";
    }
}

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

int ShowMessageBox(const std::string& prompt, int buttons, const std::string& title) {
    QMessageBox box(DialogParent());
    box.setWindowTitle(Q(title));
    box.setText(Q(prompt));
    // The icon is a number within these bits, not a set of flags: 48 (exclamation) is 16 + 32, so
    // testing single bits would confuse it with critical and question.
    switch (buttons & 0x70) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    std::vector<int> codes = Buttons(buttons);
    std::vector<QPushButton*> pushed;
    for (int code : codes) {
        QMessageBox::ButtonRole role = (code == vbCancel || code == vbNo) ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        pushed.push_back(box.addButton(QString::fromUtf8(ButtonText(code)), role));
    }
    // Bits 8 and 9 hold the zero-based default: vbDefaultButton2 is 256, and 256 >> 8 gives 1, the
    // second button. A number beyond the set leaves the choice to Qt.
    size_t def = size_t((buttons >> 8) & 3);
    if (def < pushed.size()) box.setDefaultButton(pushed[def]);
    // Tells Qt which button Escape and the close box stand for. A Yes/No box gets none here, and
    // Qt then takes the only button with the reject role, No. With Yes/No/Cancel two buttons have
    // that role, so Cancel must be named.
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == vbCancel || (codes.size() == 1)) box.setEscapeButton(pushed[i]);
    box.exec();
    for (size_t i = 0; i < pushed.size(); ++i)
        if (box.clickedButton() == pushed[i]) return codes[i];
    // The box ended without a clicked button; the fallback is still a code from the offered set.
    return CancelAnswer(buttons);
}

// VB's filter "Text (*.txt)|*.txt|All (*.*)|*.*" as Qt writes it.
QString QtFilter(const std::string& vbFilter) {
    // Names and patterns alternate, so "Text|*.txt;*.csv" becomes "Text (*.txt *.csv)". The order
    // of the types is kept, because the filter index counts by it.
    QStringList parts = Q(vbFilter).split('|');
    QStringList out;
    // A last name without patterns is dropped, and an empty filter, which splits into one empty
    // part, gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates the patterns of a type by spaces, VB by semicolons.
        patterns.replace(';', ' ');
        // A type whose name shows its patterns already keeps the name.
        const QString shown = QStringLiteral("(%1)").arg(patterns);
        out << (parts[i].trimmed().endsWith(shown) ? parts[i] : QStringLiteral("%1 %2").arg(parts[i], shown));
    }
    return out.join(";;");
}

// Runs the action of a scripted modal form from the event loop and makes sure the form does not
// stay open afterwards. Each way of going wrong becomes a script failure followed, where the form
// is still up, by hiding it.
void RunModalAction(PendingModal* pm) {
    // Must come first: the form pointer may be used only while the form's window still exists.
    if (!pm->guard) return;
    Form& f = *pm->form;
    if (!f.IsLoaded() || !f.Visible()) return;   // the form closed itself (a progress window)
    // Either no rule matched the form or its rule carries an empty function.
    if (!pm->action) {
        script::Fail("modal form " + f.Name() + " (\"" + f.Caption() + "\") was shown and the test did not answer it");
        f.Hide();
        return;
    }
    // Holds a reference during the action, which may drop others, since the form is looked at
    // again below.
    com::Ptr<Form> keep(&f);
    // An exception must not leave through Qt's event loop, which called this from a timer, so
    // errors are reported here.
    try {
        pm->action(f);
    } catch (const vb::Error& e) {
        script::Fail("the script of modal form " + f.Name() + " raised error " + std::to_string(e.Number()) + ": " +
                     e.Description());
    } catch (const std::exception& e) {
        script::Fail("the script of modal form " + f.Name() + " failed: " + e.what());
    }
    // Reached after a failed action too, so one form can report both the error and that it stayed
    // open.
    if (f.IsLoaded() && f.Visible() && f.IsModal()) {
        script::Fail("modal form " + f.Name() + " is still open after its script");
        f.Hide();
    }
}

// May be asked for several times for one display, by RunModal, by its first-turn timer and by
// FormActivated; started lets the first request win. The zero timer puts the action off until the
// present handler has returned to the event loop.
void StartModal(PendingModal* pm) {
    if (pm->started) return;
    pm->started = true;
    unsigned serial = pm->serial;
    QTimer::singleShot(0, QCoreApplication::instance(), [pm, serial] {
        auto& m = St().modals;
        // The display may have ended before the timer fires, leaving pm dangling, so its address
        // is looked up before it is read. The serial then catches a reused stack address: a timer
        // set for display 7 does nothing when display 8 now sits there.
        if (std::find(m.begin(), m.end(), pm) == m.end() || pm->serial != serial) return;
        RunModalAction(pm);
    });
}

}  // namespace

InteractionMode Interaction::Mode() { return St().mode; }
void Interaction::SetMode(InteractionMode mode) { St().mode = mode; }
// Only MessageBox looks at this flag, and it does so before the mode; the other dialogs go by the
// mode alone.
void Interaction::SetUnattended(bool unattended) { St().unattended = unattended; }
const std::vector<ShownMessage>& Interaction::Shown() { return St().shown; }

// Tries the unattended answer, then a real box, then a rule. The result is a button code the box
// offers on all of these routes, also when a rule names a wrong one.
int Interaction::MessageBox(const std::string& prompt, int buttons, const std::string& title) {
    if (St().unattended) {
        // Takes the first button, so OK or Yes, except that Abort/Retry/Ignore gives Ignore
        // instead of Abort. A question such as the one about replacing a file is therefore
        // answered Yes.
        const int answer = (buttons & 7) == vbAbortRetryIgnore ? vbIgnore : Buttons(buttons).front();
        std::fprintf(stderr, "%s\n", prompt.c_str());
        std::fflush(stderr);
        Record("MsgBox", prompt, title, buttons, std::to_string(answer), false);
        return answer;
    }
    if (St().mode == InteractionMode::Interactive) {
        int answer = ShowMessageBox(prompt, buttons, title);
        Record("MsgBox", prompt, title, buttons, std::to_string(answer), false);
        return answer;
    }
    if (Rule* r = FindRule("MsgBox", prompt)) {
        // Counted before the answer is checked, so a rule with an unsuitable answer is still used
        // up.
        ++r->used;
        int answer = r->answer;
        std::vector<int> offered = Buttons(buttons);
        // Yes scripted for an OK/Cancel box, for example, is reported and, if the failure handler
        // returns, turned into Cancel.
        if (std::find(offered.begin(), offered.end(), answer) == offered.end()) {
            script::Fail("answer " + std::to_string(answer) + " is not a button of the message box \"" + prompt + "\"");
            answer = CancelAnswer(buttons);
        }
        Record("MsgBox", prompt, title, buttons, std::to_string(answer), true);
        return answer;
    }
    int answer = CancelAnswer(buttons);
    // Logged before the failure is reported, because Fail may abort or its handler may throw.
    Record("MsgBox", prompt, title, buttons, std::to_string(answer), false);
    script::Fail("unanswered message box \"" + prompt + "\" (title \"" + title + "\", flags " + std::to_string(buttons) + ")");
    return answer;
}

// nullopt means cancelled and an empty string means OK with nothing typed; the log shows both as
// empty text.
std::optional<std::string> Interaction::InputBox(const std::string& prompt, const std::string& title,
                                                 const std::string& defaultText) {
    if (St().mode == InteractionMode::Interactive) {
        bool ok = false;
        QString t = QInputDialog::getText(DialogParent(), Q(title), Q(prompt), QLineEdit::Normal, Q(defaultText), &ok);
        Record("InputBox", prompt, title, 0, ok ? S(t) : std::string(), false);
        if (!ok) return std::nullopt;
        return S(t);
    }
    if (Rule* r = FindRule("InputBox", prompt)) {
        ++r->used;
        Record("InputBox", prompt, title, 0, r->text.value_or(""), true);
        return r->text;
    }
    Record("InputBox", prompt, title, 0, "", false);
    script::Fail("unanswered input box \"" + prompt + "\" (title \"" + title + "\")");
    return std::nullopt;
}

namespace {

// The extension of a type of VB's filter ("CSV 文件 (*.csv)|*.csv"): the
// first pattern of the type at 1-based index when it names one ("*.csv"
// gives "csv"; "*.*" and none give "").
std::string TypeExtension(const std::string& vbFilter, int index) {
    const QStringList parts = Q(vbFilter).split('|');
    // Patterns sit at the odd positions: type 1 is at 1, type 2 at 3. An index of 0 gives -1,
    // which the next line turns away before the list is read.
    const int at = 2 * (index - 1) + 1;
    if (index < 1 || at >= parts.size()) return {};
    // value(0) yields an empty string when the type lists no pattern, and the check below then
    // returns "".
    const QString first = parts[at].split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts).value(0);
    // "*." is too short, "*.*" has a star after the dot, and "*.xl?" names no single extension, so
    // these give "".
    if (!first.startsWith(QLatin1String("*.")) || first.size() < 3 || first.mid(2).contains('*') || first.contains('?'))
        return {};
    return S(first.mid(2));
}

// The name a save dialog hands back: a name without an extension gets the
// chosen type's (the default extension when the type names none), and so
// does a name whose extension is no type of the filter when the chosen type
// names one, so the chosen type decides what is written.
std::string SavedName(const FileDialogRequest& q, std::string path, int chosenIndex) {
    const QString suffix = QFileInfo(Q(path)).suffix();
    const std::string chosen = TypeExtension(q.filter, chosenIndex);
    // "out" becomes "out.csv" when the chosen type is *.csv. Under *.* it takes defaultExt, which
    // is joined with a dot and so must come without one; if both are empty the name stays bare.
    if (suffix.isEmpty()) {
        const std::string& ext = chosen.empty() ? q.defaultExt : chosen;
        return ext.empty() ? path : path + "." + ext;
    }
    const int types = int(Q(q.filter).split('|').size() / 2);
    // An extension of any offered type is kept, not just of the chosen one: "a.txt" stays as it is
    // under a CSV type when the filter also has *.txt.
    for (int i = 1; i <= types; ++i)
        if (QString::compare(Q(TypeExtension(q.filter, i)), suffix, Qt::CaseInsensitive) == 0) return path;
    // Only the part after the last dot was compared, so "report.v2" under *.csv becomes
    // "report.v2.csv" instead of being taken as complete.
    return chosen.empty() ? path : path + "." + chosen;
}

// Whether the file may be written: a file that is there is replaced only
// when the user agrees.
bool MayReplace(const FileDialogRequest& q, const std::string& path) {
    // A folder of that name also counts as being there.
    const QFileInfo fi(Q(path));
    if (!fi.exists()) return true;
    // No is the default button, so a bare Enter keeps the file. The question goes through
    // MessageBox, so a scripted save over a file needs a MsgBox rule of its own as well.
    return Interaction::MessageBox(S(fi.fileName()) + "\r\n" + kReplaceQuestion, vbYesNo | vbExclamation | vbDefaultButton2,
                                   q.title) == vbYes;
}

// The file list of the file dialogs in the system's words, as its common
// dialogs show it: a folder's type is "文件夹"; a file's is the name of the
// dialog's type that takes it (the system's own text, "Excel 工作簿"), else
// its extension and "文件"; sizes are whole kilobytes, rounded up.
class FileListTexts : public QIdentityProxyModel {
public:
    // Reads the filter in VB's form, not Qt's. Types with nothing but catch-all patterns are left
    // out, since "All files" would otherwise become the type name of every file that no earlier
    // type takes.
    FileListTexts(const std::string& vbFilter, QObject* parent) : QIdentityProxyModel(parent) {
        const QStringList parts = Q(vbFilter).split('|');
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            QString name = parts[i].trimmed();
            // "CSV 文件 (*.csv)" is named "CSV 文件".
            const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
            if (open > 0 && name.endsWith(')') && name.mid(open).contains('*')) name.truncate(open);
            Type t{name, {}};
            // The expression made from a wildcard is anchored at both ends, so *.xls does not take
            // "a.xlsx".
            for (const QString& p : parts[i + 1].split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts))
                if (p != QLatin1String("*.*") && p != QLatin1String("*"))
                    t.patterns.push_back(QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                                            QRegularExpression::CaseInsensitiveOption));
            if (!t.patterns.empty()) types_.push_back(std::move(t));
        }
    }
    // Column numbers of QFileSystemModel, whose column 0 is the name.
    static constexpr int kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3;
    static QString FolderType() { return QStringLiteral("文件夹"); }
    // Adding 1023 before dividing rounds up: 1 and 1024 bytes show 1 KB, 1025 bytes show 2 KB, and
    // an empty file shows 0 KB.
    static QString SizeText(qint64 bytes) { return QLocale().toString((bytes + 1023) / 1024) + QStringLiteral(" KB"); }
    // The names of the types the dialog offers.
    QStringList TypeNames() const {
        QStringList names;
        for (const Type& t : types_) names << t.name;
        return names;
    }
    // Replaces just the displayed text of two columns; other roles and columns, and a source that
    // is no file system model, pass through unchanged.
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files && (index.column() == kSizeColumn || index.column() == kTypeColumn)) {
            // The index belongs to the proxy and must be mapped before the file model can use it.
            const QFileInfo fi = files->fileInfo(mapToSource(index));
            if (index.column() == kSizeColumn) return fi.isDir() ? QString() : SizeText(fi.size());
            return TypeOf(fi);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    struct Type {
        QString name;
        std::vector<QRegularExpression> patterns;
    };
    QString TypeOf(const QFileInfo& fi) const {
        if (fi.isDir()) return FolderType();
        // The first type in filter order that matches gives the name, so a narrow type must stand
        // before a wider one to be seen.
        for (const Type& t : types_)
            for (const QRegularExpression& p : t.patterns)
                if (p.match(fi.fileName()).hasMatch()) return t.name;
        // "data.bak" without a matching type shows as "BAK 文件".
        const QString suffix = fi.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
    std::vector<Type> types_;
};

// Once the dialog is shown: the list's columns wide enough for the texts
// they show (a date and time whole, the longest type name), and the names'
// column the rest of the list's width (room kept for a scroll bar), so all
// four stand inside the list at the dialog's first size; the dialog grows
// when the names would have too little.
void FitFileList(QFileDialog& dialog, const FileListTexts& texts) {
    // Finds the detail view by the name Qt's own dialog gives it. When it is missing, or the
    // dialog shows its plain list instead, the widths are left alone.
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree || !tree->isVisible()) return;
    QHeaderView* header = tree->header();
    const QFontMetrics fm(tree->font());
    // Space on both sides of the text plus a fixed reserve: a style margin of 2 gives 2 * (2 + 1)
    // + 12 = 18 pixels.
    const int pad = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + 12;
    auto widest = [&](const QStringList& shown) {
        int w = 0;
        for (const QString& t : shown) w = std::max(w, fm.horizontalAdvance(t));
        return w + pad;
    };
    auto caption = [&](int c) { return header->model()->headerData(c, Qt::Horizontal).toString(); };
    // The widest a date and time and a size are written in the user's locale.
    const QDateTime late(QDate(2088, 12, 28), QTime(20, 58, 58));
    const QString date = QLocale::system().toString(late, QLocale::ShortFormat);
    // Starts with the size column, so the entry for column c is at c - kSizeColumn. Captions are
    // measured too, because a heading can be wider than its contents.
    const int need[] = {
        widest({FileListTexts::SizeText(Q_INT64_C(99999) * 1024), caption(FileListTexts::kSizeColumn)}),
        widest(texts.TypeNames() << FileListTexts::FolderType() << caption(FileListTexts::kTypeColumn)),
        widest({date, caption(FileListTexts::kDateColumn)}),
    };
    int others = 0;
    for (int c = FileListTexts::kSizeColumn; c <= FileListTexts::kDateColumn; ++c) {
        // A column that is already wider keeps its width; this step only widens.
        const int want = std::max(header->sectionSize(c), need[c - FileListTexts::kSizeColumn]);
        header->resizeSection(c, want);
        others += want;
    }
    int room = tree->viewport()->width();
    // A visible scroll bar is already outside the viewport's width; a hidden one may appear once
    // folders fill, so its room is set aside now.
    if (!tree->verticalScrollBar()->isVisible()) room -= tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    // Room for twelve full-width characters, the least the name column gets.
    const int leastName = fm.horizontalAdvance(QString(12, QChar(0x6587))) + pad;
    const int name = std::max(room - others, leastName);
    header->resizeSection(0, name);
    // With 600 pixels of room, 450 taken by the others and a least name width of 210, the names
    // lack 60 pixels, and the dialog grows by just that.
    if (name > room - others) dialog.resize(dialog.width() + name - (room - others), dialog.height());
}

// The file dialog itself: the toolkit's own, in the system's words, rather
// than one of the desktop's, whose list would speak the desktop's.
QString RunFileDialog(const FileDialogRequest& q, const QString& start, const QString& filter, QString& selected) {
    // selected works both ways: it preselects a type and receives the user's choice on acceptance.
    // Cancelling returns an empty string and leaves it unchanged.
    QFileDialog dialog(DialogParent(), Q(q.title), start, filter);
    // Also a condition for the steps below: the proxy model and the column fitting work on Qt's
    // own widgets, which a native dialog does not have.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (q.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Owned by the dialog, so it lives as long as the list that reads from it.
    auto* texts = new FileListTexts(q.filter, &dialog);
    dialog.setProxyModel(texts);
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    // Fires in the first turn of exec, when the widgets have their real sizes; before that there
    // is no visible list to measure.
    QTimer::singleShot(0, &dialog, [&dialog, texts] { FitFileList(dialog, *texts); });
    if (dialog.exec() != QDialog::Accepted) return {};
    selected = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

}  // namespace

// Returns the completed path, or nullopt when cancelled. filterIndex may be null. A save name
// passes through SavedName and then MayReplace in both modes, so scripts meet the same extension
// and overwrite rules as users.
std::optional<std::string> Interaction::FileDialog(const FileDialogRequest& q, int* filterIndex) {
    std::string kind = q.save ? "FileSave" : "FileOpen";
    if (St().mode == InteractionMode::Interactive) {
        QString filter = QtFilter(q.filter);
        QStringList filters = filter.split(";;");
        // The request counts types from 1; an index out of range selects nothing and leaves Qt's
        // own starting type.
        QString selected = (q.filterIndex >= 1 && q.filterIndex <= filters.size()) ? filters[q.filterIndex - 1] : QString();
        QString start = Q(q.initDir);
        if (!q.fileName.empty()) start = start.isEmpty() ? Q(q.fileName) : start + "/" + Q(q.fileName);
        for (;;) {
            // The question about a file that is there comes once the name is
            // complete (below), not from the dialog about the typed name.
            QString path = RunFileDialog(q, start, filter, selected);
            // Back to counting from 1; a type that is not found gives -1 + 1 = 0.
            const int chosen = int(filters.indexOf(selected)) + 1;
            if (filterIndex) *filterIndex = chosen;
            // Logs the path as picked, before an extension is added, with one entry for each
            // showing of the dialog.
            Record(kind, q.title, q.title, q.flags, S(path), false);
            if (path.isEmpty()) return std::nullopt;
            if (!q.save) return S(path);
            const std::string named = SavedName(q, S(path), chosen);
            if (MayReplace(q, named)) return named;
            // After No the dialog opens again at the refused name, with the type chosen last still
            // selected.
            start = Q(named);
        }
    }
    // A refused replacement goes round again and needs another open rule use, as a user would face
    // the dialog again; without one it ends in the failure below.
    for (;;) {
        Rule* r = FindRule("FileDialog", q.title);
        if (!r) {
            Record(kind, q.title, q.title, q.flags, "", false);
            script::Fail("unanswered " + std::string(q.save ? "save" : "open") + " file dialog \"" + q.title + "\"");
            return std::nullopt;
        }
        ++r->used;
        const int chosen = r->answer > 0 ? r->answer : q.filterIndex;
        Record(kind, q.title, q.title, q.flags, r->text.value_or(""), true);
        if (filterIndex) *filterIndex = chosen;
        // An opened path is handed back as it stands, and so is a scripted cancel or empty path;
        // only a real save name is completed.
        if (!q.save || !r->text || r->text->empty()) return r->text;
        const std::string named = SavedName(q, *r->text, chosen);
        if (MayReplace(q, named)) return named;
    }
}

std::optional<int32_t> Interaction::ColorDialog(int32_t initial, const std::string& title) {
    if (St().mode == InteractionMode::Interactive) {
        QColor c = QColorDialog::getColor(detail::ToQColor(initial), DialogParent(), Q(title));
        Record("Color", title, title, 0, c.isValid() ? std::to_string(detail::FromQColor(c)) : "", false);
        // Qt reports a cancelled colour dialog as an invalid colour.
        if (!c.isValid()) return std::nullopt;
        return detail::FromQColor(c);
    }
    Rule* r = FindRule("Color", title);
    if (!r) {
        Record("Color", title, title, 0, "", false);
        script::Fail("unanswered colour dialog \"" + title + "\"");
        return std::nullopt;
    }
    ++r->used;
    Record("Color", title, title, 0, r->color ? std::to_string(*r->color) : "", true);
    // A rule without a colour plays Cancel.
    return r->color;
}

std::optional<FontChoice> Interaction::FontDialog(const FontChoice& initial, const std::string& title) {
    if (St().mode == InteractionMode::Interactive) {
        bool ok = false;
        QFont start(Q(initial.name));
        // A size of zero or less cannot be set on a QFont, so such a request starts at 9 points.
        start.setPointSizeF(initial.size > 0 ? initial.size : 9);
        start.setBold(initial.bold);
        start.setItalic(initial.italic);
        start.setUnderline(initial.underline);
        start.setStrikeOut(initial.strikethru);
        QFont f = QFontDialog::getFont(&ok, start, DialogParent(), Q(title));
        Record("Font", title, title, 0, ok ? S(f.family()) : "", false);
        if (!ok) return std::nullopt;
        // Starts from the request, so whatever the lines below do not set is kept.
        FontChoice c = initial;
        c.name = S(f.family());
        c.size = f.pointSizeF();
        c.bold = f.bold();
        c.italic = f.italic();
        c.underline = f.underline();
        c.strikethru = f.strikeOut();
        return c;
    }
    Rule* r = FindRule("Font", title);
    if (!r) {
        Record("Font", title, title, 0, "", false);
        script::Fail("unanswered font dialog \"" + title + "\"");
        return std::nullopt;
    }
    ++r->used;
    Record("Font", title, title, 0, r->font ? r->font->name : "", true);
    return r->font;
}

// Serves dialogs that other code draws: interactive shows one and returns its answer, and may be
// empty, which gives cancelAnswer. In rules the kind carries the prefix "Dialog:", so a kind
// called "Font" here cannot take a rule meant for FontDialog; the log keeps the bare kind.
int Interaction::Dialog(const std::string& kind, const std::string& text, const std::function<int()>& interactive,
                        int cancelAnswer) {
    if (St().mode == InteractionMode::Interactive) {
        int answer = interactive ? interactive() : cancelAnswer;
        Record(kind, text, text, 0, std::to_string(answer), false);
        return answer;
    }
    if (Rule* r = FindRule("Dialog:" + kind, text)) {
        ++r->used;
        Record(kind, text, text, 0, std::to_string(r->answer), true);
        return r->answer;
    }
    Record(kind, text, text, 0, std::to_string(cancelAnswer), false);
    script::Fail("unanswered dialog " + kind + " \"" + text + "\"");
    return cancelAnswer;
}

// Wraps the caller's modal loop, which blocks until the form is done. In scripted mode the action
// has to run from inside that loop, so it is registered first and started by activation or by the
// first-turn timer.
void Interaction::RunModal(Form& form, const std::function<void()>& loop) {
    State& st = St();
    if (st.mode == InteractionMode::Interactive) {
        Record("Modal", form.Name(), form.Caption(), 0, "", false);
        loop();
        return;
    }
    static unsigned serials = 0;
    PendingModal pm{form.widget(), &form, nullptr, false, ++serials};
    // Form names are compared whole, ignoring case, unlike prompts and titles, where a part is
    // enough.
    Rule* r = FindRule("Modal", form.Name(), true);
    if (r) {
        ++r->used;
        pm.action = r->action;
    }
    Record("Modal", form.Name(), form.Caption(), 0, "", r != nullptr);
    // Modal forms can nest, so this is a list, and each display finds its own entry by address.
    st.modals.push_back(&pm);
    // The test's action runs once the form's activation has ended (a progress
    // window does its whole work inside Form_Activate and closes itself,
    // however long that takes). A form already active has had its
    // activation; a window that Qt still holds for the active or focused one
    // (shown again after a hide) gets no new activation, which the first
    // turn of the modal loop tells.
    if (ActiveForm() == &form) StartModal(&pm);
    QTimer firstTurn;
    firstTurn.setSingleShot(true);
    QObject::connect(&firstTurn, &QTimer::timeout, [&pm, &form] {
        QWidget* w = form.widget()->window();
        const bool held = QApplication::activeWindow() == w ||
                          (w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle());
        // An activation that has begun is left to FormActivated; starting here would run the
        // action in the middle of the form's own handler.
        if (!pm.activating && held) StartModal(&pm);
    });
    firstTurn.start(0);
    loop();
    firstTurn.stop();
    // Must happen before pm goes out of scope: its absence from the list is how a late timer from
    // StartModal learns that the display is over.
    st.modals.erase(std::find(st.modals.begin(), st.modals.end(), &pm));
}

// To be called before the form's activation handler runs. A handler that processes events lets the
// first-turn timer fire early, and this mark holds that timer back.
void Interaction::FormActivating(Form& form) {
    for (PendingModal* pm : St().modals)
        if (pm->form == &form) pm->activating = true;
}

// To be called once the activation handler has returned. Later activations of the same display do
// nothing more, because StartModal acts once.
void Interaction::FormActivated(Form& form) {
    for (PendingModal* pm : St().modals)
        if (pm->form == &form) StartModal(pm);
}

// Under a script the error counts as a test failure and shows no box, so no MsgBox rule can
// swallow it.
void Interaction::ReportUnhandled(const vb::Error& e) {
    std::string text = "运行时错误 '" + std::to_string(e.Number()) + "':\r\n\r\n" + e.Description();
    if (St().mode == InteractionMode::Scripted) {
        script::Fail("unhandled error in an event handler: " + std::to_string(e.Number()) + " " + e.Description() +
                     (e.Source().empty() ? "" : " (" + e.Source() + ")"));
        return;
    }
    MessageBox(text, vbCritical, App::Title());
}

// ---------------------------------------------------------------- script

namespace script {

// Clears rules and log only; the mode, the unattended flag, the failure handler and running modal
// forms stay as they are.
void Reset() {
    St().rules.clear();
    St().shown.clear();
}

void SetFailureHandler(std::function<void(const std::string&)> handler) { St().fail = std::move(handler); }

// Callers must be ready for it to return: with a handler set they carry on with a cancel answer.
// Without one the process aborts, so an unanswered dialog cannot pass unnoticed.
void Fail(const std::string& text) {
    if (St().fail) {
        St().fail(text);
        return;
    }
    std::fprintf(stderr, "interaction failure: %s\n", text.c_str());
    std::abort();
}

// The answer is not checked here but when a box uses it, since only the box knows its buttons.
void OnMsgBox(std::string textPart, int answer, int times) {
    Rule r;
    r.kind = "MsgBox";
    r.part = std::move(textPart);
    r.answer = answer;
    r.times = times;
    St().rules.push_back(std::move(r));
}

// An answer of nullopt presses Cancel.
void OnInputBox(std::string promptPart, std::optional<std::string> answer, int times) {
    Rule r;
    r.kind = "InputBox";
    r.part = std::move(promptPart);
    r.text = std::move(answer);
    r.times = times;
    St().rules.push_back(std::move(r));
}

// Takes the full form name, not a part of it. The action is expected to leave the form closed, or
// a failure is reported.
void OnModal(std::string formName, std::function<void(Form&)> action, int times) {
    Rule r;
    r.kind = "Modal";
    r.part = std::move(formName);
    r.action = std::move(action);
    r.times = times;
    St().rules.push_back(std::move(r));
}

void OnFileDialog(std::string titlePart, std::optional<std::string> path, int times, int filterIndex) {
    Rule r;
    r.kind = "FileDialog";
    r.part = std::move(titlePart);
    r.text = std::move(path);
    r.times = times;
    // Shares the field that holds button codes in other rules; 0 or less keeps the request's own
    // index.
    r.answer = filterIndex;
    St().rules.push_back(std::move(r));
}

// Sets no part, so the rule fits a colour dialog with whatever title; several such rules are used
// in the order added.
void OnColorDialog(std::optional<int32_t> color, int times) {
    Rule r;
    r.kind = "Color";
    r.color = color;
    r.times = times;
    St().rules.push_back(std::move(r));
}

void OnFontDialog(std::optional<FontChoice> font, int times) {
    Rule r;
    r.kind = "Font";
    r.font = std::move(font);
    r.times = times;
    St().rules.push_back(std::move(r));
}

void OnDialog(std::string kind, std::string textPart, int answer, int times) {
    Rule r;
    // Must match the prefix that Interaction::Dialog searches for.
    r.kind = "Dialog:" + kind;
    r.part = std::move(textPart);
    r.answer = answer;
    r.times = times;
    St().rules.push_back(std::move(r));
}

const std::vector<ShownMessage>& Messages() { return St().shown; }

// Lists rules with uses left over, so a test can see that an expected dialog did not come. A
// kAlways rule is not listed even if it was never used, as it promises no count.
std::vector<std::string> Unused() {
    std::vector<std::string> out;
    for (const Rule& r : St().rules) {
        if (r.times == kAlways || r.used >= r.times) continue;
        out.push_back(r.kind + " \"" + r.part + "\" used " + std::to_string(r.used) + " of " + std::to_string(r.times) +
                      " times");
    }
    return out;
}

}  // namespace script

// ---------------------------------------------------------------- MsgBox, InputBox, helper

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    return Interaction::MessageBox(prompt, buttons, title.empty() ? App::Title() : title);
}

// Cancel and an empty entry both come back as "", as in VB; Interaction::InputBox tells them
// apart.
std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
    return Interaction::InputBox(prompt, title.empty() ? App::Title() : title, defaultText).value_or("");
}

namespace MessageHelper {

namespace {
const char* kTitle = "信息提示";
std::string TitleOr(const std::string& t) { return t.empty() ? kTitle : t; }
}  // namespace

void ShowText(const std::string& text, const std::string& title) {
    Interaction::MessageBox(text, vbOKOnly | vbInformation, TitleOr(title));
}

// True for Yes alone, so a closed box or an unanswered scripted one counts as No, while an
// unattended run gets true.
bool AskYesNo(const std::string& text, const std::string& title) {
    return Interaction::MessageBox(text, vbYesNo | vbQuestion, TitleOr(title)) == vbYes;
}

namespace {

bool IsPlainAscii(std::string_view s) {
    // The cast matters where char is signed: bytes of UTF-8 Chinese would be negative there and
    // pass as below 0x80.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The data-access errors in the user's words: the objects raise them with
// their English texts, which a user is never shown.
const char* DataAccessText(int32_t number) {
    switch (number) {
    case 3001: return "参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。";
    case 3021: return "没有当前记录：已在记录集的开头或末尾，或当前记录已被删除。";
    case 3219: return "在此情况下不允许该操作。";
    case 3251: return "数据提供者不能执行所要求的操作。";
    case 3265: return "在集合中找不到与所要求的名称或序号对应的项目。";
    case 3704: return "账套连接或记录集已经关闭，不能执行该操作。";
    case 3705: return "账套连接或记录集已经打开，不能执行该操作。";
    case 3709: return "账套连接已经关闭或无效，不能执行该操作。";
    case -2147217887: return "数据不能存入字段或参数，多步操作出错。";
    case -2147217864: return "找不到要更新的记录：该记录在读出后已被修改或删除。";
    case -2147217805: return "账套连接串的格式不正确。";
    case -2147217908: return "没有设置命令文本。";
    case -2147217904: return "参数的定义不正确或不完整。";
    default: return nullptr;
    }
}

}  // namespace

// Returns the text and the source as a user should read them. Replacement depends on the text
// being plain ASCII, so a description already written in Chinese keeps its details.
std::pair<std::string, std::string> ErrorWords(const vb::Error& e) {
    std::string text = e.Description(), source = e.Source();
    if (e.Number() == vb::errCantCreateObject) {
        // The class a component failed to make means nothing to a user.
        const size_t named = text.find(':');
        // Only the part from the colon on is tested, so a Chinese lead followed by an ASCII class
        // name is still replaced. A source repeated in that part is dropped, as it would show the
        // class name again.
        if (named != std::string::npos && IsPlainAscii(std::string_view(text).substr(named))) {
            if (!source.empty() && text.find(source, named) != std::string::npos) source.clear();
            text = "无法创建该功能所需的部件：该部件没有安装或不可用。";
        }
    } else if (const char* words = DataAccessText(e.Number()); words && IsPlainAscii(text)) {
        text = words;
    }
    // Tests for a prefix: "ADODB.Recordset" becomes the general term, while a source that merely
    // contains it further on is kept.
    if (source.rfind("ADODB.", 0) == 0) source = "数据访问";
    return {text, source};
}

void ShowError(const vb::Error& e, const std::string& title) {
    auto [text, source] = ErrorWords(e);
    // Number 0 gets no line, and an empty source gets none either, so a bare description stands
    // alone.
    if (e.Number() != 0) text += "\r\n\r\n错误号：" + std::to_string(e.Number());
    if (!source.empty()) text += "\r\n来源：" + source;
    Interaction::MessageBox(text, vbOKOnly | vbCritical, TitleOr(title));
}

// False for an empty path and for a folder.
bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    QString p = Q(path);
    // Qt takes a backslash as a separator only on Windows; elsewhere it would be part of the file
    // name.
    p.replace('\\', '/');
    QFileInfo fi(p);
    return fi.exists() && fi.isFile();
}

}  // namespace MessageHelper
}  // namespace ui

namespace {
// The user's LC_ALL while the process takes the Chinese locale (nullopt:
// none was set).
struct UserLocale {
    // Tells "not saved yet" from "saved, and the user had none", which an empty value alone could
    // not.
    bool taken = false;
    std::optional<QByteArray> value;
};
UserLocale& TakenLocale() {
    static UserLocale u;
    return u;
}
}  // namespace

// Has effect on Qt's system locale only when called before the application object is made, because
// LoadStockDialogTexts reads that locale and puts the user's value back at that point.
void ui::App::UseChineseLocale() {
    UserLocale& u = TakenLocale();
    // Saves on the first call only; a second call would otherwise store the Chinese setting as the
    // user's own.
    if (!u.taken) {
        u.taken = true;
        if (qEnvironmentVariableIsSet("LC_ALL")) u.value = qgetenv("LC_ALL");
    }
    qputenv("LC_ALL", "zh_CN.UTF-8");
}

namespace {
// The stock dialogs (files, printing, colours, fonts), the date pickers'
// calendars and the standard buttons speak the system's language, as the
// system's common dialogs do: every text of the product is Chinese, so the
// program runs in the Chinese locale (month and day names, dates and sizes
// in the file dialogs) with Qt's own Chinese texts, when they are installed.
void LoadStockDialogTexts() {
    UserLocale& u = TakenLocale();
    // Without an earlier UseChineseLocale there is nothing to put back, and the environment is
    // left untouched.
    if (u.taken) {
        // Qt has read the system locale; the programs started later get
        // the user's own.
        (void)QLocale::system().name();
        if (u.value) qputenv("LC_ALL", *u.value);
        else qunsetenv("LC_ALL");
    }
    // Must precede the load below, which asks for QLocale() and so gets this default; the file
    // sizes are written with it too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* texts = new QTranslator(QCoreApplication::instance());
    // Looks for the file of the full locale, qtbase_zh_CN, and falls back to the shorter
    // qtbase_zh. If neither loads, the translator is deleted and Qt's built-in English texts
    // remain.
    if (texts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(texts);
    else
        delete texts;
}
}  // namespace
// Registers the function to run while the application object is being constructed, so no caller
// has to invoke it.
Q_COREAPP_STARTUP_FUNCTION(LoadStockDialogTexts)
