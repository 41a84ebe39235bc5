#pragma once
// What the work table's three source files share: panel names, the program
// folder's pictures, and the session values the console provides.
#include <string>
#include <string_view>

#include "platform/ui/picture.h"

namespace ui::frame { class ViewItem; }

namespace console::worktable::detail {

// The panel's name in upper case, as most of the page's rules compare it.
std::string PanelKey(std::string_view name);
bool IsFunctionPanel(const std::string& key);   // BASEINFO, SEQBOOK, REPORT
bool IsAlertPanel(const std::string& key);      // PENDINGREMIND, WARNING

// A file of the program folder written the Windows way ("\" separators,
// letters in any case): the existing file it names, or "" when there is none.
std::string ExistingFile(const std::string& path);
// The skin folder: the program folder followed by "\Graphics\SkinFile\".
std::string SkinFolder();
// LoadPicture of such a file (53 when it is missing).
ui::PicturePtr LoadProgramPicture(const std::string& path);

// What the page asks of the console (worktablehost.h).
void RunFuncItem(ui::frame::ViewItem& item);
bool RunTableItem(ui::frame::ViewItem& item);
void SetNoExitQuestion(bool value);
std::string AppName();

// The product's identity in the property strings of the job and the update.
inline constexpr const char* kProductID = "R7R008R001";
inline constexpr const char* kProductVersion = "4.2";

}  // namespace console::worktable::detail
