#pragma once
// Private: the state of a control, shared by the control and its form.
#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt_detail.h"

namespace ui {

class ControlEvents;

struct Control::Impl {
    Form* form = nullptr;
    std::string name;
    int index = -1;
    Control* container = nullptr;
    int tab = -1;
    QPointer<QWidget> w;
    ControlEvents* events = nullptr;
    detail::Twips left, top, width, height;
    std::string tag;
    int tabIndex = 0;
    bool tabStop = true;
    Qt::FocusPolicy focusPolicy = Qt::NoFocus;
    bool causesValidation = true;
    int mousePointer = vbDefault;
    PicturePtr mouseIcon;
    bool foreSet = false, backSet = false;
    int32_t foreColor = vbButtonText;
    int32_t backColor = vbButtonFace;
    bool consumeMouse = false;
    bool pressed = false;
    bool hasFocus = false;
    mutable int codeSet = 0;
};

}  // namespace ui
