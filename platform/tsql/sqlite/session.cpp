// The executor of T-SQL batches on one SQLite connection: parses a text once
// (plans are cached by text), translates each statement when it first runs
// (again when the schema has changed), runs the batch's control flow and
// variables itself, and returns every result set typed from declared types.
//
// One file: Session::Impl is one class, the batch's runner, whose members
// share the frames, the plan cache and the transaction's state; the values
// and column typing before it feed its row loop directly (inlined there).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <list>
#include <optional>
#include <map>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <unordered_map>

#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_collation.h"
#include "platform/tsql/tsql_internal.h"
#include "platform/com/library.h"
#include "platform/vb/error.h"
#include "platform/win/paths.h"

namespace ado::tsql {

using namespace detail;

namespace {

// ---------------------------------------------------------------- procedures

struct Registry {
    std::mutex mu;
    std::map<std::string, std::pair<std::string, NativeProc>> procs;   // lower name -> (name, function)
    std::atomic<uint64_t> generation{0};   // read without the lock on every statement
    std::vector<std::string> damaged;      // why each procedure provider could not be used, naming it
};

[[gnu::hot]] Registry& Procs() {
    static Registry r;
    return r;
}

// "[dbo].[pr_x]" -> "pr_x"
std::string BareName(std::string_view name) {
    std::string s(name);
    size_t dot = s.rfind('.');
    if (dot != std::string::npos) s = s.substr(dot + 1);
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    return s;
}

// The account set's procedures live with the account set, not with the
// program: a procedure provider is a library "libqelprocs_<name>.so" in the
// program folder that registers its procedures through
// QelRegisterProcedures(). Providers are loaded once, before the first
// look-up or registration, so a procedure the program registers itself
// replaces the provider's of the same name.
void LoadProviders() {
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;   // loaded, or loading: a provider's own registrations land here
    LoadProvidersFrom(win::PlatformLibDir());
}

// The error of a procedure that is not there: a damaged provider may be
// where it should have come from, so those are named.
std::string MissingProcedure(const std::string& name) {
    std::string text = "找不到存储过程 '" + name + "'。";
    Registry& r = Procs();
    std::lock_guard<std::mutex> lock(r.mu);
    for (const std::string& why : r.damaged) text += "无法加载存储过程的提供程序：" + why + "。";
    return text;
}

NativeProc FindProc(std::string_view name) {
    LoadProviders();
    Registry& r = Procs();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.procs.find(Lower(BareName(name)));
    return it == r.procs.end() ? NativeProc() : it->second.second;
}

std::string_view StripAt(std::string_view n) {
    if (!n.empty() && n[0] == '@') n.remove_prefix(1);
    return n;
}

}  // namespace

void RegisterProcedure(std::string name, NativeProc proc) {
    LoadProviders();
    Registry& r = Procs();
    std::lock_guard<std::mutex> lock(r.mu);
    std::string bare = BareName(name);
    r.procs[Lower(bare)] = {bare, std::move(proc)};
    ++r.generation;
}

NativeProc FindProcedure(std::string_view name) { return FindProc(name); }

bool HasProcedure(std::string_view name) {
    LoadProviders();
    Registry& r = Procs();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.procs.count(Lower(BareName(name))) != 0;
}

namespace detail {

std::vector<std::string> ProcedureNames() {
    Registry& r = Procs();
    std::lock_guard<std::mutex> lock(r.mu);
    std::vector<std::string> out;
    for (const auto& p : r.procs) out.push_back(p.second.first);
    return out;
}

[[gnu::hot]] uint64_t ProcedureGeneration() { return Procs().generation.load(std::memory_order_acquire); }

void LoadProvidersFrom(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("libqelprocs_", 0) != 0 || entry.path().extension() != ".so")
            continue;
        // A damaged provider is not loaded (that would kill the process): the
        // procedures it should give fail with an error naming it.
        std::string why;
        void* lib = com::OpenLibrary(entry.path().string(), why);
        using RegisterFn = void (*)();
        auto fn = lib ? reinterpret_cast<RegisterFn>(::dlsym(lib, "QelRegisterProcedures")) : nullptr;
        if (lib && !fn) why = entry.path().string() + " has no QelRegisterProcedures";
        if (!fn) {
            Registry& r = Procs();
            std::lock_guard<std::mutex> lock(r.mu);
            r.damaged.push_back(why);
            continue;
        }
        fn();
    }
}

// ---------------------------------------------------------------- compiled statements

// How a result column's values become Variants: decided once per column.
// Decimal: a computed decimal, rounded to its scale as T-SQL keeps it.
enum class VK : uint8_t { Storage, Long, Integer, Bool, Currency, Double, Decimal, Date, String };

struct Snippet {
    sqlite3_stmt* st = nullptr;
    bool busy = false;
    struct Bind {
        enum Kind : uint8_t { Positional, Variable, Special } kind;
        int index = 0;
        std::string name;
    };
    std::vector<Bind> binds;
    bool metaReady = false;
    size_t lastRows = 0;   // rows the last run gave: the next run reserves room for them
    size_t lastText = 0;   // and the bytes of their texts
    int reprepares = 0;    // times SQLite made the statement again for a changed schema
    ColumnList columns;            // shared with every result the statement gives
    std::vector<VK> kinds;
    std::vector<uint8_t> scales;   // of the Decimal columns
    std::vector<uint8_t> expected; // the type most values of each column have (Rows::ExpectTypes)
    Rows::Layout layout;           // the rows' layout from those types, once every type is known
    Snippet() = default;
    Snippet(const Snippet&) = delete;
    Snippet& operator=(const Snippet&) = delete;
    ~Snippet() {
        if (st) sqlite3_finalize(st);
    }
};

struct Compiled {
    uint64_t generation = 0;
    Translation tr;
    std::vector<std::unique_ptr<Snippet>> parts;
};

bool SpExecuteSqlCall(const Stmt& st, const std::function<vb::Variant(const Expr&)>& value,
                      const std::function<void(const std::string&)>& fail, std::string& sql,
                      std::vector<Param>& params) {
    if (st.args.empty()) return false;
    const vb::Variant stmt = value(st.args[0].value);
    if (stmt.IsNull()) return false;
    // @params: each name with the type written after it ("@s nvarchar(3), @d decimal(5,1) OUTPUT").
    std::vector<std::pair<std::string, std::string>> declared;
    if (st.args.size() > 1) {
        const vb::Variant decl = value(st.args[1].value);
        if (decl.IsString()) {
            int depth = 0;
            bool ended = false;   // past the type: OUTPUT, a default
            for (const Token& t : Tokenize(decl.Str())) {
                if (t.IsOp(",") && depth == 0) {
                    ended = true;
                    continue;
                }
                if (t.kind == T::Var && depth == 0) {
                    declared.emplace_back(t.text, std::string());
                    ended = false;
                    continue;
                }
                if (declared.empty() || ended) continue;
                std::string& type = declared.back().second;
                if (t.IsOp("(")) ++depth;
                else if (t.IsOp(")")) --depth;
                else if (depth == 0 && !type.empty()) {
                    ended = true;
                    continue;
                }
                type += t.text;
            }
        }
    }
    auto declaredType = [&](const std::string& name) -> const std::string* {
        for (const auto& d : declared)
            if (IEquals(d.first, name)) return &d.second;
        return nullptr;
    };
    // A value given to a declared parameter takes its type as an assignment
    // does (a text cut to its length, a number rounded to its scale): the
    // batch runs after a DECLARE of each such parameter, given its value
    // under a name of its own.
    std::string declares;
    for (size_t i = 2; i < st.args.size(); ++i) {
        const ExecArg& a = st.args[i];
        if (a.output) fail("OUTPUT parameters of sp_executesql is not supported.");
        Param p;
        p.name = !a.name.empty() ? a.name : i - 2 < declared.size() ? declared[i - 2].first : std::string();
        if (p.name.empty() || p.name[0] != '@') p.name = "@" + p.name;
        p.value = value(a.value);
        const std::string* type = declaredType(p.name);
        if (type && TypeFromDecl(*type).ty != Ty::Unknown) {
            const std::string carrier = "@sp_executesql_" + std::to_string(i - 1);
            declares += "DECLARE " + p.name + " " + *type + " = " + carrier + "\r\n";
            p.name = carrier;
        }
        params.push_back(std::move(p));
    }
    sql = declares + (stmt.IsString() ? stmt.Str() : stmt.ToString());
    return true;
}

}  // namespace detail

Param* ProcCall::Find(std::string_view name) const {
    std::string_view want = StripAt(name);
    for (Param& p : params)
        if (IEquals(StripAt(p.name), want)) return &p;
    return nullptr;
}

namespace {

// ---------------------------------------------------------------- values

struct SqlValue {
    int type = SQLITE_NULL;
    int64_t i = 0;
    double d = 0;
    std::string s;
};

SqlValue ColumnValue(sqlite3_stmt* st, int col) {
    SqlValue v;
    v.type = sqlite3_column_type(st, col);
    switch (v.type) {
    case SQLITE_INTEGER: v.i = sqlite3_column_int64(st, col); break;
    case SQLITE_FLOAT: v.d = sqlite3_column_double(st, col); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* p = v.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, col))
                                              : sqlite3_column_blob(st, col);
        int n = sqlite3_column_bytes(st, col);
        if (p) v.s.assign(static_cast<const char*>(p), size_t(n));
        break;
    }
    default: break;
    }
    return v;
}

void BindValue(sqlite3_stmt* st, int i, const SqlValue& v) {
    switch (v.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(st, i, v.i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(st, i, v.d); break;
    case SQLITE_TEXT: sqlite3_bind_text(st, i, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT); break;
    case SQLITE_BLOB: sqlite3_bind_blob(st, i, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT); break;
    default: sqlite3_bind_null(st, i);
    }
}

std::string DateText(vb::DateTime d) { return FormatDate(PartsFromSerial(d.serial)); }

SqlValue FromVariant(const vb::Variant& v) {
    SqlValue out;
    switch (v.Type()) {
    case vb::vbEmpty:
    case vb::vbNull:
    case vb::vbError: break;
    case vb::vbBoolean: out.type = SQLITE_INTEGER; out.i = v.RawBool() ? 1 : 0; break;
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbByte: out.type = SQLITE_INTEGER; out.i = v.ToLong(); break;
    case vb::vbSingle: out.type = SQLITE_FLOAT; out.d = v.RawSingle(); break;
    case vb::vbDouble: out.type = SQLITE_FLOAT; out.d = v.RawDouble(); break;
    case vb::vbCurrency:
        if (v.RawCurrency() % 10000 == 0) {
            out.type = SQLITE_INTEGER;
            out.i = v.RawCurrency() / 10000;
        } else {
            out.type = SQLITE_FLOAT;
            out.d = double(v.RawCurrency()) / 10000.0;
        }
        break;
    case vb::vbDate: out.type = SQLITE_TEXT; out.s = DateText(v.RawDate()); break;
    case vb::vbString: out.type = SQLITE_TEXT; out.s = v.RawString(); break;
    case vb::vbArray: {
        out.type = SQLITE_BLOB;
        for (const vb::Variant& b : v.RawArray().items()) out.s += char(b.ToLong() & 0xFF);
        break;
    }
    default:
        vb::Raise(vb::errTypeMismatch, "SQLite", "A parameter value of this type cannot be sent to the database.");
    }
    return out;
}

// A variable or output value as VB sees it, typed by its declared type.
vb::Variant ToVariant(const SqlValue& v, const SType& t) {
    switch (v.type) {
    case SQLITE_NULL: return vb::Variant::Null();
    case SQLITE_INTEGER:
        if (t.ty == Ty::Bit) return vb::Variant(v.i != 0);
        if (t.ty == Ty::Money) return vb::Variant(vb::Currency{v.i * 10000});
        return vb::Variant(static_cast<long long>(v.i));
    case SQLITE_FLOAT:
        if (t.ty == Ty::Money) return vb::Variant(vb::Currency{int64_t(std::llround(v.d * 10000.0))});
        return vb::Variant(v.d);
    default: {
        DateParts p;
        if (t.ty == Ty::DateTime && ParseDate(v.s, p)) return vb::Variant(vb::DateTime{SerialFromParts(p)});
        return vb::Variant(v.s);
    }
    }
}

// ---------------------------------------------------------------- column typing

void KindOf(const std::string& decl, VK& kind, int& ado) {
    const std::string base = BaseName(decl);
    struct Row {
        const char* name;
        VK kind;
        int ado;
    };
    static const Row rows[] = {
        {"int", VK::Long, 3},           {"integer", VK::Long, 3},        {"smallint", VK::Integer, 2},
        {"tinyint", VK::Integer, 17},   {"bigint", VK::Long, 20},        {"bit", VK::Bool, 11},
        {"boolean", VK::Bool, 11},      {"money", VK::Currency, 6},      {"smallmoney", VK::Currency, 6},
        {"decimal", VK::Double, 131},   {"numeric", VK::Double, 131},    {"float", VK::Double, 5},
        {"real", VK::Double, 4},        {"double", VK::Double, 5},       {"datetime", VK::Date, 135},
        {"smalldatetime", VK::Date, 135}, {"date", VK::Date, 7},         {"datetime2", VK::Date, 135},
        {"char", VK::String, 129},      {"nchar", VK::String, 130},      {"varchar", VK::String, 200},
        {"nvarchar", VK::String, 202},  {"text", VK::String, 201},       {"ntext", VK::String, 203},
        {"sysname", VK::String, 202},   {"uniqueidentifier", VK::String, 72}, {"character", VK::String, 129},
        {"clob", VK::String, 201},      {"varbinary", VK::Storage, 204}, {"binary", VK::Storage, 128},
        {"image", VK::Storage, 205},    {"blob", VK::Storage, 205},      {"int64", VK::Long, 20},
    };
    for (const Row& r : rows) {
        if (base == r.name) {
            kind = r.kind;
            ado = r.ado;
            return;
        }
    }
    kind = VK::Storage;
    ado = 0;
}

int AdoTypeOfStorage(int type) {
    switch (type) {
    case SQLITE_INTEGER: return 3;
    case SQLITE_FLOAT: return 5;
    case SQLITE_BLOB: return 205;
    default: return 202;
    }
}

// Cells are read through sqlite3_column_value: the value functions need no
// lock of the connection, unlike one sqlite3_column_* call per property.
[[gnu::always_inline]] inline std::string_view TextOf(sqlite3_value* v) {
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string_view(p ? p : "", size_t(sqlite3_value_bytes(v)));
}

[[gnu::always_inline]] inline void AppendText(Rows& row, sqlite3_value* v) { row.AppendText(TextOf(v)); }

void AppendStorage(Rows& row, sqlite3_value* v, int type) {
    switch (type) {
    case SQLITE_INTEGER: row.AppendNumber(sqlite3_value_int64(v)); return;
    case SQLITE_FLOAT: row.AppendDouble(sqlite3_value_double(v)); return;
    case SQLITE_BLOB: {
        const unsigned char* p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
        int n = sqlite3_value_bytes(v);
        std::vector<vb::Variant> bytes;
        bytes.reserve(size_t(n));
        for (int k = 0; k < n; ++k) bytes.push_back(vb::Variant::Byte(p[k]));
        row.Append(vb::Variant(vb::Array(std::move(bytes))));
        return;
    }
    default: AppendText(row, v);
    }
}

// A number kept as text in a column typed as a number (a union of a text and a number).
// The digits of a decimal past a double's 15 digits, at its column's scale.
void AppendDigits(Rows& row, std::string digits, int scale) {
    const size_t dot = digits.find('.');
    const int places = dot == std::string::npos ? 0 : int(digits.size() - dot - 1);
    if (places < scale) {
        if (dot == std::string::npos) digits += '.';
        digits.append(size_t(scale - places), '0');
    }
    row.AppendText(digits);
}

// A whole number of a decimal or float column: a double, or past the 53 bits
// a double holds exactly, its digits.
[[gnu::always_inline]] inline void AppendWhole(Rows& row, int64_t x, int scale = 0) {
    if (x > -9007199254740992 && x < 9007199254740992) row.AppendDouble(double(x));
    else AppendDigits(row, std::to_string(x), scale);
}

void AppendNumberFromText(Rows& row, sqlite3_value* v, VK kind, int scale = 0) {
    double d;
    bool isInt;
    int64_t iv;
    // A decimal past a double's 15 digits: money exact, other numbers' exact digits as text.
    if (const std::string_view t = TextOf(v); IsLongDecimal(t)) {
        Int128 n;
        if (kind == VK::Currency && DecimalOfText(t, 4, n) == DecStatus::Ok && n >= INT64_MIN && n <= INT64_MAX)
            return row.AppendCurrency(int64_t(n));
        return AppendDigits(row, std::string(t.substr(0, t.size() - 1)), scale);
    }
    if (!ParseNumber(TextOf(v), d, isInt, iv)) return AppendText(row, v);
    switch (kind) {
    case VK::Long:
        if (isInt) row.AppendNumber(iv);
        else row.AppendDouble(d);
        return;
    case VK::Integer:
        if (isInt && iv >= -32768 && iv <= 32767) row.AppendInteger(int16_t(iv));
        else if (isInt) row.AppendNumber(iv);
        else row.AppendDouble(d);
        return;
    case VK::Bool: row.AppendBool(d != 0); return;
    case VK::Currency: row.AppendCurrency(int64_t(std::llround(d * 10000.0))); return;
    default: row.AppendDouble(d);
    }
}

// "YYYY-MM-DD HH:MM:SS", the form date-times are stored in, read without the general parser.
bool StoredDate(std::string_view t, double& serial) {
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':') return false;
    int f[6];
    static const int at[6] = {0, 5, 8, 11, 14, 17};
    for (int k = 0; k < 6; ++k) {
        int len = k == 0 ? 4 : 2;
        int v = 0;
        for (int j = 0; j < len; ++j) {
            char c = t[size_t(at[k] + j)];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        f[k] = v;
    }
    if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] > 23 || f[4] > 59 || f[5] > 59) return false;
    DateParts p;
    p.y = f[0];
    p.mo = f[1];
    p.d = f[2];
    p.h = f[3];
    p.mi = f[4];
    p.s = f[5];
    serial = SerialFromParts(p);
    return true;
}

// std::llround without the call, for the amounts of a large result: below
// 2^52 the fraction x - trunc(x) is exact.
inline int64_t RoundHalfAway(double x) {
    if (!(std::fabs(x) < 4503599627370496.0)) return std::llround(x);
    const int64_t t = int64_t(x);
    const double f = x - double(t);
    return t + (f >= 0.5 ? 1 : 0) - (f <= -0.5 ? 1 : 0);
}


[[gnu::always_inline]] inline void AppendCell(Rows& row, sqlite3_value* v, VK kind, int scale) {
    int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        row.AppendNull();
        return;
    }
    switch (kind) {
    case VK::Long:
        if (type == SQLITE_INTEGER) return row.AppendNumber(sqlite3_value_int64(v));
        if (type == SQLITE_FLOAT)
            return row.AppendNumber(std::llround(sqlite3_value_double(v)));
        if (type == SQLITE_TEXT) return AppendNumberFromText(row, v, kind);
        break;
    case VK::Integer:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            int64_t x = type == SQLITE_INTEGER ? sqlite3_value_int64(v) : std::llround(sqlite3_value_double(v));
            if (x >= -32768 && x <= 32767) row.AppendInteger(int16_t(x));
            else row.AppendNumber(x);
            return;
        }
        if (type == SQLITE_TEXT) return AppendNumberFromText(row, v, kind);
        break;
    case VK::Bool:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return row.AppendBool(sqlite3_value_double(v) != 0);
        if (type == SQLITE_TEXT) return AppendNumberFromText(row, v, kind);
        break;
    case VK::Currency:
        if (type == SQLITE_INTEGER) return row.AppendCurrency(sqlite3_value_int64(v) * 10000);
        if (type == SQLITE_FLOAT)
            return row.AppendCurrency(RoundHalfAway(sqlite3_value_double(v) * 10000.0));
        if (type == SQLITE_TEXT) return AppendNumberFromText(row, v, kind);
        break;
    case VK::Double:
        if (type == SQLITE_INTEGER) return AppendWhole(row, sqlite3_value_int64(v), scale);
        if (type == SQLITE_FLOAT) return row.AppendDouble(sqlite3_value_double(v));
        if (type == SQLITE_TEXT) return AppendNumberFromText(row, v, kind, scale);
        break;
    case VK::Decimal:
        if (type == SQLITE_INTEGER) {
            // A decimal of more than 15 digits is its digits, a whole one too.
            const int64_t x = sqlite3_value_int64(v);
            if (x >= 1000000000000000 || x <= -1000000000000000) return AppendDigits(row, std::to_string(x), scale);
            return AppendWhole(row, x, scale);
        }
        if (type == SQLITE_FLOAT) return row.AppendDouble(RoundDecimal(sqlite3_value_double(v), scale));
        if (type == SQLITE_TEXT) return AppendNumberFromText(row, v, kind, scale);
        break;
    case VK::Date:
        if (type == SQLITE_TEXT) {
            std::string_view t = TextOf(v);
            double serial;
            if (StoredDate(t, serial)) return row.AppendDate(serial);
            DateParts p;
            if (ParseDate(t, p)) return row.AppendDate(SerialFromParts(p));
        }
        break;
    case VK::String:
        if (type != SQLITE_BLOB) return AppendText(row, v);
        break;
    case VK::Storage: break;
    }
    AppendStorage(row, v, type);
}

// How a column's values go straight into a row's room, when they have the
// type its column holds (any other value goes the long way, AppendCell,
// which stores these values the same).
// (No member initialisers: a query keeps an array of them, filled for its
// columns only.)
struct Placing {
    enum How : uint8_t { Long, Double, Text, Other } how;
    bool wide;
    uint32_t offset;
};

Placing PlacingOf(const Rows& rows, size_t c, VK kind) {
    Placing p{Placing::Other, false, 0};
    p.offset = rows.OffsetOf(c);
    p.wide = rows.WideAt(c);
    const uint8_t type = rows.TypeOf(c);
    if (kind == VK::Long && type == vb::vbLong) p.how = Placing::Long;
    else if (kind == VK::Double && type == vb::vbDouble) p.how = Placing::Double;
    else if (kind == VK::String && type == vb::vbString) p.how = Placing::Text;
    return p;
}

// A value straight into its place in the row's room; false when it does not
// go so.
[[gnu::always_inline]] inline bool PutInRoom(Rows::Filler& fill, char* room, Placing p, sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    switch (p.how) {
    case Placing::Long: {
        if (type != SQLITE_INTEGER) return false;
        const int64_t x = sqlite3_value_int64(v);
        if (x < INT32_MIN || x > INT32_MAX) return false;
        Rows::Filler::Put(room + p.offset, p.wide, uint64_t(uint32_t(int32_t(x))));
        return true;
    }
    case Placing::Double: {
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
        // A whole number past a double's 53 bits goes the long way, as its digits.
        if (type == SQLITE_INTEGER && uint64_t(sqlite3_value_int64(v)) + 9007199254740991u > 18014398509481982u) return false;
        const double d = sqlite3_value_double(v);
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Rows::Filler::Put(room + p.offset, p.wide, bits);
        return true;
    }
    case Placing::Text:
        if (type != SQLITE_TEXT) return false;
        return fill.PutText(room + p.offset, TextOf(v));
    case Placing::Other: break;
    }
    return false;
}

// The type most values of a column of each kind have, for the rows' layout.
std::vector<uint8_t> ExpectedTypes(const VK* kinds, const std::vector<ColumnInfo>& columns) {
    const size_t n = columns.size();
    std::vector<uint8_t> types(n, Rows::kAnyType);
    for (size_t i = 0; i < n; ++i) {
        switch (kinds[i]) {
        case VK::Long:
            // A bigint's values may pass a Long's range (they are then kept
            // as Double): its column keeps 8 bytes a value.
            types[i] = columns[i].adoType == 20 ? uint8_t(vb::vbDouble) : uint8_t(vb::vbLong);
            break;
        case VK::Integer: types[i] = vb::vbInteger; break;
        case VK::Bool: types[i] = vb::vbBoolean; break;
        case VK::Currency: types[i] = vb::vbCurrency; break;
        case VK::Double:
        case VK::Decimal: types[i] = vb::vbDouble; break;
        case VK::Date: types[i] = vb::vbDate; break;
        case VK::String: types[i] = vb::vbString; break;
        case VK::Storage: break;
        }
    }
    return types;
}

// ---------------------------------------------------------------- plan cache

// Raised before a SELECT gives rows when its translation predates the schema.
struct SchemaChanged {};

struct Plan {
    std::string text;
    std::vector<Batch> batches;
    int8_t writes = -1;   // whether it may write the file (WritesFile), once asked
};

bool IsTempName(const std::vector<std::string>& name) {
    return !name.empty() && !name.back().empty() && name.back()[0] == '#';
}

// Whether a statement may change the file itself: a #temp table is no part
// of it; a procedure or dynamic text may do anything.
bool WritesFile(const Stmt& st) {
    switch (st.k) {
    case SK::Select:
        if (st.query)
            for (const auto& term : st.query->terms)
                if (term.spec && !term.spec->into.empty() && !IsTempName(term.spec->into)) return true;
        return false;
    case SK::Insert: case SK::Update: case SK::Delete: case SK::Truncate: case SK::CreateTable:
    case SK::AlterTable: return !IsTempName(st.target);
    case SK::Drop:
        for (const auto& name : st.names)
            if (!IsTempName(name)) return true;
        return st.names.empty();
    case SK::CreateIndex: case SK::CreateView: case SK::Exec: case SK::ExecDynamic: return true;
    case SK::If: case SK::While: case SK::Block: case SK::TryCatch:
        for (const Stmt& b : st.body)
            if (WritesFile(b)) return true;
        return false;
    default: return false;
    }
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

struct Var {
    SType type;
    SqlValue value;
};

struct Frame {
    const Plan* plan = nullptr;
    const Batch* batch = nullptr;
    std::unordered_map<std::string, Var> vars;   // keyed by the parameter name SQLite sees ("@x")
    std::vector<Param>* params = nullptr;
    std::vector<size_t> positional;               // caller parameters that "?" takes, in order
    int positionalBase = 0;
    BatchResult* result = nullptr;
    // SCOPE_IDENTITY: the last identity value an INSERT of this batch gave
    // (a batch run inside it, by EXEC or a procedure, is a scope of its own).
    std::optional<int64_t> scopeIdentity;
};

enum class Flow { Next, Break, Continue, Return };

constexpr int32_t kErrCommand = int32_t(0x80040E14u);   // DB_E_ERRORSINCOMMAND
// A query read again this many times, the schema changed under it each time.
constexpr int kSchemaRetries = 1000;
constexpr size_t kCacheCapacity = 256;

std::string VarKey(const std::string& lowerName) { return VarParamName(lowerName); }

}  // namespace

// What a text or value holding a NUL is refused with.
const char* const kNulRefused = "查询条件中含有空字符（NUL），不能执行。";
const char* const kSchemaKeptChanging = "查询期间其他程序一再更改表结构，查询未能完成，请稍后再试。";
namespace {
std::mutex noticeLock;
std::function<void(const std::string&, NoticeWait)>& NoticeSink() {
    static std::function<void(const std::string&, NoticeWait)> sink;
    return sink;
}
void TellNotice(const std::string& text, NoticeWait wait = NoticeWait::None) {
    std::function<void(const std::string&, NoticeWait)> sink;
    {
        std::lock_guard<std::mutex> lock(noticeLock);
        sink = NoticeSink();
    }
    if (sink) sink(text, wait);
}
}  // namespace

void SetNotice(std::function<void(const std::string&, NoticeWait)> notice) {
    std::lock_guard<std::mutex> lock(noticeLock);
    NoticeSink() = std::move(notice);
}

const char* const kConversionWait =
    "另一个程序正在将账套改用新的文本比较规则，写入将在其完成后进行，请稍候……";
const char* const kRuleBusy =
    "账套须先改用新的文本比较规则才能写入，但另一个程序一直占用该账套，未能写入，请待其结束后再试。";

struct Session::Impl : ErrorFlow {
    Session* self = nullptr;
    sqlite3* db = nullptr;
    SqlError lastError;
    int tranCount = 0;
    std::vector<std::string> savepoints;
    int64_t lastRowCount = 0;
    // @@IDENTITY: the identity value the last INSERT gave, in whatever scope;
    // none after one into a table without an identity.
    std::optional<int64_t> identity;

    sqlite3_stmt* verMain = nullptr;
    sqlite3_stmt* verTemp = nullptr;
    int64_t mainVersion = -1, tempVersion = -1;
    // The schema is read again only when it can have changed: after DDL
    // through this session, or when SQLite had to make a statement again
    // because another connection changed it.
    bool schemaStale = true;
    // The file is an account set whose text columns name NOCASE: it is
    // brought to the named rule before its first write (BeforeWrite).
    bool rulePending = false;
    bool retryKept = false;    // the file kept its older rule; tried again
    int ruleMark = -1;         // the file's mark of its rule when the rule was last registered
    std::string ruleKeptNote;  // why this session's change of rule left the older one
    // Tests: every statement split from this depth on, deep or not (0: none).
    int splitAlways = 0;
    uint64_t procGeneration = ~uint64_t(0);
    uint64_t generation = 1;
    std::unordered_map<std::string, std::unique_ptr<TableSchema>> schemaCache;
    std::vector<std::string> procNames;

    std::unordered_map<std::string, std::pair<std::shared_ptr<Plan>, std::list<std::string>::iterator>, TextHash,
                       std::equal_to<>>
        cache;
    std::list<std::string> lru;
    std::shared_ptr<Plan> lastPlan;   // the plan looked up last (not while a run of it uses it)
    std::vector<ResultSet> spareSets; // room for the next batch's result sets
    bool guarded = false;             // GuardTransaction
    bool guardRolledBack = false;     // the guarded transaction was rolled back

    ~Impl() {
        lastPlan.reset();
        cache.clear();
        if (verMain) sqlite3_finalize(verMain);
        if (verTemp) sqlite3_finalize(verTemp);
        if (converting) sqlite3_finalize(converting);
    }

    // ------------------------------------------------------------ errors
    [[noreturn]] void Raise(const std::string& original, const std::string& statement, int native = 0) {
        const std::string message = ServerMessage(original);
        lastError.message = message;
        lastError.detail = message == original ? std::string() : original;
        lastError.statement = statement;
        lastError.nativeError = native;
        lastError.number = 0;
        lastError.state = 1;
        lastError.endsBatch = false;
        lastError.number = ErrorNumber(lastError);
        std::string desc = message;
        if (!statement.empty()) desc += "\nSQL: " + statement;
        throw vb::Error(kErrCommand, "SQLite", desc);
    }
    // failed: the statement that failed, still bound (a broken foreign key
    // is then named).
    [[noreturn]] void RaiseSqlite(const std::string& statement, sqlite3_stmt* failed = nullptr) {
        int code = sqlite3_extended_errcode(db);
        if ((code & 0xFF) == SQLITE_SCHEMA) schemaStale = true;
        std::string msg = sqlite3_errmsg(db);
        // SQLite's parser takes parentheses and subqueries nested less deep
        // than T-SQL does: said as T-SQL says a statement nested too deeply.
        if (msg == "parser stack overflow") msg = kNestedTooDeep;
        if (code == SQLITE_CONSTRAINT_FOREIGNKEY && failed) {
            SyncTransaction();
            const std::string named = BrokenKeyMessage(failed, statement);
            if (!named.empty()) Raise(named, statement, code);
        }
        if (code == SQLITE_CONSTRAINT_FOREIGNKEY || code == SQLITE_CONSTRAINT_CHECK) msg = Conflict(msg, statement, code);
        if (code == SQLITE_CONSTRAINT_UNIQUE) msg = UniqueConflict(msg);
        SyncTransaction();
        Raise(msg, statement, code);
    }
    // A duplicate that a unique index of its own (CREATE UNIQUE INDEX, not a
    // key's) refuses is T-SQL's 2601, named by the index; a key's stays 2627.
    std::string UniqueConflict(const std::string& msg) {
        constexpr std::string_view head = "UNIQUE constraint failed: ";
        if (msg.rfind(head, 0) != 0) return msg;
        std::string table;
        std::vector<std::string> cols;
        for (size_t at = head.size(); at < msg.size();) {
            size_t end = msg.find(", ", at);
            if (end == std::string::npos) end = msg.size();
            const std::string item = msg.substr(at, end - at);
            const size_t dot = item.rfind('.');
            if (dot == std::string::npos) return msg;
            table = item.substr(0, dot);
            cols.push_back(Lower(item.substr(dot + 1)));
            at = end + 2;
        }
        const std::string schema = !table.empty() && table[0] == '#' ? "temp" : "main";
        std::sort(cols.begin(), cols.end());
        std::string index;
        for (const auto& ix : QueryTexts("SELECT name, origin FROM pragma_index_list(?1, ?2) WHERE \"unique\" = 1",
                                         {table, schema})) {
            std::vector<std::string> over;
            for (const auto& c : QueryTexts("SELECT name FROM pragma_index_info(?1, ?2)", {ix[0], schema}))
                over.push_back(Lower(c[0]));
            std::sort(over.begin(), over.end());
            if (over != cols) continue;
            if (ix[1] != "c") return msg;
            // A key added to the table (ALTER TABLE ... ADD) is an index marked
            // so (one an older build added, by the name T-SQL gives it).
            const auto made = QueryTexts("SELECT sql FROM " + schema + ".sqlite_schema WHERE type = 'index' AND name = ?1",
                                         {ix[0]});
            const std::string lower = Lower(ix[0]);
            if ((!made.empty() && made[0][0].find("/*tsql-key*/") != std::string::npos) || lower.rfind("pk_", 0) == 0 ||
                lower.rfind("uq_", 0) == 0)
                return msg;
            index = ix[0];
        }
        return index.empty() ? msg : DuplicateInIndex(table, index);
    }
    // The rows of a query of no parameters but text ones, each row's columns as texts (NULL as "").
    std::vector<std::vector<std::string>> QueryTexts(const std::string& sql, const std::vector<std::string>& texts = {}) {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &q, nullptr) != SQLITE_OK) return rows;
        for (size_t i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(q, int(i + 1), texts[i].c_str(), int(texts[i].size()), SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(q); ++c) {
                const unsigned char* t = sqlite3_column_text(q, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(q);
        return rows;
    }
    // The name a foreign key of a table was made with, from the table's
    // definition: the clause on the columns cols that refers to parent.
    std::string ForeignKeyName(const std::string& table, const std::vector<std::string>& cols, const std::string& parent) {
        const auto def = QueryTexts("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1", {table});
        if (def.empty()) return {};
        const std::string& sql = def[0][0];
        // One quoted or plain name at i, unquoted; i moves past it.
        auto name = [&](size_t& i) {
            while (i < sql.size() && sql[i] == ' ') ++i;
            std::string n;
            if (i < sql.size() && (sql[i] == '"' || sql[i] == '[' || sql[i] == '`')) {
                const char close = sql[i] == '[' ? ']' : sql[i];
                for (++i; i < sql.size(); ++i) {
                    if (sql[i] == close && !(i + 1 < sql.size() && sql[i + 1] == close)) break;
                    if (sql[i] == close) ++i;
                    n += sql[i];
                }
                ++i;
            } else {
                while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' || sql[i] & 0x80))
                    n += sql[i++];
            }
            return n;
        };
        for (size_t at = sql.find("CONSTRAINT "); at != std::string::npos; at = sql.find("CONSTRAINT ", at + 1)) {
            size_t i = at + 11;
            const std::string keyName = name(i);
            while (i < sql.size() && sql[i] == ' ') ++i;
            if (sql.compare(i, 12, "FOREIGN KEY ") != 0) continue;
            i = sql.find('(', i);
            if (i == std::string::npos) break;
            std::vector<std::string> these;
            for (++i;;) {
                these.push_back(name(i));
                while (i < sql.size() && sql[i] != ',' && sql[i] != ')') ++i;
                if (i >= sql.size() || sql[i++] == ')') break;
            }
            while (i < sql.size() && sql[i] == ' ') ++i;
            if (sql.compare(i, 11, "REFERENCES ") != 0) continue;
            i += 11;
            if (!IEquals(name(i), parent) || these.size() != cols.size()) continue;
            bool same = true;
            for (size_t k = 0; k < cols.size(); ++k) same = same && IEquals(these[k], cols[k]);
            if (same) return keyName;
        }
        return {};
    }
    // T-SQL's message of a broken foreign key, naming the key, the database,
    // the table and the column: the statement is run once more with the keys'
    // checks put off to its end, SQLite is asked which row breaks which key,
    // and all of it is undone. "" where that cannot be told.
    std::string BrokenKeyMessage(sqlite3_stmt* failed, const std::string& statement) {
        if (sqlite3_exec(db, "SAVEPOINT tsql_broken_key", nullptr, nullptr, nullptr) != SQLITE_OK) return {};
        sqlite3_exec(db, "PRAGMA defer_foreign_keys = ON", nullptr, nullptr, nullptr);
        sqlite3_reset(failed);
        while (sqlite3_step(failed) == SQLITE_ROW) {
        }
        sqlite3_reset(failed);
        std::string child, rowid, fkid;
        for (const auto& row : QueryTexts("PRAGMA main.foreign_key_check")) {
            if (row.size() < 4) continue;
            child = row[0], rowid = row[1], fkid = row[3];
            break;
        }
        std::string parent;
        std::vector<std::string> from, to;
        if (!child.empty())
            for (const auto& row : QueryTexts("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?1) WHERE id = " +
                                                  std::to_string(std::atoll(fkid.c_str())) + " ORDER BY seq",
                                              {child})) {
                parent = row[0];
                from.push_back(row[1]);
                to.push_back(row[2]);
            }
        // The breaking row's key as the statement left it, then as it was before.
        auto keyOf = [&] {
            std::string cols;
            for (const std::string& c : from) cols += (cols.empty() ? "" : ", ") + QuoteIdent(c);
            const auto rows = QueryTexts("SELECT " + cols + " FROM main." + QuoteIdent(child) + " WHERE rowid = " +
                                         std::to_string(std::atoll(rowid.c_str())));
            return rows.empty() ? std::vector<std::string>{"\x01"} : rows[0];
        };
        const std::vector<std::string> after = from.empty() || rowid.empty() ? std::vector<std::string>{} : keyOf();
        sqlite3_exec(db, "ROLLBACK TO tsql_broken_key", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE tsql_broken_key", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA defer_foreign_keys = OFF", nullptr, nullptr, nullptr);
        if (parent.empty() || after.empty()) return {};
        // A row whose key the statement wrote breaks the FOREIGN KEY (the
        // table named is the one referred to); a row it left as it was, the
        // REFERENCE (the table named is the referring one).
        const bool referring = keyOf() == after;
        const std::string name = ForeignKeyName(child, from, parent);
        if (name.empty()) return {};
        const auto parentName = QueryTexts("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {parent});
        std::string table = referring ? child : parentName.empty() ? parent : parentName[0][0];
        std::vector<std::string> cols = referring ? from : to;
        if (!referring && !cols.empty() && cols[0].empty()) {
            // A key that refers to the table's primary key names none of its columns.
            cols.clear();
            for (const auto& row : QueryTexts("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", {table}))
                cols.push_back(row[0]);
        }
        std::string kind = StatementKind(statement);
        if (kind.empty()) kind = referring ? "DELETE" : "INSERT";
        return KeyConflict(kind, referring, name, table, cols);
    }
    // A key or check a statement broke, as T-SQL words it (its error 547):
    // "The INSERT statement conflicted with the FOREIGN KEY constraint."; a
    // deleted or changed row still referred to breaks the REFERENCE one.
    static std::string Conflict(const std::string& sqliteMessage, const std::string& statement, int code) {
        std::string kind = StatementKind(statement);
        if (kind.empty()) kind = "INSERT";
        if (code == SQLITE_CONSTRAINT_FOREIGNKEY)
            return "The " + kind + " statement conflicted with the " + (kind == "INSERT" ? "FOREIGN KEY" : "REFERENCE") +
                   " constraint.";
        const std::string prefix = "CHECK constraint failed: ";
        const std::string name =
            sqliteMessage.rfind(prefix, 0) == 0 ? sqliteMessage.substr(prefix.size()) : std::string();
        return CheckConflict(kind, name);
    }
    static std::string StatementText(const Frame& f, const Stmt& st) {
        if (!f.plan || st.end <= st.begin || st.end > f.plan->text.size()) return {};
        return f.plan->text.substr(st.begin, st.end - st.begin);
    }
    // SQLite may have ended a transaction on a grave error; keep the count true.
    void SyncTransaction() {
        if (tranCount > 0 && sqlite3_get_autocommit(db)) {
            tranCount = 0;
            savepoints.clear();
        }
        if (tranCount == 0) doomed = false;
    }
    void Exec(const char* sql, const std::string& statement) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db);
            sqlite3_free(err);
            SyncTransaction();
            Raise(msg, statement, sqlite3_extended_errcode(db));
        }
    }

    // ------------------------------------------------------------ schema
    int64_t Version(sqlite3_stmt*& st, const char* sql) {
        if (!st && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) return -1;
        int64_t v = -1;
        if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        return v;
    }
    void CheckSchemaIfStale() {
        if (schemaStale || ProcedureGeneration() != procGeneration) CheckSchema();
    }
    // After a step: a statement made again means the schema changed under it.
    bool Reprepared(Snippet& sn) {
        const int n = sqlite3_stmt_status(sn.st, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (n == sn.reprepares) return false;
        sn.reprepares = n;
        schemaStale = true;
        return true;
    }
    void CheckSchema() {
        schemaStale = false;
        int64_t m = Version(verMain, "PRAGMA main.schema_version");
        int64_t t = Version(verTemp, "PRAGMA temp.schema_version");
        uint64_t pg = ProcedureGeneration();
        if (m != mainVersion || t != tempVersion || pg != procGeneration) {
            // Another program may have brought the file to the rule, or had
            // it keep its own: texts compare as the file now says.
            if (m != mainVersion && mainVersion != -1) rulePending = PrepareTextRule(db) || (rulePending && retryKept);
            mainVersion = m;
            tempVersion = t;
            if (pg != procGeneration) procNames = ProcedureNames();
            procGeneration = pg;
            ++generation;
            schemaCache.clear();
        }
    }
    // A view made here keeps the types of its columns in a comment of its
    // text ("/*tsql-types:int|decimal(10,2)|*/"): SQLite gives none for a
    // column that is an expression.
    void ViewColumnTypes(TableSchema& ts) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT sql FROM main.sqlite_schema WHERE type = 'view' AND name = ?1 COLLATE NOCASE",
                               -1, &st, nullptr) != SQLITE_OK)
            return;
        sqlite3_bind_text(st, 1, ts.name.c_str(), int(ts.name.size()), SQLITE_TRANSIENT);
        std::string text;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        const size_t from = text.find("/*tsql-types:");
        const size_t to = from == std::string::npos ? from : text.find("*/", from);
        if (to == std::string::npos) return;
        std::string_view list(text.data() + from + 13, to - from - 13);
        for (ColumnSchema& c : ts.cols) {
            const size_t bar = list.find('|');
            if (bar == std::string_view::npos) break;
            if (c.type.name.empty() && bar > 0) c.type = TypeFromDecl(list.substr(0, bar));
            list.remove_prefix(bar + 1);
        }
    }

    // A view of one table that an older program made has no write triggers,
    // or none for INSERT: the first statement that writes through it gives it those CREATE VIEW
    // gives, built from its stored text. Where they cannot be made (a file
    // open for reading), the statement fails as it did.
    void OlderViewTriggers(const Stmt& st) {
        std::vector<std::string> names;
        if (!st.target.empty()) names.push_back(st.target.back());
        for (const TableRef& r : st.from)
            if (r.kind == TableRef::Table && !r.name.empty()) names.push_back(r.name.back());
        for (const std::string& name : names) {
            if (name.empty() || name[0] == '#') continue;
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(db,
                                   "SELECT v.sql FROM main.sqlite_schema v WHERE v.type = 'view' AND v.name = ?1 "
                                   "COLLATE NOCASE AND NOT EXISTS (SELECT 1 FROM main.sqlite_schema t WHERE "
                                   "t.type = 'trigger' AND t.tbl_name = v.name AND t.name LIKE 'tsql!_view!_insert!_%' ESCAPE '!')",
                                   -1, &q, nullptr) != SQLITE_OK)
                return;
            sqlite3_bind_text(q, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            std::string stored;
            if (sqlite3_step(q) == SQLITE_ROW && sqlite3_column_text(q, 0))
                stored = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            sqlite3_finalize(q);
            if (stored.empty()) continue;
            const std::vector<std::string> triggers =
                StoredViewTriggers(stored, [this](const std::string& n) { return LookupTable(n); });
            if (triggers.empty() || sqlite3_db_readonly(db, "main") == 1) continue;
            if (sqlite3_exec(db, "SAVEPOINT tsql_view_triggers", nullptr, nullptr, nullptr) != SQLITE_OK) continue;
            bool ok = true;
            for (const std::string& t : triggers)
                ok = ok && sqlite3_exec(db, t.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            if (!ok) sqlite3_exec(db, "ROLLBACK TO tsql_view_triggers", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "RELEASE tsql_view_triggers", nullptr, nullptr, nullptr);
        }
    }

    // SET DATEFIRST: the first day of the week, 7 (Sunday) as the server's language has it.
    int dateFirst = 7;
    // The tables SET IDENTITY_INSERT ... ON lets take values for their identity (lower case).
    std::set<std::string> identityInsert;

    // An identity whose increment is past one has its values moved on to
    // their steps by a trigger the table was made with ("... WHEN (new.id -
    // seed) % step <> 0 ..."): its seed and step read from there.
    void IdentitySteps(TableSchema& ts) {
        sqlite3_stmt* st = nullptr;
        const std::string q = std::string("SELECT sql FROM ") + (ts.temp ? "temp" : "main") +
                              ".sqlite_schema WHERE type = 'trigger' AND name = ?1 COLLATE NOCASE";
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
        const std::string trigger = "tsql_identity_" + ts.name;
        sqlite3_bind_text(st, 1, trigger.c_str(), int(trigger.size()), SQLITE_TRANSIENT);
        std::string text;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        const size_t when = text.find(" WHEN (new.");
        const size_t minus = text.find(" - ", when == std::string::npos ? text.size() : when);
        const size_t mod = text.find(") % ", minus == std::string::npos ? text.size() : minus);
        if (mod == std::string::npos) return;
        ts.identitySeed = std::atoll(text.c_str() + minus + 3);
        ts.identityStep = std::max<int64_t>(1, std::atoll(text.c_str() + mod + 4));
    }

    const TableSchema* LookupTable(const std::string& name) {
        std::string key = Lower(name);
        auto it = schemaCache.find(key);
        if (it != schemaCache.end()) return it->second.get();
        auto ts = std::make_unique<TableSchema>();
        ts->name = name;
        ts->temp = !name.empty() && name[0] == '#';
        sqlite3_stmt* st = nullptr;
        const char* sql = ts->temp ? "SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk FROM "
                                     "pragma_table_info(?1, 'temp')"
                                   : "SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk FROM "
                                     "pragma_table_info(?1)";
        int pkCol = -1, pkCount = 0;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                ColumnSchema c;
                c.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const unsigned char* type = sqlite3_column_text(st, 1);
                c.type = TypeFromDecl(type ? reinterpret_cast<const char*>(type) : "");
                c.notNull = sqlite3_column_int(st, 2) != 0;
                c.hasDefault = sqlite3_column_int(st, 3) != 0;
                if (c.type.ty == Ty::Text) {
                    const char* rule = nullptr;
                    if (sqlite3_table_column_metadata(db, ts->temp ? "temp" : "main", name.c_str(), c.name.c_str(),
                                                      nullptr, &rule, nullptr, nullptr, nullptr) == SQLITE_OK)
                        c.caseSensitive = rule && IEquals(rule, "BINARY");
                }
                if (sqlite3_column_int(st, 4) > 0) {
                    ++pkCount;
                    if (IEquals(c.type.name, "integer")) pkCol = int(ts->cols.size());
                }
                ts->cols.push_back(std::move(c));
            }
        }
        sqlite3_finalize(st);
        bool untyped = false;
        for (const ColumnSchema& c : ts->cols) untyped = untyped || c.type.name.empty();
        if (untyped && !ts->temp) ViewColumnTypes(*ts);
        if (pkCount == 1 && pkCol >= 0) {
            // An identity column is an INTEGER PRIMARY KEY AUTOINCREMENT.
            std::string q = std::string("SELECT sql FROM ") + (ts->temp ? "temp" : "main") +
                            ".sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
            if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW) {
                    const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                    if (s && Lower(s).find("autoincrement") != std::string::npos) ts->identity = pkCol;
                }
            }
            sqlite3_finalize(st);
            if (ts->identity >= 0) IdentitySteps(*ts);
        }
        const TableSchema* out = ts->cols.empty() ? nullptr : ts.get();
        if (!out) ts.reset();
        schemaCache.emplace(key, std::move(ts));
        return out;
    }

    // ------------------------------------------------------------ plans
    std::shared_ptr<Plan> FindPlan(std::string_view text) {
        auto it = cache.find(text);
        if (it != cache.end()) {
            lru.splice(lru.begin(), lru, it->second.second);
            return it->second.first;
        }
        // A NUL inside a text cuts it short on its way to SQLite: refused
        // before anything is translated (so a text found here has none).
        if (text.find('\0') != std::string_view::npos) Raise(kNulRefused, "");
        auto plan = std::make_shared<Plan>();
        plan->text = std::string(text);
        try {
            plan->batches = ParseText(plan->text);
        } catch (const SyntaxError& e) {
            // The adapter's message names the token as T-SQL does; Raise puts it in the user's words.
            Raise(e.what(), Trimmed(plan->text));
        }
        lru.push_front(plan->text);
        cache.emplace(plan->text, std::make_pair(plan, lru.begin()));
        while (cache.size() > kCacheCapacity) {
            cache.erase(lru.back());
            lru.pop_back();
        }
        return plan;
    }
    static std::string Trimmed(const std::string& s) {
        size_t a = s.find_first_not_of(" \t\r\n");
        if (a == std::string::npos) return {};
        size_t b = s.find_last_not_of(" \t\r\n");
        return s.substr(a, b - a + 1);
    }

    // A statement translated under the current schema is used as it is; the
    // rest of what a statement needs the first time it runs is made apart
    // (cold: it stays out of the way of the road a statement run again takes).
    [[gnu::hot]] Compiled& Compile(Stmt& st, Frame& f) {
        if (st.compiled && st.compiled->generation == generation) [[likely]]
            return *st.compiled;
        return CompileAgain(st, f);
    }
    [[gnu::cold, gnu::noinline]] Compiled& CompileAgain(Stmt& st, Frame& f) {
        auto c = std::make_shared<Compiled>();
        c->generation = generation;
        const Batch* batch = f.batch;
        Translator tr([this](const std::string& n) { return LookupTable(n); },
                      [batch](const std::string& v) {
                          for (const auto& d : batch->varTypes)
                              if (d.first == v) return d.second;
                          return SType{};
                      },
                      procNames);
        try {
            c->tr = tr.Translate(st);
            // Too deep for SQLite's parser: the deep parts are split off,
            // in ever smaller pieces while a piece is still too deep (not in
            // what the schema keeps, which runs no such call).
            const bool kept = st.k == SK::CreateTable || st.k == SK::CreateIndex || st.k == SK::CreateView ||
                              st.k == SK::AlterTable;
            if (splitAlways && !kept) c->tr = tr.Translate(st, splitAlways);
            for (int splitAt : {8, 4, 2}) {
                if (kept || !TooDeep(c->tr)) break;
                c->tr = tr.Translate(st, splitAt);
            }
        } catch (const SyntaxError& e) {
            Raise(e.what(), StatementText(f, st));
        }
        for (size_t i = 0; i < c->tr.sql.size(); ++i) c->parts.push_back(std::make_unique<Snippet>());
        st.compiled = std::move(c);
        return *st.compiled;
    }

    // Whether SQLite's parser gives up on a statement of the translation for
    // its depth; only a text nested deep enough to doubt is tried.
    bool TooDeep(const Translation& tr) {
        auto deep = [this](const std::string& sql) {
            int depth = 0, most = 0;
            char quote = 0;
            for (size_t i = 0; i < sql.size(); ++i) {
                const char c = sql[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '\'' || c == '"') {
                    quote = c;
                } else if (c == '(' || (c == 'C' && sql.compare(i, 5, "CASE ") == 0)) {
                    most = std::max(most, ++depth);
                } else if (c == ')' || (c == 'E' && sql.compare(i, 3, "END") == 0)) {
                    --depth;
                }
            }
            if (most < 12) return false;
            sqlite3_stmt* probe = nullptr;
            const bool overflow = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &probe, nullptr) != SQLITE_OK &&
                                  std::strcmp(sqlite3_errmsg(db), "parser stack overflow") == 0;
            sqlite3_finalize(probe);
            return overflow;
        };
        return std::any_of(tr.sql.begin(), tr.sql.end(), deep) || std::any_of(tr.hoisted.begin(), tr.hoisted.end(), deep);
    }

    // ------------------------------------------------------------ running SQL
    [[gnu::hot]] void Prepare(Snippet& sn, const std::string& sql, const std::string& statement, bool keep = true) {
        if (!sn.st) [[unlikely]]
            PrepareNew(sn, sql, statement, keep);
    }
    [[gnu::cold, gnu::noinline]] void PrepareNew(Snippet& sn, const std::string& sql, const std::string& statement,
                                                 bool keep) {
        if (sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0, &sn.st,
                               nullptr) != SQLITE_OK) {
            sn.st = nullptr;
            RaiseSqlite(statement);
        }
        int n = sqlite3_bind_parameter_count(sn.st);
        for (int i = 1; i <= n; ++i) {
            const char* name = sqlite3_bind_parameter_name(sn.st, i);
            Snippet::Bind b;
            b.index = i;
            if (!name) {
                b.kind = Snippet::Bind::Positional;
            } else if (name[0] == ':' && name[1] == 'p') {
                b.kind = Snippet::Bind::Positional;
                b.index = std::atoi(name + 2);
            } else if (std::strncmp(name, "@__", 3) == 0) {
                b.kind = Snippet::Bind::Special;
                b.name = name + 3;
            } else {
                b.kind = Snippet::Bind::Variable;
                b.name = name;
            }
            sn.binds.push_back(std::move(b));
        }
    }

    [[gnu::hot]] void Bind(Snippet& sn, Frame& f, const std::string& statement) {
        if (!sn.binds.empty()) BindAll(sn, f, statement);
    }
    [[gnu::noinline]] void BindAll(Snippet& sn, Frame& f, const std::string& statement) {
        for (size_t k = 0; k < sn.binds.size(); ++k) {
            const Snippet::Bind& b = sn.binds[k];
            int slot = int(k) + 1;
            switch (b.kind) {
            case Snippet::Bind::Positional: {
                size_t at = size_t(f.positionalBase + b.index - 1);
                if (at >= f.positional.size())
                    Raise("No value given for one or more required parameters.", statement);
                BindValue(sn.st, slot, FromVariant((*f.params)[f.positional[at]].value));
                break;
            }
            case Snippet::Bind::Special:
                if (b.name == "rowcount") sqlite3_bind_int64(sn.st, slot, lastRowCount);
                else if (b.name == "trancount") sqlite3_bind_int(sn.st, slot, tranCount);
                else if (b.name == "error") sqlite3_bind_int(sn.st, slot, errorNumber);
                else if (b.name == "xact_state") sqlite3_bind_int(sn.st, slot, tranCount == 0 ? 0 : doomed ? -1 : 1);
                else if (b.name == "identity" && identity) sqlite3_bind_int64(sn.st, slot, *identity);
                else if (b.name == "scope_identity" && f.scopeIdentity) sqlite3_bind_int64(sn.st, slot, *f.scopeIdentity);
                else if (b.name == "datefirst") sqlite3_bind_int(sn.st, slot, dateFirst);
                else if (!catching.empty() && b.name == "error_message")
                    sqlite3_bind_text(sn.st, slot, catching.back().message.c_str(), -1, SQLITE_TRANSIENT);
                else if (!catching.empty() && b.name == "error_number") sqlite3_bind_int(sn.st, slot, ErrorNumber(catching.back()));
                else if (!catching.empty() && b.name == "error_severity") sqlite3_bind_int(sn.st, slot, 16);
                else if (!catching.empty() && b.name == "error_state") sqlite3_bind_int(sn.st, slot, catching.back().state);
                else if (!catching.empty() && b.name == "error_line") sqlite3_bind_int(sn.st, slot, 1);
                else sqlite3_bind_null(sn.st, slot);
                break;
            case Snippet::Bind::Variable: {
                auto it = f.vars.find(b.name);
                if (it != f.vars.end()) {
                    BindValue(sn.st, slot, it->second.value);
                    break;
                }
                if (const Param* p = NamedParam(f, b.name)) {
                    BindValue(sn.st, slot, FromVariant(p->value));
                    break;
                }
                bool declared = false;
                for (const auto& d : f.batch->varTypes)
                    if (VarKey(d.first) == b.name) declared = true;
                if (!declared) Raise("Must declare the scalar variable \"" + b.name + "\".", statement);
                sqlite3_bind_null(sn.st, slot);
                break;
            }
            }
        }
    }

    const Param* NamedParam(const Frame& f, const std::string& key) {
        if (!f.params) return nullptr;
        for (const Param& p : *f.params) {
            if (p.name.empty() || p.name[0] != '@') continue;
            if (VarKey(Lower(p.name)) == key) return &p;
        }
        return nullptr;
    }

    // A snippet ready to run: prepared, not in use by an outer run, bound.
    // Kept on the caller's stack.
    struct Running {
        Snippet* sn = nullptr;
        std::unique_ptr<Snippet> temp;
        Running() = default;
        Running(Running&& o) noexcept : sn(o.sn), temp(std::move(o.temp)) { o.sn = nullptr; }
        Running& operator=(Running&&) = delete;
        ~Running() { End(); }
        [[gnu::hot]] void End() {
            if (!sn) return;
            sqlite3_reset(sn->st);
            if (!sn->binds.empty()) sqlite3_clear_bindings(sn->st);
            sn->busy = false;
            sn = nullptr;
            temp.reset();
        }
    };
    [[gnu::hot]] Running Start(Compiled& c, size_t part, Frame& f, const std::string& statement) {
        Running r;
        Snippet* sn = c.parts[part].get();
        if (sn->busy) {
            // The same statement is still stepping in an outer run (a procedure ran this text again).
            r.temp = std::make_unique<Snippet>();
            sn = r.temp.get();
        }
        Prepare(*sn, c.tr.sql[part], statement, !r.temp);
        r.sn = sn;
        sn->busy = true;
        Bind(*sn, f, statement);
        return r;
    }

    // Runs a statement that returns no rows; its changes count.
    int64_t Run(Compiled& c, size_t part, Frame& f, const std::string& statement) {
        auto r = Start(c, part, f, statement);
        ViewRowsWritten() = 0;
        int rc;
        while ((rc = sqlite3_step(r.sn->st)) == SQLITE_ROW) {
        }
        Reprepared(*r.sn);
        if (rc != SQLITE_DONE) RaiseSqlite(statement, r.sn->st);
        const int64_t n = sqlite3_changes64(db);
        return n == 0 ? ViewRowsWritten() : n;   // a statement on a view counts the view's rows
    }

    [[gnu::hot]] void Describe(Snippet& sn, const Translation& tr) {
        if (!sn.metaReady) [[unlikely]]
            DescribeNew(sn, tr);
    }
    [[gnu::cold, gnu::noinline]] void DescribeNew(Snippet& sn, const Translation& tr) {
        int n = sqlite3_column_count(sn.st);
        std::vector<ColumnInfo> columns(static_cast<size_t>(n));
        sn.kinds.assign(size_t(n), VK::Storage);
        sn.scales.assign(size_t(n), 0);
        const std::vector<ColHint>& h = tr.hints;
        size_t firstStar = h.size(), lastStar = h.size();
        for (size_t i = 0; i < h.size(); ++i) {
            if (h[i].star) {
                if (firstStar == h.size()) firstStar = i;
                lastStar = i;
            }
        }
        size_t trailing = lastStar == h.size() ? 0 : h.size() - 1 - lastStar;
        for (int i = 0; i < n; ++i) {
            ColumnInfo& ci = columns[size_t(i)];
            const ColHint* hint = nullptr;
            if (firstStar == h.size()) {
                if (h.size() == size_t(n)) hint = &h[size_t(i)];
            } else if (size_t(i) < firstStar) {
                hint = &h[size_t(i)];
            } else if (size_t(n - i) <= trailing) {
                hint = &h[h.size() - size_t(n - i)];
            }
            const char* name = sqlite3_column_name(sn.st, i);
            ci.name = hint && !hint->named ? std::string() : name ? name : "";
            if (hint && hint->named && !hint->name.empty()) ci.name = hint->name;
            const char* decl = sqlite3_column_decltype(sn.st, i);
            ci.declType = decl ? decl : "";
            const bool computed = hint && (ci.declType.empty() || (hint->overrides && !hint->type.name.empty()));
            if (computed) ci.declType = hint->type.name;
            const char* table = sqlite3_column_table_name(sn.st, i);
            const char* origin = sqlite3_column_origin_name(sn.st, i);
            ci.baseTable = table ? table : "";
            ci.baseColumn = origin ? origin : "";
            VK kind;
            int ado;
            KindOf(ci.declType, kind, ado);
            ci.adoType = ado;
            // A stored decimal is read as it was stored; a computed one as T-SQL would give it.
            if (computed && hint->type.ty == Ty::Num) {
                kind = VK::Decimal;
                sn.scales[size_t(i)] = uint8_t(std::min(hint->type.scale, 38));
            } else if (kind == VK::Double && ado == 131) {
                // A stored decimal's digits past 15 are given at its scale.
                sn.scales[size_t(i)] = uint8_t(std::clamp(TypeFromDecl(ci.declType).scale, 0, 38));
            }
            sn.kinds[size_t(i)] = kind;
        }
        sn.expected = ExpectedTypes(sn.kinds.data(), columns);
        sn.layout = Rows::Layout{};
        sn.columns = std::move(columns);
        sn.metaReady = true;
    }

    // Runs a query into rs (new and empty).
    [[gnu::hot]] void Rows(Compiled& c, size_t part, Frame& f, const std::string& statement, ResultSet& rs) {
        auto r = Start(c, part, f, statement);
        Snippet& sn = *r.sn;
        Describe(sn, c.tr);
        rs.columns = sn.columns;
        size_t n = sn.columns.size();
        const VK* kinds = sn.kinds.data();
        const uint8_t* scales = sn.scales.data();
        tsql::Rows& rows = rs.rows;
        rows.SetWidth(n);
        if (sn.layout.columns.empty() || !rows.UseLayout(sn.layout)) {
            rows.ExpectTypes(sn.expected);
            rows.KeepLayout(sn.layout);
        }
        rows.reserve(sn.lastRows, sn.lastText);
        int rc = sqlite3_step(sn.st);
        if (Reprepared(sn)) [[unlikely]] {
            DescribeAgain(c, sn, rs);
            n = sn.columns.size();
            kinds = sn.kinds.data();
            scales = sn.scales.data();
        }
        // While the rows are laid out and their values have their columns'
        // types, a row is written straight into its room: how each column's
        // values go there is worked out at the first such row.
        constexpr size_t kPlaced = 32;
        Placing places[kPlaced];
        bool placed = false;
        Rows::Filler fill(rows);
        bool filling = n <= kPlaced && Rows::Filler::Usable(rows);
        sqlite3_stmt* const st = sn.st;   // (read once: the rows' stores may alias the snippet)
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            size_t i = 0;
            if (filling) {
                char* room = fill.Room();
                if (!placed) {
                    for (size_t k = 0; k < n; ++k) places[k] = PlacingOf(rows, k, kinds[k]);
                    placed = true;
                }
                while (i < n && PutInRoom(fill, room, places[i], sqlite3_column_value(st, int(i)))) ++i;
                if (i == n) {
                    fill.EndRow();
                    continue;
                }
                // A value of another type: this row goes on value by value.
                fill.Settle();
                rows.ResumeRowAt(i);
                filling = false;
            }
            AppendRowFrom(rows, st, i, n, kinds, scales);
            if (n <= kPlaced && Rows::Filler::Usable(rows)) {
                fill.Load();
                filling = true;
            }
        }
        if (filling) fill.Settle();
        if (rc != SQLITE_DONE) RaiseSqlite(statement);
        sn.lastRows = rows.size();
        sn.lastText = rows.TextBytes();
        for (size_t i = 0; i < n; ++i) {
            if (std::as_const(rs.columns)[i].adoType == 0) {
                TypeFromValues(rs);
                break;
            }
        }
        lastRowCount = int64_t(rs.rows.size());
    }

    // The query's statement was made again for a changed schema before its
    // first row: nothing is read yet, so a statement translated under the
    // old schema runs again afresh.
    [[gnu::cold, gnu::noinline]] void DescribeAgain(Compiled& c, Snippet& sn, ResultSet& rs) {
        CheckSchema();
        if (c.generation != generation) throw SchemaChanged{};
        sn.metaReady = false;
        Describe(sn, c.tr);
        rs.columns = sn.columns;
        rs.rows.SetWidth(sn.columns.size());
        rs.rows.ExpectTypes(sn.expected);
    }

    // The rest of a row from its column i on, value by value.
    [[gnu::noinline]] static void AppendRowFrom(tsql::Rows& rows, sqlite3_stmt* st, size_t i, size_t n,
                                               const VK* kinds, const uint8_t* scales) {
        for (; i < n; ++i) AppendCell(rows, sqlite3_column_value(st, int(i)), kinds[i], scales[i]);
        rows.EndRow();
    }

    // A column of no declared type takes the type of its first value.
    [[gnu::noinline]] static void TypeFromValues(ResultSet& rs) {
        const tsql::Rows& rows = rs.rows;
        for (size_t i = 0; i < rs.columns.size(); ++i) {
            if (std::as_const(rs.columns)[i].adoType != 0) continue;
            int type = SQLITE_TEXT;
            for (size_t r = 0; r < rows.size(); ++r) {
                if (rows.IsNull(r, i)) continue;
                const vb::Variant v = rows.Get(r, i);
                type = v.Type() == vb::vbString ? SQLITE_TEXT
                       : v.Type() == vb::vbDouble ? SQLITE_FLOAT
                       : v.Type() == vb::vbArray  ? SQLITE_BLOB
                                                  : SQLITE_INTEGER;
                break;
            }
            rs.columns[i].adoType = AdoTypeOfStorage(type);
        }
    }

    // Runs a SELECT of values and stores them into variables (the last row wins).
    void Assign(Compiled& c, size_t part, const std::vector<std::string>& vars, Frame& f, const std::string& statement) {
        auto r = Start(c, part, f, statement);
        int rc;
        int64_t count = 0;
        while ((rc = sqlite3_step(r.sn->st)) == SQLITE_ROW) {
            Reprepared(*r.sn);
            ++count;
            for (size_t i = 0; i < vars.size(); ++i) SetVar(f, vars[i], ColumnValue(r.sn->st, int(i)), statement);
        }
        if (rc != SQLITE_DONE) RaiseSqlite(statement);
        lastRowCount = count;
    }

    SqlValue Evaluate(Compiled& c, size_t part, Frame& f, const std::string& statement) {
        auto r = Start(c, part, f, statement);
        SqlValue v;
        int rc = sqlite3_step(r.sn->st);
        Reprepared(*r.sn);
        if (rc == SQLITE_ROW) v = ColumnValue(r.sn->st, 0);
        else if (rc != SQLITE_DONE) RaiseSqlite(statement);
        return v;
    }

    // ------------------------------------------------------------ variables
    Var& VarFor(Frame& f, const std::string& lowerName, const std::string& statement) {
        std::string key = VarKey(lowerName);
        auto it = f.vars.find(key);
        if (it != f.vars.end()) return it->second;
        for (const auto& d : f.batch->varTypes) {
            if (d.first == lowerName) {
                Var& v = f.vars[key];
                v.type = d.second;
                return v;
            }
        }
        Raise("Must declare the scalar variable \"" + lowerName + "\".", statement);
    }

    SqlValue Coerce(const SqlValue& v, const SType& t, const std::string& statement) {
        if (v.type == SQLITE_NULL) return v;
        SqlValue out;
        auto failText = [&](const char* type) {
            Raise("Conversion failed when converting the varchar value '" + v.s + "' to data type " + type + ".",
                  statement);
        };
        auto overflow = [&](const std::string& type) {
            Raise("Arithmetic overflow error converting expression to data type " + type + ".", statement);
        };
        switch (t.ty) {
        case Ty::Int:
        case Ty::Bit:
            out.type = SQLITE_INTEGER;
            if (v.type == SQLITE_INTEGER) out.i = v.i;
            else if (v.type == SQLITE_FLOAT) {
                if (!(std::fabs(v.d) < 9.2e18)) overflow(BaseName(t.name));
                out.i = int64_t(std::trunc(v.d));
            } else {
                double d;
                bool isInt;
                int64_t iv = 0;
                std::string trimmed = v.s;
                if (trimmed.find_first_not_of(' ') == std::string::npos) iv = 0;
                else if (Int128 n; IsLongDecimal(v.s) && DecimalOfText(v.s, 0, n, true) == DecStatus::Ok) {
                    // A decimal past 15 digits: its whole part, as T-SQL cuts it.
                    if (n < INT64_MIN || n > INT64_MAX) overflow(BaseName(t.name) == "bigint" ? "bigint" : "int");
                    iv = int64_t(n);
                } else if (!ParseNumber(v.s, d, isInt, iv) || !isInt) failText(t.ty == Ty::Bit ? "bit" : "int");
                out.i = iv;
            }
            if (t.ty == Ty::Bit) {
                out.i = out.i != 0;
            } else {
                const std::string base = BaseName(t.name);
                const int64_t lo = base == "tinyint" ? 0 : base == "smallint" ? -32768 : base == "bigint" ? INT64_MIN : INT32_MIN;
                const int64_t hi = base == "tinyint" ? 255 : base == "smallint" ? 32767 : base == "bigint" ? INT64_MAX : INT32_MAX;
                if (out.i < lo || out.i > hi) {
                    // A text's number past the range fails as CAST fails it (T-SQL names the column's type).
                    if (v.type == SQLITE_TEXT && base != "bigint") Converted(v, t, "varchar", statement);
                    if (base == "tinyint" || base == "smallint")
                        Raise("Arithmetic overflow error for data type " + base + ", value = " + std::to_string(out.i) + ".",
                              statement);
                    overflow(base == "bigint" ? base : "int");
                }
            }
            return out;
        case Ty::Num:
        case Ty::Money:
        case Ty::Float: {
            // A text that is no number, in T-SQL's words for the variable's type.
            auto notNumber = [&]() {
                if (t.ty == Ty::Money)
                    Raise("Cannot convert a char value to money. The char value has incorrect syntax.", statement);
                const std::string to = t.ty == Ty::Num ? "numeric" : BaseName(t.name) == "real" ? "real" : "float";
                Raise("Error converting data type varchar to " + to + ".", statement);
            };
            if (t.ty != Ty::Float) {
                // Exact at the variable's scale, from an integer, a decimal or a text.
                const int scale = t.ty == Ty::Money ? 4 : t.scale;
                Int128 n;
                DecStatus st = DecStatus::NotNumber;
                if (v.type == SQLITE_INTEGER) st = DecimalOfText(std::to_string(v.i), scale, n);
                else if (v.type == SQLITE_FLOAT) st = DecimalOfDouble(v.d, scale, n);
                else if (v.type == SQLITE_TEXT) st = DecimalOfText(v.s, scale, n);
                if (st == DecStatus::NotNumber && v.type == SQLITE_TEXT) notNumber();
                const bool small = BaseName(t.name) == "smallmoney";
                if (st == DecStatus::Overflow ||
                    (st == DecStatus::Ok && (t.ty == Ty::Money ? !MoneyFits(n, small) : !DecimalFits(n, t.prec > 0 ? t.prec : 18))))
                    overflow(t.ty == Ty::Money ? (small ? "smallmoney" : "money") : "numeric");
                if (st == DecStatus::Ok) {
                    const DecimalForm f = DecimalFormOf(n, scale);
                    out.type = f.type == DecimalForm::Integer ? SQLITE_INTEGER
                               : f.type == DecimalForm::Real  ? SQLITE_FLOAT
                                                              : SQLITE_TEXT;
                    out.i = f.i;
                    out.d = f.d;
                    out.s = f.s;
                    return out;
                }
            }
            double d;
            if (v.type == SQLITE_INTEGER) d = double(v.i);
            else if (v.type == SQLITE_FLOAT) d = v.d;
            else if (IsLongDecimal(v.s)) d = std::strtod(v.s.substr(0, v.s.size() - 1).c_str(), nullptr);   // the nearest double
            else {
                bool isInt;
                int64_t iv;
                if (!ParseNumber(v.s, d, isInt, iv)) notNumber();
            }
            if (t.ty == Ty::Float && (!std::isfinite(d) || (BaseName(t.name) == "real" && std::fabs(d) > 3.4028234663852886e38)))
                overflow(BaseName(t.name) == "real" ? "real" : "float");
            if (t.ty != Ty::Float) {
                int scale = t.ty == Ty::Money ? 4 : t.scale;
                d = RoundDecimal(d, scale);
                const int whole = t.ty == Ty::Money ? 15 : (t.prec > 0 ? t.prec : 18) - scale;
                if (whole < 300 && std::fabs(d) >= std::pow(10.0, whole)) overflow("numeric");
                if (t.ty == Ty::Num && scale == 0) {
                    out.type = SQLITE_INTEGER;
                    out.i = int64_t(d);
                    return out;
                }
            }
            out.type = SQLITE_FLOAT;
            out.d = d;
            return out;
        }
        case Ty::Text: {
            out.type = SQLITE_TEXT;
            if (v.type == SQLITE_INTEGER) out.s = std::to_string(v.i);
            else if (v.type == SQLITE_FLOAT) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.15g", v.d);
                out.s = buf;
            } else out.s = v.s;
            // A varchar declared without a length holds one character, as in T-SQL.
            int len = t.len == 0 ? 1 : t.len;
            bool wide;
            const bool fixed = IsFixedText(t.name, &wide);
            if (len > 0) {
                size_t chars = 0, i = 0;
                while (i < out.s.size()) {
                    if (chars == size_t(len)) {
                        out.s.resize(i);
                        break;
                    }
                    unsigned char ch = static_cast<unsigned char>(out.s[i]);
                    i += ch < 0x80 ? 1 : (ch >> 5) == 6 ? 2 : (ch >> 4) == 14 ? 3 : 4;
                    ++chars;
                }
                if (fixed) out.s = PadToUnits(std::move(out.s), len, wide);
            }
            return out;
        }
        case Ty::DateTime:
            // As CAST converts it: the type's range, a smalldatetime to the minute, a date without its time.
            return Converted(v, t, v.type == SQLITE_TEXT ? "varchar" : "int", statement);
        default: return v;
        }
    }

    // A value converted by the conversion CAST runs (tsql_convert).
    sqlite3_stmt* converting = nullptr;
    SqlValue Converted(const SqlValue& v, const SType& t, const char* from, const std::string& statement) {
        if (!converting &&
            sqlite3_prepare_v3(db, "SELECT tsql_convert(?1, ?2, NULL, ?3)", -1, SQLITE_PREPARE_PERSISTENT, &converting,
                               nullptr) != SQLITE_OK) {
            converting = nullptr;
            RaiseSqlite(statement);
        }
        const std::string type = t.name.empty() ? "datetime" : t.name;
        sqlite3_bind_text(converting, 1, type.c_str(), int(type.size()), SQLITE_TRANSIENT);
        BindValue(converting, 2, v);
        sqlite3_bind_text(converting, 3, from, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(converting);
        SqlValue out;
        if (rc == SQLITE_ROW) out = ColumnValue(converting, 0);
        sqlite3_reset(converting);
        sqlite3_clear_bindings(converting);
        if (rc != SQLITE_ROW) RaiseSqlite(statement);
        return out;
    }

    void SetVar(Frame& f, const std::string& lowerName, const SqlValue& v, const std::string& statement) {
        Var& var = VarFor(f, lowerName, statement);
        var.value = Coerce(v, var.type, statement);
    }

    // ------------------------------------------------------------ statements
    bool IsDdl(SK k) {
        return k == SK::CreateTable || k == SK::CreateIndex || k == SK::CreateView || k == SK::AlterTable ||
               k == SK::Drop || k == SK::Truncate;
    }

    // Inside a transaction that has only read so far, SQLite does not wait for
    // the write lock: it answers "database is locked" at once, as waiting
    // could deadlock with a writer that waits for this reader to finish.
    // T-SQL's transactions hold no read locks between statements (read
    // committed), so the reads are let go: the transaction begins again as a
    // writer, waiting for the lock under the busy timeout, and the statement
    // runs once more. A transaction that has written stays as it is.
    template <class Write>
    void Writing(const Write& write) {
        try {
            write();
        } catch (const vb::Error&) {
            if ((lastError.nativeError & 0xFF) != SQLITE_BUSY || !(RestartAsWriter() || WaitForConversion())) throw;
            write();
        }
    }
    // Outside a transaction, while another program brings the file to the
    // rule: waits until the file's write lock is free or the change is over,
    // in short turns, so that the user is told why once it waits and that it
    // still waits; true then (the caller tries again under its own wait).
    // False when no such change is under way (the caller's wait stands).
    bool WaitForConversion() {
        if (!sqlite3_get_autocommit(db) || !BeingConverted(db)) return false;
        constexpr int kTurnMs = 100;
        sqlite3_stmt* st = nullptr;
        const int64_t patience = Version(st, "PRAGMA busy_timeout");
        sqlite3_finalize(st);
        struct Patience {
            sqlite3* db;
            int ms;
            ~Patience() { sqlite3_busy_timeout(db, ms); }
        } restore{db, int(patience)};
        sqlite3_busy_timeout(db, kTurnMs);
        bool told = false;
        for (;;) {
            const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK || (rc & 0xFF) != SQLITE_BUSY || !BeingConverted(db)) {
                if (told) TellNotice({}, NoticeWait::Ends);
                return rc == SQLITE_OK || (rc & 0xFF) == SQLITE_BUSY;
            }
            TellNotice(told ? std::string() : kConversionWait, told ? NoticeWait::Lasts : NoticeWait::Begins);
            told = true;
        }
    }
    bool RestartAsWriter() {
        if (tranCount == 0 || sqlite3_get_autocommit(db) || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_READ)
            return false;
        // A statement still giving rows (a procedure reading while it writes) would lose its place.
        for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
            if (sqlite3_stmt_busy(st)) return false;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        const bool writer = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        // Waited past the timeout: the transaction goes on as it was, and the statement's error stands.
        if (!writer) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const std::string& name : savepoints)
            sqlite3_exec(db, ("SAVEPOINT " + QuoteIdent(name)).c_str(), nullptr, nullptr, nullptr);
        return writer;
    }

    void RunSql(Stmt& st, Compiled& c, Frame& f, const std::string& text) {
        Writing([&] { RunSqlOnce(st, c, f, text); });
    }

    void RunSqlOnce(Stmt& st, Compiled& c, Frame& f, const std::string& text) {
        bool several = c.tr.sql.size() > 1;
        if (several) Exec("SAVEPOINT tsql_statement", text);
        try {
            int64_t changes = 0;
            for (size_t i = 0; i < c.tr.sql.size(); ++i) {
                int64_t n = Run(c, i, f, text);
                if (i == 0) changes = n;
            }
            if (several) Exec("RELEASE tsql_statement", text);
            if (st.k == SK::Insert || st.k == SK::Update || st.k == SK::Delete) {
                f.result->rowsAffected = changes;
                lastRowCount = changes;
                if (st.k == SK::Insert) {
                    const TableSchema* ts = LookupTable(st.target.back());
                    identity.reset();
                    if (ts && ts->identity >= 0 && changes > 0) {
                        // (A value off the identity's steps was moved on to the next step.)
                        int64_t v = sqlite3_last_insert_rowid(db);
                        if (ts->identityStep > 1 && (v - ts->identitySeed) % ts->identityStep != 0)
                            v += ts->identityStep - 1;
                        identity = f.scopeIdentity = v;
                    }
                }
            }
        } catch (...) {
            if (several && !sqlite3_get_autocommit(db)) {
                sqlite3_exec(db, "ROLLBACK TO tsql_statement; RELEASE tsql_statement", nullptr, nullptr, nullptr);
            }
            SyncTransaction();
            throw;
        }
    }

    void SelectInto(Compiled& c, Frame& f, const std::string& text) {
        Writing([&] { SelectIntoOnce(c, f, text); });
    }

    void SelectIntoOnce(Compiled& c, Frame& f, const std::string& text) {
        auto r = Start(c, 0, f, text);
        Describe(*r.sn, c.tr);
        const std::string& table = c.tr.intoTable;
        std::string create = std::string("CREATE ") + (c.tr.intoTemp ? "TEMP " : "") + "TABLE " + QuoteIdent(table) + " (";
        std::vector<std::string> seen;
        for (size_t i = 0; i < r.sn->columns.size(); ++i) {
            const ColumnInfo& ci = r.sn->columns[i];
            if (ci.name.empty())
                Raise("An object or column name is missing or empty. Give every column of SELECT INTO a name.", text);
            for (const std::string& s : seen)
                if (IEquals(s, ci.name))
                    Raise("Column names in each table must be unique. Column name '" + ci.name + "' in table '" +
                              table + "' is specified more than once.",
                          text);
            seen.push_back(ci.name);
            if (i) create += ", ";
            create += QuoteIdent(ci.name);
            // SQLite reads no "(max)" in a type's name unless the name is quoted.
            if (Lower(ci.declType).find("(max") != std::string::npos) create += " \"" + ci.declType + "\"";
            else if (!ci.declType.empty()) create += " " + ci.declType;
            if (TypeFromDecl(ci.declType).ty == Ty::Text) create += std::string(" COLLATE ") + kTextRuleName;
        }
        create += ")";
        r.End();
        Exec("SAVEPOINT tsql_statement", text);
        try {
            Exec(create.c_str(), text);
            std::string insert = "INSERT INTO " + QuoteIdent(table) + " " + c.tr.sql[0];
            Snippet ins;
            Prepare(ins, insert, text, false);
            Bind(ins, f, text);
            int rc;
            while ((rc = sqlite3_step(ins.st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) RaiseSqlite(text);
            int64_t n = sqlite3_changes64(db);
            Exec("RELEASE tsql_statement", text);
            f.result->rowsAffected = n;
            lastRowCount = n;
            identity.reset();   // the table it makes has no identity
        } catch (...) {
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK TO tsql_statement; RELEASE tsql_statement", nullptr, nullptr, nullptr);
            SyncTransaction();
            throw;
        }
    }

    vb::Variant ArgValue(const Expr& e, Frame& f, const std::string& text) {
        switch (e.k) {
        case EK::Null: return vb::Variant::Null();
        case EK::Default: return vb::Variant();
        case EK::Str: return vb::Variant(e.s);
        case EK::Num: {
            double d;
            bool isInt;
            int64_t iv;
            if (ParseNumber(e.s, d, isInt, iv)) {
                if (isInt) return vb::Variant(static_cast<long long>(iv));
                return vb::Variant(d);
            }
            return vb::Variant(e.s);
        }
        case EK::Unary:
            if (e.s == "-") {
                vb::Variant v = ArgValue(e.a[0], f, text);
                if (v.Type() == vb::vbDouble) return vb::Variant(-v.RawDouble());
                if (v.Type() == vb::vbLong) return vb::Variant(-static_cast<long long>(v.RawLong()));
                return v;
            }
            return ArgValue(e.a[0], f, text);
        case EK::Var: {
            Var& v = VarFor(f, e.s, text);
            return ToVariant(v.value, v.type);
        }
        case EK::Param: {
            size_t at = size_t(f.positionalBase + e.paramIndex - 1);
            if (at >= f.positional.size()) Raise("No value given for one or more required parameters.", text);
            return (*f.params)[f.positional[at]].value;
        }
        default: Raise("A procedure argument must be a constant or a variable.", text);
        }
    }

    void ExecuteSql(Stmt& st, Frame& f, const std::string& text) {
        std::string sql;
        std::vector<Param> params;
        if (!SpExecuteSqlCall(st, [&](const Expr& x) { return ArgValue(x, f, text); },
                              [&](const std::string& why) { Raise(why, text); }, sql, params))
            return;
        RunInner(sql, params, f);
    }

    // A batch run inside this one (EXEC of a text, sp_executesql): its sets
    // join this batch's, and where this batch keeps its errors in place, so
    // do the inner one's (one that ends the batch ends this one too).
    // An inner batch that fails (under TRY) still hands on the sets it made before its error.
    // The temporary tables (and table variables) there are now.
    std::vector<std::string> TempTables() {
        std::vector<std::string> out;
        for (const auto& row : QueryTexts("SELECT name FROM temp.sqlite_schema WHERE type = 'table' AND name LIKE '#%'"))
            out.push_back(row[0]);
        return out;
    }
    // Those an inner batch made go when it ends, as T-SQL drops them at the end of their scope.
    void DropMadeSince(const std::vector<std::string>& before) {
        bool dropped = false;
        for (const std::string& name : TempTables())
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                dropped = sqlite3_exec(db, ("DROP TABLE IF EXISTS temp." + QuoteIdent(name)).c_str(), nullptr, nullptr,
                                       nullptr) == SQLITE_OK || dropped;
            }
        if (dropped) schemaStale = true;
    }

    void RunInner(const std::string& text, std::vector<Param>& params, Frame& f) {
        const bool placed = errorsGo != ErrorsGo::Raised && tryDepth == 0;
        std::vector<ResultSet>* const outerSink = setsOfFailed;
        setsOfFailed = &f.result->sets;
        const std::vector<std::string> temps = TempTables();
        BatchResult inner;
        try {
            inner = self->Execute(text, params, placed ? ErrorsGo::InPlace : ErrorsGo::Raised);
        } catch (...) {
            setsOfFailed = outerSink;
            DropMadeSince(temps);
            throw;
        }
        setsOfFailed = outerSink;
        DropMadeSince(temps);
        const size_t base = f.result->sets.size();
        for (ResultSet& rs : inner.sets) f.result->sets.push_back(std::move(rs));
        if (inner.rowsAffected >= 0) f.result->rowsAffected = inner.rowsAffected;
        for (PlacedError& e : inner.errors) {
            if (!EndsStatementOnly(e.error)) {
                lastError = e.error;
                const std::string& statement = lastError.statement;
                throw vb::Error(kErrCommand, "SQLite", lastError.message + (statement.empty() ? "" : "\nSQL: " + statement));
            }
            f.result->errors.push_back(PlacedError{base + e.beforeSet, std::move(e.error)});
        }
    }

    void RunExec(Stmt& st, Frame& f, const std::string& text) {
        if (IEquals(st.proc, "sp_executesql")) return ExecuteSql(st, f, text);
        NativeProc proc = FindProc(st.proc);
        if (!proc) Raise(MissingProcedure(st.proc), text);
        std::vector<Param> params;
        for (const ExecArg& a : st.args) {
            Param p;
            p.name = a.name;
            p.value = ArgValue(a.value, f, text);
            p.direction = a.output ? ParamInputOutput : ParamInput;
            params.push_back(std::move(p));
        }
        std::vector<ResultSet> results;
        ProcCall call{*self, db, params, results, 0};
        CallProc(proc, call, text);
        for (ResultSet& rs : results) f.result->sets.push_back(std::move(rs));
        for (size_t i = 0; i < st.args.size(); ++i) {
            const ExecArg& a = st.args[i];
            if (!a.output) continue;
            if (a.value.k == EK::Var) {
                SetVar(f, a.value.s, FromVariant(params[i].value), text);
            } else if (a.value.k == EK::Param) {
                size_t at = size_t(f.positionalBase + a.value.paramIndex - 1);
                (*f.params)[f.positional[at]].value = params[i].value;
            }
        }
        if (!st.retVar.empty()) {
            SqlValue rv;
            rv.type = SQLITE_INTEGER;
            rv.i = call.returnValue;
            SetVar(f, st.retVar, rv, text);
        }
        f.result->returnValue = call.returnValue;
    }

    void CallProc(const NativeProc& proc, ProcCall& call, const std::string& text) {
        try {
            proc(call);
        } catch (const vb::Error& e) {
            lastError.message = e.Description();
            lastError.detail.clear();
            lastError.statement = text;
            lastError.nativeError = 0;
            lastError.number = 0;
            lastError.state = 1;
            lastError.endsBatch = false;
            lastError.number = ErrorNumber(lastError);
            throw;
        } catch (const std::exception& e) {
            Raise(e.what(), text);
        }
    }

    void BeginTran(const std::string& text, const std::string& name = {}) {
        SyncTransaction();
        if (tranCount == 0 && sqlite3_get_autocommit(db)) Exec("BEGIN", text);
        if (tranCount == 0) tranName = name;
        ++tranCount;
    }
    std::string tranName;   // the outermost BEGIN TRAN's name
    void CommitTran(const std::string& text) {
        SyncTransaction();
        if (doomed && tranCount > 0)
            Raise("The current transaction cannot be committed and cannot support operations that write to the log "
                  "file. Roll back the transaction.",
                  text);
        if (tranCount == 0) Raise("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.", text);
        if (--tranCount == 0) {
            savepoints.clear();
            if (!sqlite3_get_autocommit(db)) Exec("COMMIT", text);
        }
    }
    // A table variable (the temporary table "#@name") keeps its rows through
    // a rollback, as T-SQL's does: read before, it is put back after (made
    // again where it was declared inside what was rolled back).
    struct TableVariable {
        std::string name;
        std::vector<std::string> made;   // its table's, its indexes' and its triggers' CREATE
        std::vector<std::vector<SqlValue>> rows;
    };
    std::vector<TableVariable> TableVariables() {
        std::vector<TableVariable> out;
        for (const auto& row : QueryTexts("SELECT tbl_name, sql FROM temp.sqlite_schema WHERE tbl_name LIKE '#@%' "
                                          "AND sql IS NOT NULL ORDER BY tbl_name, type <> 'table', rowid")) {
            if (row.size() != 2) continue;
            if (out.empty() || out.back().name != row[0]) out.push_back(TableVariable{row[0], {}, {}});
            out.back().made.push_back(row[1]);
        }
        for (TableVariable& t : out) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, ("SELECT * FROM temp." + QuoteIdent(t.name)).c_str(), -1, &st, nullptr) != SQLITE_OK)
                continue;
            while (sqlite3_step(st) == SQLITE_ROW) {
                t.rows.emplace_back();
                for (int c = 0; c < sqlite3_column_count(st); ++c) t.rows.back().push_back(ColumnValue(st, c));
            }
            sqlite3_finalize(st);
        }
        return out;
    }
    void PutBack(const std::vector<TableVariable>& kept, const std::string& text) {
        for (const TableVariable& t : kept) {
            const std::string table = "temp." + QuoteIdent(t.name);
            if (QueryTexts("SELECT 1 FROM temp.sqlite_schema WHERE type = 'table' AND name = " + QuoteText(t.name)).empty())
                for (const std::string& made : t.made) Exec(made.c_str(), text);
            Exec(("DELETE FROM " + table).c_str(), text);
            if (t.rows.empty()) continue;
            std::string insert = "INSERT INTO " + table + " VALUES (";
            for (size_t c = 0; c < t.rows[0].size(); ++c) insert += c ? ", ?" : "?";
            Snippet ins;
            Prepare(ins, insert + ")", text, false);
            for (const std::vector<SqlValue>& row : t.rows) {
                for (size_t c = 0; c < row.size(); ++c) BindValue(ins.st, int(c) + 1, row[c]);
                if (sqlite3_step(ins.st) != SQLITE_DONE) RaiseSqlite(text);
                sqlite3_reset(ins.st);
            }
        }
    }

    void RollbackTran(const std::string& name, const std::string& text) {
        SyncTransaction();
        if (tranCount == 0) Raise("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.", text);
        if (RollsBackNothing(name, tranName, savepoints)) Raise(NoSuchTransaction(name), text);
        const std::vector<TableVariable> kept = TableVariables();
        for (size_t i = savepoints.size(); i-- > 0;) {
            if (!name.empty() && IEquals(savepoints[i], name)) {
                Exec(("ROLLBACK TO " + QuoteIdent(name)).c_str(), text);
                savepoints.resize(i + 1);
                PutBack(kept, text);
                return;
            }
        }
        if (!sqlite3_get_autocommit(db)) {
            // Identity values the transaction gave out are not given again, as in T-SQL.
            const auto given = QueryTexts("SELECT name, seq FROM main.sqlite_sequence");
            Exec("ROLLBACK", text);
            if (!kept.empty()) {
                Exec("BEGIN", text);
                PutBack(kept, text);
                Exec("COMMIT", text);
            }
            std::string keep;
            for (const auto& row : given)
                if (row.size() == 2 && !row[1].empty())
                    keep += "UPDATE main.sqlite_sequence SET seq = max(seq, " + std::to_string(std::atoll(row[1].c_str())) +
                            ") WHERE name = " + QuoteText(row[0]) + ";INSERT INTO main.sqlite_sequence (name, seq) SELECT " +
                            QuoteText(row[0]) + ", " + std::to_string(std::atoll(row[1].c_str())) +
                            " WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = " + QuoteText(row[0]) +
                            ") AND EXISTS (SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = " +
                            QuoteText(row[0]) + ");";
            // Best effort, after the roll-back has succeeded: the sequence table
            // is gone when the transaction made it, and a watch on commits (an
            // import's) refuses this write of its own.
            if (!keep.empty()) sqlite3_exec(db, keep.c_str(), nullptr, nullptr, nullptr);
        }
        tranCount = 0;
        savepoints.clear();
        doomed = false;
    }

    // An error the script raises (RAISERROR, THROW).
    [[noreturn]] void RaiseError(SqlError e, const std::string& text) {
        e.detail.clear();
        e.statement = text;
        lastError = std::move(e);
        throw vb::Error(kErrCommand, "SQLite", lastError.message + (text.empty() ? "" : "\nSQL: " + text));
    }
    // THROW number, message, state: an error of that number that ends the
    // batch; THROW alone raises again the error a CATCH block handles.
    [[noreturn]] void Throw(Stmt& st, Frame& f, const std::string& text) {
        if (st.values[0].empty()) {
            if (catching.empty()) Raise("THROW without parameters must be inside a CATCH block.", text);
            SqlError e = catching.back();
            e.endsBatch = true;
            RaiseError(std::move(e), text);
        }
        Compiled& c = Compile(st, f);
        const SqlValue number = Evaluate(c, 0, f, text);
        const SqlValue message = Evaluate(c, 1, f, text);
        const SqlValue state = Evaluate(c, 2, f, text);
        auto whole = [](const SqlValue& v) {
            return v.type == SQLITE_INTEGER ? v.i : v.type == SQLITE_FLOAT ? int64_t(v.d) : int64_t(-1);
        };
        SqlError e;
        try {
            e = ThrownError(whole(number), message.type == SQLITE_TEXT ? message.s : std::string(), whole(state));
        } catch (const std::invalid_argument& refused) {
            Raise(refused.what(), text);
        }
        RaiseError(std::move(e), text);
    }

    // ------------------------------------------------------------ errors that end a statement
    // (see ErrorFlow)
    static bool Compound(SK k) { return k == SK::Block || k == SK::TryCatch || k == SK::If || k == SK::While; }

    [[gnu::hot]] Flow RunStmt(Stmt& st, Frame& f) {
        try {
            const Flow fl = RunStmtOnce(st, f);
            if (!Compound(st.k)) errorNumber = 0;
            return fl;
        } catch (const vb::Error& e) {
            errorNumber = lastError.number;
            if (tryDepth > 0 || st.k == SK::Block || st.k == SK::TryCatch || !EndsStatementOnly(lastError))
                throw;
            if (xactAbort) {
                // XACT_ABORT ON: the batch ends and its transaction is rolled back.
                SyncTransaction();
                if (tranCount > 0) {
                    const SqlError keep = lastError;
                    RollbackTran("", "ROLLBACK TRANSACTION");
                    lastError = keep;
                }
                throw;
            }
            SyncTransaction();
            if (errorsGo != ErrorsGo::Raised) f.result->errors.push_back(PlacedError{f.result->sets.size(), lastError});
            else if (!pending) pending = Pending{lastError, e};
            return Flow::Next;
        }
    }

    [[gnu::hot]] Flow RunStmtOnce(Stmt& st, Frame& f) {
        // The text is kept with the statement: a cached statement runs without copying it.
        if (st.text.empty()) [[unlikely]]
            st.text = StatementText(f, st);
        if (st.k != SK::Select) return RunOther(st, f);
        Compiled& c = Compile(st, f);
        if (!c.tr.assignVars.empty() || !c.tr.intoTable.empty()) return RunOther(st, f);
        // Built where it stays; a query that fails leaves no set.
        std::vector<ResultSet>& sets = f.result->sets;
        sets.emplace_back();
        try {
            for (int tries = 0;; ++tries) {
                try {
                    Rows(tries ? Compile(st, f) : c, 0, f, st.text, sets.back());
                    break;
                } catch (const SchemaChanged&) {
                    // Another connection changed the schema before the first
                    // row: translate again and run afresh.
                    sets.back() = ResultSet{};
                    if (tries == kSchemaRetries) Raise(kSchemaKeptChanging, st.text);
                }
            }
        } catch (...) {
            sets.pop_back();
            throw;
        }
        return Flow::Next;
    }

    // Every statement but a query that returns rows.
    [[gnu::noinline]] Flow RunOther(Stmt& st, Frame& f) {
        const std::string& text = st.text;
        switch (st.k) {
        case SK::Empty:
        case SK::Print: return Flow::Next;
        case SK::Break: return Flow::Break;
        case SK::Continue: return Flow::Continue;
        case SK::Return: return Flow::Return;
        case SK::Block:
            for (Stmt& s : st.body) {
                Flow fl = RunStmt(s, f);
                if (fl != Flow::Next) return fl;
            }
            return Flow::Next;
        case SK::If: {
            Compiled& c = Compile(st, f);
            SqlValue v = Evaluate(c, 0, f, text);
            errorNumber = 0;   // the IF itself ran without an error
            if (v.type != SQLITE_NULL && v.i != 0) return RunStmt(st.body[0], f);
            if (st.body.size() > 1) return RunStmt(st.body[1], f);
            return Flow::Next;
        }
        case SK::While:
            for (;;) {
                Compiled& c = Compile(st, f);
                SqlValue v = Evaluate(c, 0, f, text);
                errorNumber = 0;
                if (v.type == SQLITE_NULL || v.i == 0) break;
                Flow fl = RunStmt(st.body[0], f);
                if (fl == Flow::Break) break;
                if (fl == Flow::Return) return fl;
            }
            return Flow::Next;
        case SK::Declare: {
            Compiled& c = Compile(st, f);
            for (size_t i = 0; i < st.decls.size(); ++i) {
                Var& v = f.vars[VarKey(st.decls[i].first)];
                v.type = st.decls[i].second;
                v.value = SqlValue{};
                if (!c.tr.sql[i].empty()) SetVar(f, st.decls[i].first, Evaluate(c, i, f, text), text);
            }
            return Flow::Next;
        }
        case SK::SetVar: {
            Compiled& c = Compile(st, f);
            SetVar(f, c.tr.assignVars[0], Evaluate(c, 0, f, text), text);
            lastRowCount = 1;
            return Flow::Next;
        }
        case SK::Select: {
            // One that sets variables or makes a table (one that returns rows runs in RunStmt).
            Compiled& c = Compile(st, f);
            if (!c.tr.assignVars.empty()) Assign(c, 0, c.tr.assignVars, f, text);
            else {
                SelectInto(c, f, text);
                CheckSchema();
            }
            return Flow::Next;
        }
        case SK::BeginTran: BeginTran(text, st.word); return Flow::Next;
        case SK::Commit: CommitTran(text); return Flow::Next;
        case SK::Rollback: RollbackTran(st.word, text); return Flow::Next;
        case SK::SaveTran:
            if (tranCount == 0) BeginTran(text);
            Exec(("SAVEPOINT " + QuoteIdent(st.word)).c_str(), text);
            savepoints.push_back(st.word);
            return Flow::Next;
        case SK::Exec:
            RunExec(st, f, text);
            CheckSchema();   // the procedure may have made or dropped tables
            return Flow::Next;
        case SK::WaitFor: {
            Compiled& c = Compile(st, f);
            SqlValue v = Evaluate(c, 0, f, text);
            try {
                WaitForDelay(v.type == SQLITE_NULL ? std::nullopt : std::optional<std::string>(v.s));
            } catch (const std::runtime_error& e) {
                Raise(e.what(), text);
            }
            return Flow::Next;
        }
        case SK::ExecDynamic: {
            Compiled& c = Compile(st, f);
            SqlValue v = Evaluate(c, 0, f, text);
            if (v.type == SQLITE_NULL) return Flow::Next;
            std::vector<Param> none;
            RunInner(v.type == SQLITE_TEXT ? v.s : std::string(), none, f);
            CheckSchema();
            return Flow::Next;
        }
        case SK::SetOption:
            if (st.word == "xact_abort") xactAbort = st.proc == "on";
            if (st.word == "identity_insert" && !st.target.empty()) {
                if (st.proc == "on") identityInsert.insert(Lower(st.target.back()));
                else identityInsert.erase(Lower(st.target.back()));
            }
            if (st.word == "datefirst" && st.cond) {
                Compiled& c = Compile(st, f);
                const SqlValue v = Evaluate(c, 0, f, text);
                const int64_t n = v.type == SQLITE_INTEGER ? v.i : v.type == SQLITE_FLOAT ? int64_t(v.d) : 0;
                if (n < 1 || n > 7)
                    Raise("SET DATEFIRST 的值 " + std::to_string(n) + " 超出范围（1 到 7）。", text);
                dateFirst = int(n);
            }
            return Flow::Next;
        case SK::TryCatch: {
            // An error in the TRY block goes to the CATCH block, which reads it by ERROR_MESSAGE() and the like.
            SqlError caught;
            try {
                ++tryDepth;
                const Flow fl = RunStmt(st.body[0], f);
                --tryDepth;
                return fl;
            } catch (const vb::Error&) {
                --tryDepth;
                caught = lastError;
            }
            SyncTransaction();
            // With XACT_ABORT ON an error leaves the transaction to be rolled back only.
            doomed = doomed || (xactAbort && tranCount > 0);
            catching.push_back(caught);
            errorNumber = caught.number;
            try {
                const Flow fl = RunStmt(st.body[1], f);
                catching.pop_back();
                return fl;
            } catch (...) {
                catching.pop_back();
                throw;
            }
        }
        case SK::Raiserror: {
            if (st.word == "throw") Throw(st, f, text);
            // Severity up to 10 is a message only; from 11 an error, its text the script's own.
            Compiled& c = Compile(st, f);
            const SqlValue message = Evaluate(c, 0, f, text);
            const SqlValue severity = Evaluate(c, 1, f, text);
            const int64_t level = severity.type == SQLITE_INTEGER ? severity.i
                                  : severity.type == SQLITE_FLOAT  ? int64_t(severity.d)
                                                                   : 16;
            if (level <= 10) return Flow::Next;
            const SqlValue state = Evaluate(c, 2, f, text);
            SqlError e;
            e.message = message.type == SQLITE_TEXT ? message.s : std::string();
            e.nativeError = 50000;
            e.number = 50000;
            e.state = state.type == SQLITE_INTEGER ? int(state.i) : state.type == SQLITE_FLOAT ? int(state.d) : 1;
            RaiseError(std::move(e), text);
        }
        default: {
            // DDL is translated, and checked by SQLite as it is prepared,
            // against the schema as it is now, another connection's changes
            // included: a read of the schema table has SQLite read it again.
            if (IsDdl(st.k)) {
                sqlite3_exec(db, "SELECT 1 FROM main.sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
                CheckSchema();
            }
            if ((st.k == SK::Insert || st.k == SK::Update || st.k == SK::Delete) &&
                (!st.compiled || st.compiled->generation != generation))
                OlderViewTriggers(st);
            if (st.k == SK::Insert && !st.cols.empty() && !identityInsert.count(Lower(st.target.back()))) {
                const TableSchema* ts = LookupTable(st.target.back());
                if (ts && ts->identity >= 0)
                    for (const std::string& c : st.cols)
                        if (IEquals(c, ts->cols[size_t(ts->identity)].name)) Raise(IdentityInsertOff(ts->name), text);
            }
            Compiled& c = Compile(st, f);
            RunSql(st, c, f, text);
            if (IsDdl(st.k)) CheckSchema();
            return Flow::Next;
        }
        }
    }

    // The plan a run uses, taken out of lastPlan while it runs (a statement
    // run inside it, by a procedure or EXEC, finds its own) and put back
    // after: it stays alive without counting its users.
    struct PlanInUse {
        std::shared_ptr<Plan>& slot;
        std::shared_ptr<Plan> plan;
        ~PlanInUse() { slot = std::move(plan); }
        Plan* operator->() const { return plan.get(); }
        Plan* get() const { return plan.get(); }
    };
    [[gnu::hot]] PlanInUse TakePlan(std::string_view text) {
        // The text looked up last (a report runs one statement again and
        // again) is found without hashing it; it is first in lru already.
        if (lastPlan && lastPlan->text == text) return PlanInUse{lastPlan, std::move(lastPlan)};
        return PlanInUse{lastPlan, FindPlan(text)};
    }

    // Before a text that may write: an account set still on NOCASE is
    // brought to the named rule first, or the write does not run.
    [[gnu::cold, gnu::noinline]] void BeforeWrite(std::string_view tsql) {
        if (!tsql.empty()) {
            CheckSchemaIfStale();
            PlanInUse plan = TakePlan(tsql);
            if (plan->writes < 0) {
                plan->writes = 0;
                for (const Batch& b : plan->batches)
                    for (const Stmt& st : b.stmts) plan->writes = plan->writes || WritesFile(st);
            }
            if (!plan->writes) return;
        }
        // Another program is bringing the file to the rule: the write waits
        // for it as long as it works, and says why.
        WaitForConversion();
        RuleChange r = MigrateTextRule(db, retryKept);
        while (r.result == RuleChange::Busy && WaitForConversion()) r = MigrateTextRule(db, retryKept);
        schemaStale = true;
        if (r.result == RuleChange::Kept && !retryKept) {
            ruleKeptNote = KeptRuleNote(db);
            TellNotice(ruleKeptNote);
        }
        if (r.result == RuleChange::Busy) Raise(kRuleBusy, std::string(tsql), r.native);
        if (r.result == RuleChange::Failed) Raise(sqlite3_errstr(r.native), std::string(tsql), r.native);
        rulePending = false;
        retryKept = false;
    }

    // What the owner of a set that kept its older rule is told once: the
    // keys that clash under the new one, and what lets the set take it.
    static std::string KeptRuleNote(sqlite3* db) {
        constexpr size_t kShown = 10;
        const std::vector<std::string> clashes = RuleClashes(db, kShown + 1);
        std::string note =
            "账套中有键值只在大小写、全角半角上不同，按新的文本比较规则会被视为相同，因此账套仍按原来的规则比较文本：";
        for (size_t i = 0; i < clashes.size() && i < kShown; ++i) note += (i ? "；" : "") + clashes[i];
        if (clashes.size() > kShown) note += "；……";
        return note + "。修改或删除其中重复的键值后，再次登录该账套时即改用新规则。";
    }

    [[gnu::hot]] BatchResult Execute(std::string_view tsql, std::vector<Param>& params, ErrorsGo how) {
        CheckSchemaIfStale();
        PlanInUse plan = TakePlan(tsql);
        BatchResult result;
        result.sets.swap(spareSets);
        std::vector<size_t> positional;
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name.empty() || params[i].name[0] != '@') positional.push_back(i);
        int base = 0;
        // A statement-ending error of a batch run inside this one (EXEC of a text) is its own.
        struct PendingScope {
            std::optional<Pending>& slot;
            std::optional<Pending> outer;
            ErrorsGo& go;
            ErrorsGo outerGo;
            PendingScope(std::optional<Pending>& s, ErrorsGo& g, ErrorsGo now)
                : slot(s), outer(std::move(s)), go(g), outerGo(g) {
                slot.reset();
                go = now;
            }
            ~PendingScope() {
                slot = std::move(outer);
                go = outerGo;
            }
        } scope(pending, errorsGo, how);
        // This batch's own sink is for batches run inside it.
        std::vector<ResultSet>* const sink = std::exchange(setsOfFailed, nullptr);
        struct SinkScope {
            std::vector<ResultSet>*& slot;
            std::vector<ResultSet>* outer;
            ~SinkScope() { slot = outer; }
        } sinkScope{setsOfFailed, sink};
        auto handOn = [&] {
            if (sink)
                for (ResultSet& rs : result.sets) sink->push_back(std::move(rs));
        };
        try {
            for (Batch& b : plan->batches) {
                Frame f;
                f.plan = plan.get();
                f.batch = &b;
                f.params = &params;
                f.positional = positional;
                f.positionalBase = base;
                f.result = &result;
                for (Stmt& st : b.stmts) {
                    Flow fl = RunStmt(st, f);
                    if (fl == Flow::Return) break;
                }
                base += b.positional;
            }
        } catch (const vb::Error&) {
            if (how == ErrorsGo::Raised) {
                handOn();
                throw;
            }
            result.errors.push_back(PlacedError{result.sets.size(), lastError});
        }
        if (!result.errors.empty()) [[unlikely]] {
            lastError = result.errors.front().error;
            if (how == ErrorsGo::AfterFirstSet && result.errors.front().beforeSet == 0) {
                const std::string& statement = lastError.statement;
                throw vb::Error(kErrCommand, "SQLite",
                                lastError.message + (statement.empty() ? "" : "\nSQL: " + statement));
            }
        }
        if (pending) [[unlikely]] {
            lastError = pending->error;
            handOn();
            throw vb::Error(pending->raised);
        }
        return result;
    }
};

namespace {

// Sees every statement this connection prepares, also those run past the
// session on its handle: a schema change marks the session's schema stale.
int WatchSchema(void* stale, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE: case SQLITE_CREATE_TEMP_TRIGGER: case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW: case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX: case SQLITE_DROP_TEMP_TABLE: case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW: case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW: case SQLITE_ALTER_TABLE:
    case SQLITE_ATTACH: case SQLITE_DETACH: case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE:
        *static_cast<bool*>(stale) = true;
        break;
    default: break;
    }
    return SQLITE_OK;
}

}  // namespace

namespace {

// The readying of each file session's link for the pool of links, made by
// the session itself (it alone reaches its state): by session.
struct LinkHooks {
    std::function<bool()> reset, revive;
};
std::mutex linkHooksLock;
std::unordered_map<const Target*, LinkHooks>& LinkHooksOf() {
    static auto* hooks = new std::unordered_map<const Target*, LinkHooks>;
    return *hooks;
}

}  // namespace

// The hook of the session, run outside the lock (false for a session without).
static bool RunLinkHook(Target& session, std::function<bool()> LinkHooks::*which) {
    std::function<bool()> hook;
    {
        std::lock_guard<std::mutex> lock(linkHooksLock);
        auto it = LinkHooksOf().find(&session);
        if (it == LinkHooksOf().end()) return false;
        hook = it->second.*which;
    }
    return hook();
}

bool ResetFileLink(Target& session) { return RunLinkHook(session, &LinkHooks::reset); }

bool ReviveFileLink(Target& session) { return RunLinkHook(session, &LinkHooks::revive); }

Session::Session(sqlite3* db) : db_(db), impl_(std::make_unique<Impl>()) {
    impl_->self = this;
    impl_->db = db;
    sqlite3_set_authorizer(db, WatchSchema, &impl_->schemaStale);
    RegisterFunctions(db);
    UseDateFirst(db, &impl_->dateFirst);
    impl_->rulePending = PrepareTextRule(db);
    impl_->ruleMark = TextRuleMark(db);
    // Names in double quotes are names, never texts: a misspelt column must fail.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Foreign keys made through the adapter are enforced, as T-SQL enforces them.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
    Impl* impl = impl_.get();
    LinkHooks hooks;
    // Readies the link as a new one: no #temporary table, no attached
    // database, every option (SET DATEFIRST, XACT_ABORT, the last identity)
    // as at the open; a link inside a transaction is not kept.
    hooks.reset = [impl, db] {
        Impl& s = *impl;
        if (s.tranCount > 0 || s.guarded || !sqlite3_get_autocommit(db)) return false;
        std::vector<std::string> drops;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT type, name FROM temp.sqlite_schema WHERE type IN ('table', 'view') "
                               "UNION ALL SELECT 'database', name FROM pragma_database_list WHERE seq > 1",
                               -1, &st, nullptr) != SQLITE_OK)
            return false;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            std::string quoted = "\"";
            for (const char* c = reinterpret_cast<const char*>(sqlite3_column_text(st, 1)); *c; ++c)
                quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
            quoted += '"';
            drops.push_back(type == "database" ? "DETACH DATABASE " + quoted : "DROP " + type + " IF EXISTS temp." + quoted);
        }
        if (sqlite3_finalize(st) != SQLITE_OK) return false;
        for (const std::string& sql : drops)
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        if (!drops.empty()) s.schemaStale = true;
        static_cast<ErrorFlow&>(s) = ErrorFlow{};
        s.lastError = SqlError{};
        s.savepoints.clear();
        s.lastRowCount = 0;
        s.identity.reset();
        s.dateFirst = 7;
        return true;
    };
    // Another program may have changed the file's tables, or its text rule,
    // while the link was kept: its schema's version is read before the next
    // statement, and its rule as a new session reads it where the file's
    // mark of it changed or the file is still to be brought to it (the rule
    // registered again would have SQLite make every kept statement again).
    hooks.revive = [impl, db] {
        impl->schemaStale = true;
        impl->ruleKeptNote.clear();
        impl->retryKept = false;
        const int mark = TextRuleMark(db);
        if (mark != impl->ruleMark || impl->rulePending) impl->rulePending = PrepareTextRule(db);
        impl->ruleMark = mark;
        return true;
    };
    std::lock_guard<std::mutex> lock(linkHooksLock);
    LinkHooksOf()[this] = std::move(hooks);
}

Session::~Session() {
    {
        std::lock_guard<std::mutex> lock(linkHooksLock);
        LinkHooksOf().erase(this);
    }
    if (impl_->guarded) GuardTransaction(false);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    UseDateFirst(db_, nullptr);
}

// A NUL inside a value cuts it short on its way to SQLite or to a
// procedure: it is refused before anything is run. (A statement's own text
// is looked at once, when it is first translated.)
[[gnu::hot]] static bool HasNul(const std::vector<Param>& params) {
    for (const Param& p : params)
        if (p.value.IsString() && p.value.Str().find('\0') != std::string::npos) return true;
    return false;
}

// (gnu::hot: the functions a statement run again and again goes through
// sit together in the library, so they stay in the processor's caches.)
[[gnu::hot]] BatchResult Session::Execute(std::string_view tsql, std::vector<Param>& params, ErrorsGo errors) {
    if (HasNul(params)) impl_->Raise(kNulRefused, "");
    if (impl_->rulePending) [[unlikely]]
        impl_->BeforeWrite(tsql);
    return impl_->Execute(tsql, params, errors);
}

[[gnu::hot]] void Session::KeepRoom(std::vector<ResultSet>&& sets) {
    if (sets.capacity() <= impl_->spareSets.capacity()) return;
    sets.clear();
    impl_->spareSets.swap(sets);
}

BatchResult Session::ExecProc(std::string_view name, std::vector<Param>& params) {
    if (name.find('\0') != std::string_view::npos || HasNul(params)) impl_->Raise(kNulRefused, "");
    if (impl_->rulePending) impl_->BeforeWrite({});
    std::string bare = BareName(name);
    NativeProc proc = FindProc(bare);
    if (!proc) impl_->Raise(MissingProcedure(bare), std::string(name));
    BatchResult result;
    ProcCall call{*this, db_, params, result.sets, 0};
    impl_->CallProc(proc, call, std::string(name));
    for (Param& p : params)
        if (p.direction == ParamReturnValue) p.value = vb::Variant(call.returnValue);
    result.returnValue = call.returnValue;
    return result;
}

const SqlError& Session::LastError() const { return impl_->lastError; }

int Session::BeginTrans() {
    impl_->BeginTran("BEGIN TRANSACTION");
    return impl_->tranCount;
}

void Session::CommitTrans() { impl_->CommitTran("COMMIT TRANSACTION"); }

void Session::RollbackTrans() { impl_->RollbackTran("", "ROLLBACK TRANSACTION"); }

int Session::TranCount() const { return impl_->tranCount; }

// SQLite's own hooks see every commit and rollback of the file's
// connection, whatever statement brought it about.
void Session::GuardTransaction(bool on) {
    impl_->guarded = on;
    impl_->guardRolledBack = false;
    sqlite3_commit_hook(db_, on ? +[](void*) { return 1; } : nullptr, nullptr);
    sqlite3_rollback_hook(db_, on ? +[](void* flag) { *static_cast<bool*>(flag) = true; } : nullptr,
                          on ? &impl_->guardRolledBack : nullptr);
}

bool Session::GuardedTransactionIntact() const {
    return impl_->guarded && !impl_->guardRolledBack && !sqlite3_get_autocommit(db_);
}


bool Session::TextRulePending() const { return impl_->rulePending; }

void Session::BringToTextRule() {
    if (impl_->rulePending) impl_->BeforeWrite({});
}

const std::string& Session::TextRuleKeptNote() const { return impl_->ruleKeptNote; }

bool Session::RetryKeptTextRule() {
    if (impl_->rulePending || sqlite3_db_readonly(impl_->db, "main") != 0 || !KeepsOlderRule(impl_->db) ||
        !RuleClashes(impl_->db, 1).empty())
        return impl_->rulePending;
    impl_->rulePending = impl_->retryKept = true;
    return true;
}

void Session::BringToTextRuleFor(std::string_view tsql) {
    if (impl_->rulePending) impl_->BeforeWrite(tsql);
}

void Session::SplitPartsAt(int levels) {
    impl_->splitAlways = levels;
    impl_->generation++;   // what is compiled already is compiled again
}

std::string Session::Translate(std::string_view tsql) {
    impl_->CheckSchemaIfStale();
    Impl::PlanInUse plan = impl_->TakePlan(tsql);
    std::string out;
    BatchResult scratch;
    std::vector<Param> none;
    for (Batch& b : plan->batches) {
        Frame f;
        f.plan = plan.get();
        f.batch = &b;
        f.params = &none;
        f.result = &scratch;
        for (Stmt& st : b.stmts) {
            Compiled& c = impl_->Compile(st, f);
            for (const std::string& s : c.tr.sql) {
                if (s.empty()) continue;
                if (!out.empty()) out += ";\n";
                out += s;
            }
        }
    }
    return out;
}

std::string TranslateStatement(std::string_view tsql) {
    std::vector<Batch> batches;
    try {
        batches = ParseText(tsql);
    } catch (const SyntaxError& e) {
        throw vb::Error(kErrCommand, "SQLite", ServerMessage(e.what()));
    }
    std::string out;
    for (const Batch& b : batches) {
        Translator tr(nullptr,
                      [&b](const std::string& v) {
                          for (const auto& d : b.varTypes)
                              if (d.first == v) return d.second;
                          return SType{};
                      },
                      ProcedureNames());
        for (const Stmt& st : b.stmts) {
            Translation t;
            try {
                t = tr.Translate(st);
            } catch (const SyntaxError& e) {
                throw vb::Error(kErrCommand, "SQLite", ServerMessage(e.what()));
            }
            for (const std::string& s : t.sql) {
                if (s.empty()) continue;
                if (!out.empty()) out += ";\n";
                out += s;
            }
        }
    }
    return out;
}

}  // namespace ado::tsql
