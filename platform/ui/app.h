#pragma once
// VB's global helpers around the user interface: Screen, App, Clipboard,
// SendKeys, DoEvents, RGB and QBColor, and the twips scale.
#include <cstdint>
#include <string>

namespace ui {

class Form;
class Control;

namespace Screen {
// Twips per pixel: 15 at 96 dots per inch, following the display's scale.
int TwipsPerPixelX();
int TwipsPerPixelY();
// The screen's size in twips.
int Width();
int Height();
// The pointer of the whole application: vbHourglass (11) shows the busy
// cursor over every window, vbDefault (0) gives each window its own again.
int MousePointer();
void MousePointer(int v);
Form* ActiveForm();
Control* ActiveControl();
}  // namespace Screen

// Twips and pixels of the screen.
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
int PixelsToTwipsX(int pixels);
int PixelsToTwipsY(int pixels);

namespace App {
// Called before the QApplication is made: the program runs in the Chinese
// locale whatever the user's, so that Qt's own dialogs (file dialogs' dates
// and sizes, the calendars' months and days) speak Chinese as the system
// does. The programs the system starts get the user's setting back.
void UseChineseLocale();
// The program folder, without a trailing separator.
std::string Path();
std::string EXEName();
std::string Title();
void Title(const std::string& v);
bool PrevInstance();
void PrevInstance(bool v);
}  // namespace App

namespace Clipboard {
std::string GetText();
void SetText(const std::string& text);
void Clear();
}  // namespace Clipboard

// Sends keystrokes to the window that has the focus, in VB's notation:
// "{TAB}", "{HOME}+{END}", "~" or "{ENTER}", "^c", "%f", "{F7}", "{DEL 3}" ...
// Without wait the keys are queued and arrive when the event loop runs next;
// with wait they are processed before SendKeys returns. Raises 5 for a key
// name it does not know.
void SendKeys(const std::string& keys, bool wait = false);
// Lets pending window events run; returns the number of loaded forms.
int DoEvents();

// Colours as VB longs (&HBBGGRR).
int32_t RGB(int red, int green, int blue);
int32_t QBColor(int color);
enum : int32_t {
    vbBlack = 0x000000, vbRed = 0x0000FF, vbGreen = 0x00FF00, vbYellow = 0x00FFFF,
    vbBlue = 0xFF0000, vbMagenta = 0xFF00FF, vbCyan = 0xFFFF00, vbWhite = 0xFFFFFF
};
// System colours.
enum : int32_t {
    vbScrollBars = int32_t(0x80000000), vbDesktop = int32_t(0x80000001),
    vbActiveTitleBar = int32_t(0x80000002), vbInactiveTitleBar = int32_t(0x80000003),
    vbMenuBar = int32_t(0x80000004), vbWindowBackground = int32_t(0x80000005),
    vbWindowFrame = int32_t(0x80000006), vbMenuText = int32_t(0x80000007),
    vbWindowText = int32_t(0x80000008), vbTitleBarText = int32_t(0x80000009),
    vbActiveBorder = int32_t(0x8000000A), vbInactiveBorder = int32_t(0x8000000B),
    vbApplicationWorkspace = int32_t(0x8000000C), vbHighlight = int32_t(0x8000000D),
    vbHighlightText = int32_t(0x8000000E), vbButtonFace = int32_t(0x8000000F),
    vbButtonShadow = int32_t(0x80000010), vbGrayText = int32_t(0x80000011),
    vbButtonText = int32_t(0x80000012), vbInactiveCaptionText = int32_t(0x80000013),
    vb3DHighlight = int32_t(0x80000014), vb3DDKShadow = int32_t(0x80000015),
    vb3DLight = int32_t(0x80000016), vbInfoText = int32_t(0x80000017),
    vbInfoBackground = int32_t(0x80000018)
};

}  // namespace ui
