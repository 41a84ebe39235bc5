#include "outside/login/frmlogin.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/ui/msgbox.h"
#include "platform/ui/waitnote.h"
#include "platform/vb/strings.h"
#include "platform/vb/error.h"

namespace outside::login {

namespace {
constexpr const char* kTitle = "信息提示";

// Shown while an account set is prepared for work: the first open of an
// older set files its indexes again, which takes a while on a large one.
class frmPrepare : public ui::WaitNote {
public:
    explicit frmPrepare(const std::string& acctName)
        : WaitNote("frmPrepare", "正在准备账套", ""),
          head_("正在准备账套“" + acctName + "”（首次打开，需整理数据），请稍候...") {
        Say(head_);
        timer_.start();
    }
    void Tell() { Say(head_ + "已用 " + std::to_string(timer_.elapsed() / 1000) + " 秒"); }

private:
    std::string head_;
    QElapsedTimer timer_;
};

// Prepares the account set, the progress window up while it works; what the
// user is to be told, if anything.
std::string PrepareShown(const AcctSet& acct) {
    com::Ptr<frmPrepare> window;
    std::string note = PrepareAcctSet(acct, [&] {
        if (!window) {
            window = com::New<frmPrepare>(acct.name);
            window->ShowPainted();
        }
        window->Tell();
        // Painted, and nothing typed or clicked meanwhile reaches the dialog.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (window) window->Unload();
    return note;
}
}  // namespace

frmLogin::frmLogin(const std::string& caption, int32_t acctID) : Form("frmLogin"), acctID_(acctID) {
    Caption(caption.empty() ? std::string("系统登录") : "系统登录 - " + caption);
    BorderStyle(ui::vbFixedDialog);
    StartUpPosition(ui::vbStartUpScreen);
    ClientSize(7200, 2460);

    lblAcct = Add<ui::Label>("lblAcct");
    lblAcct->Caption("账套：");
    lblAcct->Move(360, 300, 1080, 255);
    cboAcct = Add<ui::ComboBox>("cboAcct");
    cboAcct->Style(2);   // a list to choose from
    cboAcct->Move(1440, 240, 5400, 300);   // wide enough for a name and where the set lives

    lblUser = Add<ui::Label>("lblUser");
    lblUser->Caption("用户名：");
    lblUser->Move(360, 780, 1080, 255);
    txtUser = Add<ui::TextBox>("txtUser");
    txtUser->Move(1440, 720, 5400, 315);

    lblPwd = Add<ui::Label>("lblPwd");
    lblPwd->Caption("密码：");
    lblPwd->Move(360, 1260, 1080, 255);
    txtPwd = Add<ui::TextBox>("txtPwd");
    txtPwd->PasswordChar("*");
    txtPwd->Move(1440, 1200, 5400, 315);

    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdOK->Caption("确定(&O)");
    cmdOK->Default(true);
    cmdOK->Move(4320, 1860, 1140, 375);
    cmdOK->Click = [this] { cmdOK_Click(); };
    cmdCancel = Add<ui::CommandButton>("cmdCancel");
    cmdCancel->Caption("取消(&C)");
    cmdCancel->Cancel(true);
    cmdCancel->Move(5700, 1860, 1140, 375);
    cmdCancel->Click = [this] { cmdCancel_Click(); };
}

void frmLogin::Form_Load() {
    sets_.clear();
    cboAcct->Clear();
    const std::vector<AcctSet> all = AcctSets();
    for (auto& a : all) {
        if (acctID_ != 0 && a.id != acctID_) continue;
        cboAcct->AddItem(LineOf(a, all));
        cboAcct->ItemData(cboAcct->ListCount() - 1, a.id);
        sets_.push_back(a);
    }
    if (!sets_.empty()) cboAcct->ListIndex(0);
    cboAcct->Enabled(acctID_ == 0);
}

void frmLogin::Form_Activate() {
    // With the account set chosen, the user name is what is typed first.
    if (focused_) return;
    focused_ = true;
    if (cboAcct->ListIndex() >= 0) vb::TryRun([this] { txtUser->SetFocus(); });
}

void frmLogin::cmdOK_Click() {
    const int i = cboAcct->ListIndex();
    if (i < 0 || size_t(i) >= sets_.size()) {
        ui::MsgBox("请选择要登录的账套。", ui::vbExclamation, kTitle);
        return;
    }
    const std::string user = vb::Trim(txtUser->Text());
    if (user.empty()) {
        ui::MsgBox("请输入用户名。", ui::vbExclamation, kTitle);
        txtUser->SetFocus();
        return;
    }
    std::optional<Session> s;
    vb::Error e = vb::TryRun([&] { s = Authenticate(sets_[size_t(i)], user, txtPwd->Text()); });
    if (e.Number() != 0) {
        ui::MsgBox("无法登录账套“" + sets_[size_t(i)].name + "”：" + e.Description(), ui::vbCritical, kTitle);
        return;
    }
    // The typed password is not kept past its check.
    txtPwd->Text("");
    if (!s) {
        ui::MsgBox(kRefused, ui::vbExclamation, kTitle);
        txtPwd->SetFocus();
        return;
    }
    // Said once: a set that can only be read, or could not be prepared.
    std::string note;
    e = vb::TryRun([&] { note = PrepareShown(sets_[size_t(i)]); });
    if (e.Number() != 0) note = e.Description();
    if (!note.empty()) ui::MsgBox(note, ui::vbInformation, kTitle);
    result_ = std::move(s);
    Unload();
}

void frmLogin::cmdCancel_Click() {
    txtPwd->Text("");
    Unload();
}

}  // namespace outside::login
