// VOSKImportReport: the report import component, created by its host.
#include "platform/com/component.h"
#include "report_import/clsimport.h"
#include "report_import/clsmain.h"

QEL_COMPONENT("VOSKImportReport", {"clsMain", com::Create<report_import::clsMain>},
              {"clsImport", com::Create<report_import::clsImport>})
