#include "report_import/acctneeds.h"

#include "accountset/accountset.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/tsql/tsql.h"
#include "platform/com/names.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace report_import {

namespace {

// The tables the login reads (users, profile) and the console reads to
// build its menus, pages and work table and to check rights.
constexpr const char* kConsoleTables[] = {
    "t_User",          "t_SystemProfile",  "t_AccessControl",   "t_MF_FuncInfo",
    "t_MF_ModuleFunc", "t_MF_SubModule",   "t_MF_ChildFunc",    "t_MF_BaseDataMenu",
    "t_UserMainIsShow", "t_MF_TableItem",  "t_AlertInfo",       "t_Rpt_Content"};

// Whether the database holds the table: asked of its list of tables, so
// that a missing one fails no statement (on a server a failed statement
// would end the import's transaction).
bool Holds(const std::vector<std::string>& tables, const std::string& table) {
    for (const std::string& t : tables)
        if (com::SameName(t, table)) return true;
    return false;
}

// The columns of a table the database holds; raises when it cannot be read.
std::vector<std::string> Columns(ado::Connection& cn, const std::string& table) {
    std::vector<std::string> out;
    auto rs = cn.Execute("SELECT TOP 0 * FROM " + ado::QuoteName(table));
    for (int i = 0; i < rs->FieldCount(); ++i) out.push_back(rs->Fields()->Item(i)->Name());
    return out;
}

// What the login reads of a user: while it reads the same, the same
// password logs the same administrator in.
std::optional<std::string> LoginRow(ado::Connection& cn, const std::string& user) {
    std::string rows;
    try {
        auto rs = ado::Query(cn, "SELECT FUserID, FName, FPwdHash, FForbidden, FPrimaryGroup FROM t_User WHERE FName = ?",
                             {vb::Variant(user)});
        for (; !rs->Eof(); rs->MoveNext()) {
            for (int i = 0; i < 5; ++i) rows += (rs->Value(i).IsNull() ? std::string("\x01") : rs->Value(i).ToString()) + "\x1f";
            rows += "\n";
        }
    } catch (const vb::Error&) {
        return std::nullopt;
    }
    return rows;
}

}  // namespace

AccountSetNeeds::AccountSetNeeds(ado::Connection& cn, std::string userName) : userName_(std::move(userName)) {
    const std::vector<std::string> present = cn.Session().TableNames();
    for (const char* table : kConsoleTables) {
        if (!Holds(present, table)) continue;
        auto columns = Columns(cn, table);
        if (!columns.empty()) tables_.emplace_back(table, std::move(columns));
    }
    if (!userName_.empty() && Holds(present, "t_User")) {
        loginRow_ = LoginRow(cn, userName_);
        if (loginRow_ && loginRow_->empty()) loginRow_.reset();   // not a user here: nothing to keep
    }
    passedCheck_ = accountset::CheckAccountSet(cn).empty();
}

std::string AccountSetNeeds::Lost(ado::Connection& cn, bool full) const {
    const std::vector<std::string> present = cn.Session().TableNames();
    for (const auto& [table, before] : tables_) {
        if (!Holds(present, table)) return "系统表[" + table + "]已被删除";
        std::vector<std::string> after;
        try {
            after = Columns(cn, table);
            cn.Execute("SELECT TOP 1 * FROM " + ado::QuoteName(table));
        } catch (const vb::Error& e) {
            return "系统表[" + table + "]无法读取：" + e.Description();
        }
        for (const std::string& column : before) {
            bool kept = false;
            for (const std::string& c : after) kept = kept || com::SameName(c, column);
            if (!kept) return "系统表[" + table + "]缺少列[" + column + "]";
        }
    }
    if (loginRow_ && LoginRow(cn, userName_) != loginRow_) return "导入报表的用户[" + userName_ + "]将无法再登录";
    if (full && passedCheck_) {
        const std::string why = accountset::CheckAccountSet(cn);
        if (!why.empty()) return why;
    }
    return "";
}

}  // namespace report_import
