/*
 * Lets a system administrator see and maintain the custom reports of one account set, and imports
 * report packages through the VOSKImportReport COM objects. Free functions do the database and COM
 * work, each from the account set's name, so they can run without the window. The form lists what
 * t_MF_FuncInfo holds and reloads that list on load, after maintenance returns and when its window
 * gets a notifying message. The form does not check the user itself: CheckAdministrator is a
 * separate call.
 */
#include "outside/rptimport/host.h"

#include <atomic>

#include "accountset/accountset.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/win/winmsg.h"

namespace rptimport {

using com::Variant;

namespace {

// An account set on a server is named by its connection text
// ("Provider=PostgreSQL;Server=..."), a file by its path.
std::string AccountConnection(const std::string& set) {
    // Text that already names a server passes through unchanged; only a file path is turned into
    // connection text.
    return ado::OnServer(set) ? set : accountset::ConnectionText(set);
}

com::Ptr<ado::Connection> Open(const std::string& file) {
    auto cn = com::New<ado::Connection>();
    cn->Open(AccountConnection(file));
    return cn;
}

// Window handles of this program's windows.
win::HWND NewHandle() {
    // The counter is atomic so that two threads can't draw the same handle. The step is added
    // before the value is returned, so the first handle is 0x52002, then 0x52004.
    static std::atomic<win::HWND> next{0x52000};
    return next += 2;
}

}  // namespace

std::string ConnectionText(const std::string& file, const std::string& user) {
    const std::string connection = AccountConnection(file);
    // The braces keep the semicolons inside the connection text from ending the ConnectString
    // value early.
    return "ConnectString={" + connection + "};UserName=" + user + ";DBMS Name=" + ado::DbmsName(connection);
}

// Returns nullopt when the user may go on, otherwise the message to show. The password is checked
// before the group, so a wrong password never reveals whether the user is an administrator.
std::optional<std::string> CheckAdministrator(const std::string& file, const std::string& user,
                                              const std::string& password) {
    // A file one cannot log in to says what is wrong with it; only a wrong
    // user or password is told as such.
    std::string fileProblem;
    com::Ptr<ado::Connection> cn;
    if (ado::OnServer(file)) {
        fileProblem = accountset::OpenServerAccountSet(file, cn);
        if (!fileProblem.empty()) return fileProblem;
        if (!accountset::VerifyPassword(*cn, user, password)) return std::string("用户名或密码错误，请重新输入。");
    } else {
        if (!accountset::VerifyPassword(file, user, password, fileProblem))
            return fileProblem.empty() ? std::string("用户名或密码错误，请重新输入。") : fileProblem;
        // VerifyPassword took the path here, so the group query still needs a connection; the
        // server branch already has one in cn.
        cn = Open(file);
    }
    auto rs = ado::Query(*cn, "select FPrimaryGroup from t_User where FName=?", {Variant(user)});
    // Eof is tested first because a user without a row has no FPrimaryGroup to read. Group 1 alone
    // passes.
    if (rs->Eof() || rs->Value("FPrimaryGroup").Lng() != 1) return std::string("只有系统管理员才能维护自定义报表。");
    return std::nullopt;
}

bool ImportPackage(const std::string& file, const std::string& user, int16_t edition, const std::string& zip,
                   const std::string& appCode, const std::string& productID, std::vector<std::string>* installed) {
    Variant main = com::CreateObject("VOSKImportReport.clsMain");
    com::Let(main, "Version", Variant::Integer(edition));
    Variant imp = com::CreateObject("VOSKImportReport.clsImport");
    com::Let(imp, "FilePath", Variant(zip));
    // The arguments go by reference, so these are named locals that outlive the Invoke call.
    Variant product(productID), code(appCode), conn(ConnectionText(file, user)), rptID("");
    com::Args args;
    args.AddRef(product);
    args.AddRef(code);
    args.AddRef(conn);
    args.AddRef(rptID);
    const bool ok = com::Invoke(imp, "ImportFile", com::Method, args).ToBool();
    // Names are appended, without clearing what the caller's vector holds, and only after a
    // successful import; installed may be null.
    if (ok && installed) {
        const Variant list = com::Get(imp, "InstalledReports");
        for (const Variant& r : list.RawArray().items()) installed->push_back(r.ToString());
    }
    return ok;
}

std::vector<std::string> RegisteredReports(const std::string& file) {
    auto cn = Open(file);
    // The 18 is the length of 'VOSKReportLyr.Rpt/', slash included; change one and the other must
    // follow, or no row matches.
    auto rs = cn->Execute("select FCaption from t_MF_FuncInfo where left(FClassParam,18)='VOSKReportLyr.Rpt/' order by FFuncID");
    std::vector<std::string> out;
    for (; !rs->Eof(); rs->MoveNext()) out.push_back(rs->Value("FCaption").Str());
    return out;
}

// Reports A and B with code X give "已导入报表：A、B，应用代码：X"; an empty code drops the part from the
// second comma on.
std::string InstalledLine(const std::vector<std::string>& reports, const std::string& appCode) {
    std::string list;
    for (const std::string& r : reports) list += (list.empty() ? "" : "、") + r;
    return "已导入报表：" + list + (appCode.empty() ? std::string() : "，应用代码：" + appCode);
}

const com::Members* HostFrame::GetMembers() const {
    static const com::Members m = com::MakeMembers<HostFrame>({
        {"hwnd", com::PropGet, [](HostFrame& f, com::Args&) -> Variant { return Variant(int(f.hwnd())); }},
    });
    return &m;
}

frmHost::frmHost(std::string file, std::string user, int16_t edition)
    : Form("frmHost"), file_(std::move(file)), user_(std::move(user)), edition_(edition),
      hwnd_(NewHandle()), frameHwnd_(NewHandle()) {
    Caption("自定义报表");
    ClientSize(6000, 4200);
    FontName("宋体");
    FontSize(9);
    lblAcct = Add<ui::Label>("lblAcct");
    lblAcct->Move(120, 120, 5760, 255);
    lstReports = Add<ui::ListBox>("lstReports");
    lstReports->Move(120, 450, 4200, 3600);
    cmdMaintain = Add<ui::CommandButton>("cmdMaintain");
    cmdMaintain->Move(4500, 450, 1380, 330);
    cmdMaintain->Caption("报表维护(&M)");
    cmdExit = Add<ui::CommandButton>("cmdExit");
    cmdExit->Move(4500, 900, 1380, 330);
    cmdExit->Caption("退出(&E)");
    cmdMaintain->Click = [this] { OpenMaintenance(); };
    cmdExit->Click = [this] { Unload(); };

    // The frame sits in this window; the component tells this window.
    win::SetParent(frameHwnd_, hwnd_);
    // The handler captures this, so it must be removed before the form is gone. The refreshes
    // counter rises for this message only, not for the reloads in Form_Load and OpenMaintenance.
    win::SetMessageHandler(hwnd_, [this](win::HWND, uint32_t msg, intptr_t, intptr_t) -> intptr_t {
        if (msg == win::WM_USER + 17) {
            ++refreshes;
            RefreshList();
        }
        return 0;
    });
}

frmHost::~frmHost() {
    win::RemoveMessageHandler(hwnd_);
    win::SetParent(frameHwnd_, 0);
}

void frmHost::Form_Load() {
    lblAcct->Caption(file_ + "  " + user_);
    RefreshList();
}

void frmHost::RefreshList() {
    lstReports->Clear();
    for (const std::string& r : RegisteredReports(file_)) lstReports->AddItem(r);
}

void frmHost::OpenMaintenance() {
    Variant main = com::CreateObject("VOSKImportReport.clsMain");
    com::Let(main, "Version", Variant::Integer(edition_));
    // The frame handed over is this form's child window, set before Import is called.
    com::Set(main, "PlatFrame", Variant(static_cast<com::Object*>(com::New<HostFrame>(frameHwnd_).get())));
    com::Call(main, "Import", ConnectionText(file_, user_));
    RefreshList();
}

}  // namespace rptimport
