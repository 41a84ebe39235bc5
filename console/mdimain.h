#pragma once
// The console's main window MDIMain: the MDI frame that the start-up shows
// once the user has logged in. It carries the menu and toolbar control Bar,
// which it shares with the active sub-application window, the status bar sb
// and the skin control cmlVELD. The process lives in its message loop until
// it is unloaded.
//
// Its code is spread over a few files by concern: mdimain.cpp (design, load,
// closing), sysparams.cpp (system parameters into the environment),
// bartoolclick.cpp (the command dispatcher of every menu tool),
// statusbar.cpp (status bar, child toolbars, view menu, re-login and
// refresh) and mdimenus.cpp (the menus built from the function tables).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/mdi.h"

namespace ado { class Connection; }
namespace trellis { class Dictionary; }
namespace ui { class StatusBar; class Panel; }
namespace ui::bars { class ActiveBar; class Band; class Tool; }

namespace console {

// While True the main window closes without the exit question (the work
// table's online upgrade sets it just before it unloads the main window).
bool NoExitQuestion();
void NoExitQuestion(bool v);

class MDIMain : public ui::MDIForm {
public:
    MDIMain();
    ~MDIMain() override;

    // Controls of the form.
    com::Ptr<ui::bars::ActiveBar> Bar;
    com::Ptr<ui::StatusBar> sb;
    com::Ptr<ui::Control> cmlVELD;   // the outside skin control, called late-bound

    // Public members, in the order of their slots.
    void Bar_ToolClick(ui::bars::Tool* Tool);
    bool AccessCheck(std::string& props, int32_t objectType, int32_t objectID, int32_t& mask,
                     const std::string& caller);
    // window: a sub-application window (frmSub) or nullptr.
    void NotifyActiveForm(ui::Form* window);
    void RefreshEnvironment(bool bReLogin);
    void RefreshSystem();
    // which: 1 the module text, 2 the period text, 3 both.
    void SetModuleAndPeriod(const std::string& module, const std::string& period, int32_t which);
    void SetStatusString(const std::string& text);
    // toolbar: a child's menu and toolbar control, or Nothing / Empty.
    void SetToolBar(const com::Variant& toolbar);
    void CallOnlineService(std::string& text, bool& flag);
    std::string PeriodString() const;
    void PeriodString(const std::string& v);
    // The work-table page, made on first use and shown modeless.
    com::Ptr<ui::Form> ShowPlat();

    // True once the load has run to its end (the window may then be closed).
    bool Loaded() const { return m_bLoaded; }

    static const com::Members* MainMembers();

protected:
    const com::Members* GetMembers() const override;

private:
    // Form events.
    void MDIForm_Load() override;
    void MDIForm_Activate() override;
    void MDIForm_Resize() override;
    void MDIForm_QueryUnload(int& Cancel, int& UnloadMode) override;
    void MDIForm_Unload(int& Cancel) override;
    void MDIForm_Terminate();
    void Bar_BandOpen(ui::bars::Band* band, const com::Variant& cancel);
    void sb_PanelClick(ui::Panel* panel);

    // Design.
    void DesignBar();
    void DesignStatusBar();

    // Load and closing (mdimain.cpp).
    void LoadSteps();
    void ShowMainConsole();
    void LoadUserMainSetting();
    void ApplySkin(ui::bars::Tool* skinTool);
    void CheckLogCount();
    void CloseWindowsByCaption(const std::string& text, bool& result);
    void StopTimerService();
    void ClearCache();
    com::Variant SkinCall(const char* member);
    // The account-set connection of the application context holder's
    // current context; null when there is none.
    static com::Ptr<ado::Connection> CurrentConnection();

    // System parameters (sysparams.cpp).
    void LoadSystemParameters();

    // Command dispatcher (bartoolclick.cpp).
    void DispatchTool(ui::bars::Tool* Tool);
    void RunMenuFunction(const std::string& tag);
    void RunToolFunction(ui::bars::Tool* Tool);
    void ForwardToolClick(ui::bars::Tool* Tool);
    // The window menu's list of the open windows: the main window's
    // children and the windows it owns (the report windows).
    static constexpr int kListedWindows = 9;
    static constexpr const char* kWindowListTool = "miWindowList";
    std::vector<ui::Form*> OpenWindows();
    void ListOpenWindows(ui::bars::Band& band);
    void BringWindowForward(int32_t index);
    std::vector<ui::Form*> m_listedWindows;
    void ShowModuleSetting();
    void KillUserTasks();
    void RunAssemblyTemplate();
    void RunExternalProgram(const std::string& program);
    static std::string GetSystemPath();
    static std::string WithBackslash(const std::string& path);
    static std::string GetTagField(const std::string& text, const std::string& separator, int index);

    // Status bar, child toolbars and refresh (statusbar.cpp).
    void ShowStatusInfo();
    void MergeToolBar(const com::Variant& toolbar);
    void RemoveForeignTools();
    void ShowOwnMenus(bool visible);
    void AddViewMenu();
    void LayoutChildToolbar(const com::Variant& toolbar, int32_t mode, const std::string& bandName);
    void RefreshSteps(bool bReLogin);
    bool CloseSessionWindows();

    // Menus from the function tables (mdimenus.cpp).
    void LoadMenus();
    void ApplyMenuRules();
    void EnableMenusByState();
    void SetInitMenuState();

    com::Ptr<ado::Connection> m_cnnSession;
    com::Ptr<trellis::Dictionary> m_dctBandTools;
    com::Ptr<trellis::Dictionary> m_dctToolIDs;
    std::string m_sSkinName;
    bool m_bLoaded = false;
    // Set when a load step failed: the failure has been shown, and the window
    // may be closed although it is not fully loaded.
    bool m_bLoadFailed = false;
    int32_t m_lAppType = 0;
    std::string m_sModule, m_sPeriod;
};

// Creates the main window and shows it modeless (the start-up's last step).
void ShowMDIMain();
// The main window while it is loaded, else nullptr.
ui::MDIForm* MainWindow();
// The main window as MDIMain while it is loaded, else nullptr.
MDIMain* MainForm();

}  // namespace console
