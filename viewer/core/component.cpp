// The component VOSKClientReport: its one creatable class.
#include "platform/com/component.h"
#include "viewer/core/application.h"

QEL_COMPONENT("VOSKClientReport", {"Application", com::Create<viewer::Application>})
