// VOSKReportEngine: the custom report engine's two report classes.
#include "platform/com/component.h"
#include "report_engine/funcreport.h"
#include "report_engine/rptx.h"

QEL_COMPONENT("VOSKReportEngine",
              {"rptX", com::Create<eng::rptX>, "{3A15D687-828C-4C68-9165-986CBF0CD6F7}"},
              {"FuncReport", com::Create<eng::FuncReport>, "{558A1516-7F67-43DC-A4AD-174F76DD99C3}"})
