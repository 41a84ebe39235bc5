// The console page of the main window, connected to the console's services.
#include "console/mainpage.h"

#include <optional>
#include <string>

#include "console/cachewrapper.h"
#include "console/callfunc.h"
#include "console/frmsearch.h"
#include "console/page/consolelink.h"
#include "console/page/frmmainconsole.h"
#include "platform/ui/form.h"
#include "platform/ui/platframe/platframe.h"

namespace console {

void ConnectConsolePage() {
    page::ConsoleLink link = page::Link();
    link.runFuncItem = [](ui::frame::ViewItem& item) { CallFunc::RunFuncItem(com::Variant(&item)); };
    link.cachedItem = [](const std::string& category, const std::string& key) {
        return NewCacheWrapper(0)->GetItem(category, key, std::nullopt, "");
    };
    // Every search gets a window of its own, which lives on by itself.
    link.searchKeyWord = [](const std::string& text) {
        com::Ptr<frmSearch> search = com::New<frmSearch>();
        search->SearchKeyWord(text);
        search->Show(ui::vbModeless);
    };
    link.closeHelpWindows = [] { CallFunc::CloseHelpWindows(); };
    page::SetConsoleLink(link);
}

com::Ptr<ui::Form> ConsolePage() {
    static com::Ptr<ui::Form> page;
    if (!page || !page->IsLoaded()) {
        ConnectConsolePage();
        page = com::New<frmMainConsole>();
    }
    return page;
}

}  // namespace console
