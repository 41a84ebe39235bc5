// The PostgreSQL target: the server's failures (SQLSTATE, message, detail)
// as T-SQL's numbers and words, and a broken foreign key named as T-SQL
// names it.
#include "platform/tsql/pg/internal.h"

namespace ado::tsql::pg {

std::string Quoted(const std::string& message, const char* after) {
    const size_t at = message.find(after);
    if (at == std::string::npos) return {};
    const size_t open = message.find('"', at + std::strlen(after));
    if (open == std::string::npos) return {};
    const size_t close = message.find('"', open + 1);
    return close == std::string::npos ? std::string() : message.substr(open + 1, close - open - 1);
}

// T-SQL's name of the type a server message names.
std::string TypeWord(const std::string& message) {
    for (const auto& [pg, t] : std::initializer_list<std::pair<const char*, const char*>>{
             {"smallint", "smallint"}, {"bigint", "bigint"}, {"integer", "int"}, {"numeric", "numeric"},
             {"double precision", "float"}, {"real", "real"}, {"timestamp", "datetime"}, {"tinyint", "tinyint"}})
        if (message.find(pg) != std::string::npos) return t;
    return "numeric";
}

// The precision a decimal field's overflow names ("A field with precision
// 57, scale 41 must round to ..."); 0 for another message.
int FieldPrecision(const std::string& detail) {
    constexpr std::string_view head = "A field with precision ";
    return detail.rfind(head, 0) == 0 ? std::atoi(detail.c_str() + head.size()) : 0;
}

Mapped MapError(const std::string& state, const std::string& message, const std::string& detail,
                const std::string& table, const std::string& clause) {
    if (state == "QT001") return {std::atoi(detail.c_str()), message};   // tsql.error: T-SQL's own
    // A double's arithmetic (and its sum) past its range.
    if (state == "22003" && message.rfind("value out of range: ", 0) == 0)
        return {8115, "Arithmetic overflow error converting expression to data type float."};
    if (state == "22012") return {8134, "Divide by zero error encountered."};
    if (state == "22003" && message.rfind("value \"", 0) == 0 &&
        (message.find("type integer") != std::string::npos || message.find("type smallint") != std::string::npos)) {
        // A text's whole number past the column's range.
        const std::string value = message.substr(7, message.find('"', 7) - 7);
        return {message.find("type integer") != std::string::npos ? 248 : 244,
                "The conversion of the varchar value '" + value + "' overflowed an " +
                    (message.find("type integer") != std::string::npos ? "int" : "INT2") +
                    " column. Use a larger integer column."};
    }
    // A decimal cast to fewer whole digits (the writer's check, of a precision past T-SQL's).
    if (state == "22003" && FieldPrecision(detail) > kMaxDecimalPrecision)
        return {8115, "Arithmetic overflow error converting numeric to data type numeric."};
    if (state == "22003") return {8115, "Arithmetic overflow error converting expression to data type " + TypeWord(message) + "."};
    if (state == "21000") return {512, "Subquery returned more than 1 value."};
    if (state == "42803") {
        // Which clause names the column: told by where the server found it.
        const std::string col = Quoted(message, "column");
        if (clause == "HAVING")
            return {8121, "Column '" + col + "' is invalid in the HAVING clause because it is not contained in either an "
                          "aggregate function or the GROUP BY clause."};
        if (clause == "ORDER BY")
            return {8127, "Column \"" + col + "\" is invalid in the ORDER BY clause because it is not contained in either "
                          "an aggregate function or the GROUP BY clause."};
        return {8120, "Column '" + col + "' is invalid in the select list because it is not contained in either an "
                      "aggregate function or the GROUP BY clause."};
    }
    if (state == "22P02" && message.find("invalid input syntax for type") != std::string::npos) {
        const size_t q = message.find('"');
        const std::string value = q == std::string::npos ? std::string() : message.substr(q + 1, message.rfind('"') - q - 1);
        // A text that is no number for a decimal or a float: T-SQL's words for those.
        const std::string type = TypeWord(message.substr(0, q));
        if (type == "numeric" || type == "float" || message.find("type real") != std::string::npos)
            return {8114, "Error converting data type varchar to " +
                              (message.find("type real") != std::string::npos ? std::string("real") : type) + "."};
        return {245, "Conversion failed when converting the varchar value '" + value + "' to data type " +
                         TypeWord(message.substr(0, q)) + "."};
    }
    if (state == "22008")
        return {242, "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."};
    if (state == "23514" && message.find("tinyint") != std::string::npos)
        return {220, "Arithmetic overflow error for data type tinyint."};
    if (state == "22001") return {8152, "String or binary data would be truncated."};
    if (state == "23505") {
        // Key (col)=(value) already exists.
        std::string col;
        if (detail.rfind("Key (", 0) == 0) col = detail.substr(5, detail.find(")=") - 5);
        // (A text key's index names rtrim("col"::text, ...): the column is the quoted name.)
        if (col.rfind("rtrim(", 0) == 0 && col.find('"') != std::string::npos)
            col = col.substr(col.find('"') + 1, col.find('"', col.find('"') + 1) - col.find('"') - 1);
        col.erase(std::remove(col.begin(), col.end(), '"'), col.end());
        return {2627, "UNIQUE constraint failed: " + (table.empty() ? Quoted(message, "constraint") : table) + "." + col};
    }
    if (state == "23502") {
        const std::string col = Quoted(message, "column");
        return {515, "NOT NULL constraint failed: " + (table.empty() ? Quoted(message, "relation") : table) + "." + col};
    }
    if (state == "42P01") return {208, "no such table: " + Quoted(message, "relation")};
    // A view the server cannot write through (a join, a grouping, a computed column).
    if ((state == "55000" || state == "0A000") && message.rfind("cannot ", 0) == 0 && message.find(" view \"") != std::string::npos)
        return {0, "cannot modify " + Quoted(message, " view") + " because it is a view"};
    if (state == "42703") {
        std::string col = Quoted(message, "column");
        return {207, "no such column: " + col.substr(col.rfind('.') == std::string::npos ? 0 : col.rfind('.') + 1)};
    }
    if (state == "42P07") return {2714, "table " + Quoted(message, "relation") + " already exists"};
    if (state == "22P02" || state == "22007" || state == "22008")
        return {state == "22P02" ? 245 : 241, state == "22P02" ? message : "Conversion failed when converting date and/or time from character string."};
    if (state == "23514") return {547, "CHECK constraint failed: " + Quoted(message, "constraint")};
    if (state == "23503") return {547, "FOREIGN KEY constraint failed"};
    if (state == "55P03") return {1222, "Lock request time out period exceeded."};
    if (state == "40P01")
        return {1205, "Transaction was deadlocked on lock resources with another process and has been chosen as the "
                      "deadlock victim. Rerun the transaction."};
    return {0, message};   // numbered by its words (the library's own errors)
}

std::string PgSession::KeyMessage(const std::string& constraint, bool referring, const std::string& statement) {
    const auto rows = Texts(
        "SELECT c.relname, p.relname, (SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM "
        "unnest(f.conkey) WITH ORDINALITY AS k(attnum, n) JOIN pg_attribute a ON a.attrelid = "
        "f.conrelid AND a.attnum = k.attnum), (SELECT string_agg(a.attname, ',' ORDER BY k.n) "
        "FROM unnest(f.confkey) WITH ORDINALITY AS k(attnum, n) JOIN pg_attribute a ON "
        "a.attrelid = f.confrelid AND a.attnum = k.attnum) FROM pg_constraint f JOIN pg_class c "
        "ON c.oid = f.conrelid JOIN pg_class p ON p.oid = f.confrelid WHERE f.contype = 'f' AND "
        "f.conname = $1 LIMIT 1",
        constraint);
    std::string child, parent, from, to;
    if (rows.size() == 1) child = rows[0][0], parent = rows[0][1], from = rows[0][2], to = rows[0][3];
    if (child.empty()) return "FOREIGN KEY constraint failed";
    auto split = [](const std::string& list) {
        std::vector<std::string> out;
        for (size_t at = 0;;) {
            const size_t comma = list.find(',', at);
            out.push_back(list.substr(at, comma - at));
            if (comma == std::string::npos) return out;
            at = comma + 1;
        }
    };
    std::string kind = StatementKind(statement);
    if (kind.empty()) kind = referring ? "DELETE" : "INSERT";
    return KeyConflict(kind, referring, constraint, referring ? child : parent, split(referring ? from : to));
}

}  // namespace ado::tsql::pg
