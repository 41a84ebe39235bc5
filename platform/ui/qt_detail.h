#pragma once
// Private helpers of the forms layer: text, colour, twips and date
// conversions between VB's values and Qt's. Included by .cpp files only.
#include <QColor>
#include <QCursor>
#include <QDateTime>
#include <QFont>
#include <QKeyEvent>
#include <functional>
#include <QString>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/ui/app.h"

namespace ui::detail {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// VB colour longs: &HBBGGRR, or a system colour &H800000xx.
QColor ToQColor(int32_t vb);
int32_t FromQColor(const QColor& c);

// A twips value that reads back as it was set while the widget keeps the
// pixel value it gave; a value changed by the window itself reads in whole pixels.
struct Twips {
    int twips = 0;
    int px = INT_MIN;
    void Set(int t, bool horizontal) {
        twips = t;
        px = horizontal ? TwipsToPixelsX(t) : TwipsToPixelsY(t);
    }
    int Get(int currentPx, bool horizontal) const {
        if (currentPx == px) return twips;
        return horizontal ? PixelsToTwipsX(currentPx) : PixelsToTwipsY(currentPx);
    }
};

// Automation dates (days since 1899-12-30) and Qt's.
QDateTime FromSerial(double serial);
double ToSerial(const QDateTime& dt);
double ToSerial(const QDate& d);

// VB key codes and shift masks of a Qt key event, and back.
int VbKeyCode(int qtKey, Qt::KeyboardModifiers mods);
int QtKeyFromVb(int vbKey, Qt::KeyboardModifiers* mods);
int ShiftMask(Qt::KeyboardModifiers mods);
int ButtonMask(Qt::MouseButtons buttons);

QCursor CursorFor(int mousePointer);

// Text positions where a line end counts two characters (CRLF, as VB's text
// boxes count it) and Qt's positions, where it counts one ('\n').
int VbPosToQt(const QString& plain, int vbPos);
int QtPosToVb(const QString& plain, int qtPos);

// The font of a control or form as VB sets it: name and size in points.
QFont VbFont(const QFont& base, const std::string& name, double size);

}  // namespace ui::detail

namespace ui {
class Form;
class Control;
namespace detail {
// Runs code called from the event loop: an error there is reported, since no
// caller can receive it.
void Guarded(const std::function<void()>& f);
// A key of a control's window (or of the form's own window when c is null):
// the form's preview, the control's KeyDown/KeyPress/KeyUp, the default and
// cancel buttons. True when the key was used up.
bool DispatchKey(Form* f, Control* c, QWidget* target, QKeyEvent* ke, bool press);
}  // namespace detail
}  // namespace ui
