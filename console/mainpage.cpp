// Until the console page (module list and diagrams) is part of the console,
// the main window shows an empty page child in its place, under the page's
// own form name, so that the commands that ask for the active child's name
// treat it as the page.
#include "console/mainpage.h"

#include <string>

#include "platform/ui/form.h"

namespace console {

namespace {

class EmptyPage : public ui::Form {
public:
    EmptyPage(std::string name, const std::string& caption) : Form(std::move(name)) {
        MDIChild(true);
        Caption(caption);
        WindowState(ui::vbMaximized);
    }
};

com::Ptr<ui::Form> Page(com::Ptr<ui::Form>& page, const char* name, const char* caption) {
    if (!page || !page->IsLoaded()) page = com::New<EmptyPage>(name, caption);
    return page;
}

}  // namespace

com::Ptr<ui::Form> ConsolePage() {
    static com::Ptr<ui::Form> page;
    return Page(page, "frmMainConsole", "主控台");
}

}  // namespace console
