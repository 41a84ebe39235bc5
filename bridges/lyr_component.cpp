// VOSKReportLyr: the platform report bridge.
#include "bridges/rpt.h"
#include "platform/com/component.h"

QEL_COMPONENT("VOSKReportLyr", {"Rpt", com::Create<bridge::rpt>}, {"InterFace", com::Create<bridge::InterFace>})
