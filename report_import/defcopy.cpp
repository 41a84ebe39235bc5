#include "report_import/defcopy.h"

#include <optional>
#include <set>

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/names.h"
#include "platform/tsql/tsql_collation.h"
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
// keyword rows: read once through the connection (on a file and a server set
// alike, inside the import's transaction) and kept ordered by the account
// set's own text rule, the one both targets compare by, so "already there"
// means what the account set says (case and width do not count) and each
// look-up costs the same however many rows the table has.
class NamesPresent {
public:
    NamesPresent(ado::Connection& cn, const std::string& table, const std::string& column) {
        const std::string col = ado::QuoteName(column);
        // A row without a name matches no name.
        auto rs = cn.Execute("SELECT " + col + " FROM " + ado::QuoteName(table) + " WHERE " + col + " IS NOT NULL");
        for (; !rs->Eof(); rs->MoveNext()) names_.insert(rs->Value(0).Str());
    }
    bool Has(const std::string& name) const { return names_.count(name) != 0; }
    void Add(const std::string& name) { names_.insert(name); }

private:
    struct ByRule {
        bool operator()(const std::string& a, const std::string& b) const {
            return ado::tsql::detail::CompareText(a, b) < 0;
        }
    };
    std::set<std::string, ByRule> names_;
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
            const Variant& name = src->Value(matchField);
            if (present->Has(name.Str())) continue;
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
        // Rows added by this copy count too: a second row with the same
        // name is skipped as well.
        if (present) {
            const Variant& name = src->Value(matchField);
            if (!name.IsNull() && !name.IsEmpty()) present->Add(name.Str());
        }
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
