// The maker's controls served by ProgID from the in-process class table, so
// hosts create them as the original created its ActiveX controls.
#include "platform/com/factory.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/platframe/platframe.h"

namespace {

template <class T>
com::Ptr<com::Object> Make() {
    return com::Ptr<com::Object>(com::New<T>());
}

const bool registered = [] {
    com::RegisterClass("ActiveBar3LibraryCtl.ActiveBar3", Make<ui::bars::ActiveBar>);
    com::RegisterClass("TEV_QOLF.PlatFrame", Make<ui::frame::PlatFrame>);
    return true;
}();

}  // namespace
