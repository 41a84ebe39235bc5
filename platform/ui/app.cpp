#include "platform/ui/app.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/qt_detail.h"
#include "platform/vb/error.h"

namespace ui {

using detail::Q;
using detail::S;

// ---------------------------------------------------------------- scale

namespace {
double TwipsPerPixel(bool horizontal) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return 15.0;
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return 15.0;
    double dpi = horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
    if (dpi <= 0) return 15.0;
    return std::round(1440.0 / dpi);
}
}  // namespace

int Screen::TwipsPerPixelX() { return int(TwipsPerPixel(true)); }
int Screen::TwipsPerPixelY() { return int(TwipsPerPixel(false)); }

int TwipsToPixelsX(double twips) { return int(std::lround(twips / TwipsPerPixel(true))); }
int TwipsToPixelsY(double twips) { return int(std::lround(twips / TwipsPerPixel(false))); }
int PixelsToTwipsX(int pixels) { return int(pixels * TwipsPerPixel(true)); }
int PixelsToTwipsY(int pixels) { return int(pixels * TwipsPerPixel(false)); }

int Screen::Width() {
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return s ? PixelsToTwipsX(s->geometry().width()) : 0;
}
int Screen::Height() {
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return s ? PixelsToTwipsY(s->geometry().height()) : 0;
}

namespace {
int g_mousePointer = vbDefault;
}

int Screen::MousePointer() { return g_mousePointer; }

void Screen::MousePointer(int v) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) { g_mousePointer = v; return; }
    if (v == vbDefault) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    } else if (g_mousePointer != vbDefault && QGuiApplication::overrideCursor()) {
        QGuiApplication::changeOverrideCursor(detail::CursorFor(v));
    } else {
        QGuiApplication::setOverrideCursor(detail::CursorFor(v));
    }
    g_mousePointer = v;
}

Form* Screen::ActiveForm() { return ui::ActiveForm(); }

Control* Screen::ActiveControl() {
    Form* f = ui::ActiveForm();
    return f ? f->ActiveControl() : nullptr;
}

// ---------------------------------------------------------------- App

namespace {
std::string g_title;
bool g_prevInstance = false;
}

std::string App::Path() {
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (dir.endsWith('/') && dir.size() > 1) dir.chop(1);
    return S(dir);
}

std::string App::EXEName() {
    if (!QCoreApplication::instance()) return {};
    return S(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

std::string App::Title() { return g_title.empty() ? EXEName() : g_title; }
void App::Title(const std::string& v) { g_title = v; }
bool App::PrevInstance() { return g_prevInstance; }
void App::PrevInstance(bool v) { g_prevInstance = v; }

// ---------------------------------------------------------------- Clipboard

std::string Clipboard::GetText() { return S(QGuiApplication::clipboard()->text()); }
void Clipboard::SetText(const std::string& text) { QGuiApplication::clipboard()->setText(Q(text)); }
void Clipboard::Clear() { QGuiApplication::clipboard()->clear(); }

// ---------------------------------------------------------------- SendKeys

namespace {

struct Stroke {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
};

struct NamedKey {
    const char* name;
    int key;
    const char* text;
};

const NamedKey kNamedKeys[] = {
    {"BACKSPACE", Qt::Key_Backspace, "\b"}, {"BS", Qt::Key_Backspace, "\b"}, {"BKSP", Qt::Key_Backspace, "\b"},
    {"BREAK", Qt::Key_Pause, ""}, {"CAPSLOCK", Qt::Key_CapsLock, ""}, {"DELETE", Qt::Key_Delete, ""},
    {"DEL", Qt::Key_Delete, ""}, {"DOWN", Qt::Key_Down, ""}, {"END", Qt::Key_End, ""},
    {"ENTER", Qt::Key_Return, "\r"}, {"ESC", Qt::Key_Escape, "\x1b"}, {"HELP", Qt::Key_Help, ""},
    {"HOME", Qt::Key_Home, ""}, {"INSERT", Qt::Key_Insert, ""}, {"INS", Qt::Key_Insert, ""},
    {"LEFT", Qt::Key_Left, ""}, {"NUMLOCK", Qt::Key_NumLock, ""}, {"PGDN", Qt::Key_PageDown, ""},
    {"PGUP", Qt::Key_PageUp, ""}, {"PRTSC", Qt::Key_Print, ""}, {"RIGHT", Qt::Key_Right, ""},
    {"SCROLLLOCK", Qt::Key_ScrollLock, ""}, {"TAB", Qt::Key_Tab, "\t"}, {"UP", Qt::Key_Up, ""},
    {"ADD", Qt::Key_Plus, "+"}, {"SUBTRACT", Qt::Key_Minus, "-"}, {"MULTIPLY", Qt::Key_Asterisk, "*"},
    {"DIVIDE", Qt::Key_Slash, "/"},
};

Stroke CharStroke(QChar c, Qt::KeyboardModifiers mods) {
    Stroke s{0, mods, QString(c)};
    ushort u = c.unicode();
    if (u >= 'a' && u <= 'z') {
        s.key = Qt::Key_A + (u - 'a');
    } else if (u >= 'A' && u <= 'Z') {
        s.key = Qt::Key_A + (u - 'A');
        s.mods |= Qt::ShiftModifier;
    } else if (u < 128) {
        s.key = u;   // Qt's key codes for printable ASCII are the characters
    } else {
        s.key = Qt::Key_unknown;
    }
    if (mods & Qt::ControlModifier) {
        if (u >= 'a' && u <= 'z') s.text = QString(QChar(u - 'a' + 1));
        else if (u >= 'A' && u <= 'Z') s.text = QString(QChar(u - 'A' + 1));
        else s.text.clear();
    }
    if (mods & Qt::AltModifier) s.text.clear();
    return s;
}

std::vector<Stroke> ParseKeys(const std::string& keys) {
    QString k = Q(keys);
    std::vector<Stroke> out;
    Qt::KeyboardModifiers pending;
    bool inGroup = false;
    Qt::KeyboardModifiers groupMods;
    auto mods = [&] { return inGroup ? groupMods : pending; };
    auto used = [&] { if (!inGroup) pending = {}; };
    for (int i = 0; i < k.size(); ++i) {
        QChar c = k[i];
        if (c == '+') { pending |= Qt::ShiftModifier; continue; }
        if (c == '^') { pending |= Qt::ControlModifier; continue; }
        if (c == '%') { pending |= Qt::AltModifier; continue; }
        if (c == '(') { inGroup = true; groupMods = pending; pending = {}; continue; }
        if (c == ')') {
            if (!inGroup) vb::Raise(vb::errInvalidProcedureCall);
            inGroup = false;
            continue;
        }
        if (c == '~') { out.push_back({Qt::Key_Return, mods(), "\r"}); used(); continue; }
        if (c == '{') {
            int close = k.indexOf('}', i + 2);   // "{}}" names the brace itself
            if (close < 0) vb::Raise(vb::errInvalidProcedureCall);
            QString inner = k.mid(i + 1, close - i - 1);
            i = close;
            int count = 1;
            int sp = inner.lastIndexOf(' ');
            if (sp > 0) {
                bool ok = false;
                int n = inner.mid(sp + 1).toInt(&ok);
                if (ok) { count = n; inner = inner.left(sp); }
            }
            Stroke s{0, mods(), {}};
            if (inner.size() == 1) {
                s = CharStroke(inner[0], mods());
            } else {
                QString up = inner.toUpper();
                bool found = false;
                for (const auto& nk : kNamedKeys) {
                    if (up == nk.name) { s = {nk.key, mods(), QString::fromLatin1(nk.text)}; found = true; break; }
                }
                if (!found && up.startsWith('F')) {
                    bool ok = false;
                    int n = up.mid(1).toInt(&ok);
                    if (ok && n >= 1 && n <= 16) { s = {Qt::Key_F1 + n - 1, mods(), {}}; found = true; }
                }
                if (!found) vb::Raise(vb::errInvalidProcedureCall);
                if (s.mods & (Qt::ControlModifier | Qt::AltModifier)) s.text.clear();
            }
            for (int n = 0; n < count; ++n) out.push_back(s);
            used();
            continue;
        }
        out.push_back(CharStroke(c, mods()));
        used();
    }
    return out;
}

void Deliver(const std::vector<Stroke>& strokes) {
    for (const Stroke& s : strokes) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        if (!target) return;
        QPointer<QWidget> guard(target);
        QKeyEvent press(QEvent::KeyPress, s.key, s.mods, s.text);
        QCoreApplication::sendEvent(target, &press);
        if (!guard) continue;
        QKeyEvent release(QEvent::KeyRelease, s.key, s.mods, s.text);
        QCoreApplication::sendEvent(target, &release);
    }
}

}  // namespace

void SendKeys(const std::string& keys, bool wait) {
    std::vector<Stroke> strokes = ParseKeys(keys);
    if (wait) {
        Deliver(strokes);
        QCoreApplication::processEvents();
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [strokes] { Deliver(strokes); });
}

int DoEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return int(Forms().size());
}

// ---------------------------------------------------------------- colours

int32_t RGB(int red, int green, int blue) {
    auto c = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    return int32_t(c(red) | (c(green) << 8) | (c(blue) << 16));
}

int32_t QBColor(int color) {
    static const int32_t table[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (color < 0 || color > 15) vb::Raise(vb::errInvalidProcedureCall);
    return table[color];
}

// ---------------------------------------------------------------- detail

namespace detail {

QColor ToQColor(int32_t vb) {
    uint32_t u = uint32_t(vb);
    if (u & 0x80000000u) {
        QPalette p = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::palette() : QPalette();
        switch (u & 0xFF) {
            case 0x05: return p.color(QPalette::Base);
            case 0x08: return p.color(QPalette::Text);
            case 0x0D: return p.color(QPalette::Highlight);
            case 0x0E: return p.color(QPalette::HighlightedText);
            case 0x0F: return p.color(QPalette::Button);
            case 0x12: return p.color(QPalette::ButtonText);
            case 0x11: return p.color(QPalette::Disabled, QPalette::Text);
            case 0x10: return p.color(QPalette::Dark);
            case 0x14: return p.color(QPalette::Light);
            case 0x15: return p.color(QPalette::Shadow);
            case 0x16: return p.color(QPalette::Midlight);
            case 0x17: return p.color(QPalette::ToolTipText);
            case 0x18: return p.color(QPalette::ToolTipBase);
            case 0x0C: return p.color(QPalette::Dark);
            case 0x07: return p.color(QPalette::WindowText);
            case 0x04: return p.color(QPalette::Window);
            case 0x09: return p.color(QPalette::HighlightedText);
            default: return p.color(QPalette::Window);
        }
    }
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

int32_t FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

namespace {
const QDate kEpoch(1899, 12, 30);
}

QDateTime FromSerial(double serial) {
    double day = std::trunc(serial);
    double frac = std::fabs(serial - day);
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    if (ms >= 86400000) { ms -= 86400000; day += serial < 0 ? -1 : 1; }
    QDate d = kEpoch.addDays(qint64(day));
    return QDateTime(d, QTime(0, 0).addMSecs(int(ms)));
}

double ToSerial(const QDate& d) { return double(kEpoch.daysTo(d)); }

double ToSerial(const QDateTime& dt) {
    double day = double(kEpoch.daysTo(dt.date()));
    double frac = QTime(0, 0).msecsTo(dt.time()) / 86400000.0;
    return day >= 0 ? day + frac : day - frac;
}

int VbKeyCode(int k, Qt::KeyboardModifiers mods) {
    bool pad = mods & Qt::KeypadModifier;
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return pad ? 96 + (k - Qt::Key_0) : k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Return: case Qt::Key_Enter: return 13;
        case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Delete: return 46;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Home: return 36;
        case Qt::Key_End: return 35;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Space: return 32;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_Alt: return 18;
        case Qt::Key_Pause: return 19;
        case Qt::Key_CapsLock: return 20;
        case Qt::Key_Print: return 44;
        case Qt::Key_Help: return 47;
        case Qt::Key_NumLock: return 144;
        case Qt::Key_ScrollLock: return 145;
        case Qt::Key_Menu: return 93;
        case Qt::Key_Plus: return pad ? 107 : 187;
        case Qt::Key_Equal: return 187;
        case Qt::Key_Minus: return pad ? 109 : 189;
        case Qt::Key_Underscore: return 189;
        case Qt::Key_Asterisk: return pad ? 106 : 56;
        case Qt::Key_Slash: return pad ? 111 : 191;
        case Qt::Key_Question: return 191;
        case Qt::Key_Period: return pad ? 110 : 190;
        case Qt::Key_Greater: return 190;
        case Qt::Key_Comma: case Qt::Key_Less: return 188;
        case Qt::Key_Semicolon: case Qt::Key_Colon: return 186;
        case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 222;
        case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 219;
        case Qt::Key_Backslash: case Qt::Key_Bar: return 220;
        case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 221;
        case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 192;
        case Qt::Key_Exclam: return 49;
        case Qt::Key_At: return 50;
        case Qt::Key_NumberSign: return 51;
        case Qt::Key_Dollar: return 52;
        case Qt::Key_Percent: return 53;
        case Qt::Key_AsciiCircum: return 54;
        case Qt::Key_Ampersand: return 55;
        case Qt::Key_ParenLeft: return 57;
        case Qt::Key_ParenRight: return 48;
        default: return k < 256 ? k : 0;
    }
}

int QtKeyFromVb(int v, Qt::KeyboardModifiers* mods) {
    if (mods) *mods = {};
    auto pad = [&] { if (mods) *mods |= Qt::KeypadModifier; };
    if (v >= 65 && v <= 90) return Qt::Key_A + (v - 65);
    if (v >= 48 && v <= 57) return Qt::Key_0 + (v - 48);
    if (v >= 96 && v <= 105) { pad(); return Qt::Key_0 + (v - 96); }
    if (v >= 112 && v <= 135) return Qt::Key_F1 + (v - 112);
    switch (v) {
        case 13: return Qt::Key_Return;
        case 9: return Qt::Key_Tab;
        case 27: return Qt::Key_Escape;
        case 8: return Qt::Key_Backspace;
        case 46: return Qt::Key_Delete;
        case 45: return Qt::Key_Insert;
        case 36: return Qt::Key_Home;
        case 35: return Qt::Key_End;
        case 33: return Qt::Key_PageUp;
        case 34: return Qt::Key_PageDown;
        case 37: return Qt::Key_Left;
        case 38: return Qt::Key_Up;
        case 39: return Qt::Key_Right;
        case 40: return Qt::Key_Down;
        case 32: return Qt::Key_Space;
        case 107: pad(); return Qt::Key_Plus;
        case 109: pad(); return Qt::Key_Minus;
        case 106: pad(); return Qt::Key_Asterisk;
        case 111: pad(); return Qt::Key_Slash;
        case 110: pad(); return Qt::Key_Period;
        case 187: return Qt::Key_Equal;
        case 189: return Qt::Key_Minus;
        case 188: return Qt::Key_Comma;
        case 190: return Qt::Key_Period;
        case 191: return Qt::Key_Slash;
        case 186: return Qt::Key_Semicolon;
        case 222: return Qt::Key_Apostrophe;
        default: return Qt::Key_unknown;
    }
}

int ShiftMask(Qt::KeyboardModifiers mods) {
    int m = 0;
    if (mods & Qt::ShiftModifier) m |= vbShiftMask;
    if (mods & Qt::ControlModifier) m |= vbCtrlMask;
    if (mods & Qt::AltModifier) m |= vbAltMask;
    return m;
}

int ButtonMask(Qt::MouseButtons b) {
    int m = 0;
    if (b & Qt::LeftButton) m |= vbLeftButton;
    if (b & Qt::RightButton) m |= vbRightButton;
    if (b & Qt::MiddleButton) m |= vbMiddleButton;
    return m;
}

QCursor CursorFor(int p) {
    switch (p) {
        case vbCrosshair: return QCursor(Qt::CrossCursor);
        case vbIbeam: return QCursor(Qt::IBeamCursor);
        case vbSizeNESW: return QCursor(Qt::SizeBDiagCursor);
        case vbSizeNS: return QCursor(Qt::SizeVerCursor);
        case vbSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
        case vbSizeWE: return QCursor(Qt::SizeHorCursor);
        case vbUpArrow: return QCursor(Qt::UpArrowCursor);
        case vbHourglass: return QCursor(Qt::WaitCursor);
        case vbNoDrop: return QCursor(Qt::ForbiddenCursor);
        case vbArrowHourglass: return QCursor(Qt::BusyCursor);
        case vbArrowQuestion: return QCursor(Qt::WhatsThisCursor);
        case vbSizeAll: return QCursor(Qt::SizeAllCursor);
        case vbCustom: return QCursor(Qt::PointingHandCursor);
        default: return QCursor(Qt::ArrowCursor);
    }
}

int VbPosToQt(const QString& plain, int vbPos) {
    int vb = 0;
    for (int q = 0; q < plain.size(); ++q) {
        if (vb >= vbPos) return q;
        vb += (plain[q] == '\n' || plain[q] == QChar(0x2029)) ? 2 : 1;
    }
    return int(plain.size());
}

int QtPosToVb(const QString& plain, int qtPos) {
    int n = std::min<int>(qtPos, int(plain.size()));
    int breaks = 0;
    for (int q = 0; q < n; ++q)
        if (plain[q] == '\n' || plain[q] == QChar(0x2029)) ++breaks;
    return qtPos + breaks;
}

QFont VbFont(const QFont& base, const std::string& name, double size) {
    QFont f = base;
    if (!name.empty()) f.setFamily(Q(name));
    if (size > 0) f.setPointSizeF(size);
    return f;
}

}  // namespace detail
}  // namespace ui
