#pragma once
// The shared interfaces between the console and the business components it
// runs: the business-component interface, the load listeners of a hosted
// sub-application window, and the notification interface.
#include <string>

#include "platform/com/object.h"

namespace trellis {
class Dictionary;
}

// A business component that the console runs from a function row or a menu
// tool. The console reads SubID, lets the component alert once per
// sub-system, then calls CallFunc with the call dictionary and its own
// service object.
class IBizConsole : public virtual com::Object {
public:
    // The component's sub-system id ("super", "lsbhtzd", ...).
    virtual std::string SubID() = 0;
    // The component's period text for the status bar; empty when it has none.
    virtual std::string GetPeriodString() = 0;
    // Runs the function: dctPara is the call dictionary, oZQMain the
    // console's service object (held for the call only).
    virtual void CallFunc(const com::Ptr<trellis::Dictionary>& dctPara, const com::Ptr<com::Object>& oZQMain) = 0;
    // Called once per sub-system and console process, before the first
    // CallFunc of that sub-system.
    virtual void OneTimeAlert() = 0;
};

// A listener handed to the service object's ShowForm: asked before the
// hosted control is shown and after it has been shown; False from either
// closes the window.
class SubAppLoadListener : public virtual com::Object {
public:
    // subAppObject: the hosted control as its container sees it; thisForm:
    // the window's sub-application form object.
    virtual bool BeforeShow(const com::Ptr<com::Object>& subAppObject, const com::Ptr<com::Object>& thisForm) = 0;
    virtual bool AfterShow() = 0;
};

// Marker: a load listener that also implements this interface shows the
// hosted control itself, so the window does not call the control's Show.
class SelfShowingListener : public virtual com::Object {
public:
    virtual ~SelfShowingListener() = default;
};

// A source of notifications: it raises the event NotifyEvent(Source,
// EventName, EventParam) to its sinks; EventParam is an array of values
// passed by reference.
class INotifyEvent : public virtual com::Object {
public:
    // Raises NotifyEvent(source, eventName, eventParam) to the sinks.
    virtual void FireNotifyEvent(const com::Ptr<com::Object>& source, const std::string& eventName,
                                 vb::Variant& eventParam) = 0;
};
