#pragma once
// The import component's shared state and its basic module: the account-set
// connection, message boxes, SQL shortcuts, folders and the sub-system table.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/vb/error.h"
#include "platform/vb/variant.h"

struct sqlite3;
struct sqlite3_stmt;

namespace report_import {

// A report of a package: its key and name from the package's T_RepList.
struct PackageReport {
    std::string key, name;
};

// What the last package import unpacked, found and decided; replaced by the
// next import.
struct PackageState {
    std::string dbPath;                      // the package database (*.SYS)
    std::vector<std::string> scripts;        // *.SQL in name order
    std::vector<std::string> components;     // *.DLL, *.OCX: never installed
    std::vector<PackageReport> reports;      // in key order
    std::vector<std::string> marks;          // per report: its key, "" or "NOEXSIT"
    std::string lastKey, lastName;
};

// Component-wide state: once per process, shared by every object of the
// component.
struct ImportState {
    std::string connText;                 // account connection text
    com::Ptr<ado::Connection> cn;         // the account-set connection
    int16_t edition = 0;                  // 0 professional, 1 commerce, 2 retail
    vb::Variant hostFrame = vb::Variant::Nothing();
    std::string appCode;                  // app code of the last app-store import
    bool changed = false;                 // a report was deleted
    int16_t whichImport = 0;
    PackageState package;
};
ImportState& State();

constexpr const char* kMsgTitle = "Orvane提示";
constexpr const char* kCrLf = "\r\n";
// The window message that tells the host a menu entry went away.
constexpr uint32_t kMsgMenuChanged = 0x0400 + 17;

namespace modBasic {

void ShowMsg(const std::string& text);
// The error number, ":" and the description.
std::string ErrorText(const vb::Error& e);

// The account-set connection opened from the account connection text;
// Nothing when the text holds no "ConnectString=".
com::Ptr<ado::Connection> OpenAccountConnection();
// The ADO connection string inside an account connection text.
std::string ConnectionStringOf(const std::string& connText);
void CloseConnection(com::Ptr<ado::Connection>& cn);
// A package database, read only: nothing in a file from outside is trusted.
com::Ptr<ado::Connection> OpenJetConnection(const std::string& path);
// The password of package databases (a setting; the same value as ever).
std::string PackagePassword();
// Begins a transaction on cn unless one is open already; true when this
// call began it (and so ends it). Inside an import's transaction the
// registration, the scripts and the copy are part of that one.
bool BeginUnlessOpen(ado::Connection& cn);
// The component-wide connection; raises 3704 when none is open.
ado::Connection& Cn();

com::Ptr<ado::Recordset> OpenRecordset(ado::Connection& cn, std::string_view sql);
bool HasRows(ado::Connection& cn, std::string_view sql);
// The field of the first row (Null and empty text give def); no row: Empty.
vb::Variant GetFirstValue(ado::Connection& cn, std::string_view sql, int field = 0,
                          const vb::Variant& def = vb::Variant(""));
vb::Variant NullToValue(const vb::Variant& v, const vb::Variant& def = vb::Variant(""));

bool TableExists(ado::Connection& cn, std::string_view table);
bool ColumnExists(ado::Connection& cn, std::string_view table, std::string_view column);

// A text literal with apostrophes doubled ('a''b').
std::string Q(std::string_view text);
// A text in double quotes with '"' doubled: an SQLite name, or a value of a
// connection string.
std::string DoubleQuoted(std::string_view text);

// Runs SQLite's own SQL on a connection's database, with text parameters
// bound from ?1 on, handing each row to row until it returns false. The
// check of a package database (a file from outside, read as one) reads the
// schema and steps through whole tables this way, keeping nothing; the
// account set is reached only through its connection. False, with SQLite's
// message in error, when the statement fails.
bool SqliteRows(sqlite3* db, const std::string& sql, const std::vector<std::string>& params,
                const std::function<bool(sqlite3_stmt*)>& row, std::string* error = nullptr);
// The text of a column of the current row; Null reads as empty text.
std::string ColumnText(sqlite3_stmt* st, int column);
// The value of "UserName=" in an account connection text.
std::string UserNameOf(const std::string& connText);

std::string GetSubSysComponent(int id);
std::string GetCommonFolder();

// Sends the menu-changed message to the parent of the host frame's window.
void NotifyHost();

}  // namespace modBasic
}  // namespace report_import
