// The maker's controls served by ProgID from the in-process class table, so
// hosts create them as the original created its ActiveX controls.
#include "platform/com/factory.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/small/smallcontrols.h"

namespace {

template <class T>
com::Ptr<com::Object> Make() {
    return com::Ptr<com::Object>(com::New<T>());
}

const bool registered = [] {
    com::RegisterClass("ActiveBar3LibraryCtl.ActiveBar3", Make<ui::bars::ActiveBar>);
    com::RegisterClass("TEV_QOLF.PlatFrame", Make<ui::frame::PlatFrame>);
    com::RegisterClass("TEV_ZIRV.ReportFilter", Make<ui::filter::ReportFilter>);
    com::RegisterClass("PAZCTL1.IntText3D", Make<ui::small::IntText3D>);
    com::RegisterClass("PAZCTL2.IntText3D", Make<ui::small::IntText3D>);
    com::RegisterClass("TEVInputToolCtl.InputTool", Make<ui::small::InputTool>);
    com::RegisterClass("PAZ_VELD.Chameleon", Make<ui::small::Chameleon>);
    com::RegisterClass("TevApCloud.Search", Make<ui::small::CloudSearch>);
    com::RegisterClass("TevApCloud.CloudView", Make<ui::small::CloudView>);
    return true;
}();

}  // namespace
