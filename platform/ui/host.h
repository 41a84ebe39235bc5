#pragma once
// Controls added to a form at run time from an object (the sub-application
// controls that the console creates by ProgID): the object makes its own
// window, and the form holds it in a container control that offers what a
// container gives every control (Visible, Move, SetFocus ...) and, under
// Object, the object itself. Members the container lacks reach the object.
#include <string_view>

#include "platform/ui/control.h"

class QWidget;

namespace ui {

// Implemented by objects that can sit on a form.
class Hostable : public virtual com::Object {
public:
    // Makes the object's window inside parent (called once, when added).
    virtual QWidget* CreateHostWidget(QWidget* parent) = 0;
};

class HostedControl : public Control {
    COM_DECLARE_MEMBERS(HostedControl)
public:
    explicit HostedControl(com::Ptr<com::Object> object);
    ~HostedControl() override;
    // The hosted object.
    com::Object* Object() const;
    com::Variant Invoke(std::string_view name, com::CallType type, com::Args& args) override;
protected:
    QWidget* CreateWidget(QWidget* parent) override;
private:
    com::Ptr<com::Object> object_;
};

}  // namespace ui
