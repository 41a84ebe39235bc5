/*
 * Runs one SQL text on either of two engines: the constructor picks a SQLite statement when the
 * source has a file, otherwise it keeps the server target and the text. Each bind, step and read
 * then branches on `file_`. Server parameters collect in `params_` until the first Step sends the
 * batch, so binding must come before stepping, and column reads need a Step that returned true.
 */
#include "accountset/src/query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QDate>

#include "accountset/src/sqlite_util.h"
#include "platform/vb/dates.h"

namespace accountset::detail {

std::string Source::Day(std::string_view expr) const {
    // A file stores dates as "YYYY-MM-DD HH:MM:SS" text.
    if (db_) return "substr(" + std::string(expr) + ", 1, 10)";
    // Style 120 writes "YYYY-MM-DD HH:MM:SS", and varchar(10) cuts it after the day.
    return "CONVERT(varchar(10), " + std::string(expr) + ", 120)";
}

std::string Source::Holds(std::string_view expr, std::string_view param) const {
    const std::string e(expr), p(param);
    if (db_) return "instr(lower(" + e + "), lower(" + p + ")) > 0";
    // The server's text rule finds a text without regard to case.
    return "CHARINDEX(" + p + ", " + e + ") > 0";
}

Query::Query(const Source& source, std::string_view sql) {
    if (source.File()) file_ = std::make_unique<Stmt>(source.File(), sql);
    else {
        server_ = source.Server();
        sql_ = std::string(sql);
    }
}

// Defined here because the header only forward-declares Stmt, and unique_ptr needs the complete
// type to delete it.
Query::~Query() = default;

bool Query::Has(const char* name) const {
    if (file_) return file_->Index(name) != 0;
    return sql_.find(name) != std::string::npos;
}

Query& Query::Bind(const char* name, int v) {
    if (file_) {
        // Index 0 means the text lacks this name; the value is then skipped.
        if (int i = file_->Index(name)) file_->Bind(i, v);
    } else {
        params_.push_back({name, vb::Variant(v)});
    }
    return *this;
}

Query& Query::Bind(const char* name, const std::string& v) {
    if (file_) {
        if (int i = file_->Index(name)) file_->Bind(i, v);
    } else {
        params_.push_back({name, vb::Variant(v)});
    }
    return *this;
}

Query& Query::BindDate(const char* name, const std::string& stored) {
    if (file_) return Bind(name, stored);
    vb::DateTime d{};
    // Text that does not parse as a date is bound unchanged as text.
    if (!vb::ParseDate(stored, d)) return Bind(name, stored);
    params_.push_back({name, vb::Variant(d)});
    return *this;
}

bool Query::Step() {
    if (file_) return file_->Step();
    if (!ran_) {
        ran_ = true;
        ado::tsql::BatchResult r = server_->Execute(sql_, params_);
        // Only the batch's last result set is kept; with none, `rows_` stays empty and Step
        // returns false.
        if (!r.sets.empty()) rows_ = std::move(r.sets.back());
        row_ = 0;
    } else {
        ++row_;
    }
    return row_ < rows_.rows.size();
}

vb::Variant Query::Value(int c) const { return rows_.rows.Get(row_, size_t(c)); }

int Query::Int(int c) const {
    if (file_) return file_->Int(c);
    const vb::Variant v = Value(c);
    // Null reads as 0, and halves round away from zero: 2.5 gives 3.
    return v.IsNull() ? 0 : int(std::llround(v.ToDouble()));
}

long long Query::Int64(int c) const {
    if (file_) return file_->Int64(c);
    const vb::Variant v = Value(c);
    return v.IsNull() ? 0 : std::llround(v.ToDouble());
}

double Query::Dbl(int c) const {
    if (file_) return file_->Dbl(c);
    const vb::Variant v = Value(c);
    return v.IsNull() ? 0 : v.ToDouble();
}

std::string Query::Text(int c) const {
    if (file_) return file_->Text(c);
    const vb::Variant v = Value(c);
    if (v.IsNull()) return {};
    if (v.Type() == vb::vbDate) {
        // As the file stores it.
        const double serial = v.RawDate().serial, day = std::floor(serial);
        const QDate d = QDate(1899, 12, 30).addDays(qint64(day));
        // Serial 45000.75 gives 2023-03-15 and 64800 seconds, 18:00:00. The cap stops a fraction
        // just below 1 from rounding up to 24:00:00.
        const int secs = std::min(86399, int(std::lround((serial - day) * 86400)));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), secs / 3600,
                      secs / 60 % 60, secs % 60);
        return buf;
    }
    return v.Str();
}

}  // namespace accountset::detail
