// QELMStockRpt: the stock reports' data object.
#include "platform/com/component.h"
#include "stock_data/gldata.h"

QEL_COMPONENT("QELMStockRpt", {"GLData", com::Create<stockdata::GLData>})
