// VOSKClient: the client bridge of custom reports.
#include "bridges/client.h"
#include "platform/com/component.h"

QEL_COMPONENT("VOSKClient", {"Application", com::Create<bridge::ClientApplication>})
