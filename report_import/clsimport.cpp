#include "report_import/clsimport.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QByteArray>

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/tsql/tsql.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/process.h"
#include "platform/win/station.h"
#include "report_import/acctneeds.h"
#include "report_import/defcopy.h"
#include "report_import/frmadd.h"
#include "report_import/modbasic.h"
#include "report_import/pkgdb.h"
#include "report_import/pkgunzip.h"

namespace report_import {

using com::Args;
using com::Variant;

std::optional<int16_t> EditionOfProduct(const std::string& id) {
    if (id.empty()) return State().edition;
    if (id == "R7R002R001") return 0;
    // Ordinal comparison: any id between the first and the last commerce id.
    if (id >= "R7R005R001" && id <= "R7R005R005") return 1;
    if (id == "R7R008R001") return 2;
    return std::nullopt;
}

namespace {

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

clsImport::clsImport() = default;
clsImport::~clsImport() = default;

std::string clsImport::FileName() {
    // Each step on its own: a cancelled dialog raises, and that is no error here.
    vb::StepRunner steps;
    steps.Step([&] { com::Let(m_dlgX, "DialogTitle", Variant("请选择报表文件")); });
    steps.Step([&] { com::Let(m_dlgX, "CancelError", Variant(true)); });
    steps.Step([&] { com::Let(m_dlgX, "Filter", Variant("压缩文件(*.zip)|*.zip")); });
    steps.Step([&] { com::Let(m_dlgX, "FileName", Variant("")); });
    steps.Step([&] { com::Call(m_dlgX, "ShowOpen"); });
    std::string name;
    steps.Step([&] { name = com::Get(m_dlgX, "FileName").ToString(); });
    if (name.empty() || !IsFile(name)) return "";
    return vb::Trim(name);
}

bool clsImport::CheckData() {
    try {
        if (vb::Trim(m_filepath).empty()) {
            modBasic::ShowMsg("导入文件路径不可为空！");
            return false;
        }
        if (IsFile(m_filepath)) return true;
        modBasic::ShowMsg("选定的导入文件不存在！");
        return false;
    } catch (const vb::Error& e) {
        modBasic::ShowMsg(modBasic::ErrorText(e));
        return false;
    }
}

std::string ScriptText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    QByteArray data = QByteArray::fromStdString(buf.str());
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    return win::AnsiToUtf8(std::string_view(data.constData(), size_t(data.size())));
}

bool HoldsRollback(const std::string& text) {
    const std::string upper = vb::UCase(text);
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#'; };
    for (size_t p = upper.find("ROLLBACK"); p != std::string::npos; p = upper.find("ROLLBACK", p + 1)) {
        const bool before = p > 0 && word(upper[p - 1]);
        const bool after = p + 8 < upper.size() && word(upper[p + 8]);
        if (!before && !after) return true;
    }
    return false;
}

std::string SafeFileName(const std::string& name) {
    std::string out;
    for (unsigned char c : vb::Trim(name)) out += c < 0x20 || std::string_view("/\\:*?\"<>|").find(char(c)) != std::string_view::npos ? '_' : char(c);
    if (out.find_first_not_of(". ") == std::string::npos) out = std::string(out.empty() ? 1 : out.size(), '_');
    return out;
}

namespace testhook {
void ImportKillPoint(const char* step) {
    const char* at = std::getenv("QEL_TEST_IMPORT_KILL_AT");
    if (at && std::string_view(at) == step) ::kill(::getpid(), SIGKILL);
    const char* stopAt = std::getenv("QEL_TEST_IMPORT_STOP_AT");
    if (stopAt && std::string_view(stopAt) == step) ::kill(::getpid(), SIGSTOP);
}
// A test gives the wait for another user's save a short time-out of its own,
// so it can run the wait out without spending the command time-out.
void ShortenLockWait(ado::Connection& cn) {
    const char* seconds = std::getenv("QEL_TEST_IMPORT_LOCK_WAIT");
    if (seconds && std::atoi(seconds) > 0) cn.SetCommandTimeout(std::atoi(seconds));
}
}  // namespace testhook

// While it lives, nothing on the connection commits (a COMMIT that would
// end the guarded transaction turns into a rollback, and so does every
// statement run without a transaction), and any rollback of the whole
// transaction is noticed, however a script brought it about: ROLLBACK or
// COMMIT built by EXEC or dynamic SQL, followed by a BEGIN TRAN of its own,
// looks the same to a text search as an honest script.
class TransactionGuard {
public:
    explicit TransactionGuard(ado::Connection& cn) : cn_(&cn), target_(&cn.Session()) {
        target_->GuardTransaction(true);
    }
    ~TransactionGuard() { Allow(); }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    // Lets the guard's owner commit.
    void Allow() {
        // A connection closed meanwhile took its guard with its session.
        if (!allowed_ && Open()) target_->GuardTransaction(false);
        allowed_ = true;
    }
    // Whether the transaction open when the guard was made is still open:
    // never rolled back, and the database still inside a transaction.
    bool Intact() const { return !allowed_ && Open() && target_->GuardedTransactionIntact(); }

private:
    bool Open() const { return cn_->State() == ado::adStateOpen && &cn_->Session() == target_; }
    com::Ptr<ado::Connection> cn_;
    ado::tsql::Target* target_;
    bool allowed_ = false;
};

namespace {

namespace fs = std::filesystem;

constexpr const char* kTransactionEnded = "脚本结束了导入的事务（执行了ROLLBACK或COMMIT），导入已全部撤销";

std::string LockedText(const ado::Connection& cn) {
    return "账套正被其他用户写入，等待" + std::to_string(cn.CommandTimeout()) + "秒后仍未结束，导入未进行，请稍后再试。";
}

constexpr const char* kDiskFull = "磁盘空间已满，账套无法写入：导入已全部撤销，账套未作任何改动。请腾出磁盘空间后再导入。";

// Begins the transaction a guard watches, holding the account set's write
// lock from the start (on a file; see Connection::BeginWriting): begun as a
// reader, the data layer would let its reads go and begin it again at its
// first write, a roll-back the guard cannot tell from a script's. False:
// another writer held the lock all that time, and no transaction was begun.
bool BeginWriting(ado::Connection& cn) {
    testhook::ShortenLockWait(cn);
    return cn.BeginWriting();
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The task every import holds while its transaction is open: its row in the
// task lock table, written first and removed before the commit, is never
// seen by anyone else, but a second import's write of the same key waits
// until the first has committed (on a server as on a file, where the write
// lock already orders them). So what a report's presence decides is read
// after every earlier import's rows are in.
constexpr const char* kImportTask = "VOSKImportReport|ImportFile";

void TakeImportTask(ado::Connection& cn) {
    ado::Exec(cn, "DELETE FROM t_TaskLock WHERE FTaskID = ?", {Variant(kImportTask)});
    ado::Exec(cn,
              "INSERT INTO t_TaskLock (FTaskID, FUserID, FMachineName, FProcessID, FLockTime) "
              "VALUES (?, 0, ?, ?, GETDATE())",
              {Variant(kImportTask), Variant(win::GetComputerName()), Variant(int32_t(win::GetCurrentProcessId()))});
}

void ReleaseImportTask(ado::Connection& cn) {
    ado::Exec(cn, "DELETE FROM t_TaskLock WHERE FTaskID = ?", {Variant(kImportTask)});
}

std::string Timestamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

}  // namespace

bool clsImport::ExecuteScript(const std::string& path) {
    scriptFailure_.clear();
    if (!IsFile(path)) {
        scriptFailure_ = "脚本文件[" + FileNameOf(path) + "]不存在";
        return false;
    }
    std::istringstream in(ScriptText(path));
    ado::Connection* cn = nullptr;
    bool own = false;
    int batchNo = 0;
    std::optional<TransactionGuard> ownGuard;
    const TransactionGuard* guard = nullptr;
    try {
        cn = &modBasic::Cn();
        own = !cn->InTransaction();
        if (own && !BeginWriting(*cn)) {
            scriptFailure_ = "执行脚本[" + FileNameOf(path) + "]失败：" + LockedText(*cn);
            return false;
        }
        if (own) ownGuard.emplace(*cn);
        guard = own ? &*ownGuard : importGuard_;
        const int level = cn->Session().TranCount();
        std::string batch, line;
        auto run = [&] {
            ++batchNo;
            cn->Execute(batch);
            // The transaction's real state, not the script's words: ended or
            // replaced, it no longer holds what ran before.
            if (guard && !guard->Intact()) vb::Raise(3033, "VOSKImportReport", kTransactionEnded);
            // The script's own transactions nest inside this one; a COMMIT
            // past them would end this one.
            if (cn->Session().TranCount() < level)
                vb::Raise(3033, "VOSKImportReport", "脚本中的COMMIT多于BEGIN TRAN");
            batch.clear();
        };
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            if (vb::UCase(vb::Trim(line)) == "GO") {
                if (!batch.empty()) run();
                batch.clear();
            } else {
                batch += batch.empty() ? line + kCrLf : kCrLf + line;
            }
        }
        // Text after the last GO is a batch too, as every T-SQL tool runs it.
        if (!batch.empty()) run();
        if (cn->Session().TranCount() != level)
            vb::Raise(3033, "VOSKImportReport", "脚本结束时仍有未提交的事务（BEGIN TRAN 多于 COMMIT）");
        if (own) {
            ownGuard->Allow();
            cn->CommitTrans();
        }
        return true;
    } catch (const vb::Error& e) {
        // A statement that failed because the transaction was gone (nothing
        // commits while the guard lives) is told as what it was.
        const bool ended = guard && !guard->Intact();
        if (cn && cn->DiskFull())
            scriptFailure_ = "执行脚本[" + FileNameOf(path) + "]的第" + std::to_string(batchNo) + "批语句时" + kDiskFull;
        else
            scriptFailure_ = "执行脚本[" + FileNameOf(path) + "]的第" + std::to_string(batchNo) + "批语句失败：" +
                             (ended ? std::string(kTransactionEnded) : e.Description());
        if (own && cn && cn->InTransaction()) cn->RollbackTrans();
        return false;
    }
}

// ---------------------------------------------------------------- package road

std::string clsImport::TargetFolder() const {
    const PackageState& p = State().package;
    std::string folder = win::LocalPath(modBasic::GetCommonFolder() + "TevLyrZipFiles\\");
    if (!p.lastName.empty()) return folder + SafeFileName(p.lastName) + "/";
    if (!State().appCode.empty()) return folder + SafeFileName(State().appCode) + "/";
    return folder;
}

bool clsImport::Unzip(const std::string& zipPath, const PackageCaps& caps, std::string& refusal) {
    try {
        const std::string base = win::LocalPath(modBasic::GetCommonFolder() + "TevLyrZipFiles\\");
        // What killed imports left goes first; the folders of imports still
        // at work are theirs.
        RemoveStaleUnpackFolders(base);
        // Two imports within one second get folders of their own.
        unpackLock_ = std::make_unique<UnpackFolderLock>(base, Timestamp());
        UnzipResult r = UnpackPackage(zipPath, unpackLock_->Folder(), caps);
        if (!r.ok) {
            refusal = r.message;
            return false;
        }
        unpacked_ = std::move(r.files);
        return true;
    } catch (const vb::Error& e) {
        modBasic::ShowMsg(modBasic::ErrorText(e));
        return false;
    }
}

bool clsImport::ScanPackage() {
    PackageState& p = State().package;
    for (const std::string& path : unpacked_) {
        const std::string name = FileNameOf(path);
        if (vb::UCase(name) == "TEVPROPLUGINMENU.INI") continue;   // set aside; nothing reads it
        const auto dot = name.find('.');
        const std::string ext = dot == std::string::npos ? "" : vb::UCase(name.substr(dot + 1));
        if (ext == "SYS")
            p.dbPath = path;   // the last one in name order
        else if (ext == "SQL")
            p.scripts.push_back(path);
        else if (ext == "DLL" || ext == "OCX")
            p.components.push_back(path);
    }
    return true;
}

bool clsImport::LoadPackageReports(const PackageCaps& caps, std::string& refusal) {
    PackageState& p = State().package;
    if (p.dbPath.empty()) return false;
    try {
        auto pkg = modBasic::OpenJetConnection(p.dbPath);
        refusal = CheckPackageDatabase(*pkg, caps);
        if (!refusal.empty()) return false;
        auto rs = pkg->Execute("Select * from T_RepList order by FRepKey");
        if (rs->FieldIndex("FRepKey") < 0 || rs->FieldIndex("FRepName") < 0) return false;
        if (!rs->Eof()) {
            p.reports.clear();
            for (; !rs->Eof(); rs->MoveNext()) {
                PackageReport r{vb::Trim(modBasic::NullToValue(rs->Value("FRepKey")).ToString()),
                                vb::Trim(modBasic::NullToValue(rs->Value("FRepName")).ToString())};
                p.lastKey = r.key;
                p.lastName = r.name;
                p.reports.push_back(std::move(r));
            }
            p.marks.assign(p.reports.size(), "");
        }
        pkg->Close();
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

bool clsImport::CheckOverwrite(bool appFlag) {
    PackageState& p = State().package;
    if (p.reports.empty()) return false;
    try {
        bool any = false;
        for (size_t i = 0; i < p.reports.size(); ++i) {
            const PackageReport& r = p.reports[i];
            if (!modBasic::HasRows(modBasic::Cn(), "select * from T_RepList where FRepKey=" + modBasic::Q(r.key))) {
                p.marks[i] = "NOEXSIT";
                any = true;
                continue;
            }
            int answer = ui::vbYes;
            if (!appFlag)
                answer = ui::MsgBox("原报表数据库中已存在[" + r.name + "]报表，是否覆盖?", ui::vbYesNoCancel + ui::vbQuestion,
                                    kMsgTitle);
            if (answer == ui::vbCancel) return false;
            if (answer == ui::vbYes) {
                p.marks[i] = r.key;
                any = true;
            } else {
                p.marks[i] = "";
            }
        }
        return any;
    } catch (const vb::Error& e) {
        modBasic::ShowMsg(modBasic::ErrorText(e));
        return false;
    }
}

void clsImport::DecideOverwrite() {
    PackageState& p = State().package;
    const std::string& appCode = State().appCode;
    for (size_t i = 0; i < p.reports.size(); ++i) {
        if (p.marks[i].empty()) continue;   // the user kept the account set's own
        const std::string& key = p.reports[i].key;
        const std::string target = appCode.empty() ? key : appCode;
        p.marks[i] = modBasic::HasRows(modBasic::Cn(), "select * from T_RepList where FRepKey=" + modBasic::Q(target))
                         ? key
                         : "NOEXSIT";
    }
}

bool clsImport::CheckScripts() {
    for (const std::string& path : State().package.scripts) {
        if (HoldsRollback(ScriptText(path))) {
            modBasic::ShowMsg("脚本[" + FileNameOf(path) + "]中含有ROLLBACK语句，不能导入。");
            return false;
        }
    }
    return true;
}

void clsImport::NameSkippedComponents() {
    const auto& list = State().package.components;
    if (list.empty()) return;
    std::string names;
    for (const std::string& path : list) names += (names.empty() ? "" : "、") + FileNameOf(path);
    modBasic::ShowMsg("报表包中的组件不会被安装，已跳过：" + names);
}

bool clsImport::RunSqlScripts(const AccountSetNeeds& needs, std::string& brokenBy, std::string& brokenHow) {
    const std::string staging = unpackLock_->StagingFolder();
    fs::create_directories(staging);
    for (const std::string& path : State().package.scripts) {
        if (!IsFile(path)) continue;
        if (!ExecuteScript(path)) return false;   // scriptFailure_ says why
        // A later script may mend what an earlier one broke: the check
        // before the commit decides, this names the culprit.
        const std::string lost = needs.Lost(modBasic::Cn(), false);
        if (lost.empty()) {
            brokenBy.clear();
            brokenHow.clear();
        } else if (brokenBy.empty()) {
            brokenBy = FileNameOf(path);
            brokenHow = lost;
        }
        // The copy waits beside the unpack folder until the commit.
        fs::copy_file(path, staging + "/" + FileNameOf(path), fs::copy_options::overwrite_existing);
    }
    return true;
}

void clsImport::InstallStagedScripts() {
    std::error_code ec;
    const std::string staging = unpackLock_->StagingFolder();
    if (!fs::is_directory(staging, ec)) return;
    const std::string target = TargetFolder();
    fs::create_directories(target, ec);
    for (const auto& entry : fs::directory_iterator(staging, ec)) {
        const std::string dest = target + entry.path().filename().string();
        fs::copy_file(entry.path(), dest, fs::copy_options::overwrite_existing, ec);
    }
}

void clsImport::RemoveTempFolder() {
    // The lock's release removes the folder, its staged copies and the lock.
    unpackLock_.reset();
}

void clsImport::ReleaseHiddenDialog() {
    if (!hidden_) return;
    if (hidden_->IsLoaded())
        hidden_->Unload();
    else
        modBasic::CloseConnection(State().cn);
    hidden_ = {};
}

bool clsImport::CopyDefinitions(std::string& failure) {
    const PackageState& p = State().package;
    try {
        auto pkg = modBasic::OpenJetConnection(p.dbPath);
        std::vector<std::string> keys;
        for (const PackageReport& r : p.reports) keys.push_back(r.key);
        const bool ok = modBasic::CopyReportTables(*pkg, modBasic::Cn(), keys, p.marks, &failure);
        pkg->Close();
        return ok;
    } catch (const vb::Error& e) {
        failure = modBasic::ErrorText(e);
        return false;
    }
}

bool clsImport::ImportData() {
    std::string failure;
    if (CopyDefinitions(failure)) return true;
    if (!failure.empty()) modBasic::ShowMsg(failure);
    return false;
}

bool clsImport::ImportFile(std::string& sProductID, std::string& sAppCode, std::string& sConnStr,
                           std::string& sRptID) {
    const bool appFlag = !sAppCode.empty();
    State().appCode = sAppCode;
    sRptID = sAppCode;
    const auto edition = EditionOfProduct(sProductID);
    if (!edition) {
        modBasic::ShowMsg("导入TEVLYR报表失败:无法识别的客户端产品");
        return false;
    }
    State().edition = *edition;
    State().package = PackageState();
    unpacked_.clear();
    installed_.clear();
    ado::Connection* cn = nullptr;
    // Any other error: nothing stays written and the unpack folder goes too.
    auto abort = [&](const std::string& description) {
        if (cn && cn->InTransaction()) cn->RollbackTrans();
        modBasic::ShowMsg("导入TEVLYR报表失败:" + description + "0");
        RemoveTempFolder();
        ReleaseHiddenDialog();
        return false;
    };
    try {
        // The app store's import has a connection of its own; so does a
        // host that hands over a connection text while none is open.
        if (appFlag || (!State().cn && !sConnStr.empty())) {
            hidden_ = com::New<frmAdd>();
            hidden_->Init(sConnStr);
        }
        const PackageCaps caps = PackageCapsFromSettings();
        std::string refusal;
        if (!Unzip(vb::Trim(m_filepath), caps, refusal)) {
            // The unpacker's refusal names the entry and what is wrong with it.
            modBasic::ShowMsg(refusal.empty() ? std::string("所选的压缩文件格式不正确！") : refusal);
            RemoveTempFolder();
            ReleaseHiddenDialog();
            return false;
        }
        auto fail = [&](const char* message) {
            RemoveTempFolder();
            if (message) modBasic::ShowMsg(message);
            ReleaseHiddenDialog();
            return false;
        };
        if (!ScanPackage()) return fail("取解压缩后的文件失败！");
        std::string dbRefusal;
        if (!LoadPackageReports(caps, dbRefusal)) {
            if (dbRefusal.empty() && State().package.dbPath.empty())
                dbRefusal = unpacked_.empty() ? "装载报表信息失败！压缩包是空的，其中没有报表数据库（*.SYS 文件）。"
                                              : "装载报表信息失败！报表包中没有报表数据库（*.SYS 文件）。";
            return fail(dbRefusal.empty() ? "装载报表信息失败！" : dbRefusal.c_str());
        }
        PackageState& p = State().package;
        // Every report of an app-store package is written under the app
        // code: two of them would delete each other's rows.
        if (appFlag && p.reports.size() != 1) {
            modBasic::ShowMsg("应用中心的报表包只能含有一张报表，此包含有" + std::to_string(p.reports.size()) +
                              "张，未导入。");
            return fail(nullptr);
        }
        if (!CheckOverwrite(appFlag)) return fail(nullptr);
        if (!CheckScripts()) return fail(nullptr);
        NameSkippedComponents();

        // From here on all or nothing: one transaction on the account set.
        cn = &modBasic::Cn();
        cn->UseWriteAheadLog();
        if (!BeginWriting(*cn)) return fail(LockedText(*cn).c_str());
        if (const vb::Error e = vb::TryRun([&] { TakeImportTask(*cn); }); e.Number() != 0) {
            if (cn->InTransaction()) cn->RollbackTrans();
            return fail(("另一个报表导入正在写入账套，等待后仍未结束，导入未进行，请稍后再试。（" + e.Description() + "）")
                            .c_str());
        }
        // Asked about before the transaction, decided inside it: another
        // import may have put a report in meanwhile, and it is overwritten.
        DecideOverwrite();
        TransactionGuard guard(*cn);
        const AccountSetNeeds needs(*cn, modBasic::UserNameOf(State().connText));
        importGuard_ = &guard;
        struct Forget {
            clsImport& c;
            ~Forget() { c.importGuard_ = nullptr; }
        } forget{*this};
        std::string brokenBy, brokenHow;
        if (appFlag) {
            for (const char* table : {"T_RepList", "T_RepFilter", "T_RepSql", "T_RepHeadCaption"})
                cn->Execute(std::string("delete from ") + table + " where FRepKey=" + modBasic::Q(State().appCode));
        }
        testhook::ImportKillPoint("deleted");
        // Messages wait for the roll-back: the account set stays locked
        // while the transaction is open.
        auto rollback = [&](const std::string& why, const char* message) {
            if (cn->InTransaction()) cn->RollbackTrans();
            if (!why.empty()) modBasic::ShowMsg(why);
            return fail(message);
        };
        if (!p.scripts.empty() && !RunSqlScripts(needs, brokenBy, brokenHow)) return rollback(scriptFailure_, "写入SQL语句失败！");
        testhook::ImportKillPoint("scripts");
        std::string copyFailure;
        if (!CopyDefinitions(copyFailure))
            return rollback(cn->DiskFull() ? std::string(kDiskFull) : copyFailure, "源数据导入到目标数据库失败！");
        testhook::ImportKillPoint("copied");
        if (appFlag && !p.lastKey.empty()) {
            IClsReportInterface* ed = hidden_ ? hidden_->EditionObject() : nullptr;
            if (!ed) vb::Raise(91, "VOSKImportReport", "对象变量或 With 块变量未设置");
            ed->AddRptToModule(p.lastKey, "16", p.lastName, true, sAppCode);
        }
        testhook::ImportKillPoint("registered");
        // The account set must still let the importing administrator log in
        // and the console start; and the transaction must be the one begun
        // above (nothing of the copy or the registration may have ended it).
        if (!guard.Intact()) return rollback(kTransactionEnded, nullptr);
        const std::string lost = needs.Lost(*cn, true);
        if (!lost.empty()) {
            const std::string who = brokenBy.empty() ? std::string("报表包") : "脚本[" + brokenBy + "]";
            return rollback(who + "使账套无法使用（" + (brokenBy.empty() ? lost : brokenHow) + "），导入已全部撤销。",
                            nullptr);
        }
        ReleaseImportTask(*cn);
        guard.Allow();
        cn->CommitTrans();
        for (size_t i = 0; i < p.reports.size(); ++i)
            if (!p.marks[i].empty())
                installed_.push_back(p.reports[i].name + "[" + (appFlag ? sAppCode : p.reports[i].key) + "]");
    } catch (const vb::Error& e) {
        return abort(cn && cn->DiskFull() ? std::string(kDiskFull) : e.Description());
    } catch (const fs::filesystem_error& e) {
        return abort("文件操作失败（" + SystemErrorText(e.code().value()) + "）：" + e.path1().string());
    } catch (const std::exception& e) {
        return abort(e.what());
    }
    InstallStagedScripts();
    RemoveTempFolder();
    ReleaseHiddenDialog();
    return true;
}

const com::Members* clsImport::GetMembers() const {
    static const com::Members m = com::MakeMembers<clsImport>({
        {"m_dlgX", com::PropGet | com::PropSet,
         [](clsImport& c, Args& a) -> Variant {
             if (a.size() > 0) {
                 c.m_dlgX = a.Value();
                 return Variant();
             }
             return c.m_dlgX;
         }},
        {"m_filepath", com::PropGet | com::PropLet,
         [](clsImport& c, Args& a) -> Variant {
             if (a.size() > 0) {
                 c.m_filepath = a.Value().ToString();
                 return Variant();
             }
             return Variant(c.m_filepath);
         }},
        {"Dlg", com::PropLet | com::PropSet,
         [](clsImport& c, Args& a) -> Variant {
             c.m_dlgX = a.Value();
             return Variant();
         }},
        {"FilePath", com::PropLet,
         [](clsImport& c, Args& a) -> Variant {
             c.m_filepath = a.Value().ToString();
             return Variant();
         }},
        {"FileName", com::Method, [](clsImport& c, Args&) -> Variant { return Variant(c.FileName()); }},
        {"CheckData", com::Method, [](clsImport& c, Args&) -> Variant { return Variant(c.CheckData()); }},
        {"ImportFile", com::Method,
         [](clsImport& c, Args& a) -> Variant {
             std::string v[4];
             for (size_t i = 0; i < 4; ++i) v[i] = a.Opt(i, Variant("")).ToString();
             const bool ok = c.ImportFile(v[0], v[1], v[2], v[3]);
             for (size_t i = 0; i < 4; ++i)
                 if (a.IsByRef(i)) a[i] = Variant(v[i]);
             return Variant(ok);
         }},
        {"ImportData", com::Method, [](clsImport& c, Args&) -> Variant { return Variant(c.ImportData()); }},
        {"InstalledReports", com::PropGet,
         [](clsImport& c, Args&) -> Variant {
             std::vector<Variant> items;
             for (const std::string& r : c.Installed()) items.emplace_back(r);
             return Variant(vb::Array(std::move(items)));
         }},
    });
    return &m;
}

}  // namespace report_import
