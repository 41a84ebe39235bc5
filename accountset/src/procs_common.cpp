// Shared pieces of the report procedures, and their registration with the
// dialect adapter.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "accountset/accountset.h"
#include "accountset/src/procs.h"
#include "accountset/src/query.h"
#include "platform/tsql/tsql_collation.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"

namespace accountset::detail {

namespace {

// Turns a ParaString into a checked filter, loads the base data and builds result tables for the
// report procedures, and registers those under their database names. A call enters through
// RunReport, which parses the filter, hands it to one procedure with a data source and writes
// ReturnMsg. A procedure typically loads a Catalog, tests goods with GoodsMatch, fills a Table row
// by row and moves it out with ToResultSet as its last step. BadFilter is the one exception that
// becomes a message for the caller; others pass through RunReport. RegisterProcedures has to run
// before the procedures can be called by name.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string TrimCopy(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// Reads the number at the front of s and ignores what follows it, so "12.5kg" gives 12.5. Returns
// false and leaves out untouched when no number starts there, which lets Int and Dbl fall back to
// their default.
bool LeadingNumber(const std::string& s, double& out) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool digits = false;
    // A dot counts as a digit here, so a lone "." gets past the digits test; std::stod then throws
    // and the catch turns that into false. With "1.2.3" the whole run is cut out, but std::stod
    // stops at the second dot and gives 1.2.
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) { ++i; digits = true; }
    if (!digits) return false;
    try {
        out = std::stod(s.substr(start, i - start));
    } catch (...) {
        // Reached for text without a usable number and for one outside the range of a double; both
        // count as not a number.
        return false;
    }
    return true;
}

bool Contains(const std::string& text, const std::string& part) {
    // Goods names and codes compare as the account set's collation compares.
    return ado::tsql::detail::FindText(text, part, 0, nullptr) != std::string::npos;
}

}  // namespace

// ---- Filter

Filter Filter::Parse(std::string_view s) {
    // Takes one entry per turn from the front of s. "$BranchID$90|$SumOnly$1|" gives branchid = 90
    // and sumonly = 1. A value ends at the bar, so it may hold a "$" but never a "|".
    Filter f;
    while (!s.empty()) {
        if (s.front() != '$') {
            // Text that is not an entry: skip to the next one.
            size_t bar = s.find('|');
            if (bar == std::string_view::npos) break;
            s.remove_prefix(bar + 1);
            continue;
        }
        s.remove_prefix(1);
        size_t dollar = s.find('$');
        // A key without its closing "$" has no value to read, so parsing ends and the entries
        // found so far are kept.
        if (dollar == std::string_view::npos) break;
        std::string key = Lower(s.substr(0, dollar));
        s.remove_prefix(dollar + 1);
        size_t bar = s.find('|');
        std::string value(s.substr(0, bar));
        // The last entry may lack its bar: substr has then taken the whole rest, and s must be
        // emptied to end the loop. When a key comes twice, the later value replaces the earlier
        // one.
        s.remove_prefix(bar == std::string_view::npos ? s.size() : bar + 1);
        if (!key.empty()) f.values_[key] = value;
    }
    return f;
}

// True for a key that is present with an empty value too; Str gives an empty text in that case,
// not the default.
bool Filter::Has(std::string_view key) const { return values_.count(Lower(key)) > 0; }

std::string Filter::Str(std::string_view key, std::string_view def) const {
    auto it = values_.find(Lower(key));
    return it == values_.end() ? std::string(def) : TrimCopy(it->second);
}

int Filter::Int(std::string_view key, int def) const {
    double v = 0;
    std::string s = Str(key);
    // Boolean texts follow Visual Basic, where True is -1. The comparison is exact, so "true" in
    // small letters is no number and gives def.
    if (s == "True") return -1;
    if (s == "False") return 0;
    // Fractions are rounded, halves away from zero: "2.5" gives 3 and "-2.5" gives -3.
    return LeadingNumber(s, v) ? int(std::lround(v)) : def;
}

double Filter::Dbl(std::string_view key, double def) const {
    double v = 0;
    return LeadingNumber(Str(key), v) ? v : def;
}

QDate Filter::Date(std::string_view key, const char* caption) const {
    std::string s = Str(key);
    // An empty value counts as a missing date, so the caller must test isValid() itself when the
    // date is required.
    if (s.empty()) return QDate();
    QDate d = ParseDay(s);
    if (!d.isValid()) throw BadFilter{std::string(caption) + "不是正确的日期：" + s};
    return d;
}

void Filter::CheckRange(std::string_view beginKey, std::string_view endKey, const char* caption) const {
    std::string b = Str(beginKey), e = Str(endKey);
    // The bounds are compared as text, not as numbers: "9" to "10" is refused because '9' sorts
    // after '1'. The range tests in Catalog and GoodsMatch compare the same way. An empty bound
    // leaves that side open.
    if (!b.empty() && !e.empty() && b > e)
        throw BadFilter{std::string(caption) + "范围不正确：起始值[" + b + "]大于截止值[" + e + "]！"};
}

QDate ParseDay(std::string_view text) {
    // The way the database writes a day ("yyyy-MM-dd", a time after it or
    // not) is read as it stands; any other spelling goes through the parser.
    auto digits = [&](size_t at, size_t n) {
        // Gives -1 for anything but digits, which sends the text on to the slower parser below.
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    auto dash = [&](size_t at) { return text[at] == '-' || text[at] == '/'; };
    // The length is tested first, so the fixed positions 4, 7 and 10 are read only when they
    // exist. A text of 10 characters or more qualifies when it ends there or a blank follows the
    // day.
    if (text.size() >= 10 && (text.size() == 10 || text[10] == ' ') && dash(4) && dash(7)) {
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        // Digits that form no calendar day, such as month 13, give an invalid QDate at once,
        // without a second try by the parser.
        if (y >= 0 && m >= 0 && d >= 0) return QDate(y, m, d);
    }
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    int space = s.indexOf(' ');
    if (space > 0) s = s.left(space);
    s.replace('/', '-');
    QDate d = QDate::fromString(s, "yyyy-MM-dd");
    // Accepts a month or day of one digit: "2024/3/5" has become "2024-3-5" by now, which the
    // first pattern refuses and this one reads.
    if (!d.isValid()) d = QDate::fromString(s, "yyyy-M-d");
    return d;
}

std::string DayStart(const QDate& d) { return d.toString("yyyy-MM-dd").toStdString() + " 00:00:00"; }

// Counts days from 30 December 1899, the zero day of Visual Basic dates, so 1 January 1900 gives
// 2. An invalid date becomes Null.
vb::Variant DateValue(const QDate& d) {
    if (!d.isValid()) return vb::Variant::Null();
    return vb::Variant(vb::DateTime{double(QDate(1899, 12, 30).daysTo(d))});
}

// The runtime's clock, which a test holds for its whole run.
QDate Today() { return QDate(1899, 12, 30).addDays(qint64(vb::Date().serial)); }

QDateTime Now() {
    const double serial = vb::Now().serial, day = std::floor(serial);
    // The whole part of the serial is the day and the fraction the time: 0.5 * 86400 is 43200
    // seconds, or 12:00:00. The seconds are rounded because a binary fraction can fall just short
    // of the full second.
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(day)), QTime(0, 0).addSecs(int(std::lround((serial - day) * 86400))));
}

double Round(double v, int digits) {
    // The account set's figures are decimals: a product such as 9.9 * 0.95
    // is 9.405 there, though 9.40499... in binary; its last digits are
    // settled at a millionth of the unit first, so it rounds up as the
    // decimal does.
    const double f = std::pow(10.0, digits);
    // For 9.9 * 0.95 at two digits, v * f is about 940.49999; the inner rounding makes it 940.5,
    // the outer one 941, and the result is 9.41. A single rounding could give 9.40. Halves go away
    // from zero, so negative figures mirror positive ones.
    return std::round(std::round(v * f * 1e6) / 1e6) / f;
}

double Ratio(double a, double b) { return b == 0 ? 0 : a / b; }

std::string SaleFlagName(int flag) {
    switch (flag) {
        case 1: return "停购";
        case 2: return "停售";
        case 3: return "淘汰";
        default: return "正常";
    }
}

std::string IdList(const std::vector<int>& ids) {
    std::string s = "(";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(ids[i]);
    }
    // An empty list must still give valid SQL, as "IN ()" is a syntax error; it becomes "(0)".
    s += ids.empty() ? "0)" : ")";
    return s;
}

// ---- Table

Table::Table(std::vector<Column> columns) : columns_(std::move(columns)) {
    // Names are indexed in lower case because Index folds what it looks up. The place in the list
    // is also the column's place in the result set.
    for (size_t i = 0; i < columns_.size(); ++i) index_[Lower(columns_[i].name)] = i;
    rows_.SetWidth(columns_.size());
}

size_t Table::AddRow() {
    rows_.push_back({});
    return rows_.size() - 1;
}

size_t Table::Index(std::string_view column) const {
    // Folded on the stack: procedures set a million cells by name.
    char folded[64];
    auto it = index_.end();
    if (column.size() <= sizeof folded) {
        for (size_t i = 0; i < column.size(); ++i) folded[i] = char(std::tolower(static_cast<unsigned char>(column[i])));
        // The map's transparent hash takes the string_view directly, so no std::string is made per
        // cell. Names longer than the buffer take the slower branch.
        it = index_.find(std::string_view(folded, column.size()));
    } else {
        it = index_.find(Lower(column));
    }
    // A misspelt column is a programming error, so it is raised as a logic_error, which RunReport
    // does not turn into a ReturnMsg.
    if (it == index_.end()) throw std::logic_error("no column " + std::string(column));
    return it->second;
}

bool Table::Has(std::string_view column) const { return index_.count(Lower(column)) > 0; }

ado::tsql::ResultSet Table::ToResultSet() && {
    ado::tsql::ResultSet rs;
    for (const Column& c : columns_) {
        ado::tsql::ColumnInfo info;
        info.name = c.name;
        switch (c.kind) {
            case Kind::Text: info.adoType = 202; info.declType = "nvarchar"; break;   // adVarWChar
            case Kind::Int: info.adoType = 3; info.declType = "int"; break;            // adInteger
            case Kind::Num: info.adoType = 5; info.declType = "float"; break;          // adDouble
            case Kind::Date: info.adoType = 135; info.declType = "datetime"; break;    // adDBTimeStamp
        }
        rs.columns.push_back(std::move(info));
    }
    // Moves the cells out, which is why the method needs an rvalue; the table must not be used
    // afterwards.
    rs.rows = std::move(rows_);
    return rs;
}

// ---- Catalog

Catalog::Catalog(const Source& db, Prices prices) {
    // Both forms supply exactly ten columns, 11 to 20, so the places read below stay the same
    // whichever is chosen. A price added to one form needs its partner in the other, or FLowQty
    // and all after it shift.
    const std::string salePrices =
        prices == Prices::Read ? "i.FRetailPrice, i.FVipPrice, i.FSalePrice, i.FMinSalePrice, i.FVIPSalePrice, "
                                 "i.FSalePrice1, i.FSalePrice2, i.FSalePrice3, i.FSalePrice4, i.FSalePrice5, "
                               : "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ";
    Query g(db, "SELECT i.FItemID, i.FNumber, i.FName, COALESCE(i.FModel,''), COALESCE(i.FBarcode,''), "
               "COALESCE(u.FNumber,''), COALESCE(u.FName,''), COALESCE(su.FName,''), COALESCE(c.FNumber,''), "
               "i.FSecCoefficient, i.FPurchPrice, " + salePrices +
               "i.FLowQty, i.FHighQty, i.FSupplyID, i.FBrandID, i.FSaleFlag, i.FKFPeriod, i.FSaleWay, "
               "COALESCE(sp.FNumber,''), COALESCE(sp.FName,''), COALESCE(br.FNumber,''), COALESCE(br.FName,'') "
               "FROM t_ICItem i LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
               "LEFT JOIN t_MeasureUnit su ON su.FMeasureUnitID = i.FSecUnitID "
               "LEFT JOIN t_icItem_cls c ON c.FItemID = i.FParentID "
               "LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID");
    while (g.Step()) {
        GoodsInfo x;
        x.id = g.Int(0); x.number = g.Text(1); x.name = g.Text(2); x.model = g.Text(3); x.barcode = g.Text(4);
        x.unitNumber = g.Text(5); x.unitName = g.Text(6); x.secUnitName = g.Text(7); x.classNumber = g.Text(8);
        // A coefficient of 0 is read as 1, since reports divide quantities by it to get the second
        // unit.
        x.coef = g.Dbl(9) == 0 ? 1 : g.Dbl(9); x.pp = g.Dbl(10); x.rp = g.Dbl(11); x.vipPrice = g.Dbl(12);
        x.salePrice = g.Dbl(13); x.minSalePrice = g.Dbl(14); x.vipSalePrice = g.Dbl(15); x.salePrice1 = g.Dbl(16);
        x.salePrice2 = g.Dbl(17); x.salePrice3 = g.Dbl(18); x.salePrice4 = g.Dbl(19); x.salePrice5 = g.Dbl(20);
        x.low = g.Dbl(21); x.high = g.Dbl(22); x.supplierId = g.Int(23); x.brandId = g.Int(24);
        x.saleFlag = g.Int(25); x.shelf = g.Int(26); x.saleWay = g.Text(27); x.supplierNumber = g.Text(28);
        x.supplierName = g.Text(29); x.brandNumber = g.Text(30); x.brandName = g.Text(31);
        if (!x.barcode.empty()) x.barcodes.push_back(x.barcode);
        goodsOrder_.push_back(x.id);
        goods_.emplace(x.id, std::move(x));
    }
    // In number order as the account set sorts it (ASCII letters without
    // regard to case), sorted here: an ordered read would fetch every goods
    // row through the number index.
    auto folded = [](unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : int(ch); };
    // Sorts pointers into goods_ rather than the goods themselves; they stay valid because nothing
    // is inserted into the map meanwhile. The stable sort keeps goods whose numbers differ only in
    // case in the order they were read.
    std::vector<const GoodsInfo*> byNumber;
    byNumber.reserve(goodsOrder_.size());
    for (int id : goodsOrder_) byNumber.push_back(&goods_.at(id));
    std::stable_sort(byNumber.begin(), byNumber.end(), [&](const GoodsInfo* a, const GoodsInfo* b) {
        return std::lexicographical_compare(a->number.begin(), a->number.end(), b->number.begin(), b->number.end(),
                                            [&](char p, char q) {
                                                return folded(static_cast<unsigned char>(p)) <
                                                       folded(static_cast<unsigned char>(q));
                                            });
    });
    for (size_t i = 0; i < byNumber.size(); ++i) goodsOrder_[i] = byNumber[i]->id;
    Query b(db, "SELECT FItemID, FBarcode FROM t_ICItemBarcode");
    while (b.Step()) {
        auto it = goods_.find(b.Int(0));
        std::string code = b.Text(1);
        // The main barcode is already in the list from the goods row, so it is not added twice.
        // Barcodes of unknown goods are dropped.
        if (it != goods_.end() && code != it->second.barcode) it->second.barcodes.push_back(code);
    }
    Query p(db, "SELECT FItemID, FNumber, FName, FParentID, FTypeID FROM t_Stock ORDER BY FNumber");
    while (p.Step()) {
        // Filled in the order of PlaceInfo's fields: FParentID becomes branchId, which is 0 for a
        // branch and the branch's id for a warehouse.
        PlaceInfo x{p.Int(0), p.Int(3), p.Int(4), p.Text(1), p.Text(2)};
        placeOrder_.push_back(x.id);
        places_.emplace(x.id, std::move(x));
    }
    Query a(db, "SELECT FItemID, FName FROM t_AuxItem");
    while (a.Step()) aux_[a.Int(0)] = a.Text(1);
    Query c(db, "SELECT FNumber, FName FROM t_icItem_cls");
    while (c.Step()) classes_[c.Text(0)] = c.Text(1);
    Query s(db, "SELECT FCategory, FKey, COALESCE(FValue,'') FROM t_SystemProfile");
    while (s.Step()) profile_[Lower(s.Text(0)) + "/" + Lower(s.Text(1))] = s.Text(2);
}

const GoodsInfo* Catalog::Goods(int id) const {
    auto it = goods_.find(id);
    return it == goods_.end() ? nullptr : &it->second;
}

const PlaceInfo* Catalog::Place(int id) const {
    auto it = places_.find(id);
    return it == places_.end() ? nullptr : &it->second;
}

std::string Catalog::AuxName(int id) const {
    auto it = aux_.find(id);
    return it == aux_.end() ? std::string() : it->second;
}

std::string Catalog::ClassKey(const GoodsInfo& g, int level) const {
    // Two characters per level: class number "010203" at level 2 gives "0102". A level below 1 is
    // taken as 1.
    const size_t len = size_t(std::max(level, 1)) * 2;
    return g.classNumber.size() <= len ? g.classNumber : g.classNumber.substr(0, len);
}

std::string Catalog::ClassName(const GoodsInfo& g, int level) const {
    auto it = classes_.find(ClassKey(g, level));
    return it == classes_.end() ? std::string() : it->second;
}

std::string Catalog::Profile(const char* category, const char* key) const {
    auto it = profile_.find(Lower(category) + "/" + Lower(key));
    return it == profile_.end() ? std::string() : it->second;
}

// Keeps the FNumber order of the database. An empty bound leaves that side open, so two empty ones
// give every branch.
std::vector<int> Catalog::Branches(const std::string& from, const std::string& to) const {
    std::vector<int> out;
    for (int id : placeOrder_) {
        const PlaceInfo& p = places_.at(id);
        if (p.branchId != 0) continue;
        if (!from.empty() && p.number < from) continue;
        if (!to.empty() && p.number > to) continue;
        out.push_back(id);
    }
    return out;
}

std::vector<int> Catalog::Warehouses(const std::vector<int>& branches, const std::string& from,
                                     const std::string& to) const {
    std::vector<int> out;
    for (int id : placeOrder_) {
        const PlaceInfo& p = places_.at(id);
        // Without branches no warehouse qualifies; the empty list then becomes "(0)" in IdList.
        if (p.branchId == 0 || std::find(branches.begin(), branches.end(), p.branchId) == branches.end()) continue;
        if (!from.empty() && p.number < from) continue;
        if (!to.empty() && p.number > to) continue;
        out.push_back(id);
    }
    return out;
}

// ---- goods conditions

bool GoodsMatch::Matches(const GoodsInfo& g) const {
    // Conditions are joined by AND, and an empty one is not applied. Supplier and brand accept an
    // exact number or an exact name, while name and barcode accept a part of the text.
    if (!fromNumber.empty() && g.number < fromNumber) return false;
    if (!toNumber.empty() && g.number > toNumber) return false;
    if (!supplier.empty() && g.supplierNumber != supplier && g.supplierName != supplier) return false;
    if (!fromSupplier.empty() && g.supplierNumber < fromSupplier) return false;
    if (!toSupplier.empty() && g.supplierNumber > toSupplier) return false;
    if (!brand.empty() && g.brandNumber != brand && g.brandName != brand) return false;
    if (!nameLike.empty() && !Contains(g.name, nameLike)) return false;
    if (!barcode.empty() &&
        std::none_of(g.barcodes.begin(), g.barcodes.end(), [&](const std::string& b) { return Contains(b, barcode); }))
        return false;
    // Flag 3 is the one that SaleFlagName shows as 淘汰; either mark hides the goods when
    // showRetired is off.
    if (!showRetired && (g.saleFlag == 3 || g.saleWay == "D")) return false;
    return true;
}

}  // namespace accountset::detail

// ---- registration

namespace accountset {

namespace {

// A missing ParaString counts as an empty filter, and a missing ReturnMsg drops the message. After
// success ReturnMsg is set to an empty text, so a caller can tell a refusal by its being filled.
void RunReport(detail::ReportProc proc, ado::tsql::ProcCall& call) {
    ado::tsql::Param* para = call.Find("ParaString");
    ado::tsql::Param* msg = call.Find("ReturnMsg");
    const std::string text = para ? para->value.Str() : std::string();
    try {
        proc(detail::Source(call), detail::Filter::Parse(text), call.results);
        if (msg) msg->value = vb::Variant(std::string());
    } catch (const detail::BadFilter& bad) {
        if (msg) msg->value = vb::Variant(bad.message);
    }
}

}  // namespace

// A new report needs a row in this table besides its declaration in the header. The handler
// captures the function pointer by value, so it does not depend on the loop variable.
void RegisterProcedures() {
    static const struct {
        const char* name;
        detail::ReportProc proc;
    } kProcs[] = {
        {"pr_GetReportData302", detail::Proc302},     {"pr_GetReportData303", detail::Proc303},
        {"pr_GetReportData304", detail::Proc304},     {"pr_GetReportData305", detail::Proc305},
        {"pr_GetReportData10412", detail::Proc10412}, {"pr_GetReportData10413", detail::Proc10413},
        {"pr_GetReportData10415", detail::Proc10415}, {"pr_GetReportData10416", detail::Proc10416},
        {"pr_GetReportData10418", detail::Proc10418}, {"pr_GetReportData10419", detail::Proc10419},
        {"pr_GetReportData10420", detail::Proc10420}, {"pr_GetReportData10421", detail::Proc10421},
    };
    for (const auto& p : kProcs) {
        detail::ReportProc proc = p.proc;
        ado::tsql::RegisterProcedure(p.name, [proc](ado::tsql::ProcCall& call) { RunReport(proc, call); });
    }
}

}  // namespace accountset
