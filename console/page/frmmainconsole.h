#pragma once
// The console page frmMainConsole: the main window's first child, with the
// title bar (help and web-site images), the panel frame dfConsole with the
// user's module list and each module's function diagram, and the cloud
// search and view. The main window shows it once after login and calls
// ChangeSkin from its skin routine and WriteMGLog before the daily retail
// closing; SearchBill is callable by name.
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/vb/error.h"

namespace ado {
class Connection;
class Recordset;
}  // namespace ado
namespace ui::frame {
class FramePanel;
class PlatFrame;
class ViewItem;
}  // namespace ui::frame
namespace ui::small {
class CloudSearch;
class CloudView;
}  // namespace ui::small

namespace console {

class frmMainConsole : public ui::Form {
public:
    frmMainConsole();
    ~frmMainConsole() override;

    // The page's public operations, in the order of its interface.
    // A picture of the skin folder, or nullptr when the file is not there.
    ui::PicturePtr LoadGraphic(std::string& sName);
    // The help topic of the page's current state: the selected module's help
    // file followed by the title of the active or selected item.
    std::string GetHelpFile();
    // "ShowHelp" (an empty *sHelpTitle becomes GetHelpFile's result, also
    // for the caller), "TevLink" (the product's web site, the main window's
    // address), anything else nothing. dct takes no part.
    void ActionTool(std::string* sFuncName = nullptr, com::Object* dct = nullptr, std::string* sHelpTitle = nullptr);
    void ChangeSkin(const std::string& sSkinName);
    // A new keyword search window searching sText; Index takes no part.
    void SearchBill(const std::string& sText, int32_t Index = 0);
    // Reports the till records not uploaded yet to the frame's usage
    // recorder and moves the stored last-count time on. Never raises.
    void WriteMGLog();
    // After a login the main window shows the page again: the page takes
    // the new session (its modules anew when it changed) and, while it is
    // the active child, puts its module's period back on the status bar,
    // which the login's status text replaced.
    void FollowLogin();

    // The design.
    com::Ptr<ui::PictureBox> picTitle;
    com::Ptr<ui::PictureBox> picTop;
    ui::ControlArray<ui::Image> imgFunc;
    com::Ptr<ui::small::CloudSearch> CloudSearch;
    com::Ptr<ui::small::CloudView> CloudView;
    com::Ptr<ui::frame::PlatFrame> dfConsole;
    com::Ptr<ui::Timer> tmrOperation;
    com::Ptr<ui::Timer> trCheckPosition;

protected:
    const com::Members* GetMembers() const override;

private:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void KeepMaximised();
    void WatchWindowState();
    bool IsActiveChild();
    bool watching_ = false;   // the page's window state is watched
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void Form_Unload(int& Cancel) override;
    void tmrOperation_Timer();

    void LoadUserModules();
    bool FollowSession();

    // Title bar and tools.
    void picTitle_Paint();
    void picTitle_Resize();
    void imgFunc_Click(int Index);
    void imgFunc_MouseMove(int Index, int Button, int Shift, float X, float Y);
    void trCheckPosition_Timer();
    bool CloseHelpWindow();
    void ShowHelp(std::string& sHelpTitle);

    // Panel frame events.
    void dfConsole_Event(std::string_view name, com::Args& args);
    void dfConsole_PanelSetup(ui::frame::FramePanel* Panel);
    void dfConsole_PanelItemsNeeded(ui::frame::FramePanel* Panel);
    void dfConsole_PanelPaint(ui::frame::FramePanel* Panel, int32_t hDC);
    void dfConsole_ItemClick(ui::frame::FramePanel* Panel, ui::frame::ViewItem* Item, int32_t value);

    // Module list and diagrams.
    void LoadMainFunction(ui::frame::FramePanel& Panel);
    void ShowModuleFunctions(ui::frame::FramePanel& Panel, ui::frame::ViewItem& Item);
    void ShowModule(ui::frame::FramePanel& Panel, ui::frame::ViewItem& Item, ui::frame::FramePanel& report);
    void ReloadModules(ui::frame::FramePanel& Panel);
    void CreateSubItem(ui::frame::ViewItem* Item);
    void ShowModulePeriod(ui::frame::ViewItem& Item);
    void ShowRemark(ui::frame::ViewItem* Item);
    ui::frame::FramePanel* PanelOf(const char* key) const;
    // The message-box helper's error display, for an error that happened.
    static void ShowErrorOf(const vb::Error& e);

    com::Ptr<ado::Connection> Connection;
    int32_t UserID = 0;
    com::Ptr<ado::Recordset> ModuleRows;
    com::Ptr<ado::Recordset> FunctionRows;
    ui::PicturePtr ChildFunctionPicture;
    int32_t HoverIndex = 0;
    bool HoverSwapped = false;
};

}  // namespace console
