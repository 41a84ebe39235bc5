/*
 * Presents an object created at run time as a control: the object builds the window through
 * Hostable, while a call by name tries the container's own members first and then goes to the
 * object.
 */
#include "platform/ui/host.h"

#include <QWidget>

#include "platform/vb/error.h"

namespace ui {

HostedControl::HostedControl(com::Ptr<com::Object> object) : object_(std::move(object)) {}
HostedControl::~HostedControl() = default;

com::Object* HostedControl::Object() const { return object_.get(); }

QWidget* HostedControl::CreateWidget(QWidget* parent) {
    auto host = com::QueryInterface<Hostable>(object_.get());
    if (!host) vb::Raise(vb::errInvalidProcedureCall, object_ ? object_->TypeName() : "", "The object is no control");
    QWidget* w = host->CreateHostWidget(parent);
    if (!w) vb::Raise(vb::errInvalidProcedureCall, object_->TypeName(), "The control made no window");
    // Covers an object that built its window without using parent.
    if (w->parentWidget() != parent) w->setParent(parent);
    return w;
}

com::Variant HostedControl::Invoke(std::string_view name, com::CallType type, com::Args& args) {
    // An empty name stays with the container, as does a name both sides have; for those, the
    // caller reaches the object's version through Object.
    if (name.empty() || HasMember(name)) return Control::Invoke(name, type, args);
    return object_->Invoke(name, type, args);
}

const com::Members* HostedControl::GetMembers() const {
    static const com::Members m = com::MakeMembers<HostedControl>({
        {"Object", com::PropGet, [](HostedControl& c, com::Args&) -> com::Variant { return com::Variant(c.Object()); }},
    }, BaseMembers());
    return &m;
}

}  // namespace ui
