// The work table's background job, its notifications, alerts, help, skin
// and the online upgrade.
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "console/page/helpviewer.h"
#include "console/worktable/frmworktable.h"
#include "console/worktable/worktable_detail.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/vb/convert.h"
#include "platform/win/shell.h"

namespace console::worktable {

using com::Variant;
using ui::frame::FramePanel;
using ui::frame::ViewItem;
using namespace detail;

namespace {

constexpr const char* kFunctionPanels[] = {"BaseInfo", "SeqBook", "Report"};

// EventParam(0): the first element of the notification's parameter array.
const Variant& FirstParam(const Variant& params) {
    if (!params.IsArray()) vb::Raise(vb::errTypeMismatch, "frmWorkTable");
    return params.RawArray()[0];
}

}  // namespace

void frmWorkTable::StartBackWork() {
    vb::StepRunner steps;
    steps.Step([&] { m_objBackWork = Variant(com::CreateObject("TEVApJob.BackWork")); });
    std::string context;
    steps.Step([&] {
        Variant holder(com::CreateObject("QELAppContext.Holder"));
        context = com::Get(com::Get(holder, "CurrentContext"), "ContextText").ToString();
    });
    const std::string props =
        context + ";ProductID=" + kProductID + ";ProductVersion=" + kProductVersion;
    steps.Step([&] { com::Let(m_objBackWork, "PropsString", props); });
    steps.Step([&] { com::Let(m_objBackWork, "OnlyOnce", true); });
    steps.Step([&] { com::Let(m_objBackWork, "JobType", Variant::Integer(1)); });
    steps.Step([&] { com::Let(m_objBackWork, "Interval", Variant::Integer(5000)); });
}

void frmWorkTable::SetNotifySource(const com::Ptr<com::Object>& source) {
    if (m_notifySource) m_notifySource->Unadvise(m_notifyCookie);
    m_notifySource = source;
    m_notifyCookie = 0;
    if (!source) return;
    m_notifyCookie = source->Advise([this](std::string_view event, com::Args& a) {
        if (!com::SameName(event, "NotifyEvent")) return;
        INotifyEvent_NotifyEvent(a.Opt(0, Variant::Nothing()), a.Opt(1, "").ToString(), a[2]);
    });
}

void frmWorkTable::INotifyEvent_NotifyEvent(const Variant& Source, const std::string& EventName, Variant& EventParam) {
    const vb::Error e = vb::TryRun([&] {
        if (EventName == "SaveTableSet") {
            for (const char* name : kFunctionPanels)
                if (FramePanel* p = dfTable->Item(name)) LoadTableItems(p);
        } else if (EventName == "AddItem") {
            static constexpr const char* names[] = {"Desktop", "BaseInfo", "SeqBook", "Report"};
            const int32_t index = FirstParam(EventParam).ToLong();
            if (index < 0 || index > 3) vb::Raise(vb::errSubscript, "frmWorkTable");
            if (FramePanel* p = dfTable->Item(names[index])) LoadTableItems(p);
        } else if (EventName == "RefreshItem") {
            FramePanel* p = dfTable->Item(com::Get(Source, "Name").ToString());
            if (!p) vb::Raise(vb::errObjectVariableNotSet, "frmWorkTable");
            p->View()->Items()->Item(FirstParam(EventParam))->RefreshFlag(false);
        }
    });
    if (e.Number()) ui::MessageHelper::ShowError(e);
}

void frmWorkTable::MarkAlertViewed(const std::string& typeId) {
    // The type id travels as a number: a text that is no whole number is
    // refused before anything is written.
    const Variant text(typeId);
    if (!vb::IsNumeric(text)) vb::Raise(vb::errTypeMismatch, "frmWorkTable", "预警类型不是数字：" + typeId);
    const double value = text.ToDouble();
    if (value != double(int32_t(value))) vb::Raise(vb::errTypeMismatch, "frmWorkTable", "预警类型不是整数：" + typeId);
    if (!m_cnnSession) vb::Raise(vb::errObjectVariableNotSet, "frmWorkTable");
    ado::Exec(*m_cnnSession, "UPDATE t_AlertInfo SET FIsView=1 WHERE FTypeID=?", {Variant(int32_t(value))});
}

void frmWorkTable::RefreshWarningItems() {}

void frmWorkTable::ChangeSkin(const std::string&) {
    vb::StepRunner steps;
    const std::string folder = SkinFolder();
    auto setPicture = [&](const char* panel, const char* file) {
        steps.Step([&] {
            FramePanel* p = dfTable->Item(panel);
            if (!p) vb::Raise(vb::errObjectVariableNotSet, "frmWorkTable");
            p->View()->ItemPicture(1, LoadProgramPicture(folder + file));
        });
    };
    setPicture("Desktop", "subfunction.bmp");
    for (const char* name : kFunctionPanels) setPicture(name, "Report.bmp");
}

void frmWorkTable::OnlineUpgrade() {
    if (!m_cnnSession) vb::Raise(vb::errObjectVariableNotSet, "frmWorkTable");
    const std::string props = "ConnectString={" + m_cnnSession->ConnectionString() + "};" + "UserID=" +
                              std::to_string(m_lUserID) + ";" + "ProductID=" + kProductID +
                              ";ProductVersion=" + kProductVersion;
    Variant update(com::CreateObject("TEVApAutoUpdate.Update"));
    com::Let(update, "PropsString", props);
    const bool takesOver = com::Call(update, "AppUpdate", ui::App::Path() + "\\QELMain.exe",
                                     "tev_retail_stan\\R7R008R001\\update.ini", true)
                               .ToBool();
    update = Variant();
    if (!takesOver) return;
    SetNoExitQuestion(true);
    if (ui::MDIForm* main = ui::MDIForm::Instance()) main->Unload();
}

// ---------------------------------------------------------------- help

void frmWorkTable::ShowHelpFile(const std::string& action, std::string& topic) {
    if (action != "ShowHelp") return;
    vb::StepRunner steps;
    steps.Step([&] { CloseHelpWindow(); });
    if (topic.empty()) steps.Step([&] { topic = GetHelpTopic(); });
    steps.Step([&] {
        const std::string target = ui::App::Path() + "\\" + topic;
        page::OpenHelp(target);
    });
}

std::string frmWorkTable::GetHelpTopic() {
    if (!dfTable->Item("Desktop")) return {};
    ViewItem* help = nullptr;
    for (const char* name : {"Desktop", "BaseInfo", "SeqBook", "Report"}) {
        FramePanel* p = dfTable->Item(name);
        if (!p) vb::Raise(vb::errObjectVariableNotSet, "frmWorkTable");
        for (const auto& item : p->View()->Items()->items())
            if (item->Active() || item->Selected()) {
                help = item.get();
                break;
            }
        if (help) break;
    }
    if (!help) return page::JoinHelpTopic("TEVRetail.chm", "我的工作台.htm");
    trellis::Dictionary* d = help->Data();
    return page::JoinHelpTopic(d->GetValue("FHelpFile").Str(), d->GetValue("FHelpTitle").Str());
}

bool frmWorkTable::CloseHelpWindow() {
    const QString title = QString::fromStdString(AppName() + "联机帮助");
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows.append(w);
    for (const QPointer<QWidget>& w : windows) {
        if (!w || !w->isVisible()) continue;
        const QString caption = w->windowTitle();
        if (!caption.isEmpty() && caption.contains(title, Qt::CaseSensitive)) {
            w->close();
            ui::DoEvents();
        }
    }
    ui::DoEvents();
    return true;
}

}  // namespace console::worktable
