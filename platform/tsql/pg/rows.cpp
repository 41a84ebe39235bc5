// The PostgreSQL target: running a statement and reading its rows (asked
// for in the server's binary form, each column decoded by its server type
// into a record set's values), and the names of a result's source columns.
#include "platform/tsql/pg/internal.h"

namespace ado::tsql::pg {

// ---------------------------------------------------------------- reading rows

// A failed result's SQLSTATE, primary message (the whole text when it has
// none) and detail.
void ReadFailure(PGresult* r, std::string& state, std::string& message, std::string& detail) {
    const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const char* d = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
    state = s ? s : "";
    message = primary ? primary : PQresultErrorMessage(r);
    detail = d ? d : "";
}

// How a result column's values become a record set's.
enum class Kind : uint8_t { Long, Integer, Big, Bool, Decimal, Currency, Double, Date, Text, Bytes };

Kind KindOfType(const SType& t) {
    const std::string b = BaseName(t.name);
    switch (t.ty) {
    case Ty::Int: return b == "bigint" ? Kind::Big : (b == "smallint" || b == "tinyint") ? Kind::Integer : Kind::Long;
    case Ty::Bit: return Kind::Bool;
    case Ty::Num: return Kind::Decimal;
    case Ty::Money: return Kind::Currency;
    case Ty::Float: return Kind::Double;
    case Ty::DateTime: return Kind::Date;
    case Ty::Binary: return Kind::Bytes;
    default: return Kind::Text;
    }
}

SType TypeOfOid(Oid oid, int mod) {
    switch (oid) {
    case 20: return Simple(Ty::Int, "bigint");
    case 21: return Simple(Ty::Int, "smallint");
    case 23: return Simple(Ty::Int, "int");
    case 16: return Simple(Ty::Bit, "bit");
    case 700: return Simple(Ty::Float, "real");
    case 701: return Simple(Ty::Float, "float");
    case 1700:
        if (mod >= 4) return Decimal(((mod - 4) >> 16) & 0xFFFF, (mod - 4) & 0xFFFF);
        return Decimal(38, 10);
    case 1082: return Simple(Ty::DateTime, "date");
    case 1114:
    case 1184: return Simple(Ty::DateTime, "datetime");
    case 17: return Simple(Ty::Binary, "varbinary");
    default: {
        SType t = Simple(Ty::Text, "varchar");
        t.len = -1;
        return t;
    }
    }
}

void AppendValue(Rows& rows, Kind kind, const char* v, int len) {
    switch (kind) {
    case Kind::Long:
    case Kind::Big: rows.AppendNumber(std::strtoll(v, nullptr, 10)); return;
    case Kind::Integer: {
        const long long x = std::strtoll(v, nullptr, 10);
        if (x >= -32768 && x <= 32767) rows.AppendInteger(int16_t(x));
        else rows.AppendNumber(x);
        return;
    }
    case Kind::Bool: rows.AppendBool(v[0] == 't' || (v[0] != 'f' && std::strtoll(v, nullptr, 10) != 0)); return;
    case Kind::Currency: {
        Int128 n;
        if (DecimalOfText(std::string_view(v, size_t(len)), 4, n) == DecStatus::Ok && n >= INT64_MIN && n <= INT64_MAX)
            return rows.AppendCurrency(int64_t(n));
        return rows.AppendText(std::string_view(v, size_t(len)));
    }
    case Kind::Decimal: {
        // Up to 15 significant digits the double nearest it, past them its
        // digits (a fraction's trailing zeros are none).
        int digits = 0, zeros = 0;
        bool lead = true, fraction = false;
        for (int i = 0; i < len; ++i) {
            const char c = v[i];
            if (c == '.') fraction = true;
            if (c < '0' || c > '9') continue;
            if (lead && c == '0') continue;
            lead = false;
            ++digits;
            zeros = fraction && c == '0' ? zeros + 1 : 0;
        }
        digits -= zeros;
        if (digits > 15) return rows.AppendText(std::string_view(v, size_t(len)));
        return rows.AppendDouble(std::strtod(v, nullptr));
    }
    case Kind::Double: rows.AppendDouble(std::strtod(v, nullptr)); return;
    case Kind::Date: {
        DateParts p;
        if (ParseDate(std::string_view(v, size_t(len)), p)) return rows.AppendDate(SerialFromParts(p));
        return rows.AppendText(std::string_view(v, size_t(len)));
    }
    case Kind::Bytes: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        std::vector<vb::Variant> bytes;
        for (size_t k = 0; k < n; ++k) bytes.push_back(vb::Variant::Byte(raw[k]));
        PQfreemem(raw);
        rows.Append(vb::Variant(vb::Array(std::move(bytes))));
        return;
    }
    case Kind::Text: rows.AppendText(std::string_view(v, size_t(len))); return;
    }
}

// ---- values in the server's binary form (results are asked for in it: no
// text to write on the server and to parse here). Each column has a decoder
// by its server type; a value whose type and record-set kind have no direct
// road goes through the text the server would have sent, so every value is
// what the text form gives.

uint16_t U16(const char* p) { return uint16_t(uint16_t((unsigned char)p[0]) << 8 | (unsigned char)p[1]); }
uint32_t U32(const char* p) {
    return uint32_t((unsigned char)p[0]) << 24 | uint32_t((unsigned char)p[1]) << 16 |
           uint32_t((unsigned char)p[2]) << 8 | uint32_t((unsigned char)p[3]);
}
int64_t I64(const char* p) { return int64_t(uint64_t(U32(p)) << 32 | U32(p + 4)); }

// The server's oids of the types a result may hold.
enum : Oid {
    kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kTextOid = 25, kOid = 26,
    kJson = 114, kXml = 142, kFloat4 = 700, kFloat8 = 701, kUnknown = 705, kBpchar = 1042, kVarchar = 1043,
    kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700, kUuid = 2950, kJsonb = 3802
};

bool IsTextOid(Oid oid) {
    switch (oid) {
    case kTextOid: case kVarchar: case kBpchar: case kName: case kChar: case kUnknown: case kJson: case kXml: return true;
    default: return false;
    }
}

// A numeric: its base-10000 digits, the weight of the first, sign and the
// places of its fraction (the server's own layout).
struct NumericBits {
    int ndigits, weight, sign, dscale;
    const char* digits;
    explicit NumericBits(const char* v)
        : ndigits(U16(v)), weight(int16_t(U16(v + 2))), sign(U16(v + 4)), dscale(U16(v + 6)), digits(v + 8) {}
    int Digit(int i) const { return i >= 0 && i < ndigits ? U16(digits + 2 * i) : 0; }
    bool Special() const { return sign == 0xC000 || sign == 0xD000 || sign == 0xF000; }
};

// The numeric's text as the server writes it: dscale places of fraction.
void NumericText(const NumericBits& n, std::string& out) {
    out.clear();
    if (n.sign == 0xC000) return void(out = "NaN");
    if (n.sign == 0xD000) return void(out = "Infinity");
    if (n.sign == 0xF000) return void(out = "-Infinity");
    if (n.sign == 0x4000) out += '-';
    if (n.weight < 0) out += '0';
    else
        for (int i = 0; i <= n.weight; ++i) {
            const int d = n.Digit(i);
            char four[4] = {char('0' + d / 1000), char('0' + d / 100 % 10), char('0' + d / 10 % 10), char('0' + d % 10)};
            int from = 0;
            if (i == 0)
                while (from < 3 && four[from] == '0') ++from;
            out.append(four + from, size_t(4 - from));
        }
    if (n.dscale > 0) {
        out += '.';
        for (int i = n.weight + 1, left = n.dscale; left > 0; ++i) {
            const int d = n.Digit(i);
            const char four[4] = {char('0' + d / 1000), char('0' + d / 100 % 10), char('0' + d / 10 % 10), char('0' + d % 10)};
            const int k = std::min(left, 4);
            out.append(four, size_t(k));
            left -= k;
        }
    }
}

// A double as the server writes it (shortest form that reads back the same;
// an exponent below 1e-4 and from 1e15 on).
template <class F>
void FloatText(F x, std::string& out) {
    char buf[64];
    if (std::isnan(x)) return void(out = "NaN");
    if (std::isinf(x)) return void(out = x > 0 ? "Infinity" : "-Infinity");
    char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
    const char* e = std::find(buf, end, 'e');
    const int exp = std::atoi(e + 1);
    const int limit = sizeof(F) == 4 ? 6 : 15;
    if (exp < -4 || exp >= limit) {
        // The server writes at least two digits of exponent, as to_chars does.
        out.assign(buf, end);
        return;
    }
    end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed).ptr;
    out.assign(buf, end);
}

// Days from 2000-01-01, the server's epoch, to 1970-01-01's.
constexpr int64_t kServerEpochDays = 10957;

void TimestampText(int64_t micros, bool zone, std::string& out) {
    int64_t days = micros / 86400000000LL, rest = micros % 86400000000LL;
    if (rest < 0) {
        rest += 86400000000LL;
        --days;
    }
    int y, m, d;
    CivilFromDays(days + kServerEpochDays, y, m, d);
    const int64_t secs = rest / 1000000, frac = rest % 1000000;
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y > 0 ? y : 1 - y, m, d, int(secs / 3600),
                          int(secs / 60 % 60), int(secs % 60));
    if (frac) {
        n += std::snprintf(buf + n, sizeof buf - size_t(n), ".%06lld", static_cast<long long>(frac));
        while (buf[n - 1] == '0') --n;
    }
    out.assign(buf, size_t(n));
    if (zone) out += "+00";
    if (y <= 0) out += " BC";
}

// The text the server would have sent for a binary value of type oid.
void TextOfBinary(Oid oid, const char* v, int len, std::string& out) {
    switch (oid) {
    case kBool: out = v[0] ? "t" : "f"; return;
    case kInt2: out = std::to_string(int16_t(U16(v))); return;
    case kInt4: out = std::to_string(int32_t(U32(v))); return;
    case kOid: out = std::to_string(U32(v)); return;
    case kInt8: out = std::to_string(I64(v)); return;
    case kFloat4: {
        float f;
        const uint32_t bits = U32(v);
        std::memcpy(&f, &bits, 4);
        return FloatText(f, out);
    }
    case kFloat8: {
        double x;
        const uint64_t bits = uint64_t(I64(v));
        std::memcpy(&x, &bits, 8);
        return FloatText(x, out);
    }
    case kNumeric: return NumericText(NumericBits(v), out);
    case kDate: {
        const int32_t days = int32_t(U32(v));
        if (days == INT32_MAX || days == INT32_MIN) return void(out = days > 0 ? "infinity" : "-infinity");
        TimestampText(int64_t(days) * 86400000000LL, false, out);
        out.resize(10);
        return;
    }
    case kTimestamp:
    case kTimestampTz: {
        const int64_t micros = I64(v);
        if (micros == INT64_MAX || micros == INT64_MIN) return void(out = micros > 0 ? "infinity" : "-infinity");
        return TimestampText(micros, oid == kTimestampTz, out);
    }
    case kTime: {
        TimestampText(I64(v), false, out);
        out.erase(0, 11);
        return;
    }
    case kUuid: {
        static const char* hex = "0123456789abcdef";
        out.clear();
        for (int i = 0; i < 16; ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
            out += hex[(unsigned char)v[i] >> 4];
            out += hex[(unsigned char)v[i] & 15];
        }
        return;
    }
    case kBytea: {
        static const char* hex = "0123456789abcdef";
        out = "\\x";
        for (int i = 0; i < len; ++i) {
            out += hex[(unsigned char)v[i] >> 4];
            out += hex[(unsigned char)v[i] & 15];
        }
        return;
    }
    case kJsonb: out.assign(v + 1, size_t(std::max(len - 1, 0))); return;
    default:
        if (IsTextOid(oid)) return void(out.assign(v, size_t(len)));
        throw std::runtime_error("The server's data type " + std::to_string(oid) + " is not supported.");
    }
}

void AppendValue(Rows& rows, Kind kind, const char* v, int len);

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A numeric of at most 15 significant digits as the double nearest it (the
// digits are exact in a double, and so is the power of ten: one rounding),
// else its text. Returns false where the text's road decides.
bool AppendNumeric(Rows& rows, Kind kind, const char* v) {
    const NumericBits n(v);
    if (n.Special()) return false;
    if (kind == Kind::Decimal) {
        // The digits without the leading zeros of the first base-10000 digit
        // and the trailing zeros of the last.
        if (n.ndigits == 0) return rows.AppendDouble(0.0), true;
        int64_t m = 0;
        int digits = 0;
        for (int i = 0; i < n.ndigits; ++i) {
            // (Past 18 digits before its trailing zeros, a number has more than 15 after them.)
            if (i > 0 && digits + 4 > 18) return false;
            m = m * 10000 + n.Digit(i);
            digits = i == 0 ? (n.Digit(0) >= 1000 ? 4 : n.Digit(0) >= 100 ? 3 : n.Digit(0) >= 10 ? 2 : 1) : digits + 4;
        }
        int exp = 4 * (n.weight - (n.ndigits - 1));   // m * 10^exp
        while (m != 0 && m % 10 == 0) {
            m /= 10;
            ++exp;
            --digits;
        }
        // Zeros before the point count as the text counts them: only those
        // of the fraction are left out.
        if (exp > 0) digits += exp;
        if (digits > 15) return false;
        double x = double(m);
        if (exp > 22 || exp < -22) return false;
        x = exp < 0 ? x / kExactPowers[-exp] : x * kExactPowers[exp];
        rows.AppendDouble(n.sign == 0x4000 ? -x : x);
        return true;
    }
    if (kind == Kind::Currency) {
        // Money's ten-thousandths: digits past them go by the text's rounding.
        if (n.weight - (n.ndigits - 1) < -1) return false;
        Int128 c = 0;
        for (int i = 0; i <= std::max(n.weight, -1) + 1; ++i) {
            c = c * 10000 + n.Digit(i);
            if (c > Int128(INT64_MAX)) return false;
        }
        if (n.sign == 0x4000) c = -c;
        rows.AppendCurrency(int64_t(c));
        return true;
    }
    return false;
}

void AppendBinary(Rows& rows, Kind kind, Oid oid, const char* v, int len, std::string& text) {
    switch (oid) {
    case kInt4:
        if (kind == Kind::Long || kind == Kind::Big) return rows.AppendLong(int32_t(U32(v)));
        break;
    case kInt2:
        if (kind == Kind::Integer) return rows.AppendInteger(int16_t(U16(v)));
        if (kind == Kind::Bool) return rows.AppendBool(U16(v) != 0);
        if (kind == Kind::Long || kind == Kind::Big) return rows.AppendLong(int16_t(U16(v)));
        break;
    case kInt8:
        if (kind == Kind::Long || kind == Kind::Big) return rows.AppendNumber(I64(v));
        break;
    case kBool:
        if (kind == Kind::Bool) return rows.AppendBool(v[0] != 0);
        break;
    case kFloat8:
        if (kind == Kind::Double) {
            double x;
            const uint64_t bits = uint64_t(I64(v));
            std::memcpy(&x, &bits, 8);
            return rows.AppendDouble(x);
        }
        break;
    case kNumeric:
        if (AppendNumeric(rows, kind, v)) return;
        break;
    case kTimestamp:
    case kDate:
        if (kind == Kind::Date) {
            // As the text's date is read: milliseconds cut, then at a datetime's ticks.
            const int64_t micros = oid == kDate ? int64_t(int32_t(U32(v))) * 86400000000LL : I64(v);
            int64_t days = micros / 86400000000LL, rest = micros % 86400000000LL;
            if (rest < 0) {
                rest += 86400000000LL;
                --days;
            }
            DateParts p;
            CivilFromDays(days + kServerEpochDays, p.y, p.mo, p.d);
            const int64_t secs = rest / 1000000;
            p.h = int(secs / 3600);
            p.mi = int(secs / 60 % 60);
            p.s = int(secs % 60);
            p.ms = int(rest % 1000000 / 1000);
            if (p.y >= 1 && p.y <= 9999 && RoundToTicks(p)) return rows.AppendDate(SerialFromParts(p));
        }
        break;
    case kBytea:
        if (kind == Kind::Bytes) {
            std::vector<vb::Variant> bytes;
            bytes.reserve(size_t(len));
            for (int k = 0; k < len; ++k) bytes.push_back(vb::Variant::Byte((unsigned char)v[k]));
            return rows.Append(vb::Variant(vb::Array(std::move(bytes))));
        }
        break;
    default:
        if (kind == Kind::Text && IsTextOid(oid)) return rows.AppendText(std::string_view(v, size_t(len)));
    }
    TextOfBinary(oid, v, len, text);
    AppendValue(rows, kind, text.data(), int(text.size()));
}

bool PgSession::Await(std::chrono::steady_clock::time_point& deadline, bool& cancelled) {
    const auto limit = std::chrono::seconds(limit_);
    while (PQisBusy(conn_)) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        int wait = -1;
        if (limit_ > 0 && !cancelled) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = int(std::max<int64_t>(0, std::min<int64_t>(left.count(), 1000)));
        }
        const int ready = poll(&p, 1, wait);
        if (ready > 0 && !PQconsumeInput(conn_)) return false;
        if (ready > 0 && limit_ > 0 && !cancelled) deadline = std::chrono::steady_clock::now() + limit;
        if (ready == 0 && limit_ > 0 && !cancelled && std::chrono::steady_clock::now() >= deadline) {
            if (PGcancel* c = PQgetCancel(conn_)) {
                char err[256];
                PQcancel(c, err, sizeof err);
                PQfreeCancel(c);
            }
            cancelled = true;
        }
    }
    return true;
}

int64_t PgSession::Run(const std::string& sql, const std::vector<Bound>& binds, ResultSet* into,
                       const std::vector<ColHint>* hints, const std::string& statement, bool guarded,
                       size_t leading, bool* stale) {
    const size_t hash = std::hash<std::string>{}(sql);
    // A query written before whose last run brought few rows, outside a
    // transaction, that goes as it is, goes at a take with the look at its
    // own tables owed there, in one pipeline: the two cost one round trip
    // and one write. (The look tells whether the link is sound; the look at
    // all the tables stays owed for whatever else the link is used for.)
    if (stale) *stale = false;
    bool ahead = stale && stampPending_ && lookOwed_ && lookFor_ && !lookFor_->empty() && into &&
                 tranCount_ == 0 && learnt_->Few(hash) && GoesAsItIs(sql, hash) &&
                 PQtransactionStatus(conn_) == PQTRANS_IDLE;
    std::string expected;
    if (ahead) {
        if (!PQenterPipelineMode(conn_)) ahead = false;
        else if (SendOwnLook(*lookFor_, expected).empty()) {
            AbandonPipeline();
            ahead = false;
        }
    }
    // (Else the look is read first: a query written over tables since
    // changed is not run.)
    if (stale && !ahead && stampPending_ && Settle()) return *stale = true, 0;
    if (!ahead) Relink(statement);
    // A statement is kept prepared where a failure leaves nothing to end
    // but itself: outside a transaction, or under its savepoint.
    const bool idle = ahead || PQtransactionStatus(conn_) == PQTRANS_IDLE;
    const bool guard = !ahead && guarded && tranCount_ > 0 && PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    if (guard) PQclear(PQexec(conn_, "SAVEPOINT tsql_statement"));
    std::vector<const char*> values;
    values.reserve(binds.size());
    for (const Bound& b : binds) values.push_back(b.null ? nullptr : b.text.c_str());
    const bool ranBefore = seen_.count(hash) || prepared_.count(sql);
    if (idle) Plan(sql, hash, values);
    const std::string name = idle || guard ? Prepared(sql, hash, int(values.size()), guard) : std::string();
    const auto started = std::chrono::steady_clock::now();
    if (!(name.empty() ? PQsendQueryParams(conn_, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                                           nullptr, 1)
                       : PQsendQueryPrepared(conn_, name.c_str(), int(values.size()), values.data(), nullptr,
                                             nullptr, 1)) ||
        (ahead && PQpipelineSync(conn_) != 1)) {
        const std::string why = PQerrorMessage(conn_);
        if (ahead) AbandonPipeline();
        if (PQstatus(conn_) == CONNECTION_BAD) LinkLost(statement);
        Raise(why, statement, 0, "08006");
    }
    if (ahead) {
        // The look's answer first: tables changed since the link's last
        // look make the query as written stale; its rows are let go.
        const bool forgot = ReadOwnLook(expected);
        if (forgot) {
            EndPipeline();
            *stale = true;
            return 0;
        }
    }
    // Rows are read as they come (those of a query whose last run brought
    // few, all at once: a result of its own for each row costs more than the
    // rows); the time limit counts from the last of the server's data.
    const bool few = into && learnt_->Few(hash);
    if (!few) PQsetSingleRowMode(conn_);
    int64_t rowsRead = 0;
    const bool observed = observer_ && *observer_;
    const auto limit = std::chrono::seconds(limit_);
    auto deadline = std::chrono::steady_clock::now() + limit;
    bool cancelled = false;
    auto told = std::chrono::steady_clock::now();
    std::vector<Kind> kinds;
    std::vector<Oid> oids;
    std::string text;   // a value's text where it goes through it
    std::vector<std::pair<Oid, int>> origins;   // each column's table and column number
    int64_t changed = 0;
    std::string failure, failState, failDetail, failTable, failClause, failConstraint;
    for (;;) {
        Await(deadline, cancelled);
        PGresult* r = PQgetResult(conn_);
        if (!r) break;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            // (The first `leading` columns are the rows' sort keys, not theirs.)
            const int lead = int(leading);
            if (into && kinds.empty()) {
                const int n = PQnfields(r) - lead;
                into->columns = ColumnList();
                for (int c = 0; c < n; ++c) {
                    const int i = c + lead;
                    ColumnInfo ci;
                    const ColHint* hint = hints && size_t(c) < hints->size() && !(*hints)[size_t(c)].star
                                              ? &(*hints)[size_t(c)]
                                              : nullptr;
                    ci.name = hint ? (hint->named ? hint->name : std::string()) : PQfname(r, i);
                    SType t = hint && hint->type.ty != Ty::Unknown && hint->type.ty != Ty::Null
                                  ? hint->type
                                  : TypeOfOid(PQftype(r, i), PQfmod(r, i));
                    if (hint && hint->type.ty == Ty::Null) t = Simple(Ty::Int, "int");
                    ci.declType = t.name;
                    origins.emplace_back(PQftable(r, i), PQftablecol(r, i));
                    ci.adoType = ado::detail::TypeOfDeclaration(t.name).type;
                    kinds.push_back(KindOfType(t));
                    oids.push_back(PQftype(r, i));
                    into->columns.push_back(std::move(ci));
                }
                into->rows.SetWidth(size_t(n));
                // (A result that came whole: room for all its rows and texts at once.)
                if (status == PGRES_TUPLES_OK) {
                    const int rowCount = PQntuples(r);
                    size_t textBytes = 0;
                    for (int c = 0; c < n; ++c)
                        if (kinds[size_t(c)] == Kind::Text)
                            for (int row = 0; row < rowCount; ++row)
                                textBytes += size_t(PQgetlength(r, row, c + lead)) + 1;
                    into->rows.reserve(size_t(rowCount), textBytes);
                }
            }
            if (into) {
                for (int row = 0; row < PQntuples(r); ++row) {
                    for (int c = 0; c < int(kinds.size()); ++c) {
                        const int i = c + lead;
                        if (PQgetisnull(r, row, i)) into->rows.AppendNull();
                        else
                            AppendBinary(into->rows, kinds[size_t(c)], oids[size_t(c)], PQgetvalue(r, row, i),
                                         PQgetlength(r, row, i), text);
                    }
                    into->rows.EndRow();
                }
                rowsRead += PQntuples(r);
            }
            if (status == PGRES_SINGLE_TUPLE) {
                ++rowsTold_;
                if (observed) {
                    const auto now = std::chrono::steady_clock::now();
                    if (now - told >= std::chrono::milliseconds(500)) {
                        told = now;
                        (*observer_)(rowsTold_);
                    }
                }
            }
            else changed = PQntuples(r);
        } else if (status == PGRES_COMMAND_OK) {
            const char* n = PQcmdTuples(r);
            changed = n && *n ? std::strtoll(n, nullptr, 10) : 0;
        } else if (failure.empty()) {
            ReadFailure(r, failState, failure, failDetail);
            const char* table = PQresultErrorField(r, PG_DIAG_TABLE_NAME);
            failTable = table ? table : "";
            const char* constraint = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME);
            failConstraint = constraint ? constraint : "";
            // The last of the query's own clauses before the place of the fault.
            if (const char* at = PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION)) {
                // The server counts characters; the text is UTF-8.
                size_t pos = 0;
                for (int chars = std::max(std::atoi(at) - 1, 0); pos < sql.size() && chars > 0; --chars)
                    do ++pos;
                    while (pos < sql.size() && (static_cast<unsigned char>(sql[pos]) & 0xC0) == 0x80);
                size_t best = 0;
                for (const char* word : {" HAVING ", " ORDER BY "}) {
                    const size_t k = sql.rfind(word, pos);
                    if (k != std::string::npos && k >= best) {
                        best = k;
                        failClause = std::string(word).substr(1, std::strlen(word) - 2);
                    }
                }
                const size_t from = sql.rfind(" FROM ", pos), select = sql.rfind("SELECT ", pos);
                if (!failClause.empty() && ((from != std::string::npos && from > best) ||
                                            (select != std::string::npos && select > best)))
                    failClause.clear();
            }
        }
        PQclear(r);
    }
    if (ahead) EndPipeline();
    if (PQstatus(conn_) == CONNECTION_BAD) LinkLost(statement);
    if (into && failure.empty()) learnt_->Brought(hash, rowsRead, false);
    if (failure.empty() && ranBefore && std::chrono::steady_clock::now() - started >= kSlowRun) {
        if (slowRuns_.size() >= 4096) slowRuns_.clear();
        ++slowRuns_[hash];
    }
    if (guard)
        PQclear(PQexec(conn_, failure.empty() ? "RELEASE SAVEPOINT tsql_statement"
                                              : "ROLLBACK TO SAVEPOINT tsql_statement; RELEASE SAVEPOINT tsql_statement"));
    // A kept statement whose tables have since been made again with other
    // columns ("cached plan must not change result type", in the server's
    // language): let go and run afresh, as it failed before any row.
    if (!failure.empty() && !name.empty() && failState == "0A000" && PQstatus(conn_) == CONNECTION_OK &&
        kinds.empty()) {
        prepared_.erase(sql);
        PQclear(PQexec(conn_, ("DEALLOCATE " + name).c_str()));
        return Run(sql, binds, into, hints, statement, guarded, leading);
    }
    if (!failure.empty()) {
        if (!guard) EndFailedTransaction();
        if (failState == "57014") Raise("Query timeout expired", statement, 0, failState);
        // A table's key or check, named as T-SQL names it.
        if (failState == "23503" && !failConstraint.empty())
            Raise(KeyMessage(failConstraint, failure.rfind("update or delete", 0) == 0, statement), statement, 547,
                  failState);
        if (failState == "23514" && failure.rfind("new row for relation", 0) == 0) {
            const std::string kind = StatementKind(statement);
            Raise(CheckConflict(kind.empty() ? "INSERT" : kind, failConstraint), statement, 547, failState);
        }
        // A unique index's (not a key's) duplicate is T-SQL's 2601, named by the index.
        if (failState == "23505" && !failConstraint.empty() && UniqueIndexOnly(failConstraint))
            Raise(DuplicateInIndex(failTable, failConstraint), statement, 2601, failState);
        const Mapped m = failState == "42501" ? Denied(failure, statement)
                                              : MapError(failState, failure, failDetail, failTable, failClause);
        Raise(m.english, statement, m.number, failState);
    }
    if (into && kinds.empty() && into->columns.empty()) into->rows.SetWidth(0);
    if (into && !origins.empty()) NameOrigins(*into, origins);
    return changed;
}

// Whether a unique index of that name is an index of its own (CREATE UNIQUE
// INDEX), not a key's: no constraint, nor a key's index over its texts.
bool PgSession::UniqueIndexOnly(const std::string& index) {
    return !Strings("SELECT 1 FROM pg_class i WHERE i.relname = $1 AND i.relkind = 'i' AND i.relnamespace IN "
                    "(pg_my_temp_schema(), current_schema()::regnamespace) AND NOT EXISTS (SELECT 1 FROM "
                    "pg_constraint k WHERE k.conindid = i.oid) AND coalesce(obj_description(i.oid, 'pg_class'), '') "
                    "NOT IN ('key', 'added')",
                    index)
                .empty();
}

// The table and column each result column is read from (what writing a
// record set's rows back needs), asked of the catalog once per table.
void PgSession::NameOrigins(ResultSet& rs, const std::vector<std::pair<Oid, int>>& from) {
    for (size_t i = 0; i < from.size() && i < rs.columns.size(); ++i) {
        const auto [oid, col] = from[i];
        if (oid == InvalidOid || col <= 0) continue;
        auto it = origins_.find(oid);
        if (it == origins_.end()) {
            const std::string id = std::to_string(oid);
            const char* values[1] = {id.c_str()};
            PGresult* r = PQexecParams(conn_,
                                       "SELECT c.relname, a.attnum, a.attname FROM pg_class c JOIN pg_attribute a ON "
                                       "a.attrelid = c.oid AND a.attnum > 0 WHERE c.oid = $1::oid",
                                       1, nullptr, values, nullptr, nullptr, 0);
            auto& entry = origins_[oid];
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                for (int k = 0; k < PQntuples(r); ++k) {
                    entry.first = PQgetvalue(r, k, 0);
                    entry.second[std::atoi(PQgetvalue(r, k, 1))] = PQgetvalue(r, k, 2);
                }
            PQclear(r);
            it = origins_.find(oid);
        }
        auto c = it->second.second.find(col);
        if (c == it->second.second.end()) continue;
        rs.columns[i].baseTable = it->second.first;
        rs.columns[i].baseColumn = c->second;
    }
}

}  // namespace ado::tsql::pg
