// QELAboutLib: the about box, created by the console from Help -> About.
#include "about/about.h"
#include "platform/com/component.h"

QEL_COMPONENT("QELAboutLib", {"About", com::Create<about::About>})
