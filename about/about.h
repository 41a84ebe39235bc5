#pragma once
// The about component's public class: Show opens the about window modally.
#include "platform/com/object.h"

namespace about {

class About : public com::Object {
    COM_DECLARE_MEMBERS(About)
public:
    void Show(const com::Variant& obj);
    void ShowDWAbout(const com::Variant&) {}
};

}  // namespace about
