/*
 * Holds the component's shared state and the helpers around it: splitting the host's connection
 * text, opening and closing connections, small queries over ADO and SQLite, registry settings,
 * folders and the message to the host window. The text in State().connText is cut into a
 * connection string, opened, and kept in State().cn, from where Cn() hands it out. Callers must
 * therefore set the text and store the opened connection before they use Cn(). The edition number
 * in the same state decides which common folder is used.
 */
#include "report_import/modbasic.h"

#include <sqlite3.h>

#include <cstdlib>

#include "platform/ado/sqlsafe.h"
#include "platform/tsql/tsql.h"
#include "platform/com/names.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/vb/convert.h"
#include "platform/vb/strings.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/winmsg.h"
#include "report_import/pkgunzip.h"

namespace report_import {

// The static is built on the first call, and each later call returns the same object, so changes
// made through the reference are seen by all callers.
ImportState& State() {
    static ImportState s;
    return s;
}

namespace modBasic {

using vb::Variant;

void ShowMsg(const std::string& text) { ui::MsgBox(text, ui::vbInformation, kMsgTitle); }

std::string ErrorText(const vb::Error& e) { return std::to_string(e.Number()) + ":" + e.Description(); }

namespace {

// Where the user part starts: the connection string ends before it.
size_t UserNameAt(const std::string& connText) { return connText.find("UserName=", 14); }

}  // namespace

// Expects the text to start with "ConnectString=" (14 characters) and one opening character, so
// the content begins at 15. The two characters before "UserName=" are dropped. In
// "ConnectString={abc};UserName=" the user part is at 20, and substr(15, 3) gives "abc".
std::string ConnectionStringOf(const std::string& connText) {
    auto p = UserNameAt(connText);
    // Without a user part the text cannot be split; say so instead of
    // opening whatever the cut would leave.
    if (p == std::string::npos || p < 17)
        vb::Raise(5, "VOSKImportReport", "帐套连接串格式不正确：缺少\"UserName=\"");
    return connText.substr(15, p - 17);
}

com::Ptr<ado::Connection> OpenAccountConnection() {
    const std::string& text = State().connText;
    // No connection text is not an error here: the caller gets an empty pointer, and the error
    // comes only when Cn() is used.
    if (text.find("ConnectString=") == std::string::npos) return {};
    auto cn = com::New<ado::Connection>();
    cn->SetCursorLocation(ado::adUseClient);
    cn->Open(ConnectionStringOf(text));
    return cn;
}

// Takes the pointer by reference and empties it, so a second call does nothing. State 1 is ADO's
// open state; a connection that is not open is just released.
void CloseConnection(com::Ptr<ado::Connection>& cn) {
    if (cn && cn->State() == 1) cn->Close();
    cn = {};
}

com::Ptr<ado::Connection> OpenJetConnection(const std::string& path) {
    auto cn = com::New<ado::Connection>();
    cn->SetCursorLocation(ado::adUseClient);
    // Read only (the package is never written) where the original opened it for writing.
    cn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + DoubleQuoted(path) + ";Persist Security Info=false;" +
             "Mode = Read;Jet OLEDB:Database Password=" + PackagePassword());
    return cn;
}

std::string PackagePassword() {
    // Kept beside the package caps, the component's other setting.
    auto v = win::RegQueryValue(win::Hive::LocalMachine, kPackageCapsKey, "PackagePassword");
    std::string text = v ? v->ToString() : std::string();
    // A missing value and an empty one both lead to the built-in default.
    return text.empty() ? std::string("MOBQUXWGIC") : text;
}

// True means that this call began the transaction, so the caller has to end it; false means an
// outer caller owns it and must be left to commit or roll back.
bool BeginUnlessOpen(ado::Connection& cn) {
    if (cn.InTransaction()) return false;
    cn.BeginTrans();
    return true;
}

ado::Connection& Cn() {
    // 3704 is ADO's own number for an operation on a closed object. The returned reference is good
    // only while State() keeps the connection.
    if (!State().cn) vb::Raise(3704, "VOSKImportReport", "对象关闭时，不允许操作。");
    return *State().cn;
}

com::Ptr<ado::Recordset> OpenRecordset(ado::Connection& cn, std::string_view sql) {
    auto rs = com::New<ado::Recordset>();
    rs->Open(Variant(std::string(sql)), Variant(static_cast<com::Object*>(&cn)));
    return rs;
}

bool HasRows(ado::Connection& cn, std::string_view sql) {
    auto rs = OpenRecordset(cn, sql);
    bool has = rs->State() == 1 && !rs->Eof();
    rs->Close();
    return has;
}

// An empty string counts as null here, but a zero does not and is returned as it is.
Variant NullToValue(const Variant& v, const Variant& def) {
    if (v.IsNull() || (v.IsString() && v.RawString().empty())) return def;
    return v;
}

// def replaces a null or empty field of the first row only; when there is no row at all, the
// result is an empty Variant instead.
Variant GetFirstValue(ado::Connection& cn, std::string_view sql, int field, const Variant& def) {
    auto rs = cn.Execute(sql);
    if (!rs || rs->State() != 1 || rs->Eof()) return Variant();
    return NullToValue(rs->Value(field), def);
}

bool TableExists(ado::Connection& cn, std::string_view table) {
    // The database's own list, on a file and a server alike.
    for (const std::string& name : cn.Session().TableNames())
        if (com::SameName(name, table)) return true;
    return false;
}

bool ColumnExists(ado::Connection& cn, std::string_view table, std::string_view column) {
    // The condition is never true, so no rows are fetched, but the recordset still carries the
    // column list. Names are compared in upper case.
    auto rs = cn.Execute("select * from " + std::string(table) + " where 1=0");
    const std::string want = vb::UCase(column);
    for (int i = 0; i < rs->Fields()->Count(); ++i)
        if (vb::UCase(rs->Fields()->Item(i)->Name()) == want) return true;
    return false;
}

std::string Q(std::string_view text) { return ado::Quote(text); }

// Inner quotes are doubled so they do not end the value: a"b becomes "a""b".
std::string DoubleQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// One result code runs through prepare, bind and step, so the first failure skips the later
// stages. Parameters are bound in order as text, and row is called once per result row until it
// returns false.
bool SqliteRows(sqlite3* db, const std::string& sql, const std::vector<std::string>& params,
                const std::function<bool(sqlite3_stmt*)>& row, std::string* error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < params.size(); ++i)
        rc = sqlite3_bind_text(st, int(i + 1), params[i].c_str(), int(params[i].size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (!row(st)) {
                // Stopping early at the callback's wish counts as success, not as an error.
                rc = SQLITE_DONE;
                break;
            }
    }
    // The message is read before finalize, while it still belongs to the failed call. Finalizing a
    // null statement, as after a failed prepare, does nothing.
    if (rc != SQLITE_DONE && error) *error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

std::string ColumnText(sqlite3_stmt* st, int column) {
    // The text is fetched before the byte count, because that call may convert the value and
    // change its length. SQL NULL gives a null pointer and so an empty string.
    const unsigned char* t = sqlite3_column_text(st, column);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, column))) : std::string();
}

std::string UserNameOf(const std::string& connText) {
    const size_t p = UserNameAt(connText);
    if (p == std::string::npos) return "";
    // 9 is the length of "UserName=". From "UserName=ann;" this returns "ann"; without a closing
    // semicolon, substr runs to the end of the text.
    const size_t from = p + 9;
    return connText.substr(from, connText.find(';', from) - from);
}

// Numbers without a case give an empty string, which callers must be ready for.
std::string GetSubSysComponent(int id) {
    switch (id) {
        case 0:
        case 3: return "TEVUDAGL.Application";
        case 1: return "TEVUDAFA.Application";
        case 2: return "TEVUDAPA.Application";
        case 4: return "TEVCnMainApp.Application";
        case 5: return "TEVPurchase.Application";
        case 6: return "TEVSaleIn.Application";
        case 7: return "TEVStock.Application";
        case 8: return "TEVCalculate.Application";
        case 11: return "TEVARAPGL.Application";
        case 12: return "TEVPlan.Application";
        case 14: return "TEVOutSourcing.Application";
        case 16: return "VOSKClient.Application";
        default: return "";
    }
}

namespace {

std::string ProductValue(const std::string& name) {
    // The second key is where 64-bit Windows keeps the settings of 32-bit programs. An empty value
    // under the first key does not stop the search.
    for (const char* key : {"SOFTWARE\\ORVANE\\TEVPRODUCT", "SOFTWARE\\WOW6432NODE\\ORVANE\\TEVPRODUCT"}) {
        auto v = win::RegQueryValue(win::Hive::LocalMachine, key, name);
        if (v && !v->ToString().empty()) return v->ToString();
    }
    return "";
}

// %ProgramFiles%; when it is not set, the per-user data folder stands in, so
// nothing is ever written at the root of the file system.
std::string ProgramFilesDir() {
    const char* pf = std::getenv("ProgramFiles");
    if (pf && *pf) return pf;
    return win::DataDir() + "/ProgramFiles";
}

}  // namespace

std::string GetCommonFolder() {
    const int16_t ed = State().edition;
    if (ed == 1) return ProgramFilesDir() + "\\Orvane\\TEV\\Commerce\\Common\\";
    if (ed != 0) return ProgramFilesDir() + "\\Orvane\\TEV\\Retail\\Common\\";
    // Both sides of the comparison must be float: 12.1 as a double is slightly less than 12.1f and
    // would take the older branch. A missing version reads as 0 and takes that branch as well.
    float version = float(vb::Val(std::string_view(ProductValue("Version"))));
    if (version < 12.1f) return win::DataDir() + "\\TEVCOM\\";
    return ProductValue("Path") + "\\Common\\";
}

// Does nothing without a host frame. The message goes to the parent of the frame's window, and
// SendMessage returns only after that window has handled it.
void NotifyHost() {
    const Variant& frame = State().hostFrame;
    if (!frame.IsObject() || frame.IsNothing()) return;
    win::HWND hwnd = win::HWND(com::Get(frame, "hwnd").Dbl());
    win::SendMessage(win::GetParent(hwnd), kMsgMenuChanged, 0, 0);
}

}  // namespace modBasic
}  // namespace report_import
