// Translation of parsed T-SQL statements to SQLite SQL.
//
// Static types decide what T-SQL's operators mean: "+" joins texts and adds
// numbers; where an operand's type is not known before the statement runs the
// runtime function tsql_add decides per row. Types come from literals, the
// declared types of columns (looked up by table), CAST/CONVERT and the declared
// types of variables.
//
// Dates: date-times are kept as "YYYY-MM-DD HH:MM:SS" text. A text literal of a
// date form is rewritten to that form only where it meets a value typed as a
// date-time (a comparison, IN, BETWEEN, or a value stored into a date-time
// column); other operands that meet a date-time go through tsql_dt, which
// rewrites date-looking texts at run time. Ordinary text is never touched.
//
// Case: text columns of tables made here name the account set's collation
// (Chinese_PRC_CI_AS, tsql_collation.cpp); a text literal compared with
// something that is not a number, two texts neither of which is a column,
// and texts grouped or sorted by are compared under it too, so expressions
// such as LEFT(x, 3) = 'abc' follow it.
//
// The SQLite target's writer is one file: Translator::Impl is one class
// whose members share the statement's scopes, the parts of deep expressions
// hoisted out and the common table expressions in scope, so it is read
// whole; its sections (names, types, expressions, queries, grouping, data
// changes, views, definitions) are marked. T-SQL's type rules it shares
// with the PostgreSQL writer are in ../tsql_rules.cpp.
#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <functional>
#include <cstring>
#include <sqlite3.h>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/tsql/tsql_collation.h"
#include "platform/tsql/tsql_internal.h"
#include "platform/tsql/tsql_rules.h"

namespace ado::tsql::detail {

namespace {

bool IsDecimalLike(const SType& t) { return t.ty == Ty::Num || t.ty == Ty::Money || t.ty == Ty::Float; }

// The scale a decimal or money value is kept at.
int ScaleOf(const SType& t) { return t.ty == Ty::Money ? 4 : t.ty == Ty::Num ? t.scale : 0; }

// The code an exact decimal step (tsql_decadd and the like) takes: the
// operands' scales, the result's precision and scale, and whether it is
// money; "" where the result is no decimal or money.
std::string DecimalCode(int leftScale, int rightScale, const SType& result) {
    if (result.ty != Ty::Num && result.ty != Ty::Money) return "";
    const bool money = result.ty == Ty::Money;
    const int p = money ? 19 : result.prec > 0 ? result.prec : 18, s = ScaleOf(result);
    return std::to_string((money ? 100000000 : 0) + ((leftScale * 100 + rightScale) * 100 + p) * 100 + s);
}
std::string DecimalStepCode(const std::string& op, const SType& lt, const SType& rt) {
    return DecimalCode(ScaleOf(lt), ScaleOf(rt), ArithmeticType(op, lt, rt));
}

// Whether sql is one call as a whole of a function whose name begins with
// name ("tsql_dec"), its parenthesis closing at its end: the number of its
// arguments, or 0.
int OneCall(std::string_view sql, std::string_view name) {
    if (sql.size() <= name.size() || sql.substr(0, name.size()) != name || sql.back() != ')') return 0;
    size_t open = name.size();
    while (open < sql.size() && ((sql[open] >= 'a' && sql[open] <= 'z') || sql[open] == '_')) ++open;
    if (open == sql.size() || sql[open] != '(') return 0;
    int depth = 0, args = 1;
    for (size_t i = open; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {   // a quoted text or name (a doubled quote reads as two)
            i = sql.find(c, i + 1);
            if (i == std::string_view::npos) return 0;
        } else if (c == '(') {
            ++depth;
        } else if (c == ',' && depth == 1) {
            ++args;
        } else if (c == ')' && --depth == 0 && i + 1 != sql.size()) {
            return 0;
        }
    }
    return depth == 0 ? args : 0;
}

// The code of a step's SQL that is one tsql_decdiv call of three arguments
// as a whole, or -1.
int64_t WholeDecimalDivision(std::string_view sql) {
    if (OneCall(sql, "tsql_decdiv") != 3) return -1;
    const size_t comma = sql.rfind(", ");
    if (comma == std::string_view::npos) return -1;
    int64_t code = 0;
    const std::string_view digits = sql.substr(comma + 2, sql.size() - comma - 3);
    if (digits.empty() || digits.size() > 12) return -1;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        code = code * 10 + (c - '0');
    }
    return code;
}

// The SQL of l op r for the same operators, from the operands' types and the
// right one's SQL: the text before and after the left operand's SQL, or NULL
// for the whole. Each operand is written once, so a chain's text grows with
// its length.
// infix: SQLite's own operator (then before and after are empty).
struct Around {
    Around(std::string b = {}, std::string a = {}, std::string i = {}, bool n = false)
        : before(std::move(b)), after(std::move(a)), infix(std::move(i)), null(n) {}
    std::string before, after;
    std::string infix;
    bool null = false;
};
Around BinarySql(const std::string& op, const SType& lt, const std::string& rs, const SType& rt) {
    if (op == "+") {
        if (lt.ty == Ty::Text && rt.ty == Ty::Text) return {"", "", "||"};
        if (lt.ty == Ty::Null || rt.ty == Ty::Null) return {"", "", "", true};
    }
    // A text meeting a number is converted to the number's type first, and
    // fails as T-SQL fails where it is no number.
    if (IsArithmetic(op) && (lt.IsNumeric() || rt.IsNumeric()) && (lt.ty == Ty::Text || rt.ty == Ty::Text)) {
        const SType& number = lt.IsNumeric() ? lt : rt;
        const std::string open = "tsql_convert(" + QuoteText(number.name) + ", ", close = ", NULL, 'varchar')";
        if (lt.IsNumeric()) {
            const std::string conv = open + rs + close;
            const Around w = BinarySql(op, lt, conv, lt);
            if (!w.infix.empty()) return {"(", " " + w.infix + " " + conv + ")"};
            return w;
        }
        const Around w = BinarySql(op, rt, rs, rt);
        if (!w.infix.empty()) return {"(" + open, close + " " + w.infix + " " + rs + ")"};
        return {w.before + open, close + w.after};
    }
    if (IsArithmetic(op) && ((LongDecimal(lt) && rt.ty == Ty::Unknown) || (lt.ty == Ty::Unknown && LongDecimal(rt)))) {
        // Exact, the value of no known type read as it comes.
        const std::string code = DecimalCode(lt.ty == Ty::Unknown ? kOwnScale : ScaleOf(lt), rt.ty == Ty::Unknown ? kOwnScale : ScaleOf(rt),
                                             BinaryType(op, lt, rt));
        const char* fn = op == "+" ? "tsql_decadd(" : op == "-" ? "tsql_decsub(" : op == "*" ? "tsql_decmul("
                         : op == "/" ? "tsql_decdiv(" : "tsql_decmod(";
        return {fn, ", " + rs + ", " + code + ")"};
    }
    if (IsArithmetic(op) && IsExact(lt) && IsExact(rt)) {
        const std::string code = DecimalStepCode(op, lt, rt);
        if (!code.empty()) {
            const char* fn = op == "+" ? "tsql_decadd(" : op == "-" ? "tsql_decsub(" : op == "*" ? "tsql_decmul("
                             : op == "/" ? "tsql_decdiv(" : "tsql_decmod(";
            return {fn, ", " + rs + ", " + code + ")"};
        }
    }
    if ((op == "+" || op == "-") && lt.ty == Ty::DateTime && rt.IsNumeric() && rt.ty != Ty::Int && rt.ty != Ty::Bit) {
        // A number of days with a fraction: the whole days, then the rest of a day to the millisecond.
        const std::string days = op == "+" ? "(" + rs + ")" : "(-(" + rs + "))";
        return {"tsql_dateadd('millisecond', CAST(round((" + days + " - CAST(" + days + " AS INTEGER)) * 86400000) AS INTEGER), "
                "tsql_dateadd('day', CAST(" + days + " AS INTEGER), ",
                "))"};
    }
    if (op == "+") {
        if (lt.IsNumeric() && rt.IsNumeric()) return {"", "", "+"};
        if (lt.ty == Ty::DateTime && rt.IsNumeric()) return {"tsql_dateadd('day', " + rs + ", ", ")"};
        if (rt.ty == Ty::DateTime && lt.IsNumeric()) return {"tsql_dateadd('day', ", ", " + rs + ")"};
        return {"tsql_add(", ", " + rs + ")"};
    }
    if (op == "-" && lt.ty == Ty::DateTime && rt.IsNumeric()) return {"tsql_dateadd('day', -(" + rs + "), ", ")"};
    if ((op == "+" || op == "-") && lt.ty == Ty::DateTime && rt.ty == Ty::DateTime)
        return {"tsql_datearith(", ", " + rs + (op == "+" ? ", 1)" : ", -1)")};
    // Division and % fail on a divisor of zero. SQLite divides two integers as
    // integers, and a whole decimal is kept as one: T-SQL divides as integers
    // only when both operands are, and cuts an exact quotient at its scale.
    if (op == "/" || op == "%") {
        int kind = 3, scale = 0;
        if (lt.IsNumeric() && rt.IsNumeric()) {
            const SType t = ArithmeticType(op, lt, rt);
            if (lt.ty == Ty::Float || rt.ty == Ty::Float) kind = 1;
            else if (t.ty == Ty::Num || t.ty == Ty::Money) kind = 2, scale = t.ty == Ty::Money ? 4 : t.scale;
            else kind = 0, scale = op == "/" ? IntCode(t) : 0;   // the quotient's integer type
        }
        return {std::string(op == "/" ? "tsql_div(" : "tsql_mod("),
                ", " + rs + ", " + std::to_string(kind) + ", " + std::to_string(scale) + ")"};
    }
    if (op == "^") return {"tsql_bitxor(", ", " + rs + ")"};
    return {"", "", op};
}

// The values an integer expression can take, as far as its type or its
// literal tells. A step of integer arithmetic whose operands cannot take it
// past its type's range needs no check at run time.
struct Span {
    bool known = false;
    __int128 lo = 0, hi = 0;
};

Span TypeSpan(const SType& t) {
    Span s;
    if (t.ty == Ty::Bit) return {true, 0, 1};
    if (t.ty != Ty::Int) return s;
    const IntegerType& it = IntegerNamed(BaseName(t.name));
    return {true, it.lo, it.hi};
}

// Whether every value of s lies in range.
bool Inside(const Span& s, const Span& range) { return s.known && s.lo >= range.lo && s.hi <= range.hi; }

// l op r over spans (+, - and *); unknown past them.
Span StepSpan(const std::string& op, const Span& l, const Span& r) {
    if (!l.known || !r.known) return {};
    if (op == "+") return {true, l.lo + r.lo, l.hi + r.hi};
    if (op == "-") return {true, l.lo - r.hi, l.hi - r.lo};
    if (op == "*") {
        const __int128 a = l.lo * r.lo, b = l.lo * r.hi, c = l.hi * r.lo, d = l.hi * r.hi;
        return {true, std::min(std::min(a, b), std::min(c, d)), std::max(std::max(a, b), std::max(c, d))};
    }
    return {};
}

// A step of a chain as BinarySql writes it. T-SQL fails an integer +, - or *
// whose result is past its type's range at that step, so such a step is
// checked (tsql_int) unless span, the values of the chain so far, and the
// right operand's span keep it inside; span becomes the result's.
Around StepSql(const std::string& op, const SType& lt, const std::string& rs, const SType& rt, Span& span,
               const Span& rspan) {
    Around w = BinarySql(op, lt, rs, rt);
    const SType t = BinaryType(op, lt, rt);
    Span next;
    if (!w.null && t.ty == Ty::Int && (op == "+" || op == "-" || op == "*")) {
        const Span range = TypeSpan(t);
        next = StepSpan(op, span, rspan);
        if (!Inside(next, range)) {
            const std::string close = ", " + std::to_string(IntCode(t)) + ")";
            if (!w.infix.empty()) w = {"tsql_int(", " " + w.infix + " " + rs + close};
            else w = {"tsql_int(" + w.before, w.after + close};
            next = range;
        }
    }
    span = next;
    return w;
}

// SQLite's precedence level of an infix operator: a run of one level reads
// left to right without parentheses of its own.
int InfixLevel(const std::string& op) {
    if (op == "||") return 0;
    if (op == "*" || op == "/" || op == "%") return 1;
    if (op == "+" || op == "-") return 2;
    return 3;
}

struct ScopeTable {
    std::string alias;   // lower case: the alias, or the table's name
    std::string table;   // lower case table name, "" for a derived table
    const TableSchema* schema = nullptr;
    std::vector<std::pair<std::string, SType>> derived;
    bool isDerived = false;
    std::vector<std::string> exprs;   // APPLY: each derived column as the SQL that gives it
};

// Every scope gets a number never given again, so a translation remembered
// for a query in one scope is never taken for another scope.
uint64_t NextScopeSerial() {
    static thread_local uint64_t last = 0;
    return ++last;
}

struct Scope {
    Scope() = default;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    std::vector<ScopeTable> tables;
    const Scope* parent = nullptr;
    uint64_t serial = NextScopeSerial();
};

struct QueryOut {
    std::string sql;
    std::vector<std::pair<std::string, SType>> cols;   // names and types of the result columns
    std::vector<ColHint> hints;
};

}  // namespace

struct Translator::Impl {
    SchemaLookup schema;
    std::function<SType(const std::string&)> varType;
    std::vector<std::string> procs;
    TableSchema sysobjects, syscolumns;
    // Queries translated during one statement, by query, outer scope and
    // hints: a subquery's type and its text come from one translation.
    // (Inside a part split off, by that part too.)
    std::map<std::tuple<const Query*, uint64_t, uint64_t, bool>, QueryOut> emitted;
    std::map<const Query*, std::vector<std::pair<std::string, SType>>> queryCols;   // each query's columns, as first translated
    bool storing = false;      // the next spec's items are stored into columns of the given types
    bool exactItems = false;   // the next spec's decimal items are brought to their scale (SELECT INTO)

    Impl(SchemaLookup s, std::function<SType(const std::string&)> v, std::vector<std::string> p)
        : schema(std::move(s)), varType(std::move(v)), procs(std::move(p)) {
        auto col = [](TableSchema& t, const char* name, Ty ty, const char* decl) {
            ColumnSchema c;
            c.name = name;
            c.type = Simple(ty, decl);
            t.cols.push_back(c);
        };
        sysobjects.name = "sysobjects";
        col(sysobjects, "name", Ty::Text, "sysname");
        col(sysobjects, "id", Ty::Int, "int");
        col(sysobjects, "xtype", Ty::Text, "char(2)");
        col(sysobjects, "type", Ty::Text, "char(2)");
        col(sysobjects, "uid", Ty::Int, "smallint");
        col(sysobjects, "parent_obj", Ty::Int, "int");
        col(sysobjects, "status", Ty::Int, "int");
        col(sysobjects, "crdate", Ty::DateTime, "datetime");
        syscolumns.name = "syscolumns";
        col(syscolumns, "name", Ty::Text, "sysname");
        col(syscolumns, "id", Ty::Int, "int");
        col(syscolumns, "colid", Ty::Int, "smallint");
        col(syscolumns, "colorder", Ty::Int, "smallint");
        col(syscolumns, "xtype", Ty::Int, "tinyint");
        col(syscolumns, "xusertype", Ty::Int, "smallint");
        col(syscolumns, "length", Ty::Int, "smallint");
        col(syscolumns, "isnullable", Ty::Int, "int");
    }

    [[noreturn]] static void Fail(const std::string& msg, uint32_t pos) { throw SyntaxError(msg, pos); }

    const TableSchema* Lookup(const std::string& name) {
        std::string l = Lower(name);
        if (l == "sysobjects") return &sysobjects;
        if (l == "syscolumns") return &syscolumns;
        return schema ? schema(name) : nullptr;
    }

    // ------------------------------------------------------------ names
    static std::string TableName(const std::vector<std::string>& parts) { return parts.back(); }

    static bool IsTemp(const std::string& name) { return !name.empty() && name[0] == '#'; }

    std::string VirtualTable(const std::string& lower) {
        if (lower == "sysobjects") {
            std::string kinds =
                "CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' WHEN 'trigger' THEN 'TR' ELSE 'P' END";
            std::string src =
                "SELECT name, type FROM main.sqlite_schema WHERE type IN ('table','view','trigger') "
                "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' AND name NOT LIKE 'tsql!_view!_%' ESCAPE '!' "
                "AND name NOT LIKE 'tsql!_identity!_%' ESCAPE '!' AND name NOT LIKE 'tsql!_null!_%' ESCAPE '!'";
            for (const std::string& p : procs) src += " UNION ALL SELECT " + QuoteText(p) + ", 'procedure'";
            return "(SELECT name COLLATE Chinese_PRC_CI_AS AS name, tsql_object_id(name) AS id, " + kinds + " AS xtype, " +
                   kinds + " AS type, 1 AS uid, 0 AS parent_obj, 0 AS status, NULL AS crdate FROM (" + src + "))";
        }
        return "(SELECT p.name COLLATE Chinese_PRC_CI_AS AS name, tsql_object_id(m.name) AS id, p.cid + 1 AS colid, "
               "p.cid + 1 AS colorder, tsql_xtype(p.type) AS xtype, tsql_xtype(p.type) AS xusertype, "
               "tsql_collength(p.type) AS length, CASE WHEN p.\"notnull\" THEN 0 ELSE 1 END AS isnullable "
               "FROM main.sqlite_schema AS m JOIN pragma_table_info(m.name) AS p "
               "WHERE m.type IN ('table','view') AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!')";
    }

    static std::string InfoSchemaSql(const std::string& view) {
        const std::string objects =
            "FROM main.sqlite_schema AS m WHERE m.name NOT LIKE 'sqlite!_%' ESCAPE '!' AND m.type ";
        const std::string head = "SELECT 'main' AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE Chinese_PRC_CI_AS AS TABLE_NAME";
        if (view == "tables")
            return "(" + head + ", CASE m.type WHEN 'view' THEN 'VIEW' ELSE 'BASE TABLE' END AS TABLE_TYPE " + objects +
                   "IN ('table','view'))";
        if (view == "views")
            return "(" + head + ", m.sql AS VIEW_DEFINITION, 'NONE' AS CHECK_OPTION, 'NO' AS IS_UPDATABLE " +
                   objects + "= 'view')";
        return "(" + head +
               ", p.name COLLATE Chinese_PRC_CI_AS AS COLUMN_NAME, p.cid + 1 AS ORDINAL_POSITION, p.dflt_value AS COLUMN_DEFAULT, "
               "CASE WHEN p.\"notnull\" THEN 'NO' ELSE 'YES' END AS IS_NULLABLE, tsql_typeinfo(p.type, 0) AS DATA_TYPE, "
               "tsql_typeinfo(p.type, 1) AS CHARACTER_MAXIMUM_LENGTH, tsql_typeinfo(p.type, 2) AS CHARACTER_OCTET_LENGTH, "
               "tsql_typeinfo(p.type, 3) AS NUMERIC_PRECISION, tsql_typeinfo(p.type, 4) AS NUMERIC_PRECISION_RADIX, "
               "tsql_typeinfo(p.type, 5) AS NUMERIC_SCALE, tsql_typeinfo(p.type, 6) AS DATETIME_PRECISION "
               "FROM main.sqlite_schema AS m JOIN pragma_table_info(m.name) AS p "
               "WHERE m.type IN ('table','view') AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!')";
    }

    std::string SysCatalogSql(const std::string& view) const {
        if (view == "columns")
            return "(SELECT tsql_object_id(m.name) AS object_id, p.name COLLATE Chinese_PRC_CI_AS AS name, p.cid + 1 AS column_id, "
                   "tsql_xtype(p.type) AS system_type_id, tsql_xtype(p.type) AS user_type_id, "
                   "tsql_collength(p.type) AS max_length, ifnull(tsql_typeinfo(p.type, 3), 0) AS precision, "
                   "ifnull(tsql_typeinfo(p.type, 5), 0) AS scale, "
                   "CASE WHEN p.\"notnull\" OR p.pk > 0 THEN 0 ELSE 1 END AS is_nullable, "
                   "CASE WHEN p.pk = 1 AND m.sql LIKE '%AUTOINCREMENT%' THEN 1 ELSE 0 END AS is_identity, 0 AS is_computed, "
                   "0 AS default_object_id FROM main.sqlite_schema AS m JOIN pragma_table_info(m.name) AS p "
                   "WHERE m.type IN ('table','view') AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!')";
        if (view == "schemas")
            return "(SELECT 'dbo' COLLATE Chinese_PRC_CI_AS AS name, 1 AS schema_id, 1 AS principal_id UNION ALL "
                   "SELECT 'guest', 2, 2 UNION ALL SELECT 'INFORMATION_SCHEMA', 3, 3 UNION ALL SELECT 'sys', 4, 4)";
        if (view == "indexes")
            return "(SELECT tsql_object_id(m.tbl_name) AS object_id, m.name COLLATE Chinese_PRC_CI_AS AS name, "
                   "m.rowid + 1 AS index_id, 2 AS type, 'NONCLUSTERED' AS type_desc, "
                   "CASE WHEN m.sql LIKE 'CREATE UNIQUE%' THEN 1 ELSE 0 END AS is_unique, 0 AS is_primary_key, "
                   "0 AS is_unique_constraint FROM main.sqlite_schema AS m WHERE m.type = 'index' AND m.sql IS NOT NULL)";
        std::string src =
            "SELECT name, type, tbl_name FROM main.sqlite_schema WHERE type IN ('table','view','trigger') "
            "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' AND name NOT LIKE 'tsql!_view!_%' ESCAPE '!' "
                "AND name NOT LIKE 'tsql!_identity!_%' ESCAPE '!' AND name NOT LIKE 'tsql!_null!_%' ESCAPE '!'";
        for (const std::string& p : procs) src += " UNION ALL SELECT " + QuoteText(p) + ", 'procedure', NULL";
        const std::string which = view == "tables" ? " WHERE type = 'table'"
                                  : view == "views" ? " WHERE type = 'view'"
                                  : view == "procedures" ? " WHERE type = 'procedure'" : "";
        return "(SELECT name COLLATE Chinese_PRC_CI_AS AS name, tsql_object_id(name) AS object_id, NULL AS principal_id, "
               "1 AS schema_id, CASE type WHEN 'trigger' THEN tsql_object_id(tbl_name) ELSE 0 END AS parent_object_id, "
               "CASE type WHEN 'table' THEN 'U ' WHEN 'view' THEN 'V ' WHEN 'trigger' THEN 'TR' ELSE 'P ' END AS type, "
               "CASE type WHEN 'table' THEN 'USER_TABLE' WHEN 'view' THEN 'VIEW' WHEN 'trigger' THEN 'SQL_TRIGGER' "
               "ELSE 'SQL_STORED_PROCEDURE' END AS type_desc, NULL AS create_date, NULL AS modify_date, "
               "0 AS is_ms_shipped, 0 AS is_published, 0 AS is_schema_published FROM (" + src + ")" + which + ")";
    }

    static std::string VarName(const std::string& lowerName, uint32_t pos) {
        std::string n = VarParamName(lowerName);
        if (n.empty()) Fail("The variable " + lowerName + " is not supported.", pos);
        return n;
    }

    // ------------------------------------------------------------ types
    const ColumnSchema* FindIn(const ScopeTable& t, const std::string& col, SType* type) const {
        if (t.isDerived) {
            for (const auto& c : t.derived) {
                if (IEquals(c.first, col)) {
                    if (type) *type = c.second;
                    static ColumnSchema dummy;
                    return &dummy;
                }
            }
            return nullptr;
        }
        if (!t.schema) return nullptr;
        const ColumnSchema* c = t.schema->Find(col);
        if (c && type) *type = c->type;
        return c;
    }

    // The scope whose tables column e is looked up in: the innermost with
    // its qualifier, or with a table that has it or may have it (one of an
    // unknown schema); nullptr for none.
    const Scope* ColumnScope(const Expr& e, const Scope& sc) const {
        const std::string& col = e.parts.back();
        const std::string q = e.parts.size() >= 2 ? Lower(e.parts[e.parts.size() - 2]) : std::string();
        for (const Scope* s = &sc; s; s = s->parent) {
            for (const ScopeTable& t : s->tables) {
                if (!q.empty() ? t.alias == q : (FindIn(t, col, nullptr) || (!t.isDerived && !t.schema)))
                    return s;
            }
        }
        return nullptr;
    }
    // The column e names, its type into *type; nullptr where it is unknown or ambiguous.
    const ColumnSchema* FindColumn(const Expr& e, const Scope& sc, SType* type) const {
        const Scope* s = ColumnScope(e, sc);
        if (!s) return nullptr;
        const std::string& col = e.parts.back();
        if (e.parts.size() >= 2) {
            const std::string q = Lower(e.parts[e.parts.size() - 2]);
            for (const ScopeTable& t : s->tables)
                if (t.alias == q) return FindIn(t, col, type);
        }
        const ColumnSchema* found = nullptr;
        SType foundType;
        int hits = 0;
        for (const ScopeTable& t : s->tables) {
            SType ty;
            if (const ColumnSchema* c = FindIn(t, col, &ty)) {
                ++hits;
                found = c;
                foundType = ty;
            } else if (!t.isDerived && !t.schema) {
                return nullptr;   // an unknown table may have it too
            }
        }
        if (hits != 1) return nullptr;
        if (type) *type = foundType;
        return found;
    }
    SType ColumnType(const Expr& e, const Scope& sc) const {
        SType t;
        return FindColumn(e, sc, &t) ? t : SType{};
    }

    SType TypeOf(const Expr& e, const Scope& sc) {
        switch (e.k) {
        case EK::Null: return Simple(Ty::Null, "");
        case EK::Num: return LiteralType(e.s);
        case EK::Str: {
            SType t = Simple(Ty::Text, e.neg ? "nvarchar" : "varchar");
            t.len = std::max(1, int(CharCount(e.s)));
            return t;
        }
        case EK::Var:
            if (e.s == "@@rowcount" || e.s == "@@trancount" || e.s == "@@error" || e.s == "@@datefirst")
                return Simple(Ty::Int, "int");
            if (e.s == "@@identity") return IdentityValueType();
            if (e.s == "@@language") return Simple(Ty::Text, "nvarchar(128)");
            return varType ? varType(e.s) : SType{};
        case EK::Column: return ColumnType(e, sc);
        case EK::Unary:
            if (e.s == "NOT") return Simple(Ty::Bit, "bit");
            return TypeOf(e.a[0], sc);
        case EK::Binary: {
            if (IsLogical(e.s) || IsComparison(e.s)) return Simple(Ty::Bit, "bit");
            SType t = TypeOf(e.a[0], sc);
            for (size_t i = 1; i < e.a.size(); ++i) t = BinaryType(OpBefore(e, i), t, TypeOf(e.a[i], sc));
            return t;
        }
        case EK::Func: return FuncType(e, sc);
        case EK::Cast: return e.castTo;
        case EK::Case: return ResultType(CaseResults(e), sc);
        case EK::Subquery: {
            // Its type from its first translation, in whatever part: a query
            // nested in parts split off is not translated again for it.
            auto known = queryCols.find(e.q.get());
            if (known != queryCols.end()) return known->second.empty() ? SType{} : known->second[0].second;
            struct Aside {
                std::vector<HoistFrame>& frames;
                std::vector<HoistFrame> kept;
                explicit Aside(std::vector<HoistFrame>& f) : frames(f), kept(std::move(f)) { frames.clear(); }
                ~Aside() { frames = std::move(kept); }
            } aside(frames);
            QueryOut out = EmitQuery(*e.q, &sc, false);
            if (!out.cols.empty()) return out.cols[0].second;
            return SType{};
        }
        case EK::Collate: return TypeOf(e.a[0], sc);
        case EK::Exists:
        case EK::In:
        case EK::Between:
        case EK::Like:
        case EK::IsNull: return Simple(Ty::Bit, "bit");
        default: return SType{};
        }
    }

    // The result expressions of a CASE: every THEN and the ELSE.
    static std::vector<const Expr*> CaseResults(const Expr& e) {
        std::vector<const Expr*> out;
        const size_t whenEnd = e.a.size() - (e.hasElse ? 1 : 0);
        for (size_t i = (e.hasOperand ? 1 : 0) + 1; i < whenEnd; i += 2) out.push_back(&e.a[i]);
        if (e.hasElse) out.push_back(&e.a.back());
        return out;
    }

    // The result expressions of COALESCE, IIF and CHOOSE.
    static std::vector<const Expr*> FuncResults(const Expr& e) {
        std::vector<const Expr*> out;
        for (size_t i = e.s == "COALESCE" ? 0 : 1; i < e.a.size(); ++i) out.push_back(&e.a[i]);
        return out;
    }

    SType ResultType(const std::vector<const Expr*>& results, const Scope& sc) {
        if (results.empty()) return SType{};
        SType t = Simple(Ty::Null, "");
        for (const Expr* r : results) t = Dominant(t, TypeOf(*r, sc));
        return t;
    }

    // A result expression's SQL as a value of the whole's type: a text
    // becomes a number or a date-time as T-SQL converts it (failing as T-SQL
    // fails when it is none), a number becomes a date-time or a narrower
    // integer; numbers among numbers are left to SQLite.
    std::string ResultSql(const Expr& r, const SType& to, const Scope& sc) {
        std::string sql = E(r, sc);
        return r.k == EK::Null ? sql : Converted(std::move(sql), r, TypeOf(r, sc), to);
    }
    // The same for a result already translated to sql, of type from.
    std::string Converted(std::string sql, const Expr& r, const SType& from, const SType& to) {
        if (from.ty == Ty::Num && to.ty == Ty::Num && from.scale > to.scale)   // rounded to fewer places
            return "tsql_convert(" + QuoteText(to.name) + ", " + sql + ", NULL, " + QuoteText(TypeTag(from)) + ")";
        if (from.ty == Ty::Unknown || from.ty == Ty::Null || from.ty == to.ty) return sql;
        if (to.ty == Ty::Float && Long(from)) return "tsql_decfloat(" + sql + ")";
        const bool toInteger = to.ty == Ty::Int || to.ty == Ty::Bit;
        if (to.ty == Ty::DateTime && r.k == EK::Str) {
            DateParts p;
            if (ParseDate(r.s, p)) return QuoteText(FormatDate(p));
        }
        if ((from.ty == Ty::Text && to.IsNumeric()) || (to.ty == Ty::DateTime && from.ty != Ty::Binary) ||
            (toInteger && IsDecimalLike(from)))
            return "tsql_convert(" + QuoteText(to.name) + ", " + sql + ", NULL, " + QuoteText(TypeTag(from)) + ")";
        return sql;
    }

    SType FuncType(const Expr& e, const Scope& sc) {
        const std::string& n = e.s;
        if (n == "ROW_NUMBER" || n == "RANK" || n == "DENSE_RANK" || n == "NTILE") return Simple(Ty::Int, "bigint");
        if (n == "PERCENT_RANK" || n == "CUME_DIST") return Simple(Ty::Float, "float");
        if ((n == "LAG" || n == "LEAD" || n == "FIRST_VALUE" || n == "LAST_VALUE") && !e.a.empty())
            return TypeOf(e.a[0], sc);
        if (SType t; MoreFuncType(e, t)) return t;
        if (n == "ERROR_MESSAGE" || n == "ERROR_PROCEDURE") return Simple(Ty::Text, "nvarchar(4000)");
        if (n == "OBJECT_NAME" || n == "COL_NAME" || n == "SCHEMA_NAME" || n == "OBJECT_SCHEMA_NAME") {
            SType t = Simple(Ty::Text, "nvarchar(128)");
            t.len = 128;
            return t;
        }
        if (n == "SCHEMA_ID") return Simple(Ty::Int, "int");
        if (n == "SCOPE_IDENTITY") return IdentityValueType();
        if (n == "DATEDIFF_BIG" || n == "COUNT_BIG") return Simple(Ty::Int, "bigint");
        static const char* const ints[] = {"XACT_STATE", "ERROR_NUMBER", "ERROR_SEVERITY", "ERROR_STATE", "ERROR_LINE", "LEN", "CHARINDEX", "DATEDIFF", "DATEPART", "YEAR", "MONTH", "DAY",
                                           "COUNT", "COUNT_BIG", "ISNUMERIC", "ISDATE", "OBJECT_ID",
                                           "OBJECTPROPERTY", "DATALENGTH", "PATINDEX", "ASCII", "UNICODE"};
        for (const char* f : ints)
            if (n == f) return Simple(Ty::Int, "int");
        static const char* const texts[] = {"LEFT", "RIGHT", "SUBSTRING", "UPPER", "LOWER", "LTRIM", "RTRIM",
                                            "REPLACE", "REPLICATE", "SPACE", "STR", "DATENAME", "CHAR", "NCHAR",
                                            "REVERSE", "TRIM"};
        for (const char* f : texts)
            if (n == f) return Simple(Ty::Text, "varchar");
        if (n == "GETDATE" || n == "GETUTCDATE" || n == "DATEADD") return Simple(Ty::DateTime, "datetime");
        if (n == "COALESCE" || n == "IIF" || n == "CHOOSE") return ResultType(FuncResults(e), sc);
        if (n == "ISNULL" && e.a.size() == 2) {
            // The first argument's type; an untyped NULL there takes the second's.
            SType t = TypeOf(e.a[0], sc);
            return t.ty == Ty::Null ? TypeOf(e.a[1], sc) : t;
        }
        if (n == "NULLIF" && !e.a.empty()) return TypeOf(e.a[0], sc);
        if ((n == "MAX" || n == "MIN") && e.a.size() == 1) return TypeOf(e.a[0], sc);
        if (SType t; (e.a.size() == 1 || (!e.a.empty() && n != "SUM" && n != "AVG")) &&
                     NumberFunctionType(n, TypeOf(e.a[0], sc), t))
            return t;
        if (n == "SQRT" || n == "EXP" || n == "LOG" || n == "LOG10" || n == "RAND" || n == "PI")
            return Simple(Ty::Float, "float");
        return SType{};
    }

    // ------------------------------------------------------------ expressions
    static std::string DatePartName(const Expr& a) {
        std::string w;
        if (a.k == EK::Column && a.parts.size() == 1) w = Lower(a.parts[0]);
        else if (a.k == EK::Str) w = Lower(a.s);
        static const std::pair<const char*, const char*> map[] = {
            {"year", "year"}, {"yy", "year"}, {"yyyy", "year"}, {"quarter", "quarter"}, {"qq", "quarter"},
            {"q", "quarter"}, {"month", "month"}, {"mm", "month"}, {"m", "month"}, {"dayofyear", "dayofyear"},
            {"dy", "dayofyear"}, {"y", "dayofyear"}, {"day", "day"}, {"dd", "day"}, {"d", "day"},
            {"week", "week"}, {"wk", "week"}, {"ww", "week"}, {"weekday", "weekday"}, {"dw", "weekday"},
            {"w", "weekday"}, {"hour", "hour"}, {"hh", "hour"}, {"minute", "minute"}, {"mi", "minute"},
            {"n", "minute"}, {"second", "second"}, {"ss", "second"}, {"s", "second"},
            {"millisecond", "millisecond"}, {"ms", "millisecond"}, {"microsecond", "microsecond"},
            {"mcs", "microsecond"}, {"nanosecond", "nanosecond"}, {"ns", "nanosecond"}, {"iso_week", "iso_week"},
            {"isowk", "iso_week"}, {"isoww", "iso_week"}};
        for (const auto& m : map)
            if (w == m.first) return m.second;
        Fail("Invalid date part '" + w + "'.", a.pos);
    }

    // A value that meets a date-time: date literals become "YYYY-MM-DD HH:MM:SS",
    // other non-date values are normalised at run time.
    std::string DateSide(const Expr& e, const SType& t, const std::string& sql) {
        if (e.k == EK::Str) {
            DateParts p;
            if (ParseDate(e.s, p)) return QuoteText(FormatDate(p));
            // Converted as T-SQL converts it: a blank text is 1900-01-01, any other fails.
            return "tsql_dt(" + sql + ")";
        }
        if (t.ty == Ty::DateTime || t.ty == Ty::Null || e.k == EK::Null) return sql;
        // A number meeting a date-time is that many days after 1900-01-01.
        if (t.IsNumeric()) return "tsql_convert('datetime', " + sql + ", NULL, " + QuoteText(TypeTag(t)) + ")";
        return "tsql_dt(" + sql + ")";
    }

    std::string Compare(const Expr& l, const std::string& op, const Expr& r, const Scope& sc) {
        SType lt = TypeOf(l, sc), rt = TypeOf(r, sc);
        std::string ls = Exact(l, lt, E(l, sc)), rs = Exact(r, rt, E(r, sc));
        // A decimal that may pass 15 digits is compared exactly, also with a
        // parameter, whose type is known only when it comes.
        if ((IsExact(lt) || Unknown(l, lt)) && (IsExact(rt) || Unknown(r, rt)) && (Long(lt) || Long(rt)))
            return "(tsql_deccmp(" + ls + ", " + rs + ", " + std::to_string(CmpScale(l, lt) * 100 + CmpScale(r, rt)) +
                   ") " + op + " 0)";
        if (lt.IsNumeric() && rt.ty == Ty::Text) {
            rs = AsNumber(r, rs, lt);
        } else if (rt.IsNumeric() && lt.ty == Ty::Text) {
            ls = AsNumber(l, ls, rt);
        } else if (lt.ty == Ty::DateTime && rt.ty != Ty::DateTime) {
            rs = DateSide(r, rt, rs);
        } else if (rt.ty == Ty::DateTime && lt.ty != Ty::DateTime) {
            ls = DateSide(l, lt, ls);
        } else if (l.k == EK::Collate || r.k == EK::Collate) {
            // A COLLATE clause decides.
        } else if (IsStrLit(r) && !lt.IsNumeric()) {
            rs += " COLLATE Chinese_PRC_CI_AS";
        } else if (IsStrLit(l) && !rt.IsNumeric()) {
            ls += " COLLATE Chinese_PRC_CI_AS";
        } else if (lt.ty == Ty::Text && rt.ty == Ty::Text && l.k != EK::Column && r.k != EK::Column) {
            ls = "(" + ls + " COLLATE Chinese_PRC_CI_AS)";
        }
        return "(" + ls + " " + op + " " + rs + ")";
    }

    // AND/OR chains are grouped in halves: the same truth, and SQLite's
    // expression depth stays the logarithm of the chain's length.
    std::string Logical(const Expr& e, size_t from, size_t to, const Scope& sc) {
        if (to - from == 1) return E(e.a[from], sc);
        size_t mid = from + (to - from) / 2;
        return "(" + Logical(e, from, mid, sc) + " " + e.s + " " + Logical(e, mid, to, sc) + ")";
    }

    // ------------------------------------------------------------ deep conditions
    // SQLite's parser takes only so many open parentheses, fewer than T-SQL
    // takes nested AND/OR. A condition whose rows are kept only where it is
    // true (WHERE, HAVING, ON, IF, WHILE) needs only to tell true from not
    // true, and that is a function of whether each of its parts is true: a
    // deep one is written as one flat CASE that walks down its deepest branch.
    static constexpr int kFlatDepth = 12;

    static int Depth(const Expr& e) {
        int d = 0;
        for (const Expr& a : e.a) d = std::max(d, Depth(a));
        return d + 1;
    }
    static bool IsNot(const Expr& e) { return e.k == EK::Unary && e.s == "NOT" && !e.a.empty(); }
    static bool IsAndOr(const Expr& e) { return e.k == EK::Binary && IsLogical(e.s) && !e.a.empty(); }

    std::string Cond(const Expr& e, const Scope& sc) {
        if ((!IsAndOr(e) && !IsNot(e)) || Depth(e) <= kFlatDepth) return E(e, sc);
        return Flat(e, true, sc);
    }
    // 1 where e is true (holds false), else 0: a 0/1 value in every case.
    std::string Test(const Expr& e, bool holds, const Scope& sc) {
        if ((IsAndOr(e) || IsNot(e)) && Depth(e) > kFlatDepth) return Flat(e, holds, sc);
        return std::string("coalesce(") + (holds ? "" : "NOT ") + E(e, sc) + ", 0)";
    }
    std::string Flat(const Expr& top, bool holds, const Scope& sc) {
        std::string out = "(CASE";
        const Expr* e = &top;
        for (;;) {
            if (IsNot(*e)) {
                holds = !holds;
                e = &e->a[0];
                continue;
            }
            if (!IsAndOr(*e)) break;
            // AND must hold for every operand, OR for one; for falsity the other way round.
            const bool every = (e->s == "AND") == holds;
            size_t deepest = 0;
            int most = -1;
            for (size_t i = 0; i < e->a.size(); ++i) {
                const int d = Depth(e->a[i]);
                if (d > most) {
                    most = d;
                    deepest = i;
                }
            }
            for (size_t i = 0; i < e->a.size(); ++i) {
                if (i == deepest) continue;
                const std::string t = Test(e->a[i], holds, sc);
                out += every ? " WHEN NOT " + t + " THEN 0" : " WHEN " + t + " THEN 1";
            }
            e = &e->a[deepest];
        }
        return out + " ELSE " + Test(*e, holds, sc) + " END)";
    }

    // The values an operand can take where it is an integer (see Span).
    Span SpanOf(const Expr& e, const Scope& sc) {
        if (e.k == EK::Unary && e.s == "+") return SpanOf(e.a[0], sc);
        if (e.k == EK::Unary && e.s == "-") {
            const Span s = SpanOf(e.a[0], sc);
            return s.known ? Span{true, -s.hi, -s.lo} : s;
        }
        const SType t = TypeOf(e, sc);
        if (e.k == EK::Num && t.ty == Ty::Int) {
            const __int128 v = std::strtoll(e.s.c_str(), nullptr, 10);
            return {true, v, v};
        }
        if (e.k == EK::Binary && t.ty == Ty::Int && !IsLogical(e.s) && !IsComparison(e.s)) {
            // Step by step as the chain is written: a checked step ends in its type's range.
            SType lt = TypeOf(e.a[0], sc);
            Span span = SpanOf(e.a[0], sc);
            for (size_t i = 1; i < e.a.size(); ++i) {
                const std::string& op = OpBefore(e, i);
                const SType rt = TypeOf(e.a[i], sc), st = BinaryType(op, lt, rt);
                const Span range = TypeSpan(st), next = StepSpan(op, span, SpanOf(e.a[i], sc));
                span = Inside(next, range) ? next : range;
                lt = st;
            }
            return span;
        }
        return TypeSpan(t);
    }

    // A chain of arithmetic operators, folded left to right as T-SQL reads it:
    // operands [from, to) of e onto `first` (typed lt, which becomes the
    // whole's type); sql(i) is operand i's text. The text around the first
    // operand grows on both sides, step by step. Operators SQLite reads alike
    // follow each other inside one pair of parentheses: SQLite's parser takes
    // only so many open ones.
    template <class OperandSql>
    std::string FoldChain(const Expr& e, size_t from, size_t to, std::string first, SType& lt, OperandSql sql,
                          const Scope& sc, Span span = {}) {
        std::string after;
        std::vector<std::string> before;   // innermost first
        int run = -1;                      // level of the open run of infix operators
        auto closeRun = [&] {
            if (run >= 0) after += ")";
            run = -1;
        };
        for (size_t i = from; i < to; ++i) {
            const std::string& op = OpBefore(e, i);
            SType rt = TypeOf(e.a[i], sc);
            const std::string rs = sql(i);
            Around w = StepSql(op, lt, rs, rt, span, SpanOf(e.a[i], sc));
            if (w.null) {
                first = "NULL";
                before.clear();
                after.clear();
                run = -1;
            } else if (!w.infix.empty()) {
                if (run != InfixLevel(w.infix)) {
                    closeRun();
                    before.emplace_back("(");
                    run = InfixLevel(w.infix);
                }
                after += " " + w.infix + " " + rs;
            } else {
                closeRun();
                before.push_back(std::move(w.before));
                after += w.after;
            }
            lt = BinaryType(op, lt, rt);
        }
        closeRun();
        std::string out;
        for (auto it = before.rbegin(); it != before.rend(); ++it) out += *it;
        return out + first + after;
    }

    // SQLite takes expressions 1,000 levels deep (each operator is one) and
    // nested calls and parentheses only about a hundred deep (each operator
    // written as a call is one, each change of infix level a parenthesis).
    // A chain past that goes in pieces: the first written as it stands, each
    // further one a step over the value so far (?1) and its own operands
    // (?2 ...), joined by MATCH, which SQLite reads left to right without
    // nesting (see tsql_pack). A piece still too nested is written in pieces
    // again inside its step. The operators keep their order and meaning.
    static constexpr size_t kPieceOperators = 120;   // operands of a step: under SQLite's 127 arguments
    static constexpr int kPieceNesting = 45;         // a call counts 3, a parenthesis 1
    using OperandSql = std::function<std::string(size_t)>;

    // How deep the native text of operator i, applied to a value of type lt,
    // nests; run is the infix level open before it.
    int NestingOf(const Expr& e, size_t i, const SType& lt, int& run, const Scope& sc) {
        Span unknown;   // a step that may be checked counts as checked
        Around w = StepSql(OpBefore(e, i), lt, "", TypeOf(e.a[i], sc), unknown, Span{});
        if (w.null) {
            run = -1;
            return 0;
        }
        if (w.infix.empty()) {
            run = -1;
            return 3;
        }
        const int level = InfixLevel(w.infix);
        if (level == run) return 0;
        run = level;
        return 1;
    }

    std::string Pieces(const Expr& e, size_t from, size_t to, std::string acc, SType& lt, const OperandSql& sql,
                       const Scope& sc, Span span = {}) {
        // Where the operators' nesting passes the limit, [from, to) is cut.
        std::vector<size_t> cuts;
        {
            SType t = lt;
            int run = -1, nesting = 0;
            size_t start = from;
            for (size_t i = from; i < to; ++i) {
                const int n = NestingOf(e, i, t, run, sc);
                if (i > start && (i - start >= kPieceOperators || nesting + n > kPieceNesting)) {
                    cuts.push_back(i);
                    start = i;
                    run = -1;
                    nesting = NestingOf(e, i, t, run, sc);
                } else {
                    nesting += n;
                }
                t = BinaryType(OpBefore(e, i), t, TypeOf(e.a[i], sc));
            }
        }
        if (cuts.empty()) return FoldChain(e, from, to, std::move(acc), lt, sql, sc, span);
        // Longer than one step takes: steps of kPieceOperators, each cut again inside.
        if (to - from > kPieceOperators) {
            cuts.clear();
            for (size_t i = from + kPieceOperators; i < to; i += kPieceOperators) cuts.push_back(i);
        }
        cuts.push_back(to);
        std::string first = Pieces(e, from, cuts[0], std::move(acc), lt, sql, sc, span), steps;
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const size_t a = cuts[k], b = cuts[k + 1];
            std::string pack;
            for (size_t i = a; i < b; ++i) pack += (i > a ? ", " : "") + sql(i);
            const OperandSql param = [a](size_t i) { return "?" + std::to_string(i - a + 2); };
            steps += " MATCH tsql_pack(" + pack + ") ESCAPE " +
                     QuoteText("SELECT " + Pieces(e, a, b, "?1", lt, param, sc));
        }
        return "((" + first + ")" + steps + ")";
    }

    std::string Arithmetic(const Expr& e, const Scope& sc) {
        // Past the last NULL operand, what came before counts for nothing.
        size_t from = 1;
        std::string first;
        SType lt = TypeOf(e.a[0], sc);
        {
            SType t = lt;
            for (size_t i = 1; i < e.a.size(); ++i) {
                SType rt = TypeOf(e.a[i], sc);
                if (BinarySql(OpBefore(e, i), t, "", rt).null) {
                    from = i + 1;
                    first = "NULL";
                    lt = BinaryType(OpBefore(e, i), t, rt);
                }
                t = BinaryType(OpBefore(e, i), t, rt);
            }
        }
        // A chain summed by a float SUM or AVG: so are its operands.
        const bool summed = &e == summedChain;
        auto operand = [&](size_t i) { return summed ? SummedArg(e.a[i], sc) : E(e.a[i], sc); };
        Span span;
        if (first.empty()) {
            first = operand(0);
            span = SpanOf(e.a[0], sc);
        }
        std::string sql = Pieces(e, from, e.a.size(), std::move(first), lt, operand, sc, span);
        // Float +, - and * past float's range fail as T-SQL fails (a double
        // gives infinity); checked once on the chain's value, or on the SUM or
        // AVG it is summed by (an infinity carries into the total).
        if (!summed && IsFloat(TypeOf(e, sc))) {
            for (size_t i = 1; i < e.a.size(); ++i) {
                const std::string& op = OpBefore(e, i);
                if (op == "+" || op == "-" || op == "*") return "tsql_float(" + sql + ")";
            }
        }
        return sql;
    }
    // The argument of a float SUM or AVG being written, whose total is checked.
    const Expr* summedChain = nullptr;
    std::string SummedArg(const Expr& arg, const Scope& sc) {
        const Expr* outer = std::exchange(summedChain, &arg);
        std::string sql;
        try {
            sql = E(arg, sc);
        } catch (...) {
            summedChain = outer;
            throw;
        }
        summedChain = outer;
        return sql;
    }
    // A float (not a real): its arithmetic and SUM and AVG are checked against its range.
    static bool IsFloat(const SType& t) { return t.ty == Ty::Float && !IsBase(t.name, "real"); }

    // ------------------------------------------------------------ deep integer arithmetic
    // SQLite's parser reads fewer nested parentheses than T-SQL takes. Integer
    // arithmetic (+, -, * and negation) nested deeper than kCalcDepth is
    // written as one call, tsql_calc(program, value, ...), that works it out
    // as T-SQL does: from the innermost step out, each step checked against
    // its type's range. The program is postfix: 'v' takes the next value, an
    // operator and its type's size in bytes ('+4') a step, 'n4' a negation.
    static constexpr int kCalcDepth = 8;
    static bool IsStep(const Expr& e) {
        if (e.k == EK::Unary) return e.s == "-" || e.s == "+";
        if (e.k != EK::Binary || IsLogical(e.s) || IsComparison(e.s)) return false;
        for (size_t i = 1; i < e.a.size(); ++i) {
            const std::string& op = OpBefore(e, i);
            if (op != "+" && op != "-" && op != "*") return false;
        }
        return true;
    }
    static int ArithmeticDepth(const Expr& e) {
        if (!IsStep(e)) return 0;
        int d = 0;
        for (const Expr& a : e.a) d = std::max(d, ArithmeticDepth(a));
        return d + 1;
    }
    // The program of e into prog, its values' SQL into values; its type, or
    // Unknown where it is no integer arithmetic.
    SType CalcProgram(const Expr& e, const Scope& sc, std::string& prog, std::vector<std::string>& values) {
        if (!IsStep(e)) {
            const SType t = TypeOf(e, sc);
            if (t.ty != Ty::Int && t.ty != Ty::Bit) return SType{};
            prog += 'v';
            values.push_back(E(e, sc));
            return t;
        }
        if (e.k == EK::Unary) {
            SType t = CalcProgram(e.a[0], sc, prog, values);
            if (t.ty == Ty::Bit) t = Simple(Ty::Int, "int");
            if (t.ty != Ty::Int) return SType{};
            if (e.s == "-") prog += "n" + std::to_string(IntCode(t));
            return t;
        }
        SType t = CalcProgram(e.a[0], sc, prog, values);
        for (size_t i = 1; i < e.a.size() && t.ty != Ty::Unknown; ++i) {
            const SType r = CalcProgram(e.a[i], sc, prog, values);
            if (r.ty == Ty::Unknown) return SType{};
            t = BinaryType(OpBefore(e, i), t, r);
            if (t.ty != Ty::Int) return SType{};
            prog += OpBefore(e, i) + std::to_string(IntCode(t));
        }
        return t;
    }
    std::string DeepIntegers(const Expr& e, const Scope& sc) {
        std::string prog;
        std::vector<std::string> values;
        if (CalcProgram(e, sc, prog, values).ty != Ty::Int || values.size() > 100) return "";
        std::string out = "tsql_calc('" + prog + "'";
        for (const std::string& v : values) out += ", " + v;
        return out + ")";
    }

    // A decimal or money computed in doubles by arithmetic, brought to its
    // scale where its value is compared or kept, as T-SQL holds it (SUM and
    // AVG are brought to theirs where they are computed).
    static bool Computed(const Expr& e) {
        if (e.k == EK::Binary) return !IsLogical(e.s) && !IsComparison(e.s);
        if (e.k == EK::Unary) return e.s == "-" && Computed(e.a[0]);
        return false;
    }
    // A decimal type whose values may have more than 15 digits.
    static bool Long(const SType& t) { return LongDecimal(t); }
    // A value whose type is known only when it comes: a parameter.
    static bool Unknown(const Expr& e, const SType& t) { return t.ty == Ty::Unknown && e.k == EK::Param; }
    // A decimal that may pass 15 digits meeting a parameter among the values
    // a[from], a[from + step], ... before a[to] (IN's list, CASE's WHENs).
    bool LongMeetsParameter(const Expr& l, const std::vector<Expr>& a, size_t from, size_t to, size_t step, const Scope& sc) {
        const SType lt = TypeOf(l, sc);
        if (!IsExact(lt) || !Long(lt)) return false;
        for (size_t i = from; i < to; i += step)
            if (Unknown(a[i], TypeOf(a[i], sc))) return true;
        return false;
    }
    // The scale tsql_deccmp reads a side at.
    static int CmpScale(const Expr& e, const SType& t) { return Unknown(e, t) ? kOwnScale : ScaleOf(t); }
    static std::string ToScale(const std::string& sql, const SType& t, bool cut = false) {
        // Money within money's range (not only its nineteen digits).
        if (t.ty == Ty::Money && !cut) return ToType(sql, t, Simple(Ty::Money, "money"));
        const int p = t.ty == Ty::Money ? 19 : t.prec > 0 ? t.prec : 18, s = t.ty == Ty::Money ? 4 : t.scale;
        return "tsql_dec(" + sql + ", " + std::to_string(p) + ", " + std::to_string(s) + (cut ? ", 1)" : ", 0)");
    }
    static std::string Exact(const Expr& e, const SType& t, std::string sql) {
        if ((t.ty == Ty::Num || t.ty == Ty::Money) && (Computed(e) || t.inexact)) return ToScale(sql, t);
        return sql;
    }

    // A text meeting a number is converted to the number's type, failing as
    // T-SQL fails where it is no number; a literal that is one is written as
    // that number.
    static std::string AsNumber(const Expr& e, const std::string& sql, const SType& number) {
        const bool integer = number.ty == Ty::Int || number.ty == Ty::Bit;
        if (e.k == EK::Str) {
            std::string_view t = e.s;
            while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
            while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
            double d;
            bool isInt;
            int64_t iv;
            if (t.empty() && integer) return "0";
            if (!t.empty() && ParseNumber(t, d, isInt, iv) && t.find_first_of("eE") == std::string_view::npos) {
                if (integer && isInt && number.ty == Ty::Int && iv >= INT32_MIN && iv <= INT32_MAX) return std::to_string(iv);
                if (!integer && t.front() != '+' && t.front() != '.' && t.back() != '.') return std::string(t);
            }
        }
        std::string to = number.name.empty() ? TypeTag(number) : number.name;
        if (number.ty == Ty::Num) to = "decimal(38," + std::to_string(std::min(number.scale, 38)) + ")";
        return "tsql_convert(" + QuoteText(to) + ", " + sql + ", NULL, 'varchar')";
    }

    // A number as written; a decimal of more than 15 significant digits in
    // its long form, which a double would not hold.
    static std::string NumberLiteral(const std::string& text) {
        const SType t = LiteralType(text);
        if (t.ty != Ty::Num) return text;
        int digits = 0, trailingZeros = 0;
        bool lead = true;
        for (char c : text) {
            if (c < '0' || c > '9') continue;
            if (lead && c == '0') continue;
            lead = false;
            ++digits;
            trailingZeros = c == '0' ? trailingZeros + 1 : 0;
        }
        if (text.find('.') != std::string::npos) digits -= std::min(trailingZeros, t.scale);
        Int128 n;
        if (digits <= 15 || DecimalOfText(text, t.scale, n) != DecStatus::Ok) return text;
        if (t.scale == 0 && n >= INT64_MIN && n <= INT64_MAX) return text;   // SQLite's own integer
        return DecimalLiteral(n, t.scale);
    }

    static std::string TypeTag(const SType& t) {
        switch (t.ty) {
        case Ty::DateTime: return "datetime";
        case Ty::Money: return "money";
        case Ty::Float: return "float";
        case Ty::Num: return "decimal(" + std::to_string(t.prec) + "," + std::to_string(t.scale) + ")";
        case Ty::Int: return "int";
        case Ty::Bit: return "bit";
        case Ty::Text: return "varchar";
        default: return "";
        }
    }

    std::string Cast(const Expr& e, const Scope& sc) {
        const SType& to = e.castTo;
        SType from = TypeOf(e.a[0], sc);
        std::string v = E(e.a[0], sc);
        bool styled = e.a.size() > 1;
        const std::string toBase = BaseName(to.name);
        const bool fixed = toBase == "char" || toBase == "nchar" || toBase == "character";
        if (!styled && to.ty == Ty::Text && from.ty == Ty::Text) {
            if (to.len > 0 && !fixed) return "substr(" + v + ", 1, " + std::to_string(to.len) + ")";
            if (to.len < 0) return v;
        }
        // An int within int or bigint is itself; smaller integer types check the range.
        if (!styled && to.ty == Ty::Int && from.ty == Ty::Int && (toBase == "bigint" || BaseName(from.name) != "bigint") &&
            toBase != "smallint" && toBase != "tinyint")
            return v;
        // A real holds less than a float: it goes the checked way.
        if (!styled && to.ty == Ty::Float && from.IsNumeric() && toBase != "real") return "CAST(" + v + " AS REAL)";
        // A decimal step's answer (a number, always) cast to a decimal:
        // brought to its scale.
        if (!styled && e.s != "TRY" && to.ty == Ty::Num && from.ty == Ty::Num &&
            (OneCall(v, "tsql_dec") > 0 || OneCall(v, "tsql_round") > 0))
            return "tsql_dec(" + v + ", " + std::to_string(to.prec > 0 ? to.prec : 18) + ", " + std::to_string(to.scale) +
                   ", 0, 1)";
        std::string style = styled ? E(e.a[1], sc) : "NULL";
        if (e.s == "TRY")
            return "tsql_try_convert(" + QuoteText(to.name) + ", " + v + ", " + style + ", " + QuoteText(TypeTag(from)) + ")";
        return "tsql_convert(" + QuoteText(to.name) + ", " + v + ", " + style + ", " + QuoteText(TypeTag(from)) + ")";
    }

    void NeedArgs(const Expr& e, size_t lo, size_t hi) {
        if (e.a.size() < lo || e.a.size() > hi) {
            std::string n = e.s;
            for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
            Fail("The " + n + " function requires " + std::to_string(lo) +
                     (hi != lo ? " to " + std::to_string(hi) : std::string()) + " argument(s).",
                 e.pos);
        }
    }

    std::string Args(const Expr& e, const Scope& sc, size_t from = 0) {
        std::string out;
        for (size_t i = from; i < e.a.size(); ++i) {
            if (i > from) out += ", ";
            out += E(e.a[i], sc);
        }
        return out;
    }

    // The ranking, offset and aggregate functions over a window, which SQLite
    // writes as T-SQL does.
    std::string Window(const Expr& e, const Scope& sc) {
        const std::string& n = e.s;
        const Over& w = *e.over;
        std::string over = " OVER (";
        for (size_t i = 0; i < w.partition.size(); ++i)
            over += (i ? ", " : "PARTITION BY ") + Collated(w.partition[i], sc);
        for (size_t i = 0; i < w.order.size(); ++i)
            over += (i ? ", " : w.partition.empty() ? "ORDER BY " : " ORDER BY ") + SortKey(w.order[i].e, sc) +
                    (w.order[i].desc ? " DESC" : "");
        if (!w.frame.empty()) over += " " + w.frame;
        over += ")";
        if (const std::string misfit = WindowMisfit(e); !misfit.empty()) Fail(misfit, e.pos);
        if (n == "ROW_NUMBER" || n == "RANK" || n == "DENSE_RANK" || n == "PERCENT_RANK" || n == "CUME_DIST") {
            NeedArgs(e, 0, 0);
            return Lower(n) + "()" + over;
        }
        if (n == "NTILE") { NeedArgs(e, 1, 1); return "ntile(" + E(e.a[0], sc) + ")" + over; }
        if (n == "LAG" || n == "LEAD") { NeedArgs(e, 1, 3); return Lower(n) + "(" + Args(e, sc) + ")" + over; }
        if (n == "FIRST_VALUE" || n == "LAST_VALUE") { NeedArgs(e, 1, 1); return Lower(n) + "(" + E(e.a[0], sc) + ")" + over; }
        if (n == "COUNT" || n == "COUNT_BIG") {
            NeedArgs(e, 1, 1);
            if (e.a[0].k == EK::Star && e.a[0].parts.empty()) return "count(*)" + over;
            return "count(" + E(e.a[0], sc) + ")" + over;
        }
        if (n == "SUM" || n == "MIN" || n == "MAX" || n == "AVG") {
            NeedArgs(e, 1, 1);
            const bool summed = (n == "SUM" || n == "AVG") && IsFloat(TypeOf(e, sc));
            const std::string call = Lower(n) + "(" + (summed ? SummedArg(e.a[0], sc) : E(e.a[0], sc)) + ")" + over;
            if (n == "AVG") {
                const SType t = TypeOf(e.a[0], sc);
                if (t.ty == Ty::Int || t.ty == Ty::Bit) return "CAST(" + call + " AS INTEGER)";
            }
            if (n == "SUM" || n == "AVG") {
                const SType t = TypeOf(e, sc);
                if (t.ty == Ty::Num || t.ty == Ty::Money) return DecimalAggregate(n, e, t, E(e.a[0], sc), over, sc);
                if (IsFloat(t)) return "tsql_float(" + call + ")";
            }
            return call;
        }
        Fail("The function " + n + " ... OVER is not supported.", e.pos);
    }

    // SUM or AVG of decimals or money: exact, of type t; a float or a value of
    // unknown type among them is summed in doubles and brought to t's scale.
    std::string DecimalAggregate(const std::string& n, const Expr& e, const SType& t, const std::string& arg,
                                 const std::string& over, const Scope& sc) {
        const SType at = TypeOf(e.a[0], sc);
        if (!IsExact(at)) return ToScale(Lower(n) + "(" + arg + ")" + over, t, n == "AVG");
        return std::string(n == "SUM" ? "tsql_decsum(" : "tsql_decavg(") + arg + ", " +
               DecimalCode(ScaleOf(at), 0, t) + ")" + over;
    }

    std::string Func(const Expr& e, const Scope& sc) {
        if (e.over) return Window(e, sc);
        if (const std::string misfit = WindowMisfit(e); !misfit.empty()) Fail(misfit, e.pos);
        const std::string& n = e.s;
        auto A = [&](size_t i) { return E(e.a[i], sc); };
        if (e.parts.size() > 1) {
            std::string schema = Lower(e.parts[e.parts.size() - 2]);
            if (schema != "dbo" && schema != "sys" && !schema.empty())
                Fail("The function " + e.parts.back() + " is not supported.", e.pos);
        }
        if (std::string sql; MoreFunc(e, sc, sql)) return sql;
        if (n == "ISNULL") {
            NeedArgs(e, 2, 2);
            // The replacement becomes the first argument's type: a text is cut to its length.
            const SType t = TypeOf(e, sc), rt = TypeOf(e.a[1], sc);
            std::string r = ResultSql(e.a[1], t, sc);
            if (t.ty == Ty::Text && t.len > 0 && TypeOf(e.a[0], sc).ty == Ty::Text &&
                (rt.ty != Ty::Text || rt.len <= 0 || rt.len > t.len))
                r = "substr(" + r + ", 1, " + std::to_string(t.len) + ")";
            // A char(n) first argument pads the replacement to n.
            bool wide;
            if (t.ty == Ty::Text && t.len > 0 && IsFixedText(t.name, &wide) &&
                !(rt.ty == Ty::Text && IsFixedText(rt.name) && rt.len == t.len))
                r = "tsql_fit(" + r + ", " + std::to_string(t.len) + ", " + (wide ? "'n'" : "'v'") + ", 1)";
            return "ifnull(" + A(0) + ", " + r + ")";
        }
        if (n == "COALESCE" || n == "IIF" || n == "CHOOSE") {
            if (n == "COALESCE") NeedArgs(e, 1, 100);
            else if (n == "IIF") NeedArgs(e, 3, 3);
            else NeedArgs(e, 2, 100);
            const SType to = TypeOf(e, sc);
            std::string out;
            for (size_t i = n == "COALESCE" ? 0 : 1; i < e.a.size(); ++i) {
                const std::string r = ResultSql(e.a[i], to, sc);
                if (n == "COALESCE") out += (i ? ", " : "") + r;
                else if (n == "IIF") out += (i == 1 ? " THEN " : " ELSE ") + r;
                else out += " WHEN " + std::to_string(i) + " THEN " + r;
            }
            if (n == "COALESCE") return "coalesce(" + out + (e.a.size() == 1 ? ", NULL" : "") + ")";
            if (n == "IIF") return "CASE WHEN " + A(0) + out + " END";
            return "CASE " + A(0) + out + " END";
        }
        if (n == "NULLIF") {
            // The second meets the first as the type of higher precedence; the result is the first.
            NeedArgs(e, 2, 2);
            const SType both = Dominant(TypeOf(e.a[0], sc), TypeOf(e.a[1], sc));
            // Texts are alike as = finds them (the first's collation decides).
            const std::string first = both.ty == Ty::Text ? Collated(e.a[0], sc) : A(0);
            return "nullif(" + first + ", " + ResultSql(e.a[1], both, sc) + ")";
        }
        if (n == "LEN") { NeedArgs(e, 1, 1); return "length(rtrim(" + Textual(e.a[0], sc) + "))"; }
        if (n == "DATALENGTH") {
            NeedArgs(e, 1, 1);
            SType of = TypeOf(e.a[0], sc);
            // A part of a text (LEFT, RIGHT, SUBSTRING, ...) is Unicode where the text is: two bytes a character.
            static const char* const parts[] = {"LEFT", "RIGHT", "SUBSTRING", "UPPER", "LOWER", "LTRIM", "RTRIM", "REVERSE", "REPLACE"};
            if (e.a[0].k == EK::Func && !e.a[0].a.empty() && of.ty == Ty::Text &&
                std::any_of(std::begin(parts), std::end(parts), [&](const char* f) { return e.a[0].s == f; })) {
                const std::string b = BaseName(TypeOf(e.a[0].a[0], sc).name);
                if (b == "nvarchar" || b == "nchar" || b == "ntext" || b == "sysname") of = Simple(Ty::Text, "nvarchar");
            }
            const std::string kind = DataLengthOf(of, e.a[0]);
            if (kind == "n" || kind == "v") return "tsql_datalength(" + A(0) + ", '" + kind + "')";
            if (!kind.empty()) return "CASE WHEN " + A(0) + " IS NULL THEN NULL ELSE " + kind + " END";
            return "length(CAST(" + A(0) + " AS BLOB))";
        }
        if (n == "LEFT") {
            NeedArgs(e, 2, 2);
            // A length that is a plain count takes SQLite's own substr; any other is checked as T-SQL checks it.
            if (e.a[1].k == EK::Num && e.a[1].s.find_first_not_of("0123456789") == std::string::npos)
                return "substr(" + Textual(e.a[0], sc) + ", 1, " + A(1) + ")";
            return "tsql_left(" + Textual(e.a[0], sc) + ", " + Args(e, sc, 1) + ")";
        }
        if (n == "RIGHT") { NeedArgs(e, 2, 2); return "tsql_right(" + Textual(e.a[0], sc) + ", " + Args(e, sc, 1) + ")"; }
        if (n == "SUBSTRING") {
            NeedArgs(e, 3, 3);
            return "tsql_substring(" + Textual(e.a[0], sc) + ", " + Args(e, sc, 1) + ")";
        }
        if (n == "CHARINDEX") {
            NeedArgs(e, 2, 3);
            return "tsql_charindex(" + Textual(e.a[0], sc) + ", " + Textual(e.a[1], sc) +
                   (e.a.size() > 2 ? ", " + A(2) : std::string()) + ")";
        }
        if (n == "PATINDEX") { NeedArgs(e, 2, 2); return "tsql_patindex(" + Args(e, sc) + ")"; }
        if (n == "UPPER" || n == "LOWER" || n == "LTRIM" || n == "RTRIM" || n == "TRIM") {
            NeedArgs(e, 1, 1);
            return Lower(n) + "(" + Textual(e.a[0], sc) + ")";
        }
        if (n == "REPLACE") {
            NeedArgs(e, 3, 3);
            return "tsql_replace(" + Textual(e.a[0], sc) + ", " + Textual(e.a[1], sc) + ", " + Textual(e.a[2], sc) + ")";
        }
        if (n == "REPLICATE") {
            NeedArgs(e, 2, 2);
            const int cut = NonMaxTextCut(TypeOf(e.a[0], sc));
            const std::string x = "tsql_replicate(" + Args(e, sc) + ")";
            return cut ? "substr(" + x + ", 1, " + std::to_string(cut) + ")" : x;
        }
        if (n == "SPACE") { NeedArgs(e, 1, 1); return "tsql_replicate(' ', " + A(0) + ")"; }
        if (n == "STR") { NeedArgs(e, 1, 3); return "tsql_str(" + Args(e, sc) + ")"; }
        if (n == "REVERSE") { NeedArgs(e, 1, 1); return "tsql_reverse(" + Textual(e.a[0], sc) + ")"; }
        if (n == "CHAR" || n == "NCHAR") {
            // A code past the type's characters is NULL.
            NeedArgs(e, 1, 1);
            return "(CASE WHEN " + A(0) + " BETWEEN 0 AND " + (n == "CHAR" ? "255" : "65535") + " THEN char(" + A(0) + ") END)";
        }
        if (n == "ASCII" || n == "UNICODE") { NeedArgs(e, 1, 1); return "unicode(" + A(0) + ")"; }
        if (n == "GETDATE" || n == "SYSDATETIME") {
            NeedArgs(e, 0, 0);
            return "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')";
        }
        if (n == "GETUTCDATE") { NeedArgs(e, 0, 0); return "strftime('%Y-%m-%d %H:%M:%S', 'now')"; }
        if (n == "DATEADD") {
            NeedArgs(e, 3, 3);
            return "tsql_dateadd('" + DatePartName(e.a[0]) + "', " + A(1) + ", " + DateArg(e.a[2], sc) + ")";
        }
        if (n == "DATEDIFF" || n == "DATEDIFF_BIG") {
            NeedArgs(e, 3, 3);
            return "tsql_datediff('" + DatePartName(e.a[0]) + "', " + DateArg(e.a[1], sc, true) + ", " +
                   DateArg(e.a[2], sc, true) + (n == "DATEDIFF_BIG" ? ", 8)" : ")");
        }
        if (n == "DATEPART" || n == "DATENAME") {
            NeedArgs(e, 2, 2);
            // The weekday and the week count from the session's first day of the week (SET DATEFIRST).
            const std::string part = DatePartName(e.a[0]);
            if (n == "DATEPART" && (part == "weekday" || part == "week"))
                return "tsql_datepart('" + part + "', " + DateArg(e.a[1], sc) + ", tsql_datefirst())";
            return std::string(n == "DATEPART" ? "tsql_datepart('" : "tsql_datename('") + DatePartName(e.a[0]) +
                   "', " + DateArg(e.a[1], sc) + ")";
        }
        if (n == "YEAR" || n == "MONTH" || n == "DAY") {
            NeedArgs(e, 1, 1);
            return "tsql_datepart('" + Lower(n) + "', " + DateArg(e.a[0], sc) + ")";
        }
        if (n == "ISNUMERIC") { NeedArgs(e, 1, 1); return "tsql_isnumeric(" + A(0) + ")"; }
        if (n == "ISDATE") { NeedArgs(e, 1, 1); return "tsql_isdate(" + A(0) + ")"; }
        if (n == "ROUND") {
            NeedArgs(e, 2, 3);
            // A rounded decimal keeps its precision: ROUND(748.58, -3) does not fit decimal(5,2).
            const SType t = TypeOf(e.a[0], sc);
            // Money rounded stays money, within money's range.
            // (Rounded exactly at money's four places: its largest values pass 15 digits.)
            if (t.ty == Ty::Money)
                return "tsql_convert(" + QuoteText(t.name.empty() ? "money" : t.name) + ", tsql_round(" + A(0) + ", " +
                       A(1) + ", " + (e.a.size() > 2 ? A(2) : std::string("0")) + ", 19, 4), NULL, 'money')";
            if (t.ty != Ty::Num) return "tsql_round(" + Args(e, sc) + ")";
            const std::string x = A(0), cut = e.a.size() > 2 ? A(2) : std::string("0");
            // A quotient of decimals of ROUND's type rounded as it is worked
            // out: tsql_decdiv(a, b, code, places, cut).
            if (const int64_t code = WholeDecimalDivision(x); code >= 0 && code < 100000000 &&
                                                              code / 100 % 100 == (t.prec > 0 ? t.prec : 18) &&
                                                              code % 100 == t.scale)
                return x.substr(0, x.size() - 1) + ", " + A(1) + ", " + cut + ")";
            return "tsql_round(" + x + ", " + A(1) + ", " + cut + ", " + std::to_string(t.prec > 0 ? t.prec : 18) +
                   ", " + std::to_string(t.scale) + ")";
        }
        if (n == "ABS" || n == "CEILING" || n == "FLOOR") {
            NeedArgs(e, 1, 1);
            const SType t = TypeOf(e.a[0], sc);
            if (t.ty == Ty::Num && n == "ABS") return "tsql_decabs(" + A(0) + ", " + std::to_string(t.scale) + ")";
            if (t.ty == Ty::Num)
                return "tsql_decwhole(" + A(0) + ", " + std::to_string(t.scale) + ", " +
                       std::to_string(t.prec > 0 ? t.prec : 18) + (n == "CEILING" ? ", 1)" : ", -1)");
            // The least value of an integer type has no absolute value in the type.
            if (n == "ABS" && t.ty == Ty::Int && IntCode(t) != 1)
                return "tsql_int(abs(" + A(0) + "), " + std::to_string(IntCode(t)) + ")";
            return (n == "ABS" ? "abs(" : n == "CEILING" ? "ceil(" : "floor(") + A(0) + ")";
        }
        if (n == "SIGN") {
            NeedArgs(e, 1, 1);
            const SType t = TypeOf(e.a[0], sc);
            if (Long(t)) return "tsql_deccmp(" + A(0) + ", 0, " + std::to_string(ScaleOf(t) * 100) + ")";
            return "sign(" + A(0) + ")";
        }
        if (n == "POWER") {
            NeedArgs(e, 2, 2);
            return "tsql_power(" + Args(e, sc) + ", " + QuoteText(PowerType(TypeOf(e.a[0], sc)).name) + ")";
        }
        if (n == "EXP" || n == "PI") return Lower(n) + "(" + Args(e, sc) + ")";
        if (n == "SQRT" || n == "LOG" || n == "LOG10") {
            NeedArgs(e, 1, 1);
            return "tsql_math(" + A(0) + ", '" + (n == "LOG" ? std::string("ln") : Lower(n)) + "')";
        }
        if (n == "RAND") return "((random() / 18446744073709551616.0) + 0.5)";
        if (n == "NEWID") { NeedArgs(e, 0, 0); return "tsql_newid()"; }
        if (n == "OBJECT_ID") { NeedArgs(e, 1, 2); return "tsql_object_id(" + Args(e, sc) + ")"; }
        if (n == "OBJECTPROPERTY") { NeedArgs(e, 2, 2); return "tsql_objectproperty(" + Args(e, sc) + ")"; }
        if (n == "COL_LENGTH") { NeedArgs(e, 2, 2); return "tsql_col_length(" + Args(e, sc) + ")"; }
        if (n == "ERROR_MESSAGE" || n == "ERROR_NUMBER" || n == "ERROR_SEVERITY" || n == "ERROR_STATE" ||
            n == "ERROR_LINE" || n == "ERROR_PROCEDURE") {
            NeedArgs(e, 0, 0);
            return "@__" + Lower(n);   // the error a CATCH block handles; NULL outside one
        }
        if (n == "XACT_STATE") {
            NeedArgs(e, 0, 0);
            return "@__xact_state";   // 1 in a transaction, -1 in one left uncommittable, 0 outside
        }
        if (n == "OBJECT_NAME") { NeedArgs(e, 1, 2); return "tsql_object_name(" + A(0) + ")"; }
        if (n == "COL_NAME") { NeedArgs(e, 2, 2); return "tsql_col_name(" + Args(e, sc) + ")"; }
        // The account set's objects all belong to dbo, schema 1.
        if (n == "SCHEMA_ID") {
            NeedArgs(e, 0, 1);
            return e.a.empty() ? "1" : "CASE WHEN " + A(0) + " = 'dbo' COLLATE Chinese_PRC_CI_AS THEN 1 END";
        }
        if (n == "SCHEMA_NAME") {
            NeedArgs(e, 0, 1);
            return e.a.empty() ? "'dbo'" : "CASE WHEN " + A(0) + " = 1 THEN 'dbo' END";
        }
        if (n == "OBJECT_SCHEMA_NAME") {
            NeedArgs(e, 1, 2);
            return "CASE WHEN tsql_object_name(" + A(0) + ") IS NOT NULL THEN 'dbo' END";
        }
        if (n == "SCOPE_IDENTITY") return "@__scope_identity";
        if (n == "IDENT_CURRENT") { NeedArgs(e, 1, 1); return "tsql_ident_current(" + A(0) + ")"; }
        if (n == "DB_NAME") return "'main'";
        if (n == "COUNT" || n == "COUNT_BIG") {
            NeedArgs(e, 1, 1);
            if (e.a[0].k == EK::Star && e.a[0].parts.empty()) return "count(*)";
            return std::string("count(") + (e.distinct ? "DISTINCT " + Collated(e.a[0], sc) : A(0)) + ")";
        }
        if (n == "SUM" || n == "MIN" || n == "MAX" || n == "AVG") {
            NeedArgs(e, 1, 1);
            // The least and greatest text under the collation.
            const bool summed = (n == "SUM" || n == "AVG") && IsFloat(TypeOf(e, sc));
            const std::string arg = n == "MIN" || n == "MAX" ? Collated(e.a[0], sc) : summed ? SummedArg(e.a[0], sc) : A(0);
            std::string call = Lower(n) + "(" + (e.distinct ? "DISTINCT " : "") + arg + ")";
            // The least and greatest decimal that may pass 15 digits, compared exactly.
            if ((n == "MIN" || n == "MAX") && Long(TypeOf(e.a[0], sc)))
                return std::string(n == "MIN" ? "tsql_decmin(" : "tsql_decmax(") + arg + ", " +
                       std::to_string(TypeOf(e.a[0], sc).scale) + ")";
            if (n == "AVG") {
                SType t = TypeOf(e.a[0], sc);
                if (t.ty == Ty::Int || t.ty == Ty::Bit) return "CAST(" + call + " AS INTEGER)";
            }
            // A sum of decimals or money is exact at its scale (an average is cut at its own).
            if (n == "SUM" || n == "AVG") {
                const SType t = TypeOf(e, sc);
                if ((t.ty == Ty::Num || t.ty == Ty::Money) && e.distinct) {
                    const SType at = TypeOf(e.a[0], sc);
                    if (!IsExact(at)) return ToScale(call, t, n == "AVG");
                    return std::string(n == "SUM" ? "tsql_decsumd(" : "tsql_decavgd(") + arg + ", " +
                           DecimalCode(ScaleOf(at), 0, t) + ")";
                }
                if (t.ty == Ty::Num || t.ty == Ty::Money) return DecimalAggregate(n, e, t, arg, "", sc);
                // A sum of int, smallint or tinyint is an int, failing past its range.
                if (n == "SUM" && t.ty == Ty::Int && IntCode(t) == 4) return "tsql_int(" + call + ", 4)";
                if (IsFloat(t)) return "tsql_float(" + call + ")";
            }
            return call;
        }
        // Anything else is left to SQLite by name (it reports unknown functions).
        return Lower(n) + "(" + (e.distinct ? "DISTINCT " : "") + Args(e, sc) + ")";
    }

    // The types of the functions MoreFunc translates.
    static bool MoreFuncType(const Expr& e, SType& t) {
        const std::string& n = e.s;
        if (n == "CONCAT" || n == "CONCAT_WS" || n == "STUFF" || n == "QUOTENAME" || n == "FORMAT" ||
            n == "STRING_AGG") {
            t = Simple(Ty::Text, n == "FORMAT" || n == "QUOTENAME" ? "nvarchar" : "varchar");
            return true;
        }
        if (n == "PARSENAME") {
            t = Simple(Ty::Text, "nvarchar(128)");
            t.len = 128;
            return true;
        }
        if (n == "EOMONTH" || n == "DATEFROMPARTS") { t = Simple(Ty::DateTime, "date"); return true; }
        if (n == "DATETIMEFROMPARTS") { t = Simple(Ty::DateTime, "datetime"); return true; }
        if (n == "SQUARE") { t = Simple(Ty::Float, "float"); return true; }
        return false;
    }

    // An argument a string function reads as text: a decimal or money as
    // CONVERT to varchar writes it, at its scale; any other value as it is.
    std::string Textual(const Expr& a, const Scope& sc) {
        const SType t = TypeOf(a, sc);
        if (t.ty != Ty::Num && t.ty != Ty::Money) return E(a, sc);
        return "tsql_convert('varchar(max)', " + E(a, sc) + ", NULL, " + QuoteText(TypeTag(t)) + ")";
    }

    // A value as the text CONCAT makes of it: as CONVERT to varchar, NULL as ''.
    std::string AsText(const Expr& a, const Scope& sc) {
        const SType t = TypeOf(a, sc);
        if (a.k == EK::Null) return "NULL";
        if (t.ty == Ty::Text || t.ty == Ty::Unknown || t.ty == Ty::Null) return E(a, sc);
        return "tsql_convert('varchar(max)', " + E(a, sc) + ", NULL, " + QuoteText(TypeTag(t)) + ")";
    }

    // Functions of later T-SQL versions that custom reports use.
    bool MoreFunc(const Expr& e, const Scope& sc, std::string& out) {
        const std::string& n = e.s;
        if (n == "CONCAT") {
            NeedArgs(e, 2, 254);
            for (size_t i = 0; i < e.a.size(); ++i) out += (i ? " || " : "(") + ("ifnull(" + AsText(e.a[i], sc) + ", '')");
            out += ")";
            return true;
        }
        if (n == "CONCAT_WS") {
            NeedArgs(e, 3, 254);
            out = "tsql_concat_ws(";
            for (size_t i = 0; i < e.a.size(); ++i) out += (i ? ", " : "") + AsText(e.a[i], sc);
            out += ")";
            return true;
        }
        if (n == "STUFF") { NeedArgs(e, 4, 4); out = "tsql_stuff(" + Args(e, sc) + ")"; return true; }
        if (n == "STRING_AGG") {
            NeedArgs(e, 2, 2);
            out = "group_concat(" + AsText(e.a[0], sc) + ", " + E(e.a[1], sc) + ")";
            return true;
        }
        if (n == "QUOTENAME") { NeedArgs(e, 1, 2); out = "tsql_quotename(" + Args(e, sc) + ")"; return true; }
        if (n == "PARSENAME") { NeedArgs(e, 2, 2); out = "tsql_parsename(" + Args(e, sc) + ")"; return true; }
        if (n == "EOMONTH") {
            NeedArgs(e, 1, 2);
            out = "tsql_eomonth(" + DateArg(e.a[0], sc) + (e.a.size() > 1 ? ", " + E(e.a[1], sc) : "") + ")";
            return true;
        }
        if (n == "DATEFROMPARTS") { NeedArgs(e, 3, 3); out = "tsql_datefromparts(" + Args(e, sc) + ")"; return true; }
        if (n == "DATETIMEFROMPARTS") {
            NeedArgs(e, 7, 7);
            out = "tsql_datetimefromparts(" + Args(e, sc) + ")";
            return true;
        }
        if (n == "SQUARE") {
            NeedArgs(e, 1, 1);
            const std::string x = "CAST(" + E(e.a[0], sc) + " AS REAL)";
            out = "(" + x + " * " + x + ")";
            return true;
        }
        if (n == "FORMAT") {
            NeedArgs(e, 2, 3);
            const SType t = TypeOf(e.a[0], sc);
            const std::string kind = FormatKind(t);
            if (kind.empty()) Fail(FormatTypeError(t), e.a[0].pos);
            out = "tsql_format(" + E(e.a[0], sc) + ", " + E(e.a[1], sc) +
                  (e.a.size() > 2 ? ", " + E(e.a[2], sc) : std::string()) + ", '" + kind + "')";
            return true;
        }
        return false;
    }

    // A date argument given as a literal is read as a date; other values are
    // handled by the date functions themselves.
    // exact: a literal is read as a datetime2 (DATEDIFF reads it so), its
    // milliseconds as written rather than rounded to a datetime's ticks.
    std::string DateArg(const Expr& a, const Scope& sc, bool exact = false) {
        if (a.k == EK::Str) {
            DateParts p;
            if (ParseDate(a.s, p, nullptr, exact)) return QuoteText(FormatDate(p));
        }
        return E(a, sc);
    }

    // Whether a text is known to be non-Unicode (char, varchar, text, '...').
    bool NonUnicode(const Expr& e, const Scope& sc) { return NonUnicodeText(e, e.k == EK::Str ? SType{} : TypeOf(e, sc)); }

    // LIKE under the account set's collation. T-SQL matches non-Unicode
    // arguments with the match expression's trailing spaces not significant.
    std::string Like(const Expr& e, const Scope& sc) {
        bool padded = true;
        for (const Expr& a : e.a) padded = padded && NonUnicode(a, sc);
        std::string call = std::string(padded ? "tsql_like_padded(" : "tsql_like(") + Textual(e.a[0], sc) + ", " +
                           E(e.a[1], sc) + (e.a.size() > 2 ? ", " + E(e.a[2], sc) : "") + ")";
        return e.neg ? "(NOT " + call + ")" : call;
    }

    // Texts group and sort under the account set's collation; a column
    // brings its own.
    std::string Collated(const Expr& e, const Scope& sc) {
        std::string sql = E(e, sc);
        if (e.k != EK::Column && e.k != EK::Collate && TypeOf(e, sc).ty == Ty::Text)
            sql = "(" + sql + " COLLATE Chinese_PRC_CI_AS)";
        return sql;
    }
    // A sort key: a decimal that may pass 15 digits sorts by its value
    // through tsql_deckey (its long form is a text, which SQLite sorts after
    // every number); a column's number in the select list stays one.
    std::string SortKey(const Expr& e, const Scope& sc, const QuerySpec* spec = nullptr) {
        if (spec && e.k == EK::Column && e.parts.size() == 1) {
            // An item's alias: the item's type, the alias's values.
            for (const SelectItem& it : spec->items) {
                if (!it.hasAlias || !IEquals(it.alias, e.parts[0]) || it.e.k == EK::Star) continue;
                const SType t = TypeOf(it.e, sc);
                if (!Long(t)) break;
                return "tsql_deckey(" + QuoteIdent(it.alias) + ", " + std::to_string(ScaleOf(t)) + ")";
            }
        }
        if (e.k == EK::Num) {
            // The item of that number.
            const size_t at = size_t(std::atoi(e.s.c_str()));
            // (Past a '*' the numbers name columns the list does not spell.)
            if (spec && at >= 1 && at <= spec->items.size() && e.s.find_first_not_of("0123456789") == std::string::npos &&
                std::none_of(spec->items.begin(), spec->items.end(), [](const SelectItem& it) { return it.e.k == EK::Star; }))
                if (const SType t = TypeOf(spec->items[at - 1].e, sc); Long(t))
                    return SortKey(spec->items[at - 1].e, sc);
            return Collated(e, sc);
        }
        const SType t = TypeOf(e, sc);
        if (!Long(t)) return Collated(e, sc);
        return "tsql_deckey(" + Exact(e, t, E(e, sc)) + ", " + std::to_string(ScaleOf(t)) + ")";
    }

    // ------------------------------------------------------------ deep expressions
    // SQLite's parser reads fewer nested levels than T-SQL takes. A statement
    // too deep for it is translated again with splitAt set: a part of an
    // expression that lies splitAt levels down is written as a statement of
    // its own, SELECT <part>, that tsql_eval runs with the part's values
    // (columns, variables, aggregates, subqueries: what only the statement
    // around it can give) as its parameters ?1, ?2, ...; deeper parts of that
    // part are split off again the same way.
    struct HoistFrame {
        int outerDepth = 0;                // the expression depth at the part's place
        const Scope* scope = nullptr;      // the scope at the part's place
        uint64_t serial = 0;               // tells the queries translated inside it from others
        std::vector<std::string> args;     // the SQL of each parameter, in the statement around
    };
    int splitAt = 0;                       // 0: expressions are written whole
    int exprDepth = 0;                     // of the expression being written, from its statement's top
    uint64_t framesMade = 0;
    std::vector<HoistFrame> frames;
    std::vector<std::string> hoisted;      // each part's statement, as tsql_eval prepares it
    std::set<const Expr*> unsplit;         // parts that could not be split off

    // Whether column e is one of a query inside the part (and not of the
    // statement around it): looked up in a scope between sc and the part's own.
    bool ColumnWithin(const Expr& e, const Scope& sc, const Scope* part) const {
        const Scope* owner = ColumnScope(e, sc);
        for (const Scope* s = &sc; s && s != part; s = s->parent)
            if (s == owner) return true;
        return false;
    }
    // What a split-off part takes as a parameter rather than working out itself.
    bool IsOuterValue(const Expr& e, const Scope& sc) const {
        switch (e.k) {
        case EK::Column: return !ColumnWithin(e, sc, frames.back().scope);
        case EK::Var:
        case EK::Param:
        case EK::Default: return true;
        // A common table expression is known only in its own statement.
        case EK::Subquery:
        case EK::Exists: return !ctes.empty();
        case EK::In: return e.q && !ctes.empty();
        case EK::Func:
            return e.a.empty() || ((e.over || IsAggregateName(e.s)) && &sc == frames.back().scope);
        default: return false;
        }
    }
    // What may be split off: a value worked out from its parameters alone
    // (not an aggregate or a window of the rows around it), whose text rule
    // a call would not keep.
    bool Splittable(const Expr& e) const {
        switch (e.k) {
        case EK::Unary:
        case EK::Binary:
        case EK::Cast:
        case EK::Case:
        case EK::Between:
        case EK::Like:
        case EK::IsNull: return Depth(e) > 2;
        case EK::In: return e.q ? ctes.empty() : Depth(e) > 2;
        case EK::Subquery:
        case EK::Exists: return ctes.empty();
        case EK::Func: return !e.a.empty() && !e.over && !IsAggregateName(e.s) && Depth(e) > 2;
        default: return false;
        }
    }
    // write() in the part (or statement) around the innermost part, at the
    // depth of the innermost part's place there; then the innermost part's
    // parameter that takes what it wrote.
    template <class Write>
    std::string FromAround(Write write) {
        HoistFrame f = std::move(frames.back());
        frames.pop_back();
        const int depth = exprDepth;
        exprDepth = f.outerDepth;
        std::string sql = write();
        exprDepth = depth;
        frames.push_back(std::move(f));
        std::vector<std::string>& args = frames.back().args;
        const size_t at = std::find(args.begin(), args.end(), sql) - args.begin();
        if (at == args.size()) args.push_back(std::move(sql));
        return "?" + std::to_string(at + 1);
    }
    std::string OuterValue(const Expr& e, const Scope& sc) {
        std::string p = FromAround([&] { return E(e, sc); });
        // A column's text compares by the column's rule; a parameter has none.
        SType t;
        const ColumnSchema* c = e.k == EK::Column ? FindColumn(e, sc, &t) : nullptr;
        if (c && t.ty == Ty::Text) p = "(" + p + " COLLATE " + (c->caseSensitive ? "BINARY" : kTextRuleName) + ")";
        return p;
    }
    // sql, a value of the statement, where the part being written takes it:
    // in a part split off, a parameter that each part around it passes on. So
    // a part's text is written once, in the statement, however deep it lies,
    // and not quoted again in every part around it.
    std::string Passed(const std::string& sql) {
        if (frames.empty()) return sql;
        return FromAround([&] { return Passed(sql); });
    }
    // A text with a parameter of the statement around it (a variable, @@ROWCOUNT):
    // tsql_eval binds only its own.
    static bool NamesOuterParameter(const std::string& sql) {
        char quote = 0;
        bool inWord = false;   // '$' may go on a name
        for (char c : sql) {
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '@' || c == ':' || (c == '$' && !inWord)) {
                return true;
            }
            inWord = !quote && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
                                static_cast<unsigned char>(c) >= 0x80);
        }
        return false;
    }
    // The part e as a call of tsql_eval; "" where it is written in place.
    std::string Hoist(const Expr& e, const Scope& sc) {
        frames.push_back(HoistFrame{exprDepth, &sc, ++framesMade, {}});
        const int depth = exprDepth;
        exprDepth = 0;
        std::string inner = E(e, sc);
        exprDepth = depth;
        HoistFrame f = std::move(frames.back());
        frames.pop_back();
        if (f.args.size() > 100 || NamesOuterParameter(inner)) {
            // Written in place, and not tried again where it lies deeper in
            // a part written in place itself.
            unsplit.insert(&e);
            return "";
        }
        inner = "SELECT " + inner;
        std::string out = "tsql_eval(" + Passed(QuoteText(inner));
        for (const std::string& a : f.args) out += ", " + a;
        hoisted.push_back(std::move(inner));
        return out + ")";
    }

    std::string E(const Expr& e, const Scope& sc) {
        if (splitAt) [[unlikely]] {
            if (!frames.empty() && IsOuterValue(e, sc)) return OuterValue(e, sc);
            if (exprDepth >= splitAt && Splittable(e) && !unsplit.count(&e)) {
                std::string h = Hoist(e, sc);
                if (!h.empty()) return h;
            }
        }
        ++exprDepth;
        std::string out = Written(e, sc);
        --exprDepth;
        return out;
    }

    std::string Written(const Expr& e, const Scope& sc) {
        switch (e.k) {
        case EK::Null: return "NULL";
        case EK::Num: {
            if (const std::string why = LiteralRefused(e.s); !why.empty()) Fail(why, e.pos);
            return NumberLiteral(e.s);
        }
        case EK::Str: return QuoteText(e.s);
        case EK::Default: Fail("DEFAULT is not allowed here.", e.pos);
        case EK::Var:
            // The server's language, in which it words its messages and names its months.
            if (e.s == "@@language") return "'简体中文'";
            return VarName(e.s, e.pos);
        case EK::Param:
            // Named, not "?NNN": SQLite would give a later @variable the same slot as ?2.
            return ":p" + std::to_string(e.paramIndex);
        case EK::Column: {
            const std::string& col = e.parts.back();
            if (applied)
                if (const std::string* x = AppliedColumn(e, sc)) return *x;
            if (e.parts.size() >= 2) return QuoteIdent(e.parts[e.parts.size() - 2]) + "." + QuoteIdent(col);
            return QuoteIdent(col);
        }
        case EK::Star:
            if (e.parts.empty()) return "*";
            return QuoteIdent(e.parts.back()) + ".*";
        case EK::Unary:
            if (e.s == "NOT") return "(NOT " + E(e.a[0], sc) + ")";
            if (e.s == "+") return E(e.a[0], sc);
            if (e.s == "-" && ArithmeticDepth(e) > kCalcDepth) {
                std::string deep = DeepIntegers(e, sc);
                if (!deep.empty()) return deep;
            }
            if (e.s == "-") {
                // The least int, smallint or bigint negated is past its type's range.
                const SType t = TypeOf(e, sc);
                const Span range = TypeSpan(t), span = SpanOf(e.a[0], sc);
                if (t.ty == Ty::Int && IntCode(t) != 1 && !(span.known && span.lo > range.lo))
                    return "tsql_int((-" + E(e.a[0], sc) + "), " + std::to_string(IntCode(t)) + ")";
                // A decimal negated exactly, its long form too.
                if (t.ty == Ty::Num || t.ty == Ty::Money)
                    return "tsql_decsub(0, " + E(e.a[0], sc) + ", " + DecimalCode(ScaleOf(t), ScaleOf(t), t) + ")";
            }
            return "(" + e.s + E(e.a[0], sc) + ")";
        case EK::Binary:
            if (IsLogical(e.s)) return Logical(e, 0, e.a.size(), sc);
            if (IsComparison(e.s)) return Compare(e.a[0], e.s, e.a[1], sc);
            if (ArithmeticDepth(e) > kCalcDepth) {
                std::string deep = DeepIntegers(e, sc);
                if (!deep.empty()) return deep;
            }
            return Arithmetic(e, sc);
        case EK::Func: return Func(e, sc);
        case EK::Cast: return Cast(e, sc);
        case EK::Case: {
            const SType to = TypeOf(e, sc);
            std::string out = "CASE";
            size_t i = 0;
            // CASE x WHEN 'a' compares texts as = does.
            // A decimal that may pass 15 digits meeting a parameter compares as
            // = does (the text read as a number), each WHEN its own comparison.
            const bool exact = e.hasOperand && LongMeetsParameter(e.a[0], e.a, 1, e.a.size() - (e.hasElse ? 1 : 0), 2, sc);
            if (e.hasOperand && !exact) out += " " + Collated(e.a[i], sc);
            if (e.hasOperand) ++i;
            size_t whenEnd = e.a.size() - (e.hasElse ? 1 : 0);
            for (; i + 1 < whenEnd; i += 2)
                out += " WHEN " + (exact ? Compare(e.a[0], "=", e.a[i], sc) : E(e.a[i], sc)) + " THEN " +
                       ResultSql(e.a[i + 1], to, sc);
            if (e.hasElse) out += " ELSE " + ResultSql(e.a.back(), to, sc);
            return out + " END";
        }
        case EK::Subquery: return ScalarSubquery(*e.q, sc);
        case EK::Exists: return "EXISTS (" + EmitQuery(*e.q, &sc, false).sql + ")";
        case EK::In: {
            const Expr& l = e.a[0];
            SType lt = TypeOf(l, sc);
            std::string ls = Exact(l, lt, E(l, sc));
            std::string list;
            if (e.q) {
                list = EmitQuery(*e.q, &sc, false).sql;
            } else if (LongMeetsParameter(l, e.a, 1, e.a.size(), 1, sc)) {
                // Each value compared as = compares it: a text parameter is read
                // as a number, exactly.
                std::string any;
                for (size_t i = 1; i < e.a.size(); ++i) any += (i > 1 ? " OR " : "") + Compare(l, "=", e.a[i], sc);
                return std::string(e.neg ? "(NOT (" : "((") + any + "))";
            } else {
                bool anyText = false;
                const SType* number = nullptr;   // a number in the list that a text operand meets
                std::vector<SType> types;
                for (size_t i = 1; i < e.a.size(); ++i) types.push_back(TypeOf(e.a[i], sc));
                for (const SType& t : types)
                    if (!number && t.IsNumeric()) number = &t;
                for (size_t i = 1; i < e.a.size(); ++i) {
                    if (i > 1) list += ", ";
                    const SType& vt = types[i - 1];
                    std::string v = Exact(e.a[i], vt, E(e.a[i], sc));
                    if (lt.ty == Ty::DateTime) v = DateSide(e.a[i], vt, v);
                    else if (lt.IsNumeric() && vt.ty == Ty::Text) v = AsNumber(e.a[i], v, lt);
                    else if (IsStrLit(e.a[i])) anyText = true;
                    list += v;
                }
                if (lt.ty == Ty::Text && number) ls = AsNumber(l, ls, *number);
                else if (anyText && !lt.IsNumeric()) ls = "(" + ls + " COLLATE Chinese_PRC_CI_AS)";
            }
            return "(" + ls + (e.neg ? " NOT IN (" : " IN (") + list + "))";
        }
        case EK::Between: {
            const Expr& l = e.a[0];
            SType lt = TypeOf(l, sc);
            std::string ls = Exact(l, lt, E(l, sc)), a = E(e.a[1], sc), b = E(e.a[2], sc);
            const SType at = TypeOf(e.a[1], sc), bt = TypeOf(e.a[2], sc);
            // A decimal that may pass 15 digits lies between its bounds exactly.
            if (IsExact(lt) && IsExact(at) && IsExact(bt) && (Long(lt) || Long(at) || Long(bt))) {
                const std::string scales = std::to_string(ScaleOf(lt) * 100 + ScaleOf(at)),
                                  upper = std::to_string(ScaleOf(lt) * 100 + ScaleOf(bt));
                return std::string(e.neg ? "(NOT " : "(") + "(tsql_deccmp(" + ls + ", " + a + ", " + scales +
                       ") >= 0 AND tsql_deccmp(" + ls + ", " + b + ", " + upper + ") <= 0))";
            }
            if (lt.IsNumeric()) {
                if (at.ty == Ty::Text) a = AsNumber(e.a[1], a, lt);
                if (bt.ty == Ty::Text) b = AsNumber(e.a[2], b, lt);
            } else if (lt.ty == Ty::Text && (at.IsNumeric() || bt.IsNumeric())) {
                ls = AsNumber(l, ls, at.IsNumeric() ? at : bt);
            } else if (lt.ty == Ty::DateTime) {
                a = DateSide(e.a[1], at, a);
                b = DateSide(e.a[2], bt, b);
            } else if (IsStrLit(e.a[1]) || IsStrLit(e.a[2])) {
                ls = "(" + ls + " COLLATE Chinese_PRC_CI_AS)";
            }
            return "(" + ls + (e.neg ? " NOT BETWEEN " : " BETWEEN ") + a + " AND " + b + ")";
        }
        case EK::Like: return Like(e, sc);
        case EK::IsNull: return "(" + E(e.a[0], sc) + (e.neg ? " IS NOT NULL)" : " IS NULL)");
        case EK::Collate: {
            std::string c = Lower(e.s);
            bool sensitive = c.find("_cs") != std::string::npos || c.find("bin") != std::string::npos;
            return "(" + E(e.a[0], sc) + " COLLATE " + (sensitive ? "BINARY" : kTextRuleName) + ")";
        }
        }
        return "NULL";
    }

    static bool IsAggregateName(const std::string& n) {
        return n == "SUM" || n == "COUNT" || n == "COUNT_BIG" || n == "MIN" || n == "MAX" || n == "AVG" ||
               n == "STDEV" || n == "STDEVP" || n == "VAR" || n == "VARP" || n == "STRING_AGG" ||
               n == "CHECKSUM_AGG" || n == "GROUPING";
    }
    // An aggregate of this query's rows in e (not one of a query inside it, nor a window's).
    static bool HasAggregate(const Expr& e) {
        if (e.k == EK::Func && !e.over && IsAggregateName(e.s)) return true;
        if (e.k == EK::Subquery || e.k == EK::Exists) return false;
        for (const Expr& a : e.a)
            if (HasAggregate(a)) return true;
        return false;
    }
    // A query that cannot give more than one row: TOP 1, aggregates without
    // GROUP BY, values without FROM, FOR XML PATH's one text.
    static bool OneRowAtMost(const Query& q) {
        if (q.forXmlPath) return true;
        if (q.terms.size() != 1 || !q.terms[0].spec) return false;
        const QuerySpec& s = *q.terms[0].spec;
        if (s.top && !s.topPercent && !s.withTies && s.top->k == EK::Num && (s.top->s == "1" || s.top->s == "0"))
            return true;
        if (s.from.empty()) return true;
        if (!s.groupBy.empty()) return false;
        for (const SelectItem& it : s.items)
            if (HasAggregate(it.e)) return true;
        return false;
    }

    // A subquery used as a value. One that gives more than one row fails, as
    // T-SQL fails it (not only where it follows = or <); it is read no
    // further than its second row.
    std::string ScalarSubquery(const Query& q, const Scope& sc) {
        const bool plain = q.terms.empty() || !q.terms[0].spec || q.terms[0].spec->items.empty() ||
                           q.terms[0].spec->items[0].e.k == EK::Star || !q.terms[0].spec->items[0].var.empty() ||
                           (q.terms.size() > 1 && !q.orderBy.empty());
        if (plain || OneRowAtMost(q)) return "(" + EmitQuery(q, &sc, false).sql + ")";
        Query named = q;
        auto first = std::make_shared<QuerySpec>(*q.terms[0].spec);
        first->items[0].alias = "tsql_value";
        first->items[0].hasAlias = true;
        named.terms[0].spec = first;
        // Translated once, not kept: the copy's address is no query's own.
        std::string inner = EmitQueryOnce(named, &sc, false).sql;
        if (q.terms.size() == 1 && !first->top && !q.offset) inner += " LIMIT 2";
        else inner = "SELECT tsql_value FROM (" + inner + ") LIMIT 2";
        return "(SELECT CASE WHEN count(*) > 1 THEN tsql_many() ELSE max(tsql_value) END FROM (" + inner + "))";
    }

    // APPLY of a query that gives at most one row (TOP 1, or aggregates
    // without GROUP BY): each of its columns is a subquery of the row it is
    // applied to, and CROSS APPLY keeps only the rows for which it gives one.
    // SQLite joins no query that reads the tables before it.
    int applied = 0;
    std::string ApplySql(const TableRef& r, Scope& sc) {
        const std::string l = TableRefSql(*r.l, sc);
        const TableRef& a = *r.r;
        bool aggregate = false;
        if (const std::string misfit = ApplyMisfit(r, &aggregate); !misfit.empty()) Fail(misfit, 0);
        const Query& q = *a.sub;
        const QuerySpec& spec = *q.terms[0].spec;
        std::string exists;
        if (r.join == "CROSS APPLY" && !aggregate) exists = EmitSpec(spec, &sc, &q.orderBy, nullptr, false);
        ScopeTable st;
        st.alias = Lower(a.alias);
        st.isDerived = true;
        for (const SelectItem& it : spec.items) {
            if (it.e.k == EK::Star || !it.var.empty()) Fail("APPLY of a query with * is not supported.", it.e.pos);
            QuerySpec single = spec;
            single.items = {it};
            QueryOut cols;
            const std::string sql = EmitSpec(single, &sc, &q.orderBy, &cols, false);
            const std::string name = it.hasAlias ? it.alias : it.e.k == EK::Column ? it.e.parts.back() : "";
            st.derived.emplace_back(name, cols.cols.empty() ? SType{} : cols.cols[0].second);
            st.exprs.push_back("(" + sql + ")");
        }
        sc.tables.push_back(st);
        ++applied;
        if (exists.empty()) return l;
        return l + " JOIN (SELECT 1) AS " + QuoteIdent("tsql_apply_" + a.alias) + " ON EXISTS (" + exists + ")";
    }
    // The SQL of a column of an applied query, when the column is one.
    const std::string* AppliedColumn(const Expr& e, const Scope& sc) const {
        const std::string& col = e.parts.back();
        const std::string q = e.parts.size() >= 2 ? Lower(e.parts[e.parts.size() - 2]) : std::string();
        for (const Scope* s = &sc; s; s = s->parent) {
            const ScopeTable* hit = nullptr;
            int hits = 0;
            for (const ScopeTable& t : s->tables) {
                if (!q.empty() && t.alias != q) continue;
                if (FindIn(t, col, nullptr)) {
                    ++hits;
                    hit = &t;
                }
            }
            if (hits == 0) continue;
            if (hits > 1 || hit->exprs.empty()) return nullptr;
            for (size_t i = 0; i < hit->derived.size(); ++i)
                if (IEquals(hit->derived[i].first, col)) return &hit->exprs[i];
            return nullptr;
        }
        return nullptr;
    }

    // PIVOT as the grouping T-SQL means by it: one row for each set of the
    // source's other columns, one column for each value named, the aggregate
    // over the rows whose pivot column holds that value.
    std::string PivotSql(const TableRef& r, Scope& sc) {
        const Expr& agg = r.args[0];
        if (const std::string misfit = PivotMisfit(r); !misfit.empty()) Fail(misfit, agg.pos);
        const std::string fn = agg.s;
        Scope source;
        source.parent = sc.parent;
        const std::string from = TableRefSql(*r.l, source);
        if (source.tables.size() != 1) Fail("PIVOT over a join is not supported; pivot a derived table.", agg.pos);
        const ScopeTable& src = source.tables[0];
        std::vector<std::pair<std::string, SType>> cols = src.derived;
        if (!src.isDerived && src.schema)
            for (const ColumnSchema& c : src.schema->cols) cols.emplace_back(c.name, c.type);
        const std::string& valueCol = agg.a[0].parts.back();
        SType valueType, pivotType;
        bool hasValue = false, hasPivot = false;
        std::vector<std::pair<std::string, SType>> out;
        std::string groups;
        const std::string me = QuoteIdent(src.alias) + ".";
        for (const auto& c : cols) {
            if (IEquals(c.first, valueCol)) { valueType = c.second; hasValue = true; continue; }
            if (IEquals(c.first, r.pivotColumn)) { pivotType = c.second; hasPivot = true; continue; }
            groups += (groups.empty() ? "" : ", ") + me + QuoteIdent(c.first);
            out.push_back(c);
        }
        if (!hasValue) Fail("Invalid column name '" + valueCol + "'.", agg.pos);
        if (!hasPivot) Fail("Invalid column name '" + r.pivotColumn + "'.", agg.pos);
        std::string items = groups;
        for (const std::string& v : r.pivotValues) {
            double num;
            bool isInt;
            int64_t iv;
            const std::string literal = pivotType.IsNumeric() && ParseNumber(v, num, isInt, iv) ? v
                                        : pivotType.ty == Ty::Text ? QuoteText(v) + " COLLATE Chinese_PRC_CI_AS"
                                                                   : QuoteText(v);
            std::string call = Lower(fn == "COUNT_BIG" ? std::string("COUNT") : fn) + "(CASE WHEN " + me +
                               QuoteIdent(r.pivotColumn) + " = " + literal + " THEN " + me + QuoteIdent(valueCol) +
                               " END)";
            SType t = fn == "COUNT" || fn == "COUNT_BIG" ? Simple(Ty::Int, "int") : valueType;
            if (fn == "AVG" && (valueType.ty == Ty::Int || valueType.ty == Ty::Bit)) call = "CAST(" + call + " AS INTEGER)";
            items += (items.empty() ? "" : ", ") + call + " AS " + QuoteIdent(v);
            out.emplace_back(v, t);
        }
        ScopeTable st;
        st.alias = Lower(r.alias);
        st.isDerived = true;
        st.derived = out;
        sc.tables.push_back(st);
        return "(SELECT " + items + " FROM " + from + (groups.empty() ? "" : " GROUP BY " + groups) + ") AS " +
               QuoteIdent(r.alias);
    }

    // ------------------------------------------------------------ queries
    // A catalog view in FROM: its columns in the scope, its query under the alias.
    std::string CatalogRefSql(const TableRef& r, const TableSchema& view, const std::string& sql, Scope& sc) {
        const std::string& alias = r.alias.empty() ? view.name : r.alias;
        ScopeTable st;
        st.alias = Lower(alias);
        st.table = view.name;
        st.schema = &view;
        sc.tables.push_back(st);
        return sql + " AS " + QuoteIdent(alias);
    }
    std::string TableRefSql(const TableRef& r, Scope& sc) {
        switch (r.kind) {
        case TableRef::Table: {
            if (const TableSchema* info = InfoSchema(r.name))
                return CatalogRefSql(r, *info, InfoSchemaSql(info->name), sc);
            if (r.function) {
                // STRING_SPLIT(text, separator [, 1]): a row for each piece, as T-SQL gives them
                // (empty ones too); with the third argument 1 each piece has its ordinal.
                if (r.args.size() < 2 || r.args.size() > 3)
                    Fail("The STRING_SPLIT function requires 2 or 3 argument(s).", r.args.empty() ? 0 : r.args[0].pos);
                Scope none;
                const std::string text = E(r.args[0], none), sep = E(r.args[1], none);
                const bool ordinal = r.args.size() == 3 && r.args[2].k == EK::Num && r.args[2].s == "1";
                ScopeTable st;
                st.alias = Lower(r.alias.empty() ? "string_split" : r.alias);
                st.isDerived = true;
                SType piece = Simple(Ty::Text, "nvarchar(4000)");
                piece.len = 4000;
                st.derived.emplace_back("value", piece);
                if (ordinal) st.derived.emplace_back("ordinal", Simple(Ty::Int, "bigint"));
                sc.tables.push_back(st);
                return "(WITH RECURSIVE tsql_split (value, rest, ordinal) AS (SELECT NULL, " + text + " || " + sep +
                       ", 0 UNION ALL SELECT substr(rest, 1, instr(rest, " + sep + ") - 1), substr(rest, instr(rest, " +
                       sep + ") + length(" + sep + ")), ordinal + 1 FROM tsql_split WHERE rest <> '' AND length(" +
                       sep + ") = 1) SELECT value" + (ordinal ? ", ordinal" : "") +
                       " FROM tsql_split WHERE ordinal > 0) AS " + QuoteIdent(r.alias.empty() ? "string_split" : r.alias);
            }
            if (const CteScope* cte = FindCte(r.name)) {
                ScopeTable st;
                st.alias = Lower(r.alias.empty() ? cte->name : r.alias);
                st.isDerived = true;
                st.derived = cte->cols;
                sc.tables.push_back(st);
                if (!cte->sqlName.empty())
                    return QuoteIdent(cte->sqlName) + " AS " + QuoteIdent(r.alias.empty() ? cte->name : r.alias);
                return QuoteIdent(cte->name) + (r.alias.empty() ? "" : " AS " + QuoteIdent(r.alias));
            }
            if (const TableSchema* sys = SysCatalog(r.name))
                return CatalogRefSql(r, *sys, SysCatalogSql(sys->name), sc);
            std::string name = TableName(r.name);
            std::string lower = Lower(name);
            ScopeTable st;
            st.alias = Lower(r.alias.empty() ? name : r.alias);
            st.table = lower;
            st.schema = Lookup(name);
            sc.tables.push_back(st);
            if (lower == "sysobjects" || lower == "syscolumns")
                return VirtualTable(lower) + " AS " + QuoteIdent(r.alias.empty() ? lower : r.alias);
            return QuoteIdent(name) + (r.alias.empty() ? "" : " AS " + QuoteIdent(r.alias));
        }
        case TableRef::Derived: {
            QueryOut q = EmitQuery(*r.sub, sc.parent, false);
            ScopeTable st;
            st.alias = Lower(r.alias);
            st.isDerived = true;
            st.derived = q.cols;
            sc.tables.push_back(st);
            return "(" + q.sql + ") AS " + QuoteIdent(r.alias);
        }
        case TableRef::Pivot: return PivotSql(r, sc);
        case TableRef::Join: {
            if (r.join == "CROSS APPLY" || r.join == "OUTER APPLY") return ApplySql(r, sc);
            std::string l = TableRefSql(*r.l, sc);
            std::string rr = TableRefSql(*r.r, sc);
            std::string out = l + " " + r.join + " JOIN " + rr;
            if (r.on) out += " ON " + Cond(*r.on, sc);
            return out;
        }
        }
        return "";
    }

    std::string FromSql(const std::vector<TableRef>& from, Scope& sc) {
        std::string out;
        for (size_t i = 0; i < from.size(); ++i) {
            if (i) out += ", ";
            out += TableRefSql(from[i], sc);
        }
        return out;
    }

    // Result columns of a spec (for derived tables, subquery types and hints).
    void Columns(const QuerySpec& s, const Scope& sc, QueryOut& out, bool wantHints) {
        for (const SelectItem& it : s.items) {
            if (it.e.k == EK::Star) {
                const size_t first = out.cols.size();
                bool known = true;   // every table the star covers has known columns
                std::vector<bool> derived;   // of each column: a derived table's (its type is the query's)
                for (const ScopeTable& t : sc.tables) {
                    if (!it.e.parts.empty() && t.alias != Lower(it.e.parts.back())) continue;
                    derived.resize(out.cols.size());
                    if (t.isDerived) {
                        for (const auto& c : t.derived) out.cols.push_back(c);
                        derived.resize(out.cols.size(), true);
                    } else if (t.schema) {
                        for (const ColumnSchema& c : t.schema->cols) out.cols.emplace_back(c.name, c.type);
                    } else {
                        known = false;
                    }
                }
                if (wantHints && known && first < out.cols.size()) {
                    // The star's columns one by one: a derived table's computed
                    // decimal is then shown at its scale like any other.
                    derived.resize(out.cols.size());
                    for (size_t k = first; k < out.cols.size(); ++k) {
                        ColHint h;
                        h.name = out.cols[k].first;
                        h.type = out.cols[k].second;
                        h.overrides = derived[k];
                        out.hints.push_back(h);
                    }
                } else if (wantHints) {
                    ColHint h;
                    h.star = true;
                    out.hints.push_back(h);
                }
                continue;
            }
            std::string name;
            bool named = true;
            if (it.hasAlias) name = it.alias;
            else if (it.e.k == EK::Column) name = it.e.parts.back();
            else named = false;
            SType t = TypeOf(it.e, sc);
            // A decimal computed here reaches the queries over this one as it was computed.
            t.inexact = (t.ty == Ty::Num || t.ty == Ty::Money) && (t.inexact || Computed(it.e));
            out.cols.emplace_back(name, t);
            if (wantHints) {
                ColHint h;
                h.named = named;
                h.name = name;
                // SQLite's declared type of a plain column comes first; this covers the rest.
                // A derived table's column has the type its query gives it
                // (SQLite declares a union's by one of its members).
                h.type = t;
                if (it.e.k == EK::Column) {
                    const ScopeTable* own = OwnTable(it.e, sc);
                    h.overrides = own && own->isDerived;
                }
                out.hints.push_back(h);
            }
        }
    }

    std::string LimitFor(const QuerySpec& s, const Scope& sc, const std::string& fromWhere) {
        if (!s.top) return "";
        std::string n = E(*s.top, sc);
        if (!s.topPercent) return " LIMIT " + n;
        return " LIMIT (SELECT CAST(ceil(count(*) * (" + n + ") / 100.0) AS INTEGER) FROM (SELECT 1" + fromWhere +
               "))";
    }

    // ------------------------------------------------------------ grouping
    // The table of this scope a column belongs to, or nullptr for a column of
    // a query around it (or one that is nowhere).
    static const ScopeTable* OwnTable(const Expr& col, const Scope& sc) {
        const std::string& name = col.parts.back();
        if (col.parts.size() >= 2) {
            const std::string q = Lower(col.parts[col.parts.size() - 2]);
            for (const ScopeTable& t : sc.tables)
                if (t.alias == q) return &t;
            return nullptr;
        }
        for (const ScopeTable& t : sc.tables) {
            if (t.schema && t.schema->Find(name)) return &t;
            for (const auto& c : t.derived)
                if (IEquals(c.first, name)) return &t;
        }
        return nullptr;
    }
    // Whether a and b are the same expression (a column however it is qualified).
    static bool SameExpr(const Expr& a, const Expr& b, const Scope& sc) {
        if (a.k != b.k) return false;
        if (a.k == EK::Column) {
            if (!IEquals(a.parts.back(), b.parts.back())) return false;
            const ScopeTable* ta = OwnTable(a, sc);
            return ta == OwnTable(b, sc);
        }
        if (a.k == EK::Subquery || a.k == EK::Exists || a.q || b.q || a.over || b.over) return false;
        if (a.neg != b.neg || a.distinct != b.distinct || a.a.size() != b.a.size() || a.ops != b.ops ||
            a.parts != b.parts || Lower(a.castTo.name) != Lower(b.castTo.name))
            return false;
        if (a.k == EK::Str ? a.s != b.s : !IEquals(a.s, b.s)) return false;
        for (size_t i = 0; i < a.a.size(); ++i)
            if (!SameExpr(a.a[i], b.a[i], sc)) return false;
        return true;
    }
    // A column of this query's rows outside its aggregates and what it is grouped by, or nullptr.
    static const Expr* Ungrouped(const Expr& e, const QuerySpec& s, const Scope& sc) {
        for (const Expr& g : s.groupBy)
            if (SameExpr(g, e, sc)) return nullptr;
        if (e.k == EK::Func && !e.over && IsAggregateName(e.s)) return nullptr;
        if (e.k == EK::Subquery || e.k == EK::Exists) return nullptr;
        if (e.k == EK::Column) return OwnTable(e, sc) ? &e : nullptr;
        for (const Expr& a : e.a)
            if (const Expr* x = Ungrouped(a, s, sc)) return x;
        return nullptr;
    }
    // The column as T-SQL names it in its message: the table's name or alias, a dot, the column.
    static std::string ColumnLabel(const Expr& col, const Scope& sc) {
        if (col.parts.size() >= 2) return col.parts[col.parts.size() - 2] + "." + col.parts.back();
        const ScopeTable* t = OwnTable(col, sc);
        std::string table = t ? t->alias : std::string();
        if (t && t->schema && Lower(t->schema->name) == t->alias) table = t->schema->name;
        return table + "." + col.parts.back();
    }
    // A grouped query (GROUP BY, HAVING or an aggregate) takes a column of
    // its rows only inside an aggregate or as it is grouped by, in its items,
    // HAVING and ORDER BY alike.
    static void CheckGrouped(const QuerySpec& s, const Scope& sc, const std::vector<OrderItem>* orderBy) {
        bool grouped = !s.groupBy.empty() || s.having;
        for (const SelectItem& it : s.items) grouped = grouped || HasAggregate(it.e);
        if (!grouped) return;
        for (const SelectItem& it : s.items) {
            if (it.e.k == EK::Star) continue;
            if (const Expr* c = Ungrouped(it.e, s, sc))
                Fail("Column '" + ColumnLabel(*c, sc) +
                         "' is invalid in the select list because it is not contained in either an aggregate "
                         "function or the GROUP BY clause.",
                     c->pos);
        }
        if (s.having)
            if (const Expr* c = Ungrouped(*s.having, s, sc))
                Fail("Column '" + ColumnLabel(*c, sc) +
                         "' is invalid in the HAVING clause because it is not contained in either an aggregate "
                         "function or the GROUP BY clause.",
                     c->pos);
        if (!orderBy) return;
        for (const OrderItem& o : *orderBy) {
            // A name the items give (ORDER BY an alias) is theirs.
            bool named = false;
            if (o.e.k == EK::Column && o.e.parts.size() == 1)
                for (const SelectItem& it : s.items) named = named || (it.hasAlias && IEquals(it.alias, o.e.parts[0]));
            if (named) continue;
            if (const Expr* c = Ungrouped(o.e, s, sc))
                Fail("Column \"" + ColumnLabel(*c, sc) +
                         "\" is invalid in the ORDER BY clause because it is not contained in either an aggregate "
                         "function or the GROUP BY clause.",
                     c->pos);
        }
    }

    // One SELECT; orderBy given when it is the only term of its query.
    // as: the types the items are converted to (a member of a UNION).
    std::string EmitSpec(const QuerySpec& s, const Scope* outer, const std::vector<OrderItem>* orderBy,
                         QueryOut* cols, bool wantHints, const std::vector<SType>* as = nullptr) {
        // Only this spec's own items are kept or made exact, not those of queries inside it.
        const bool store = storing, exact = exactItems;
        storing = exactItems = false;
        Scope sc;
        sc.parent = outer;
        std::string from = s.from.empty() ? "" : " FROM " + FromSql(s.from, sc);
        CheckGrouped(s, sc, orderBy);
        std::string items;
        for (size_t i = 0; i < s.items.size(); ++i) {
            const SelectItem& it = s.items[i];
            if (i) items += ", ";
            if (as && i < as->size()) {
                const std::string plain = E(it.e, sc);
                std::string sql = it.e.k == EK::Null ? plain
                                  : store ? Stored(plain, it.e, TypeOf(it.e, sc), (*as)[i])
                                          : Converted(plain, it.e, TypeOf(it.e, sc), (*as)[i]);
                // A converted column loses its collation: the member's text takes the account set's.
                if (!store && (*as)[i].ty == Ty::Text && it.e.k != EK::Null &&
                    (sql != plain || (it.e.k != EK::Column && it.e.k != EK::Collate)))
                    sql = "(" + sql + " COLLATE Chinese_PRC_CI_AS)";
                items += sql;
                // A converted column keeps the name it had.
                if (sql != plain && !it.hasAlias && it.e.k == EK::Column) items += " AS " + QuoteIdent(it.e.parts.back());
            } else if (exact && it.e.k != EK::Star) {
                const std::string plain = E(it.e, sc);
                const std::string sql = Exact(it.e, TypeOf(it.e, sc), plain);
                items += sql;
                if (sql != plain && !it.hasAlias && it.e.k == EK::Column) items += " AS " + QuoteIdent(it.e.parts.back());
            } else {
                // A text item carries the collation out of its query: DISTINCT,
                // a UNION and the queries around it tell texts apart as it does.
                items += it.var.empty() ? Collated(it.e, sc) : E(it.e, sc);
            }
            if (it.hasAlias) items += " AS " + QuoteIdent(it.alias);
        }
        std::string rest;
        if (s.where) rest += " WHERE " + Cond(*s.where, sc);
        if (!s.groupBy.empty()) {
            rest += " GROUP BY ";
            for (size_t i = 0; i < s.groupBy.size(); ++i) {
                if (i) rest += ", ";
                rest += Collated(s.groupBy[i], sc);
            }
        }
        if (s.having) rest += " HAVING " + Cond(*s.having, sc);
        std::string fromWhere = from + rest;
        if (orderBy && !orderBy->empty()) {
            rest += " ORDER BY ";
            for (size_t i = 0; i < orderBy->size(); ++i) {
                if (i) rest += ", ";
                rest += SortKey((*orderBy)[i].e, sc, &s);
                if ((*orderBy)[i].desc) rest += " DESC";
            }
        }
        if (s.withTies) {
            // TOP n WITH TIES: as many rows as rank within the first n by the ORDER BY.
            if (!orderBy || orderBy->empty() || s.topPercent)
                Fail(kTiesWithoutOrder, s.top->pos);
            std::string keys;
            for (size_t i = 0; i < orderBy->size(); ++i)
                keys += (i ? ", " : "") + SortKey((*orderBy)[i].e, sc) + ((*orderBy)[i].desc ? " DESC" : "");
            rest += " LIMIT (SELECT count(*) FROM (SELECT rank() OVER (ORDER BY " + keys + ") AS tsql_rank" + fromWhere +
                    ") WHERE tsql_rank <= " + E(*s.top, sc) + ")";
        } else {
            rest += LimitFor(s, sc, fromWhere);
        }
        if (cols) Columns(s, sc, *cols, wantHints);
        return std::string("SELECT ") + (s.distinct ? "DISTINCT " : "") + items + from + rest;
    }

    void ForgetQueries() {
        emitted.clear();
        queryCols.clear();
    }
    QueryOut EmitQuery(const Query& q, const Scope* outer, bool wantHints) {
        auto key = std::make_tuple(&q, outer ? outer->serial : 0, frames.empty() ? 0 : frames.back().serial, wantHints);
        auto it = emitted.find(key);
        if (it != emitted.end()) return it->second;
        QueryOut out = EmitQueryOnce(q, outer, wantHints);
        emitted.emplace(key, out);
        queryCols.emplace(&q, out.cols);
        return out;
    }

    // The common table expressions in scope, innermost last.
    struct CteScope {
        std::string name;
        std::vector<std::pair<std::string, SType>> cols;
        std::string sqlName;   // the name SQLite knows it by, when not its own
    };
    std::vector<CteScope> ctes;

    const CteScope* FindCte(const std::vector<std::string>& name) const {
        if (name.size() != 1) return nullptr;
        for (auto it = ctes.rbegin(); it != ctes.rend(); ++it)
            if (IEquals(it->name, name[0])) return &*it;
        return nullptr;
    }

    static void NameColumns(const Cte& c, std::vector<std::pair<std::string, SType>>& cols, uint32_t pos) {
        if (c.cols.empty()) return;
        const std::string misfit = CteColumnsMisfit(c, cols.size());
        if (!misfit.empty()) Fail(misfit, pos);
        for (size_t i = 0; i < cols.size(); ++i) cols[i].first = c.cols[i];
    }

    // The common table expressions of a query leave scope with it.
    struct CteMark {
        std::vector<CteScope>& ctes;
        size_t mark;
        explicit CteMark(std::vector<CteScope>& c) : ctes(c), mark(c.size()) {}
        ~CteMark() { ctes.resize(mark); }
    };

    // A query's WITH, its expressions put in scope: each is known by name to
    // those after it and to the query; one that names itself (a recursive
    // one, its first member the anchor) knows its columns from that member.
    std::string WithSql(const Query& q, const Scope* outer) {
        std::string with;
        for (const Cte& c : q.with) {
            CteScope cs;
            cs.name = c.name;
            if (c.q->terms.size() > 1 && c.q->terms[0].spec) {
                QueryOut anchor;
                EmitSpec(*c.q->terms[0].spec, outer, nullptr, &anchor, false);
                cs.cols = anchor.cols;
                NameColumns(c, cs.cols, 0);
            }
            ctes.push_back(cs);
            if (q.maxRecursion > 0 && !cs.cols.empty()) {
                std::string counted;
                if (RecursionCounted(c, q.maxRecursion, outer, counted)) {
                    with += (with.empty() ? "WITH RECURSIVE " : ", ") + counted;
                    continue;
                }
            }
            QueryOut body = EmitQuery(*c.q, outer, false);
            NameColumns(c, body.cols, 0);
            ctes.back().cols = body.cols;
            with += with.empty() ? "WITH RECURSIVE " : ", ";
            with += QuoteIdent(c.name);
            if (!c.cols.empty()) {
                with += " (";
                for (size_t i = 0; i < c.cols.size(); ++i) with += (i ? ", " : "") + QuoteIdent(c.cols[i]);
                with += ")";
            }
            with += " AS (" + body.sql + ") ";
        }
        return with;
    }

    // Whether a FROM item reads the table of that name.
    static bool Reads(const TableRef& r, const std::string& name, std::string* alias) {
        if (r.kind == TableRef::Join) return Reads(*r.l, name, alias) || Reads(*r.r, name, alias);
        if (r.kind != TableRef::Table || r.function || r.name.size() != 1 || !IEquals(r.name[0], name)) return false;
        if (alias) *alias = r.alias.empty() ? r.name[0] : r.alias;
        return true;
    }
    // A recursive common table expression that stops, as T-SQL stops it,
    // past maxRecursion levels (error 530): its rows carry their level in a
    // table of its own, "tsql_r_<name>", which the expression reads from.
    // false for one that names no level (not recursive, or of a form this
    // does not count: nested members).
    bool RecursionCounted(const Cte& c, int maxRecursion, const Scope* outer, std::string& out) {
        const Query& body = *c.q;
        std::vector<std::string> aliases(body.terms.size());
        bool recursive = false;
        for (size_t i = 0; i < body.terms.size(); ++i) {
            const Query::Term& t = body.terms[i];
            if (!t.spec) return false;
            for (const TableRef& r : t.spec->from) recursive = Reads(r, c.name, &aliases[i]) || recursive;
        }
        if (!recursive || !body.orderBy.empty() || body.offset || body.forXmlPath) return false;
        CteScope& me = ctes.back();
        const std::string table = "tsql_r_" + c.name;
        me.sqlName = table;
        std::string members;
        for (size_t i = 0; i < body.terms.size(); ++i) {
            const Query::Term& t = body.terms[i];
            if (i) members += " " + t.op + " ";
            if (aliases[i].empty()) {
                members += "SELECT *, 0 FROM (" + EmitSpec(*t.spec, outer, nullptr, nullptr, false) + ")";
                continue;
            }
            QuerySpec counted = *t.spec;
            SelectItem level;
            level.e.k = EK::Func;
            level.e.s = "TSQL_RECURSION";
            Expr from;
            from.k = EK::Column;
            from.parts = {aliases[i], "tsql_level"};
            Expr limit;
            limit.k = EK::Num;
            limit.s = std::to_string(maxRecursion);
            level.e.a = {from, limit};
            counted.items.push_back(level);
            members += EmitSpec(counted, outer, nullptr, nullptr, false);
        }
        me.sqlName.clear();
        std::string names, plain;
        for (const auto& col : me.cols) {
            names += QuoteIdent(col.first) + ", ";
            plain += (plain.empty() ? "" : ", ") + QuoteIdent(col.first);
        }
        out = QuoteIdent(table) + " (" + names + "tsql_level) AS (" + members + "), " + QuoteIdent(c.name) + " (" +
              plain + ") AS (SELECT " + plain + " FROM " + QuoteIdent(table) + ") ";
        return true;
    }

    // FOR XML PATH: the rows as one text, each in its element (none for
    // PATH('')), each named column in an element of its name and an unnamed
    // one as its text, escaped as XML unless its text is taken by value('.').
    // No row gives NULL. This is how reports join values into one text.
    QueryOut ForXmlPath(const Query& q, const Scope* outer, bool wantHints) {
        if (q.terms.size() != 1 || !q.terms[0].spec) Fail("FOR XML PATH over a UNION is not supported.", 0);
        QuerySpec spec = *q.terms[0].spec;
        std::vector<std::string> names;
        for (size_t i = 0; i < spec.items.size(); ++i) {
            SelectItem& it = spec.items[i];
            if (it.e.k == EK::Star || !it.var.empty()) Fail("FOR XML PATH with * or variables is not supported.", it.e.pos);
            std::string name = it.hasAlias ? it.alias : it.e.k == EK::Column ? it.e.parts.back() : "";
            if (name == "text()" || name == "*") name.clear();
            names.push_back(name);
            it.alias = "tsql_xml" + std::to_string(i);
            it.hasAlias = true;
        }
        const std::string inner = EmitSpec(spec, outer, &q.orderBy, nullptr, false);
        std::string row;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string v = "CAST(" + QuoteIdent("tsql_xml" + std::to_string(i)) + " AS TEXT)";
            const std::string text = q.xmlText ? v : "tsql_xml_escape(" + v + ")";
            row += row.empty() ? "" : " || ";
            if (names[i].empty()) row += "ifnull(" + text + ", '')";
            else row += "ifnull(" + QuoteText("<" + names[i] + ">") + " || " + text + " || " + QuoteText("</" + names[i] + ">") + ", '')";
        }
        if (row.empty()) row = "''";
        if (!q.xmlRow.empty()) row = QuoteText("<" + q.xmlRow + ">") + " || " + row + " || " + QuoteText("</" + q.xmlRow + ">");
        QueryOut out;
        out.sql = "SELECT group_concat(" + row + ", '') FROM (" + inner + ")";
        SType t = Simple(Ty::Text, "nvarchar(max)");
        t.len = -1;
        out.cols.emplace_back("", t);
        if (wantHints) {
            ColHint h;
            h.name = "XML_F52E2B61-18A1-11d1-B105-00805F49916B";
            h.type = t;
            out.hints.push_back(h);
        }
        return out;
    }

    QueryOut EmitQueryOnce(const Query& q, const Scope* outer, bool wantHints) {
        if (q.forXmlPath) return ForXmlPath(q, outer, wantHints);
        CteMark mark(ctes);
        const std::string with = q.with.empty() ? std::string() : WithSql(q, outer);
        QueryOut out = EmitQueryBody(q, outer, wantHints);
        out.sql = with + out.sql + Paging(q);
        return out;
    }

    // OFFSET ... FETCH after a query's ORDER BY; T-SQL takes no TOP with it.
    std::string Paging(const Query& q) {
        if (!q.offset) return "";
        for (const Query::Term& t : q.terms)
            if (t.spec && t.spec->top) Fail(kTopWithOffset, q.offset->pos);
        Scope none;
        return " LIMIT " + (q.fetch ? E(*q.fetch, none) : std::string("-1")) + " OFFSET " + E(*q.offset, none);
    }

    QueryOut EmitQueryBody(const Query& q, const Scope* outer, bool wantHints) {
        QueryOut out;
        if (q.terms.size() == 1 && q.terms[0].spec) {
            out.sql = EmitSpec(*q.terms[0].spec, outer, &q.orderBy, &out, wantHints);
            return out;
        }
        if (q.terms.size() == 1 && q.terms[0].nested && q.orderBy.empty()) {
            return EmitQuery(*q.terms[0].nested, outer, wantHints);
        }
        std::vector<std::string> members;
        std::vector<std::vector<SType>> memberTypes;
        for (size_t i = 0; i < q.terms.size(); ++i) {
            const Query::Term& term = q.terms[i];
            QueryOut member;
            if (term.spec) {
                // A member with TOP keeps its own limit inside a subquery.
                std::string one = EmitSpec(*term.spec, outer, nullptr, &member, wantHints);
                members.push_back(term.spec->top ? "SELECT * FROM (" + one + ")" : one);
            } else {
                member = EmitQuery(*term.nested, outer, wantHints);
                members.push_back("SELECT * FROM (" + member.sql + ")");
            }
            memberTypes.emplace_back();
            for (const auto& c : member.cols) memberTypes.back().push_back(c.second);
            if (i == 0) {
                out.cols = std::move(member.cols);
                out.hints = std::move(member.hints);
                continue;
            }
            // The column types of a union are those of highest precedence among its members.
            for (size_t k = 0; k < out.cols.size() && k < member.cols.size(); ++k)
                out.cols[k].second = Dominant(out.cols[k].second, member.cols[k].second);
            for (size_t k = 0; k < out.hints.size() && k < member.hints.size(); ++k) {
                if (out.hints[k].star || member.hints[k].star) continue;
                out.hints[k].type = Dominant(out.hints[k].type, member.hints[k].type);
                out.hints[k].overrides = true;
            }
        }
        // A member whose text or number meets a column of higher precedence
        // gives its values converted, as T-SQL converts them (and fails where
        // T-SQL fails). Members with * keep their values.
        std::vector<SType> as;
        for (const auto& c : out.cols) as.push_back(c.second);
        for (size_t i = 0; i < q.terms.size(); ++i) {
            const Query::Term& term = q.terms[i];
            if (i) out.sql += " " + term.op + " ";
            bool convert = false;
            if (term.spec && memberTypes[i].size() == term.spec->items.size()) {
                bool star = false;
                for (const SelectItem& it : term.spec->items) star = star || it.e.k == EK::Star;
                for (size_t k = 0; !star && k < as.size() && k < memberTypes[i].size(); ++k) {
                    const SType& from = memberTypes[i][k];
                    convert = convert || (from.ty != as[k].ty && from.ty != Ty::Null && as[k].ty != Ty::Unknown &&
                                          (from.ty == Ty::Text || as[k].ty == Ty::DateTime));
                    // A decimal of more places than the union's is rounded to them.
                    convert = convert || (from.ty == Ty::Num && as[k].ty == Ty::Num && ScaleOf(from) > ScaleOf(as[k]));
                }
            }
            if (convert) {
                std::string one = EmitSpec(*term.spec, outer, nullptr, nullptr, false, &as);
                out.sql += term.spec->top ? "SELECT * FROM (" + one + ")" : one;
            } else {
                out.sql += members[i];
            }
        }
        if (!q.orderBy.empty()) {
            // The order of a compound query names its result columns.
            // A decimal column that may pass 15 digits sorts by tsql_deckey,
            // over the compound query as a table (SQLite orders a compound
            // query by its columns alone).
            std::string order = " ORDER BY ";
            bool keyed = false;
            Scope none;
            none.parent = outer;
            for (size_t i = 0; i < q.orderBy.size(); ++i) {
                const Expr& e = q.orderBy[i].e;
                if (i) order += ", ";
                const std::pair<std::string, SType>* col = nullptr;
                if (e.k == EK::Column) {
                    for (const auto& c : out.cols)
                        if (IEquals(c.first, e.parts.back())) col = &c;
                } else if (e.k == EK::Num && e.s.find_first_not_of("0123456789") == std::string::npos) {
                    const size_t at = size_t(std::atoi(e.s.c_str()));
                    if (at >= 1 && at <= out.cols.size() && !out.cols[at - 1].first.empty()) col = &out.cols[at - 1];
                }
                if (col && Long(col->second)) {
                    order += "tsql_deckey(" + QuoteIdent(col->first) + ", " + std::to_string(ScaleOf(col->second)) + ")";
                    keyed = true;
                } else {
                    order += e.k == EK::Column ? QuoteIdent(e.parts.back()) : E(e, none);
                }
                if (q.orderBy[i].desc) order += " DESC";
            }
            out.sql = keyed ? "SELECT * FROM (" + out.sql + ")" + order : out.sql + order;
        }
        return out;
    }

    // ------------------------------------------------------------ data changes
    // A value stored into a column of the given type.
    std::string StoreValue(const Expr& v, const SType& colType, const Scope& sc) {
        std::string sql = E(v, sc);
        const SType vt = TypeOf(v, sc);
        if (colType.ty == Ty::DateTime) {
            const std::string side = DateSide(v, vt, sql);
            const std::string checked = StoredInRange(side, v, vt, colType);
            return checked.empty() ? side : checked;
        }
        if ((colType.ty == Ty::Num || colType.ty == Ty::Money) && v.k == EK::Str) {
            double d;
            bool isInt;
            int64_t iv;
            if (ParseNumber(v.s, d, isInt, iv) && isInt) return std::to_string(iv);
        }
        if (v.k == EK::Str && (colType.ty == Ty::Int || colType.ty == Ty::Bit || colType.ty == Ty::Num ||
                               colType.ty == Ty::Money || colType.ty == Ty::Float)) {
            // T-SQL reads '' as 0 and numeric text as its number when storing into a number column.
            std::string_view s = v.s;
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            if (s.empty()) return "0";
            double d;
            bool isInt;
            int64_t iv;
            if (ParseNumber(s, d, isInt, iv) && isInt) {
                if (colType.ty == Ty::Bit) return iv != 0 ? "1" : "0";
                const IntegerType& range = IntegerNamed(BaseName(colType.name));
                if (colType.ty != Ty::Int || (iv >= range.lo && iv <= range.hi)) return std::to_string(iv);
            }
        }
        return Stored(sql, v, vt, colType);
    }

    // A value kept in an integer or bit column that the column's type may
    // not hold (a text, a wider number) is converted as T-SQL converts it,
    // failing where T-SQL fails; "" where it needs nothing.
    std::string StoredInteger(const std::string& sql, const Expr& v, const SType& from, const SType& to) {
        if (from.ty == Ty::Bit || from.ty == Ty::DateTime) return "";
        const bool bit = to.ty == Ty::Bit;
        const IntegerType& range = IntegerNamed(BaseName(to.name));
        if (v.k == EK::Num) {
            double d;
            bool isInt;
            int64_t iv;
            if (ParseNumber(v.s, d, isInt, iv) && isInt && (bit ? iv == 0 || iv == 1 : iv >= range.lo && iv <= range.hi))
                return "";
        } else if (from.ty == Ty::Int && !bit) {
            const IntegerType& have = IntegerNamed(BaseName(from.name));
            if (have.lo >= range.lo && have.hi <= range.hi) return "";
        }
        if (!bit && IsDecimalLike(from))
            return "tsql_convert(" + QuoteText(to.name) + ", " + sql + ", NULL, " + QuoteText(TypeTag(from)) + ")";
        return "tsql_store(" + QuoteText(bit ? "bit" : range.name) + ", " + sql + ", NULL, " +
               QuoteText(from.ty == Ty::Int ? "int" : TypeTag(from)) + ")";
    }

    // A text kept in a column of so many characters (nvarchar, nchar) or
    // bytes (varchar, char): blanks past the end are dropped, a longer text
    // fails as T-SQL fails it; "" where it needs nothing.
    // A char(n) or nchar(n) column keeps its texts blank-padded to n.
    std::string StoredText(const std::string& sql, const Expr& v, const SType& from, const SType& to) {
        const std::string base = BaseName(to.name);
        const bool wide = base == "nvarchar" || base == "nchar";
        const bool fixed = IsFixedText(base);
        if (v.k == EK::Str) {
            std::string_view kept = v.s;
            while (!kept.empty() && kept.back() == ' ' && TextUnits(kept, wide) > to.len) kept.remove_suffix(1);
            if (TextUnits(kept, wide) <= to.len) {
                if (fixed) return QuoteText(PadToUnits(std::string(kept), to.len, wide));
                return kept.size() == v.s.size() ? "" : QuoteText(kept);
            }
        } else if (from.ty == Ty::Text && from.len > 0) {
            const std::string fromBase = BaseName(from.name);
            const bool fromWide = fromBase == "nvarchar" || fromBase == "nchar" || fromBase == "sysname";
            const bool same = fixed && IsFixedText(fromBase) && fromWide == wide && from.len == to.len;
            if (!(fixed && !same) && (fromWide && !wide ? 2 * from.len : from.len) <= to.len) return "";
        } else if (from.ty != Ty::Text && from.ty != Ty::Unknown) {
            return "";
        }
        return "tsql_fit(" + sql + ", " + std::to_string(to.len) + ", " + (wide ? "'n'" : "'v'") + (fixed ? ", 1)" : ")");
    }

    // A value converted to a type as CAST converts it.
    static std::string ToType(const std::string& sql, const SType& to, const SType& from) {
        return "tsql_convert(" + QuoteText(to.name.empty() ? TypeTag(to) : to.name) + ", " + sql + ", NULL, " +
               QuoteText(from.ty == Ty::Text || from.ty == Ty::Unknown ? std::string("varchar") : TypeTag(from)) + ")";
    }

    // A value kept in a column whose type's range or form it may miss (money
    // and smallmoney, float and real, datetime and smalldatetime,
    // uniqueidentifier) converted as CAST converts it, failing where T-SQL
    // fails; "" where it needs no more than Stored's own rules.
    std::string StoredInRange(const std::string& sql, const Expr& v, const SType& from, const SType& to) {
        const std::string base = BaseName(to.name);
        const bool text = from.ty == Ty::Text || v.k == EK::Str;
        switch (to.ty) {
        case Ty::Money: {
            const bool small = base == "smallmoney";
            Int128 n;
            if (v.k == EK::Num && LiteralType(v.s).ty != Ty::Float)
                return DecimalOfText(v.s, 4, n) == DecStatus::Ok && MoneyFits(n, small) ? "" : ToType(sql, to, from);
            if (from.ty == Ty::Money && (small || BaseName(from.name) != "smallmoney")) return "";
            if (from.ty == Ty::Int && !small && BaseName(from.name) != "bigint") return "";
            // A decimal of few enough whole digits is always within the range.
            if (from.ty == Ty::Num && (from.prec > 0 ? from.prec : 18) - from.scale <= (small ? 5 : 14)) return "";
            return from.ty == Ty::Unknown ? "" : ToType(sql, to, from);
        }
        case Ty::Float: {
            if (text) return ToType(sql, to, from);
            if (base != "real" || BaseName(from.name) == "real") return "";
            double d;
            bool isInt;
            int64_t iv;
            if (v.k == EK::Num && ParseNumber(v.s, d, isInt, iv) && std::fabs(d) <= 3.4028234663852886e38) return "";
            return from.IsNumeric() ? ToType(sql, to, from) : "";
        }
        case Ty::DateTime: {
            if (base == "smalldatetime" && BaseName(from.name) != "smalldatetime" && from.ty != Ty::Unknown)
                return ToType(sql, to, from);
            if (base != "datetime" || !text) return "";
            DateParts p;
            if (v.k == EK::Str && ParseDate(v.s, p) && p.y >= kFirstDateTimeYear) return "";
            return ToType(sql, to, from);
        }
        case Ty::Text:
            return base == "uniqueidentifier" && text ? ToType(sql, to, from) : "";
        default: return "";
        }
    }

    // A value of type from kept in a column of type to: a decimal or money is
    // brought to the column's scale (failing where its whole part does not
    // fit), a text read as the number, a number with places stored into an
    // integer cut (money rounded) as T-SQL converts it; a value an integer,
    // bit or sized text column cannot hold fails as in T-SQL.
    std::string Stored(const std::string& sql, const Expr& v, const SType& from, const SType& to) {
        if (v.k == EK::Null || from.ty == Ty::Null) return sql;
        if (std::string checked = StoredInRange(sql, v, from, to); !checked.empty()) return checked;
        if (to.ty == Ty::Num || to.ty == Ty::Money) {
            const int scale = to.ty == Ty::Money ? 4 : to.scale;
            const int whole = to.ty == Ty::Money ? 15 : (to.prec > 0 ? to.prec : 18) - scale;
            if (v.k == EK::Num) {
                const SType lit = LiteralType(v.s);
                const int digits = lit.ty == Ty::Num ? lit.prec - lit.scale : lit.prec;
                if (lit.ty != Ty::Float && lit.scale <= scale && digits <= whole) return sql;
                return ToScale(sql, to);
            }
            if (from.ty == Ty::Text) return "tsql_convert(" + QuoteText(to.name) + ", " + sql + ", NULL, 'varchar')";
            if ((from.ty == Ty::Int || from.ty == Ty::Bit) && whole >= 10) return sql;
            if (!Computed(v) && !from.inexact && ((from.ty == Ty::Num && from.scale <= scale && from.prec - from.scale <= whole) ||
                                 (from.ty == Ty::Money && scale >= 4 && whole >= 15)))
                return sql;
            return ToScale(sql, to);
        }
        if (to.ty == Ty::Int || to.ty == Ty::Bit) {
            std::string checked = StoredInteger(sql, v, from, to);
            return checked.empty() ? sql : checked;
        }
        if (to.ty == Ty::Text && to.len > 0) {
            std::string checked = StoredText(sql, v, from, to);
            return checked.empty() ? sql : checked;
        }
        // A float or real column holds a double.
        if (to.ty == Ty::Float && Long(from)) return "tsql_decfloat(" + sql + ")";
        return sql;
    }

    Translation Insert(const Stmt& st) {
        Translation tr;
        std::string table = TableName(st.target);
        const TableSchema* ts = Lookup(table);
        std::vector<std::string> cols = st.cols;
        if (cols.empty() && ts && ts->identity >= 0 && !st.defaultValues) {
            for (size_t i = 0; i < ts->cols.size(); ++i)
                if (int(i) != ts->identity) cols.push_back(ts->cols[i].name);
        }
        std::vector<SType> types(cols.size());
        if (ts && !cols.empty()) {
            for (size_t i = 0; i < cols.size(); ++i)
                if (const ColumnSchema* c = ts->Find(cols[i])) types[i] = c->type;
        } else if (ts) {
            for (const ColumnSchema& c : ts->cols) types.push_back(c.type);
        }
        if (!cols.empty())
            if (const std::string why = ValuesMismatch(st.values, cols.size()); !why.empty()) Fail(why, st.begin);
        Scope sc;
        std::string head = "INSERT INTO " + QuoteIdent(table);
        auto colList = [&](const std::vector<bool>* keep) {
            if (cols.empty()) return std::string();
            std::string out = " (";
            bool first = true;
            for (size_t i = 0; i < cols.size(); ++i) {
                if (keep && !(*keep)[i]) continue;
                if (!first) out += ", ";
                first = false;
                out += QuoteIdent(cols[i]);
            }
            return out + ")";
        };
        if (st.defaultValues) {
            tr.sql.push_back(head + " DEFAULT VALUES");
            return tr;
        }
        if (st.query) {
            const Query& q = *st.query;
            bool plain = q.terms.size() == 1 && q.terms[0].spec && q.terms[0].spec->items.size() == types.size() &&
                         !q.offset;
            if (plain)
                for (const SelectItem& it : q.terms[0].spec->items) plain = plain && it.e.k != EK::Star;
            if (plain) {
                // Each value is kept as its column's type holds it.
                CteMark mark(ctes);
                const std::string with = WithSql(q, nullptr);
                storing = true;
                std::string sql;
                try {
                    sql = EmitSpec(*q.terms[0].spec, nullptr, &q.orderBy, nullptr, false, &types);
                } catch (...) {
                    storing = false;
                    throw;
                }
                storing = false;
                tr.sql.push_back(head + colList(nullptr) + " " + with + sql);
                return tr;
            }
            tr.sql.push_back(head + colList(nullptr) + " " + EmitQuery(q, nullptr, false).sql);
            return tr;
        }
        // DEFAULT among the values: the column is left out (one row at a time).
        bool anyDefault = false;
        for (const auto& row : st.values)
            for (const Expr& v : row)
                if (v.k == EK::Default) anyDefault = true;
        if (anyDefault) {
            if (cols.empty()) Fail("DEFAULT in VALUES needs a column list.", st.begin);
            for (const auto& row : st.values) {
                std::vector<bool> keep(cols.size(), true);
                std::string vals;
                for (size_t i = 0; i < row.size(); ++i) {
                    if (row[i].k == EK::Default) {
                        keep[i] = false;
                        continue;
                    }
                    if (!vals.empty()) vals += ", ";
                    vals += StoreValue(row[i], types[i], sc);
                }
                if (vals.empty()) tr.sql.push_back(head + " DEFAULT VALUES");
                else tr.sql.push_back(head + colList(&keep) + " VALUES (" + vals + ")");
            }
            return tr;
        }
        std::string sql = head + colList(nullptr) + " VALUES ";
        for (size_t r = 0; r < st.values.size(); ++r) {
            if (r) sql += ", ";
            sql += "(";
            for (size_t i = 0; i < st.values[r].size(); ++i) {
                if (i) sql += ", ";
                SType t = i < types.size() ? types[i] : SType{};
                sql += StoreValue(st.values[r][i], t, sc);
            }
            sql += ")";
        }
        tr.sql.push_back(sql);
        return tr;
    }

    // The FROM item an UPDATE/DELETE names as its target, by alias or name.
    static const TableRef* FindTarget(const std::vector<TableRef>& from, const std::string& target) {
        std::string t = Lower(target);
        std::function<const TableRef*(const TableRef&)> walk = [&](const TableRef& r) -> const TableRef* {
            if (r.kind == TableRef::Table) {
                if (!r.alias.empty() ? Lower(r.alias) == t : Lower(r.name.back()) == t) return &r;
                return nullptr;
            }
            if (r.kind == TableRef::Join) {
                if (const TableRef* x = walk(*r.l)) return x;
                return walk(*r.r);
            }
            return nullptr;
        };
        for (const TableRef& r : from)
            if (const TableRef* x = walk(r)) return x;
        return nullptr;
    }

    Translation Update(const Stmt& st) {
        Translation tr;
        std::string target = TableName(st.target);
        const TableRef* ref = st.from.empty() ? nullptr : FindTarget(st.from, target);
        std::string real = ref ? ref->name.back() : target;
        const TableSchema* ts = Lookup(real);
        auto colType = [&](const Expr& lhs) {
            SType t;
            if (ts)
                if (const ColumnSchema* c = ts->Find(lhs.parts.back())) t = c->type;
            return t;
        };
        if (st.from.empty()) {
            Scope sc;
            ScopeTable t;
            t.alias = Lower(target);
            t.table = t.alias;
            t.schema = ts;
            sc.tables.push_back(t);
            std::string sets;
            for (size_t i = 0; i < st.sets.size(); ++i) {
                if (i) sets += ", ";
                sets += QuoteIdent(st.sets[i].first.parts.back()) + " = " +
                        StoreValue(st.sets[i].second, colType(st.sets[i].first), sc);
            }
            std::string where = st.where ? Cond(*st.where, sc) : "";
            std::string sql = "UPDATE " + QuoteIdent(target) + " SET " + sets;
            if (st.top) {
                sql += " WHERE rowid IN (SELECT rowid FROM " + QuoteIdent(target) +
                       (where.empty() ? "" : " WHERE " + where) + " LIMIT " + E(*st.top, sc) + ")";
            } else if (!where.empty()) {
                sql += " WHERE " + where;
            }
            tr.sql.push_back(sql);
            return tr;
        }
        Scope sc;
        if (!ref) {
            // The target is not among the joined tables: SQLite's UPDATE ... FROM joins it itself.
            ScopeTable t;
            t.alias = Lower(target);
            t.table = t.alias;
            t.schema = ts;
            sc.tables.push_back(t);
            std::string from = FromSql(st.from, sc);
            std::string sets;
            for (size_t i = 0; i < st.sets.size(); ++i) {
                if (i) sets += ", ";
                sets += QuoteIdent(st.sets[i].first.parts.back()) + " = " +
                        StoreValue(st.sets[i].second, colType(st.sets[i].first), sc);
            }
            tr.sql.push_back("UPDATE " + QuoteIdent(target) + " SET " + sets + " FROM " + from +
                             (st.where ? " WHERE " + Cond(*st.where, sc) : ""));
            return tr;
        }
        // The target is one of the joined tables: each row takes its values from
        // the joined row that matches it.
        std::string from = FromSql(st.from, sc);
        std::string where = st.where ? " AND (" + Cond(*st.where, sc) + ")" : "";
        std::string me = QuoteIdent(ref->alias.empty() ? real : ref->alias) + ".rowid";
        std::string sets;
        for (size_t i = 0; i < st.sets.size(); ++i) {
            if (i) sets += ", ";
            sets += QuoteIdent(st.sets[i].first.parts.back()) + " = (SELECT " +
                    StoreValue(st.sets[i].second, colType(st.sets[i].first), sc) + " FROM " + from + " WHERE " + me +
                    " = tsql_target.rowid" + where + " LIMIT 1)";
        }
        std::string pick = "SELECT " + me + " FROM " + from + (st.where ? " WHERE " + Cond(*st.where, sc) : "");
        if (st.top) pick += " LIMIT " + E(*st.top, sc);
        tr.sql.push_back("UPDATE " + QuoteIdent(real) + " AS tsql_target SET " + sets +
                         " WHERE tsql_target.rowid IN (" + pick + ")");
        return tr;
    }

    Translation Delete(const Stmt& st) {
        Translation tr;
        std::string target = TableName(st.target);
        Scope sc;
        if (st.from.empty()) {
            ScopeTable t;
            t.alias = Lower(target);
            t.table = t.alias;
            t.schema = Lookup(target);
            sc.tables.push_back(t);
            std::string where = st.where ? Cond(*st.where, sc) : "";
            std::string sql = "DELETE FROM " + QuoteIdent(target);
            if (st.top) {
                sql += " WHERE rowid IN (SELECT rowid FROM " + QuoteIdent(target) +
                       (where.empty() ? "" : " WHERE " + where) + " LIMIT " + E(*st.top, sc) + ")";
            } else if (!where.empty()) {
                sql += " WHERE " + where;
            }
            tr.sql.push_back(sql);
            return tr;
        }
        const TableRef* ref = FindTarget(st.from, target);
        std::string real = ref ? ref->name.back() : target;
        std::string from;
        std::string me;
        if (ref) {
            from = FromSql(st.from, sc);
            me = QuoteIdent(ref->alias.empty() ? real : ref->alias) + ".rowid";
        } else {
            ScopeTable t;
            t.alias = Lower(target);
            t.table = t.alias;
            t.schema = Lookup(target);
            sc.tables.push_back(t);
            from = QuoteIdent(target) + ", " + FromSql(st.from, sc);
            me = QuoteIdent(target) + ".rowid";
        }
        std::string pick = "SELECT " + me + " FROM " + from + (st.where ? " WHERE " + Cond(*st.where, sc) : "");
        if (st.top) pick += " LIMIT " + E(*st.top, sc);
        tr.sql.push_back("DELETE FROM " + QuoteIdent(real) + " WHERE rowid IN (" + pick + ")");
        return tr;
    }

    // ------------------------------------------------------------ views
    // INSERT, UPDATE and DELETE through a view of one table whose columns are the
    // table's own, as T-SQL allows: SQLite writes no view, so the view gets
    // triggers that write the table's rows it shows. A row is found by the
    // values the view shows of it, within the view's condition; rows alike in
    // all of them take the same new values, as they would one by one.
    // storedWhere, for a view made earlier, is the view's condition as SQLite
    // already keeps it.
    void ViewWriteTriggers(const Stmt& st, Translation& tr, const std::string* storedWhere = nullptr) {
        const Query& q = *st.query;
        if (q.terms.size() != 1 || !q.terms[0].spec || !q.orderBy.empty()) return;
        const QuerySpec& s = *q.terms[0].spec;
        if (s.distinct || s.top || !s.groupBy.empty() || s.having || !s.into.empty() || s.from.size() != 1 ||
            s.from[0].kind != TableRef::Table)
            return;
        const TableRef& base = s.from[0];
        if (InfoSchema(base.name) || SysCatalog(base.name)) return;
        const std::string table = TableName(base.name);
        const TableSchema* ts = Lookup(table);
        if (!ts || IsTemp(table)) return;
        std::vector<std::pair<std::string, std::string>> cols;   // view column, table column
        for (const SelectItem& it : s.items) {
            if (!it.var.empty()) return;
            if (it.e.k == EK::Star) {
                for (const ColumnSchema& c : ts->cols) cols.emplace_back(c.name, c.name);
                continue;
            }
            if (it.e.k != EK::Column) return;
            const ColumnSchema* c = ts->Find(it.e.parts.back());
            if (!c) return;
            cols.emplace_back(it.hasAlias ? it.alias : c->name, c->name);
        }
        if (!st.cols.empty()) {
            if (st.cols.size() != cols.size()) return;
            for (size_t i = 0; i < cols.size(); ++i) cols[i].first = st.cols[i];
        }
        const std::string view = TableName(st.target);
        const std::string me = QuoteIdent(base.alias.empty() ? table : base.alias);
        Scope sc;
        const std::string from = FromSql(s.from, sc);
        std::string match = storedWhere ? "(" + *storedWhere + ")" : s.where ? "(" + Cond(*s.where, sc) + ")" : "1";
        for (const auto& c : cols)
            match += " AND " + me + "." + QuoteIdent(c.second) + " IS OLD." + QuoteIdent(c.first) + " COLLATE BINARY";
        const std::string rows = "rowid IN (SELECT " + me + ".rowid FROM " + from + " WHERE " + match + ")";
        std::string sets;
        for (size_t i = 0; i < cols.size(); ++i) {
            bool seen = false;   // a column the view shows twice is written once
            for (size_t k = 0; k < i; ++k) seen = seen || IEquals(cols[k].second, cols[i].second);
            if (seen) continue;
            if (!sets.empty()) sets += ", ";
            sets += QuoteIdent(cols[i].second) + " = NEW." + QuoteIdent(cols[i].first);
        }
        // A row inserted through the view is the table's row of the columns the view shows.
        std::string names, values;
        for (size_t i = 0; i < cols.size(); ++i) {
            bool seen = false;
            for (size_t k = 0; k < i; ++k) seen = seen || IEquals(cols[k].second, cols[i].second);
            if (seen) continue;
            names += (names.empty() ? "" : ", ") + QuoteIdent(cols[i].second);
            values += (values.empty() ? "NEW." : ", NEW.") + QuoteIdent(cols[i].first);
        }
        tr.sql.push_back("CREATE TRIGGER IF NOT EXISTS " + QuoteIdent("tsql_view_insert_" + view) +
                         " INSTEAD OF INSERT ON " + QuoteIdent(view) + " BEGIN SELECT tsql_view_row(); INSERT INTO " +
                         QuoteIdent(table) + " (" + names + ") VALUES (" + values + "); END");
        tr.sql.push_back("CREATE TRIGGER IF NOT EXISTS " + QuoteIdent("tsql_view_update_" + view) + " INSTEAD OF UPDATE ON " +
                         QuoteIdent(view) + " BEGIN SELECT tsql_view_row(); UPDATE " + QuoteIdent(table) + " SET " + sets + " WHERE " + rows +
                         "; END");
        tr.sql.push_back("CREATE TRIGGER IF NOT EXISTS " + QuoteIdent("tsql_view_delete_" + view) + " INSTEAD OF DELETE ON " +
                         QuoteIdent(view) + " BEGIN SELECT tsql_view_row(); DELETE FROM " + QuoteIdent(table) + " WHERE " + rows + "; END");
    }

    // ------------------------------------------------------------ definitions
    static bool CaseSensitiveCollation(const std::string& collate) {
        std::string c = Lower(collate);
        return c.find("_cs") != std::string::npos || c.find("bin") != std::string::npos;
    }

    // A default as SQLite takes it; literal says whether it is a plain literal.
    std::string DefaultSql(const Expr& d, const SType& colType, bool* literal) {
        const Expr* e = &d;
        Scope none;
        *literal = true;
        if (e->k == EK::Str) {
            if (colType.ty == Ty::DateTime) {
                DateParts p;
                if (ParseDate(e->s, p)) return QuoteText(FormatDate(p));
            }
            bool wide;
            if (colType.ty == Ty::Text && colType.len > 0 && IsFixedText(colType.name, &wide) &&
                TextUnits(e->s, wide) < colType.len)
                return QuoteText(PadToUnits(e->s, colType.len, wide));
            return QuoteText(e->s);
        }
        if (e->k == EK::Num || e->k == EK::Null) return e->k == EK::Null ? "NULL" : e->s;
        if (e->k == EK::Unary && e->s == "-" && e->a[0].k == EK::Num) return "-" + e->a[0].s;
        *literal = false;
        return "(" + E(*e, none) + ")";
    }

    std::string ColumnSql(const ColumnDef& c, bool forceNotNull, bool asUnique, bool inAlter, bool* needsNull) {
        std::string out = QuoteIdent(c.name) + " ";
        if (c.identity) {
            if (inAlter) Fail("Adding an IDENTITY column to an existing table is not supported.", 0);
            return out + "INTEGER PRIMARY KEY AUTOINCREMENT";
        }
        // SQLite reads no "(max)" in a type's name unless the name is quoted.
        if (Lower(c.type.name).find("(max") != std::string::npos) out += "\"" + c.type.name + "\"";
        else out += c.type.name.empty() ? "text" : c.type.name;
        if (c.nullable == 1 || forceNotNull) out += " NOT NULL";
        if (c.def) {
            bool literal;
            std::string d = DefaultSql(*c.def, c.type, &literal);
            if (inAlter && !literal) Fail("A column added to a table takes a constant default only.", c.def->pos);
            out += " DEFAULT " + d;
            // T-SQL leaves existing rows Null for a nullable column added with a default.
            if (inAlter && c.nullable != 1 && d != "NULL" && needsNull) *needsNull = true;
        }
        if (c.type.ty == Ty::Text && !CaseSensitiveCollation(c.collate)) out += std::string(" COLLATE ") + kTextRuleName;
        if (c.pk && !asUnique) out += " PRIMARY KEY";
        else if (c.pk || c.unique) out += " UNIQUE";
        return out;
    }

    static std::string IndexColumnsSql(const std::vector<std::string>& cols) {
        std::string out = "(";
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) out += ", ";
            const std::string& c = cols[i];
            if (c.size() > 5 && c.compare(c.size() - 5, 5, " DESC") == 0)
                out += QuoteIdent(c.substr(0, c.size() - 5)) + " DESC";
            else
                out += QuoteIdent(c);
        }
        return out + ")";
    }

    // T-SQL's unique key or index takes one NULL (NULL meets NULL as a
    // duplicate), where SQLite's takes any number: a row whose key has a
    // NULL is refused by triggers when a row of the same key is there
    // (IS compares NULLs alike, in each column's rule). message: what the
    // refusal says, a key's words or an index's (DuplicateInIndex).
    static void NullKeyTriggers(Translation& tr, const std::string& table, const std::string& key,
                                const std::vector<std::string>& columns, const std::string& message) {
        std::string anyNull, same, list;
        for (std::string c : columns) {
            if (c.size() > 5 && (c.compare(c.size() - 5, 5, " DESC") == 0 || c.compare(c.size() - 5, 5, " desc") == 0))
                c.resize(c.size() - 5);
            else if (c.size() > 4 && (c.compare(c.size() - 4, 4, " ASC") == 0 || c.compare(c.size() - 4, 4, " asc") == 0))
                c.resize(c.size() - 4);
            const std::string q = QuoteIdent(c);
            anyNull += (anyNull.empty() ? "" : " OR ") + std::string("new.") + q + " IS NULL";
            same += (same.empty() ? "" : " AND ") + q + " IS new." + q;
            list += (list.empty() ? "" : ", ") + q;
        }
        const std::string make = std::string("CREATE ") + (IsTemp(table) ? "TEMP " : "") + "TRIGGER ";
        const std::string raise = " BEGIN SELECT RAISE(ABORT, " + QuoteText(message) + "); END";
        tr.sql.push_back(make + QuoteIdent("tsql_null_" + table + "_" + key + "_i") + " BEFORE INSERT ON " +
                         QuoteIdent(table) + " FOR EACH ROW WHEN (" + anyNull + ") AND EXISTS (SELECT 1 FROM " +
                         QuoteIdent(table) + " WHERE " + same + ")" + raise);
        tr.sql.push_back(make + QuoteIdent("tsql_null_" + table + "_" + key + "_u") + " BEFORE UPDATE OF " + list +
                         " ON " + QuoteIdent(table) + " FOR EACH ROW WHEN (" + anyNull + ") AND EXISTS (SELECT 1 FROM " +
                         QuoteIdent(table) + " WHERE " + same + " AND rowid <> old.rowid)" + raise);
    }
    static std::string KeyRefusal(const std::string& table, const std::vector<std::string>& columns) {
        std::string m = "UNIQUE constraint failed: ";
        for (size_t i = 0; i < columns.size(); ++i) m += (i ? ", " : "") + table + "." + columns[i];
        return m;
    }

    Translation CreateTable(const Stmt& st) {
        Translation tr;
        std::string name = TableName(st.target);
        bool temp = IsTemp(name);
        std::vector<ColumnDef> cols = st.coldefs;
        int identity = -1;
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].identity) identity = int(i);
        std::vector<std::string> body;
        std::vector<std::string> tail;
        for (const TableConstraint& k : st.constraints) {
            if (k.kind == "DEFAULT") {
                for (ColumnDef& c : cols)
                    if (IEquals(c.name, k.forColumn)) c.def = k.def;
            }
        }
        // A column's own CHECK and REFERENCES are kept as the table's.
        std::vector<TableConstraint> constraints = KeptConstraints(st);
        for (size_t n = 0; n < constraints.size(); ++n) {
            TableConstraint& k = constraints[n];
            std::string named = k.name.empty() ? "" : "CONSTRAINT " + QuoteIdent(k.name) + " ";
            if (k.kind == "PRIMARY") {
                bool onIdentity = identity >= 0 && k.cols.size() == 1 && IEquals(k.cols[0], cols[identity].name);
                if (onIdentity) continue;
                for (ColumnDef& c : cols)
                    for (const std::string& kc : k.cols)
                        if (IEquals(c.name, kc)) c.nullable = 1;
                tail.push_back(named + (identity >= 0 ? "UNIQUE " : "PRIMARY KEY ") + IndexColumnsSql(k.cols));
            } else if (k.kind == "UNIQUE") {
                tail.push_back(named + "UNIQUE " + IndexColumnsSql(k.cols));
            } else if (k.kind == "CHECK") {
                Scope none;
                tail.push_back(named + "CHECK (" + E(*k.def, none) + ")");
            } else if (k.kind == "FOREIGN" && !temp) {
                // Enforced as T-SQL enforces it (a temporary table's are not).
                tail.push_back(named + "FOREIGN KEY " + IndexColumnsSql(k.cols) + " REFERENCES " +
                               QuoteIdent(TableName(k.refTable)) + (k.refCols.empty() ? "" : " " + IndexColumnsSql(k.refCols)) +
                               k.actions);
            }
        }
        for (const ColumnDef& c : cols)
            body.push_back(ColumnSql(c, c.pk && !c.identity, identity >= 0, false, nullptr));
        for (std::string& t : tail) body.push_back(std::move(t));
        std::string sql = std::string("CREATE ") + (temp ? "TEMP " : "") + "TABLE " + QuoteIdent(name) + " (";
        for (size_t i = 0; i < body.size(); ++i) {
            if (i) sql += ", ";
            sql += body[i];
        }
        sql += ")";
        tr.sql.push_back(sql);
        for (size_t n = 0; n < constraints.size(); ++n)
            if (constraints[n].kind == "UNIQUE")
                NullKeyTriggers(tr, name, constraints[n].name.empty() ? std::to_string(n) : constraints[n].name,
                                constraints[n].cols, KeyRefusal(name, constraints[n].cols));
        for (const ColumnDef& c : cols)
            if (c.unique && !c.pk && !c.identity && c.nullable != 1)
                NullKeyTriggers(tr, name, c.name, {c.name}, KeyRefusal(name, {c.name}));
        if (identity >= 0 && cols[identity].seed != 1) {
            tr.sql.push_back(std::string("INSERT INTO ") + (temp ? "temp." : "main.") +
                             "sqlite_sequence (name, seq) VALUES (" + QuoteText(name) + ", " +
                             std::to_string(cols[identity].seed - 1) + ")");
        }
        if (identity >= 0 && cols[identity].increment > 1) {
            // SQLite numbers on by one: a value it gave (one past the last,
            // off the identity's steps) is moved on to the next step.
            const std::string id = QuoteIdent(cols[identity].name), step = std::to_string(cols[identity].increment);
            tr.sql.push_back(std::string("CREATE ") + (temp ? "TEMP " : "") + "TRIGGER " +
                             QuoteIdent("tsql_identity_" + name) + " AFTER INSERT ON " + QuoteIdent(name) +
                             " FOR EACH ROW WHEN (new." + id + " - " + std::to_string(cols[identity].seed) + ") % " +
                             step + " <> 0 BEGIN UPDATE " + QuoteIdent(name) + " SET " + id + " = new." + id + " - 1 + " +
                             step + " WHERE " + id + " = new." + id + "; END");
        }
        return tr;
    }

    Translation AlterTable(const Stmt& st) {
        Translation tr;
        std::string table = TableName(st.target);
        std::string qt = QuoteIdent(table);
        if (st.word == "ADD") {
            if (const std::string why = AddedConstraintRefused(st); !why.empty()) Fail(why, st.begin);
            for (const ColumnDef& c : st.coldefs) {
                bool needsNull = false;
                tr.sql.push_back("ALTER TABLE " + qt + " ADD COLUMN " + ColumnSql(c, false, true, true, &needsNull));
                if (needsNull) tr.sql.push_back("UPDATE " + qt + " SET " + QuoteIdent(c.name) + " = NULL");
            }
            for (const TableConstraint& k : st.constraints) {
                if (k.kind == "PRIMARY" || k.kind == "UNIQUE") {
                    const std::string ix = AddedKeyName(k, table);
                    // (Marked as a key's, which a duplicate names as a key's: error 2627, not 2601.)
                    tr.sql.push_back("CREATE UNIQUE INDEX " + std::string(IsTemp(table) ? "temp." : "") +
                                     QuoteIdent(ix) + " /*tsql-key*/ ON " + qt + " " + IndexColumnsSql(k.cols));
                    if (k.kind == "UNIQUE") NullKeyTriggers(tr, table, ix, k.cols, KeyRefusal(table, k.cols));
                }
            }
            return tr;
        }
        for (const std::string& c : st.dropCols) tr.sql.push_back("ALTER TABLE " + qt + " DROP COLUMN " + QuoteIdent(c));
        for (const TableConstraint& k : st.constraints) {
            tr.sql.push_back("DROP INDEX IF EXISTS " + QuoteIdent(k.name));
            for (const char* which : {"_i", "_u"})
                tr.sql.push_back("DROP TRIGGER IF EXISTS " + QuoteIdent("tsql_null_" + table + "_" + k.name + which));
        }
        return tr;
    }

    Translation Translate(const Stmt& st) {
        Translation tr;
        Scope none;
        switch (st.k) {
        case SK::Select: {
            const Query& q = *st.query;
            const QuerySpec* first = q.terms[0].spec.get();
            if (first && !first->into.empty()) {
                if (q.terms.size() > 1) Fail("SELECT ... INTO with UNION is not supported.", st.begin);
                tr.intoTable = first->into.back();
                tr.intoTemp = IsTemp(tr.intoTable);
            }
            bool assigns = false;
            if (first)
                for (const SelectItem& it : first->items)
                    if (!it.var.empty()) assigns = true;
            if (assigns) {
                if (q.terms.size() > 1) Fail("A SELECT that assigns variables cannot be part of a UNION.", st.begin);
                for (const SelectItem& it : first->items) {
                    if (it.var.empty())
                        Fail("A SELECT statement that assigns a value to a variable must not be combined with "
                             "data-retrieval operations.",
                             st.begin);
                    tr.assignVars.push_back(it.var);
                }
            }
            // SELECT INTO keeps a computed decimal as its column holds it.
            exactItems = !tr.intoTable.empty() && q.terms.size() == 1 && q.terms[0].spec;
            QueryOut out;
            try {
                out = EmitQuery(q, nullptr, !assigns);
            } catch (...) {
                exactItems = false;
                throw;
            }
            exactItems = false;
            tr.sql.push_back(out.sql);
            tr.hints = std::move(out.hints);
            return tr;
        }
        case SK::Insert: return Insert(st);
        case SK::Update: return Update(st);
        case SK::Delete: return Delete(st);
        case SK::CreateTable: {
            if (st.word != "table variable") return CreateTable(st);
            Translation made = CreateTable(st);
            made.sql.insert(made.sql.begin(), "DROP TABLE IF EXISTS temp." + QuoteIdent(TableName(st.target)));
            return made;
        }
        case SK::AlterTable: return AlterTable(st);
        case SK::CreateIndex: {
            std::string table = TableName(st.target);
            tr.sql.push_back(std::string("CREATE ") + (st.unique ? "UNIQUE " : "") + "INDEX " +
                             (IsTemp(table) ? "temp." : "") + QuoteIdent(st.word) + " ON " + QuoteIdent(table) +
                             " " + IndexColumnsSql(st.cols));
            if (st.unique) NullKeyTriggers(tr, table, st.word, st.cols, DuplicateInIndex(table, st.word));
            return tr;
        }
        case SK::CreateView: {
            // ALTER VIEW: the view is made anew, its write triggers going with the old one.
            if (st.word == "alter") tr.sql.push_back("DROP VIEW " + QuoteIdent(TableName(st.target)));
            std::string sql = "CREATE VIEW " + QuoteIdent(TableName(st.target));
            if (!st.cols.empty()) {
                sql += " (";
                for (size_t i = 0; i < st.cols.size(); ++i) sql += (i ? ", " : "") + QuoteIdent(st.cols[i]);
                sql += ")";
            }
            // The types of the view's columns, which SQLite does not keep for an
            // expression, ride in a comment that its stored text keeps.
            const QueryOut q = EmitQuery(*st.query, nullptr, false);
            std::string types = " /*tsql-types:";
            for (const auto& c : q.cols) {
                std::string name = c.second.ty == Ty::Unknown || c.second.ty == Ty::Null ? "" : c.second.name;
                if (name.empty()) name = TypeTag(c.second);
                if (name.find('|') != std::string::npos || name.find('*') != std::string::npos) name.clear();
                types += name + "|";
            }
            tr.sql.push_back(sql + types + "*/ AS " + q.sql);
            ViewWriteTriggers(st, tr);
            return tr;
        }
        case SK::Drop:
            for (const auto& n : st.names) {
                if (st.word == "procedure") Fail("DROP PROCEDURE is not supported.", st.begin);
                std::string kind = st.word == "table" ? "TABLE" : st.word == "view" ? "VIEW" : "INDEX";
                tr.sql.push_back("DROP " + kind + (st.ifExists ? " IF EXISTS " : " ") + QuoteIdent(n.back()));
            }
            return tr;
        case SK::Truncate: {
            std::string table = TableName(st.target);
            tr.sql.push_back("DELETE FROM " + QuoteIdent(table));
            const TableSchema* ts = Lookup(table);
            if (ts && ts->identity >= 0)
                tr.sql.push_back(std::string("DELETE FROM ") + (ts->temp ? "temp." : "main.") +
                                 "sqlite_sequence WHERE name = " + QuoteText(table));
            return tr;
        }
        case SK::Declare:
            for (const ExprP& init : st.declInit) tr.sql.push_back(init ? "SELECT " + E(*init, none) : "");
            return tr;
        case SK::SetVar:
            tr.sql.push_back("SELECT " + E(st.sets[0].second, none));
            tr.assignVars.push_back(st.sets[0].first.s);
            return tr;
        case SK::If:
        case SK::While:
            tr.sql.push_back("SELECT CASE WHEN " + Cond(*st.cond, none) + " THEN 1 ELSE 0 END");
            return tr;
        case SK::ExecDynamic:
        case SK::WaitFor:
            tr.sql.push_back("SELECT " + E(*st.cond, none));
            return tr;
        case SK::SetOption:
            if (st.word == "datefirst" && st.cond) tr.sql.push_back("SELECT " + E(*st.cond, none));
            return tr;
        case SK::Raiserror: {
            // The message as its arguments fill it in, then the severity.
            // THROW: the number, the message, the state (none for THROW alone).
            const std::vector<Expr>& a = st.values[0];
            if (st.word == "throw") {
                for (size_t i : {0, 1, 2})
                    if (i < a.size()) tr.sql.push_back("SELECT " + E(a[i], none));
                return tr;
            }
            std::string args = E(a[0], none);
            for (size_t i = 3; i < a.size(); ++i) args += ", " + E(a[i], none);
            tr.sql.push_back("SELECT tsql_raiserror_text(" + args + ")");
            tr.sql.push_back("SELECT " + E(a[1], none));
            tr.sql.push_back("SELECT " + E(a[2], none));
            return tr;
        }
        default: return tr;
        }
    }
};

Translator::Translator(SchemaLookup schema, std::function<SType(const std::string&)> varType,
                       std::vector<std::string> procedures)
    : impl_(std::make_shared<Impl>(std::move(schema), std::move(varType), std::move(procedures))) {}

Translation Translator::ViewTriggers(const Stmt& view, const std::string& storedWhere) {
    Translation tr;
    if (view.k != SK::CreateView || !view.query) return tr;
    impl_->ForgetQueries();
    try {
        impl_->ViewWriteTriggers(view, tr, storedWhere.empty() ? nullptr : &storedWhere);
    } catch (...) {
        impl_->ForgetQueries();
        throw;
    }
    impl_->ForgetQueries();
    return tr;
}

std::vector<std::string> StoredViewTriggers(std::string_view stored, SchemaLookup schema) {
    std::vector<Token> toks;
    try {
        toks = Tokenize(stored);
    } catch (const SyntaxError&) {
        return {};
    }
    // The condition is all that follows the view's first WHERE outside
    // parentheses; a view that groups, orders, limits or joins queries after
    // it is none of one table's rows.
    size_t where = toks.size();
    int depth = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.IsOp("(")) ++depth;
        else if (t.IsOp(")")) --depth;
        else if (depth != 0) continue;
        else if (where == toks.size() && t.Is("where")) where = i;
        else if (where != toks.size() && (t.Is("group") || t.Is("having") || t.Is("order") || t.Is("union") ||
                                          t.Is("except") || t.Is("intersect") || t.Is("limit") || t.Is("window")))
            return {};
    }
    const std::string head(stored.substr(0, where == toks.size() ? stored.size() : toks[where].begin));
    std::string cond = where == toks.size() ? std::string() : std::string(stored.substr(toks[where].end));
    while (!cond.empty() && std::isspace(static_cast<unsigned char>(cond.back()))) cond.pop_back();
    if (where != toks.size() && cond.empty()) return {};
    try {
        std::vector<Batch> batches = ParseText(head);
        if (batches.size() != 1 || batches[0].stmts.size() != 1 || batches[0].stmts[0].k != SK::CreateView) return {};
        Translator tr(std::move(schema), [](const std::string&) { return SType{}; }, {});
        return tr.ViewTriggers(batches[0].stmts[0], cond).sql;
    } catch (const SyntaxError&) {
        return {};
    }
}

Translation Translator::Translate(const Stmt& st, int splitAt) {
    // The statement's queries are remembered by address while it is translated only.
    impl_->ForgetQueries();
    impl_->splitAt = splitAt;
    impl_->exprDepth = 0;
    impl_->frames.clear();
    impl_->hoisted.clear();
    impl_->unsplit.clear();
    Translation tr;
    try {
        tr = impl_->Translate(st);
    } catch (...) {
        impl_->ForgetQueries();
        throw;
    }
    impl_->ForgetQueries();
    tr.hoisted = std::move(impl_->hoisted);
    return tr;
}

}  // namespace ado::tsql::detail
