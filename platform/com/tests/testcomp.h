#pragma once
// Interfaces of the test component library, shared with the test program.
#include <string>

#include "platform/com/object.h"

// Implemented by QelTestComp.Widget.
class ITestGreeter : public virtual com::Object {
public:
    virtual std::string Greet(const std::string& who) = 0;
};

// Implemented by no class of the component.
class ITestUnrelated : public virtual com::Object {
public:
    virtual int Nothing() = 0;
};
