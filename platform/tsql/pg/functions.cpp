// The PostgreSQL target: the file's own routines (the SQLite functions of
// sqlite/functions.cpp) worked out on the client, for a value that reads no
// table or for a select item row by row, so both targets give the same text.
#include "platform/tsql/pg/internal.h"

namespace ado::tsql::pg {

// Whether a value is the same for every row: it reads no column, no query
// and no aggregate (a value that can be worked out before the statement runs).
bool ReadsNoTable(const Expr& e) {
    switch (e.k) {
    case EK::Column:
    case EK::Star:
    case EK::Subquery:
    case EK::Exists: return false;
    case EK::In:
        if (e.q) return false;
        break;
    case EK::Func: {
        static const char* const aggregates[] = {"COUNT", "COUNT_BIG", "SUM", "MIN", "MAX", "AVG", "STRING_AGG",
                                                 "STDEV", "STDEVP", "VAR", "VARP", "GROUPING"};
        if (e.over) return false;
        for (const char* a : aggregates)
            if (e.s == a) return false;
        break;
    }
    default: break;
    }
    for (const Expr& x : e.a)
        if (!ReadsNoTable(x)) return false;
    return true;
}

// A value read from the server as its text, handed to a file's routine in
// the form the file's own values have.
void BindFileValue(sqlite3_stmt* st, int at, const vb::Variant& v, const SType& t) {
    if (v.IsNull() || v.IsEmpty()) {
        sqlite3_bind_null(st, at);
        return;
    }
    const std::string x = v.ToString();
    switch (t.ty) {
    case Ty::Int:
    case Ty::Bit: sqlite3_bind_int64(st, at, std::strtoll(x.c_str(), nullptr, 10)); return;
    case Ty::Float: sqlite3_bind_double(st, at, std::strtod(x.c_str(), nullptr)); return;
    case Ty::Num:
    case Ty::Money: {
        const int scale = t.ty == Ty::Money ? 4 : t.scale;
        Int128 n;
        if (DecimalOfText(x, scale, n) != DecStatus::Ok) break;
        const DecimalForm f = DecimalFormOf(n, scale);
        if (f.type == DecimalForm::Integer) sqlite3_bind_int64(st, at, f.i);
        else if (f.type == DecimalForm::Real) sqlite3_bind_double(st, at, f.d);
        else sqlite3_bind_text(st, at, f.s.c_str(), int(f.s.size()), SQLITE_TRANSIENT);
        return;
    }
    case Ty::DateTime: {
        DateParts p;
        if (!ParseDate(x, p)) break;
        const std::string d = FormatDate(p);
        sqlite3_bind_text(st, at, d.c_str(), int(d.size()), SQLITE_TRANSIENT);
        return;
    }
    default: break;
    }
    sqlite3_bind_text(st, at, x.c_str(), int(x.size()), SQLITE_TRANSIENT);
}

std::optional<std::string> PgSession::Evaluate(const char* fn, const std::vector<const Expr*>& args,
                                               const std::string& tail) {
    std::vector<Bound> binds;
    Writer w(*this, binds);
    std::string list;
    std::vector<SType> types;
    std::vector<ColHint> hints;
    for (const Expr* a : args) {
        if (!ReadsNoTable(*a)) Unsupported("This built-in function over a table's values here");
        SType at;
        list += (list.empty() ? "" : ", ") + ("(" + w.Expr_(*a, at) + ")::text");
        types.push_back(at);
        ColHint h;
        h.type = Simple(Ty::Text, "varchar");
        h.type.len = -1;
        hints.push_back(h);
    }
    ResultSet rs;
    if (!args.empty()) Run("SELECT " + list, binds, &rs, &hints, "");
    std::string call = std::string("SELECT ") + fn + "(";
    for (size_t i = 0; i < args.size(); ++i) call += i ? ", ?" : "?";
    call += tail + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Evaluator(), call.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(evaluator_));
    for (size_t i = 0; i < args.size(); ++i)
        BindFileValue(st, int(i + 1), rs.rows.empty() ? vb::Variant::Null() : rs.rows[0][i], types[i]);
    std::optional<std::string> out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), size_t(sqlite3_column_bytes(st, 0)));
    const std::string why = rc == SQLITE_ROW ? std::string() : sqlite3_errmsg(evaluator_);
    sqlite3_finalize(st);
    if (!why.empty()) throw std::runtime_error(why);
    return out;
}

// The file's routines, on a database of their own in memory.
sqlite3* PgSession::Evaluator() {
    if (!evaluator_) {
        if (sqlite3_open_v2(":memory:", &evaluator_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("out of memory");
        RegisterFunctions(evaluator_);
        RegisterBuiltins(evaluator_);
    }
    return evaluator_;
}

// The items the file's routine works out for each row, from the further
// columns that hold their arguments (which then go).
void PgSession::FillClientColumns(ResultSet& rs, const std::vector<Writer::ClientColumn>& columns, size_t extra) {
    const size_t width = rs.columns.size() - extra;
    std::vector<sqlite3_stmt*> calls;
    struct Finalize {
        std::vector<sqlite3_stmt*>& calls;
        ~Finalize() {
            for (sqlite3_stmt* c : calls) sqlite3_finalize(c);
        }
    } finalize{calls};
    for (const Writer::ClientColumn& c : columns) {
        std::string call = std::string("SELECT ") + c.fn + "(";
        for (size_t i = 0; i < c.types.size(); ++i) call += i ? ", ?" : "?";
        call += c.tail + ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Evaluator(), call.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(evaluator_));
        calls.push_back(st);
    }
    std::vector<std::vector<vb::Variant>> rows;
    rows.reserve(rs.rows.size());
    for (size_t r = 0; r < rs.rows.size(); ++r) {
        std::vector<vb::Variant> row = rs.rows[r];
        for (size_t k = 0; k < columns.size(); ++k) {
            const Writer::ClientColumn& c = columns[k];
            sqlite3_stmt* st = calls[k];
            sqlite3_reset(st);
            for (size_t i = 0; i < c.types.size(); ++i) BindFileValue(st, int(i + 1), row[width + c.first + i], c.types[i]);
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(evaluator_));
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) row[c.item] = vb::Variant::Null();
            else if (c.result.ty == Ty::Int) row[c.item] = vb::Variant(int32_t(sqlite3_column_int(st, 0)));
            else
                row[c.item] = vb::Variant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                                      size_t(sqlite3_column_bytes(st, 0))));
        }
        row.resize(width);
        rows.push_back(std::move(row));
    }
    ColumnList::List list = rs.columns;
    list.resize(width);
    rs.columns = ColumnList(std::move(list));
    rs.rows = Rows(rows);
}

}  // namespace ado::tsql::pg
