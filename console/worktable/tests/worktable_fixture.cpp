#include "console/worktable/tests/worktable_fixture.h"

#include <unistd.h>

#include <QElapsedTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "accountset/accountset.h"
#include "console/worktable/worktablehost.h"
#include "outside/common/props.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"

namespace console::worktable::test {

namespace fs = std::filesystem;
using com::Variant;

namespace {

const fs::path& Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("qel-worktable-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        std::atexit([] { fs::remove_all(Folder()); });
        return d;
    }();
    return dir;
}

// The demo account set, made once per test program.
const std::string& Template() {
    static const std::string file = [] {
        const std::string f = (Folder() / "template.db").string();
        accountset::Create(f);
        return f;
    }();
    return file;
}

Recorded Record(ui::frame::ViewItem& item) {
    return Recorded{item.Caption(), item.Data()->Item("FID").Lng()};
}

}  // namespace

FakeComponent& FakeComponent::On(const std::string& member, Handler h) {
    members_.emplace_back(member, std::move(h));
    return *this;
}

Variant FakeComponent::Invoke(std::string_view name, com::CallType type, com::Args& args) {
    for (auto& [member, handler] : members_) {
        if (!com::SameName(member, name)) continue;
        calls.push_back(type == com::PropLet || type == com::PropSet ? member + "=" + args.Value().ToString() : member);
        return handler(args);
    }
    vb::Raise(vb::errNoSuchMember, "FakeComponent", std::string(name));
}

RecordingMain::RecordingMain() : MDIForm("MDIMain") { Caption("主窗口"); }

const com::Members* RecordingMain::GetMembers() const {
    static const com::Members m = com::MakeMembers<RecordingMain>({
        {"SetToolBar", com::Method, [](RecordingMain& f, com::Args& a) -> Variant {
             f.toolBar = a[0].ToObject().get();
             f.calls.push_back("SetToolBar");
             return {};
         }},
        {"SetModuleAndPeriod", com::Method, [](RecordingMain& f, com::Args& a) -> Variant {
             f.calls.push_back("SetModuleAndPeriod(" + a[0].ToString() + "," + a[1].ToString() + "," +
                               a[2].ToString() + ")");
             return {};
         }},
        {"RefreshSystem", com::Method, [](RecordingMain& f, com::Args&) -> Variant {
             f.calls.push_back("RefreshSystem");
             return {};
         }},
    }, ui::MDIForm::MDIMembers());
    return &m;
}

void WorkTableTest::SetUp() {
    static std::atomic<int> next{0};
    file = (Folder() / ("table-" + std::to_string(++next) + ".db")).string();
    fs::copy_file(Template(), file);
    own = com::New<ado::Connection>();
    own->Open(accountset::ConnectionText(file));

    outside::LoginProps props;
    props.connection = accountset::ConnectionText(file);
    props.userName = "administrator";
    props.userID = accountset::kAdminUserId;
    com::Call(Variant(com::CreateObject("QELAppContext.Holder")), "NewContext", outside::BuildPropsString(props));

    WorkTableHost host;
    host.runFuncItem = [this](ui::frame::ViewItem& item) { runFuncItems.push_back(Record(item)); };
    host.runTableItem = [this](ui::frame::ViewItem& item) {
        runTableItems.push_back(Record(item));
        return runTableItemAnswer;
    };
    host.setNoExitQuestion = [this](bool v) { noExitQuestion.push_back(v); };
    host.appName = [] { return std::string("TEV零售版"); };
    SetWorkTableHost(std::move(host));

    main = com::New<RecordingMain>();
    page = ShowWorkTable();
    ui::test::Process();
}

void WorkTableTest::TearDown() {
    if (page && page->IsLoaded()) page->Unload();
    if (main && main->IsLoaded()) main->Unload();
    ui::test::Process();
    page = nullptr;
    main = nullptr;
    SetWorkTableHost({});
    com::Call(Variant(com::CreateObject("QELAppContext.Holder")), "ReleaseContext");
    own = nullptr;
}

com::Ptr<ado::Recordset> WorkTableTest::Query(const std::string& sql) { return own->Execute(sql); }
void WorkTableTest::Exec(const std::string& sql) { own->Execute(sql); }
std::string WorkTableTest::Scalar(const std::string& sql) {
    auto rs = Query(sql);
    return rs->Eof() ? std::string("<none>") : rs->Value(0).Str("<null>");
}

ui::frame::FramePanel* WorkTableTest::Panel(const char* name) const { return page->dfTable->Item(name); }

std::vector<std::string> WorkTableTest::Captions(const char* panel) const {
    std::vector<std::string> r;
    for (const auto& it : Panel(panel)->View()->Items()->items()) r.push_back(it->Caption());
    return r;
}

ui::frame::ViewItem* WorkTableTest::ItemByCaption(const char* panel, const std::string& caption) const {
    for (const auto& it : Panel(panel)->View()->Items()->items())
        if (it->Caption() == caption) return it.get();
    return nullptr;
}

void WorkTableTest::ClickItem(ui::frame::FramePanel* panel, ui::frame::ViewItem* item) {
    QWidget* w = page->dfTable->Widget();
    const QPoint at(panel->ContentLeft() - w->x() + (item->RectLeft() + item->RectRight()) / 2,
                    panel->ContentTop() - w->y() + (item->RectTop() + item->RectBottom()) / 2);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

void WorkTableTest::LoadDesktop() {
    Variant params(vb::Array({Variant(0)}));
    Probe().Notify(Variant::Nothing(), "AddItem", params);
}

void WorkTableTest::PopupCommand(ui::frame::FramePanel* panel, const std::string& name) {
    com::Ptr<ui::frame::PopupCommand> command(panel->Commands()->Find(name));
    if (!command) command = com::New<ui::frame::PopupCommand>(name);
    page->dfTable->RaiseEvent("PopupCommand", Obj(panel), Obj(command.get()));
}

bool WaitFor(const std::function<bool()>& check, int ms) {
    QElapsedTimer t;
    t.start();
    while (!check()) {
        if (ms >= 0 && t.elapsed() > ms) return false;   // -1: until it holds, however busy the machine
        ui::test::Process(20);
    }
    return true;
}

}  // namespace console::worktable::test
