#pragma once
// QELMClass.ClassUpdate, served by the QELMClass component beside ClassInfo.
#include "platform/com/object.h"

namespace outside {
com::Object* NewClassUpdate();
}
