// The console page the main window shows, and the console's services it
// hands the page: the function runner for a clicked item, the client cache
// for the module periods, and the keyword search window.
#include "console/mainpage.h"

#include "console/cachewrapper.h"
#include "console/callfunc.h"
#include "console/frmsearch.h"
#include "console/page/consolelink.h"
#include "console/page/frmmainconsole.h"
#include "platform/ui/form.h"
#include "platform/ui/platframe/platframe.h"

namespace console {

namespace {

void LinkPage() {
    page::ConsoleLink link = page::Link();
    if (!link.runFuncItem)
        link.runFuncItem = [](ui::frame::ViewItem& item) { CallFunc::RunFuncItem(com::Variant(&item)); };
    if (!link.cachedItem)
        link.cachedItem = [](const std::string& category, const std::string& key) {
            return NewCacheWrapper(0)->GetItem(category, key);
        };
    if (!link.closeHelpWindows)
        link.closeHelpWindows = [](const std::string& part) { CallFunc::CloseHelpWindows(part); };
    if (!link.searchKeyWord)
        link.searchKeyWord = [](const std::string& text) {
            auto search = com::New<frmSearch>();
            search->SearchKeyWord(text);
            search->Show(ui::vbModeless);
        };
    page::SetConsoleLink(std::move(link));
}

}  // namespace

com::Ptr<ui::Form> ConsolePage() {
    static com::Ptr<frmMainConsole> page;
    if (!page || !page->IsLoaded()) {
        LinkPage();   // fills only what the console's link lacks
        page = com::New<frmMainConsole>();
    }
    return page;
}

void ConsolePageFollowsLogin() {
    if (auto* page = dynamic_cast<frmMainConsole*>(ConsolePage().get())) page->FollowLogin();
}

}  // namespace console
