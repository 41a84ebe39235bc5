#include "report_import/defcopy.h"

#include <sqlite3.h>

#include <optional>

#include "platform/ado/ado.h"
#include "platform/ado/dataerrors.h"
#include "platform/com/names.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "report_import/modbasic.h"

namespace report_import::modBasic {

using vb::Variant;

int16_t GetCopyState(const std::string& key, const std::string& mark) {
    if (vb::Trim(key) == mark) return 1;
    if (mark.empty()) return 2;
    if (mark == "NOEXSIT") return 3;
    return 4;
}

void DeleteReportRows(ado::Connection& cn, const std::string& table, const std::string& key) {
    cn.Execute("delete from " + table + " Where Frepkey=" + Q(key));
}

namespace {

// The names a table already holds in one column, for the skip of look-up and
// keyword rows: kept in a temporary table of the connection, keyed under the
// column's own collation, so "already there" means what the account set's
// own comparison (case-insensitive) says, and each look-up costs the same
// however many rows the table has.
class NamesPresent {
public:
    NamesPresent(ado::Connection& cn, const std::string& table, const std::string& column) : db_(cn.Db()) {
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(db_, "main", table.c_str(), column.c_str(), nullptr, &collation, nullptr,
                                          nullptr, nullptr) != SQLITE_OK)
            Fail("select * from " + table);
        // Text in the account set compares without regard to case, also in a
        // table made without the collation.
        std::string coll = collation && !com::SameName(collation, "BINARY") ? collation : "NOCASE";
        Exec("DROP TABLE IF EXISTS temp.qel_names_present");
        Exec("CREATE TEMP TABLE qel_names_present (k TEXT COLLATE " + QuoteIdent(coll) + " PRIMARY KEY)");
        created_ = true;
        // A row without a name matches no name.
        Exec("INSERT OR IGNORE INTO temp.qel_names_present SELECT " + QuoteIdent(column) + " FROM main." +
             QuoteIdent(table) + " WHERE " + QuoteIdent(column) + " IS NOT NULL");
        Prepare(find_, "SELECT 1 FROM temp.qel_names_present WHERE k = ?1");
        Prepare(add_, "INSERT OR IGNORE INTO temp.qel_names_present VALUES (?1)");
    }
    ~NamesPresent() {
        sqlite3_finalize(find_);
        sqlite3_finalize(add_);
        if (created_) sqlite3_exec(db_, "DROP TABLE IF EXISTS temp.qel_names_present", nullptr, nullptr, nullptr);
    }
    NamesPresent(const NamesPresent&) = delete;
    NamesPresent& operator=(const NamesPresent&) = delete;

    bool Has(const std::string& name) {
        Bind(find_, name);
        const int rc = sqlite3_step(find_);
        sqlite3_reset(find_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("SELECT 1 FROM temp.qel_names_present");
        return rc == SQLITE_ROW;
    }
    void Add(const std::string& name) {
        Bind(add_, name);
        const int rc = sqlite3_step(add_);
        sqlite3_reset(add_);
        if (rc != SQLITE_DONE) Fail("INSERT INTO temp.qel_names_present");
    }

private:
    static std::string QuoteIdent(const std::string& name) {
        std::string out = "\"";
        for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    }
    [[noreturn]] void Fail(const std::string& what) {
        const char* file = sqlite3_db_filename(db_, "main");
        std::string text = ado::FileFailureText(sqlite3_extended_errcode(db_), file ? file : "");
        if (text.empty()) text = std::string(sqlite3_errmsg(db_)) + "（" + what + "）";
        vb::Raise(-2147217900, "VOSKImportReport", text);
    }
    void Exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    void Prepare(sqlite3_stmt*& st, const char* sql) {
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) Fail(sql);
    }
    static void Bind(sqlite3_stmt* st, const std::string& name) {
        sqlite3_bind_text(st, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    }
    sqlite3* db_;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* add_ = nullptr;
    bool created_ = false;
};

}  // namespace

bool CopyTableRows(ado::Connection& source, ado::Connection& target, const std::string& table,
                   const std::string& key, bool allRows, bool skipExisting, bool keywordMode) {
    auto src = source.Execute(allRows ? "Select * from " + table : "Select * from " + table + " Where Frepkey=" + Q(key));
    // Rows are only added: the target's present rows are never read into the set.
    auto dst = com::New<ado::Recordset>();
    dst->Open(Variant("select * from  " + table + " Where 1=0"), Variant(static_cast<com::Object*>(&target)),
              ado::adOpenKeyset, ado::adLockOptimistic);
    const std::string& appCode = State().appCode;
    const char* matchField = keywordMode ? "FKeyword" : "FSelSvr";
    std::optional<NamesPresent> present;
    for (; !src->Eof(); src->MoveNext()) {
        if (skipExisting) {
            if (!present) present.emplace(target, table, matchField);
            // A row without a name is looked for as the empty name; it adds
            // no name, as the row it writes has none.
            const Variant name = src->Value(matchField);
            if (present->Has(name.Str())) continue;
            // Rows added by this copy count too: a second row with the same
            // name is skipped as well.
            if (!name.IsNull() && !name.IsEmpty()) present->Add(name.Str());
        }
        dst->AddNew();
        for (int i = 0; i < src->Fields()->Count(); ++i) {
            const std::string name = src->Fields()->Item(i)->Name();
            const std::string upper = vb::UCase(name);
            if (upper == "ID") continue;
            if (upper == "FREPKEY")
                dst->SetValue(name, Variant(appCode.empty() ? key : appCode));
            else
                dst->SetValue(name, src->Value(i));
        }
        dst->Update();
    }
    return true;
}

namespace {

void UpgradeTables(ado::Connection& cn) {
    struct { const char* table; const char* column; const char* sql; const char* fill; } steps[] = {
        {"T_RepList", "FRepPluginSvr1", "Alter table T_RepList add FRepPluginSvr1 varchar(255) null", nullptr},
        {"T_RepList", "FDefaultFilter", "Alter table T_RepList add FDefaultFilter tinyint null default 0", nullptr},
        {"T_RepList", "FFilterPlugName", "Alter table T_RepList add FFilterPlugName varchar(50) null", nullptr},
        {"T_RepList", "FMulti", "Alter table T_RepList add FMulti tinyint null default 0", nullptr},
        {"T_RepList", "FTxparm", "Alter table T_RepList add FTxparm varchar(1) null", nullptr},
        {"T_RepList", "FIsFree", "Alter table T_RepList add FIsFree tinyint null default 0", nullptr},
        {"T_RepHeadCaption", "FSumCol", "Alter table T_RepHeadCaption add FSumCol tinyint null default 0", nullptr},
        {"T_RepHeadCaption", "FRepSerial", "Alter table T_RepHeadCaption add FRepSerial varchar(50) null", nullptr},
        {"T_Select", "FFormHeight", "Alter table T_Select add FFormHeight bigint null default 5500",
         "update T_Select set FFormHeight=5500"},
        {"T_Select", "FFormWidth", "Alter table T_Select add FFormWidth bigint null default 7000",
         "update T_Select set FFormWidth=7000"},
    };
    for (auto& s : steps) {
        if (ColumnExists(cn, s.table, s.column)) continue;
        cn.Execute(s.sql);
        if (s.fill) cn.Execute(s.fill);
    }
    if (!TableExists(cn, "ICReportKeywords")) {
        cn.Execute(std::string("CREATE   TABLE   ICReportKeywords   ") +
                   "([FInterID]  bigint null default 0, [FKeyword] varchar(50) not null default '', [FCaption] "
                   "varchar(50) not NULL, " + "[FValueType] bigint not null ,[FSourceField] varchar(50) NULL); ");
        cn.Execute("alter   table   ICReportKeywords add   constraint   PK_t1   primary   key   (FKeyword);");
    }
}

}  // namespace

bool CopyReportTables(ado::Connection& source, ado::Connection& target, const std::vector<std::string>& reportKeys,
                      const std::vector<std::string>& marks, std::string* errorText) {
    if (reportKeys.empty()) return false;
    // Inside an import's transaction the copy is part of it: the import
    // rolls back or commits.
    bool begun = false;
    try {
        begun = BeginUnlessOpen(target);
        UpgradeTables(target);
        const std::string& appCode = State().appCode;
        for (size_t i = 0; i < reportKeys.size(); ++i) {
            const std::string& key = reportKeys[i];
            const std::string targetKey = appCode.empty() ? key : appCode;
            const int16_t state = GetCopyState(key, i < marks.size() ? marks[i] : std::string());
            if (state == 4) {
                if (begun) target.RollbackTrans();
                return false;
            }
            if (state == 2) continue;
            if (state == 1) DeleteReportRows(target, "T_RepList", targetKey);
            CopyTableRows(source, target, "T_RepList", key, false, false, false);
            for (const char* table : {"T_RepFilter", "T_RepHeadCaption", "T_RepSql"}) {
                DeleteReportRows(target, table, targetKey);
                CopyTableRows(source, target, table, key, false, false, false);
            }
        }
        CopyTableRows(source, target, "T_Select", "", true, true, false);
        if (TableExists(source, "ICReportKeywords"))
            CopyTableRows(source, target, "ICReportKeywords", "", true, true, true);
        if (begun) target.CommitTrans();
        return true;
    } catch (const vb::Error& e) {
        if (begun && target.InTransaction()) target.RollbackTrans();
        if (errorText)
            *errorText = ErrorText(e);
        else
            ShowMsg(ErrorText(e));
        return false;
    }
}

}  // namespace report_import::modBasic
