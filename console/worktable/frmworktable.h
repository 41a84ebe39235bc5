#pragma once
// The work table: the MDI child page "应用平台" on which a user keeps a
// personal selection of functions, base-data windows, journals and reports,
// and sees to-do and alert panels. Everything sits in the panel frame
// dfTable (frame type 2); the page configures each panel as the frame
// announces it, fills the function panels from t_MF_TableItem and the
// function tables, and hands clicked items to the console's function runner.
//
// frmworktable.cpp: the page, its panels and the loading of their items;
// worktable_jobs.cpp: background job, notifications, alerts, help, skin and
// the online upgrade; worktable_commands.cpp: clicks, pop-up commands, title
// buttons, deleting an item and saving the item order.
#include <cstdint>
#include <string>

#include "platform/com/object.h"
#include "platform/ui/form.h"

namespace ado { class Connection; }
namespace ui { class Timer; }
namespace ui::bars { class ActiveBar; class Tool; }
namespace ui::frame {
class PlatFrame;
class FramePanel;
class ViewItem;
class PopupCommand;
class TitleButton;
template <class T> class NamedList;
using PopupCommands = NamedList<PopupCommand>;
}

namespace console::worktable {

class frmWorkTable : public ui::Form {
public:
    frmWorkTable();
    ~frmWorkTable() override;

    // Public members of the page (also reachable by name).
    void RefreshWarningItems();
    void ChangeSkin(const std::string& sSkinName);

    // The notification sink INotifyEvent: from now on the page handles the
    // NotifyEvent events of source (nothing stops listening).
    void SetNotifySource(const com::Ptr<com::Object>& source);

    com::Ptr<ui::bars::ActiveBar> Bar;
    com::Ptr<ui::frame::PlatFrame> dfTable;
    com::Ptr<ui::Timer> tmrOperation;

protected:
    const com::Members* GetMembers() const override;

private:
    friend struct WorkTableProbe;   // the tests' way to the page's own operations

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_QueryUnload(int& Cancel, int& UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;

    // Events of dfTable.
    void OnFrameEvent(std::string_view event, com::Args& args);
    void dfTable_PanelSetup(ui::frame::FramePanel* Panel);
    void dfTable_PanelItemsNeeded(ui::frame::FramePanel* Panel);
    void dfTable_PanelPaint(ui::frame::FramePanel* Panel, int32_t hDC);
    void dfTable_ItemClick(ui::frame::FramePanel* Panel, ui::frame::ViewItem* Item, int Flag);
    void dfTable_ItemRightClick(ui::frame::FramePanel* Panel);
    void dfTable_PopupCommand(ui::frame::FramePanel* Panel, ui::frame::PopupCommand* Command);
    void dfTable_TitleButtonClick(ui::frame::FramePanel* Panel, ui::frame::TitleButton* Button);
    void tmrOperation_Timer();

    // The panels and their items.
    void LoadTableItems(ui::frame::FramePanel* Panel);
    void AddPopupTool(ui::frame::PopupCommands* commands, ui::bars::Tool* tool);
    void SetTitleButtons(ui::frame::FramePanel* Panel);

    // Background job, notifications, alerts, help and the online upgrade.
    void StartBackWork();
    void INotifyEvent_NotifyEvent(const com::Variant& Source, const std::string& EventName, com::Variant& EventParam);
    void MarkAlertViewed(const std::string& typeId);
    void ShowHelpFile(const std::string& action, std::string& topic);
    std::string GetHelpTopic();
    bool CloseHelpWindow();
    void OnlineUpgrade();

    // Commands.
    bool ShowAppSelect(ui::frame::FramePanel* Panel, com::Object* source);
    void DeleteTableItem(ui::frame::FramePanel* Panel, ui::frame::ViewItem* Item);
    bool SaveItemOrder();

    // The account-set connection, the user and the background job.
    com::Ptr<ado::Connection> m_cnnSession;
    int32_t m_lUserID = 0;
    com::Variant m_objBackWork;
    com::Ptr<com::Object> m_notifySource;
    int m_notifyCookie = 0;
};

// ShowPlat's part: the work table of the process, made on first use (or
// again after it was unloaded), shown modeless.
com::Ptr<frmWorkTable> ShowWorkTable();

}  // namespace console::worktable
