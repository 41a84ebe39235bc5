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
    // A root or logarithm outside its domain.
    if (state == "2201E" || state == "2201F" || (state == "22003" && message == "input is out of range"))
        return {3623, "An invalid floating point operation occurred."};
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

namespace {

// The statement's leading words, upper case, up to n of them (a name in
// brackets or quotes as it stands within them).
std::vector<std::string> LeadingWords(std::string_view statement, size_t n) {
    std::vector<std::string> words;
    size_t at = 0;
    while (words.size() < n) {
        while (at < statement.size() && std::isspace(static_cast<unsigned char>(statement[at]))) ++at;
        if (at >= statement.size()) break;
        std::string word;
        if (statement[at] == '[' || statement[at] == '"') {
            const char close = statement[at] == '[' ? ']' : '"';
            const size_t end = statement.find(close, at + 1);
            word = statement.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
            at = end == std::string_view::npos ? statement.size() : end + 1;
        } else {
            const size_t end = statement.find_first_of(" \t\r\n(", at + 1);
            word = statement.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            at = end == std::string_view::npos ? statement.size() : end;
            for (char& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        words.push_back(std::move(word));
        if (at < statement.size() && statement[at] == '(') break;
    }
    return words;
}

// The table an INSERT, UPDATE or DELETE writes (as written, without its
// schema), or "".
std::string WrittenTable(const std::vector<std::string>& words) {
    size_t at = 1;
    if (at < words.size() && (words[at] == "INTO" || words[at] == "FROM")) ++at;
    if (at >= words.size()) return {};
    std::string name = words[at];
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace

// A right the server refused, as T-SQL says it: the object's right the
// statement lacks (229, or 230 for a column of a table whose other columns
// it has), a database's right to make an object (262), the owner's right to
// drop or change a table (3701, 4902). The right is the statement's on the
// table it writes, reading (SELECT) on any other.
Mapped PgSession::Denied(const std::string& message, const std::string& statement) {
    const std::vector<std::string> words = LeadingWords(statement, 4);
    std::string kind = words.empty() ? std::string() : words[0];
    if (kind == "EXEC") kind = "EXECUTE";
    const std::string database = PQdb(conn_);
    auto onObject = [&](const std::string& right, const std::string& name) {
        return Mapped{229, "The " + right + " permission was denied on the object '" + name + "', database '" + database +
                               "', schema 'dbo'."};
    };
    auto made = [&](const std::string& what) {
        return Mapped{262, "CREATE " + what + " permission denied in database '" + database + "'."};
    };
    std::string name;
    for (const char* relation : {"permission denied for table ", "permission denied for view ",
                                 "permission denied for materialized view ", "permission denied for foreign table "})
        if (message.rfind(relation, 0) == 0) name = message.substr(std::strlen(relation));
    if (!name.empty()) {
        std::string right = "SELECT";
        if ((kind == "INSERT" || kind == "UPDATE" || kind == "DELETE") && IEquals(WrittenTable(words), name)) {
            // The statement's own right, unless it has that and lacks the
            // reading its conditions need.
            const auto has = Texts(("SELECT has_table_privilege(c.oid, '" + kind +
                                    "') FROM pg_class c WHERE c.relname = $1 AND pg_table_is_visible(c.oid)")
                                       .c_str(),
                                   name);
            if (has.empty() || has[0][0] != "t") right = kind;
        }
        if (kind == "TRUNCATE")
            return {1088, "Cannot find the object \"" + name + "\" because it does not exist or you do not have permissions."};
        // A right given on some of the table's columns: the column the
        // statement names without it.
        const auto columns = Texts(("SELECT a.attname FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND "
                                    "a.attnum > 0 AND NOT a.attisdropped WHERE c.relname = $1 AND "
                                    "pg_table_is_visible(c.oid) AND has_any_column_privilege(c.oid, '" + right +
                                    "') AND NOT has_column_privilege(c.oid, a.attnum, '" + right + "') ORDER BY a.attnum")
                                       .c_str(),
                                   name);
        for (const auto& row : columns) {
            const std::string& column = row[0];
            for (size_t at = 0; (at = Lower(statement).find(Lower(column), at)) != std::string::npos; at += column.size()) {
                auto word = [&](size_t i) {
                    return i < statement.size() && (std::isalnum(static_cast<unsigned char>(statement[i])) ||
                                                     statement[i] == '_' || static_cast<unsigned char>(statement[i]) >= 0x80);
                };
                if ((at == 0 || !word(at - 1)) && !word(at + column.size()))
                    return {230, "The " + right + " permission was denied on the column '" + column +
                                     "' of the object '" + name + "', database '" + database + "', schema 'dbo'."};
            }
        }
        return onObject(right, name);
    }
    // A sequence numbers the rows of the table that owns it: the right is
    // that table's INSERT.
    if (message.rfind("permission denied for sequence ", 0) == 0) {
        const std::string sequence = message.substr(31);
        const auto owner = Texts("SELECT t.relname FROM pg_class s JOIN pg_depend d ON d.classid = 'pg_class'::regclass "
                                 "AND d.objid = s.oid AND d.deptype IN ('a', 'i') JOIN pg_class t ON t.oid = d.refobjid "
                                 "WHERE s.relname = $1 AND s.relkind = 'S' AND pg_table_is_visible(s.oid) LIMIT 1",
                                 sequence);
        return onObject("INSERT", owner.empty() ? sequence : owner[0][0]);
    }
    for (const char* routine : {"permission denied for function ", "permission denied for procedure ",
                                "permission denied for routine "})
        if (message.rfind(routine, 0) == 0) return onObject("EXECUTE", message.substr(std::strlen(routine)));
    // Making an object where the role may not: T-SQL's right to make it.
    if (message.rfind("permission denied to create temporary tables", 0) == 0) return made("TABLE");
    if (message.rfind("permission denied for schema ", 0) == 0 || message.rfind("permission denied for database ", 0) == 0) {
        if (kind == "CREATE" && words.size() >= 2) {
            const std::string& what = words[1] == "PROC" ? std::string("PROCEDURE") : words[1];
            if (what == "TABLE" || what == "VIEW" || what == "PROCEDURE" || what == "FUNCTION" || what == "SCHEMA" ||
                what == "TYPE")
                return made(what);
        }
        if (message.rfind("permission denied for schema ", 0) == 0)
            return {2760, "The specified schema name \"" + message.substr(29) +
                              "\" either does not exist or you do not have permission to use it."};
    }
    // Only a table's owner drops or changes it.
    if (message.rfind("must be owner of ", 0) == 0) {
        const size_t last = message.rfind(' ');
        const std::string owned = message.substr(last + 1);
        if (kind == "DROP" && words.size() >= 2) {
            std::string what = "table";
            if (words[1] == "VIEW") what = "view";
            if (words[1] == "PROCEDURE" || words[1] == "PROC") what = "procedure";
            return {3701, "Cannot drop the " + what + " '" + owned + "', because it does not exist or you do not have permission."};
        }
        return {4902, "Cannot find the object \"" + owned + "\" because it does not exist or you do not have permissions."};
    }
    return {0, message};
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
