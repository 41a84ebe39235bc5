// QELAppContext: the application-context holder of the process and its
// contexts, by ProgID. Every creation of the holder gives the same object.
#include "outside/common/appcontext.h"
#include "platform/com/component.h"

namespace {

com::Object* TheHolder() { return outside::AppContextHolder::Instance().get(); }

}  // namespace

QEL_COMPONENT("QELAppContext",
    {"Holder", TheHolder},
    {"Context", com::Create<outside::AppContext>})
