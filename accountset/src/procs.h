#pragma once
// What the account set's report procedures share: the filter parsed from
// ParaString, the result table they fill, the goods, branch and warehouse
// facts they join, and the conditions that every stock report applies.
#include "accountset/src/query.h"

#include <QDate>
#include <QDateTime>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/tsql/tsql.h"
#include "platform/vb/variant.h"

namespace accountset::detail {

// A filter that the procedure refuses; its text goes back in ReturnMsg.
struct BadFilter {
    std::string message;
};

// The report filter as ParaString carries it: "$key$value|" per entry, keys
// found without regard to case.
class Filter {
public:
    static Filter Parse(std::string_view paraString);
    bool Has(std::string_view key) const;
    std::string Str(std::string_view key, std::string_view def = "") const;   // trimmed
    int Int(std::string_view key, int def = 0) const;     // leading number; def when missing or not a number
    double Dbl(std::string_view key, double def = 0) const;
    // A date key: invalid when missing; BadFilter when present but not a date.
    QDate Date(std::string_view key, const char* caption) const;
    // Refuses a range whose begin lies after its end (both given).
    void CheckRange(std::string_view beginKey, std::string_view endKey, const char* caption) const;

private:
    std::map<std::string, std::string> values_;   // lower-case key -> value
};

// Parses "YYYY-MM-DD" (also with "/" and a time after it).
QDate ParseDay(std::string_view text);
// "YYYY-MM-DD 00:00:00", the form in which the account set stores dates.
std::string DayStart(const QDate& d);
vb::Variant DateValue(const QDate& d);

// The table that a procedure returns.
enum class Kind { Text, Int, Num, Date };
class Table {
public:
    struct Column { std::string name; Kind kind; };
    explicit Table(std::vector<Column> columns);
    // Appends an empty row (Null in every column) and returns its index.
    size_t AddRow();
    void Set(size_t row, std::string_view column, const vb::Variant& value) { rows_.Set(row, Index(column), value); }
    // By the column's place, for rows set in bulk.
    void Set(size_t row, size_t column, const vb::Variant& value) { rows_.Set(row, column, value); }
    vb::Variant Get(size_t row, std::string_view column) const { return rows_.Get(row, Index(column)); }
    bool Has(std::string_view column) const;
    size_t Index(std::string_view column) const;   // raises std::logic_error for an unknown column
    size_t Rows() const { return rows_.size(); }
    ado::tsql::ResultSet ToResultSet() &&;
private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    std::vector<Column> columns_;
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> index_;   // by lower-case name
    ado::tsql::Rows rows_;
};

double Round(double v, int digits);
// Quotient or 0 when the divisor is 0.
double Ratio(double a, double b);
std::string SaleFlagName(int flag);

// Goods facts, by item id.
struct GoodsInfo {
    int id = 0;
    std::string number, name, model, barcode, unitNumber, unitName, secUnitName, classNumber;
    double coef = 1, pp = 0, rp = 0, vipPrice = 0, salePrice = 0, minSalePrice = 0, vipSalePrice = 0;
    double salePrice1 = 0, salePrice2 = 0, salePrice3 = 0, salePrice4 = 0, salePrice5 = 0, low = 0, high = 0;
    int supplierId = 0, brandId = 0, saleFlag = 0, shelf = 0;
    std::string saleWay, supplierNumber, supplierName, brandNumber, brandName;
    std::vector<std::string> barcodes;   // the main one and the further ones
};

struct PlaceInfo {
    int id = 0, branchId = 0, type = 0;
    std::string number, name;
};

// The base data a report procedure reads, loaded once per call.
class Catalog {
public:
    // Whether the goods' sale prices are read: a procedure that shows none
    // leaves them out (they read as 0), as they are a third of each goods row.
    enum class Prices { Read, Skipped };
    explicit Catalog(const Source& db, Prices prices = Prices::Read);
    const GoodsInfo* Goods(int id) const;
    const PlaceInfo* Place(int id) const;         // branches and warehouses (t_Stock)
    std::string AuxName(int id) const;
    // The name of the goods class whose number is the first 2*level
    // characters of the goods' class number (the deepest when shorter).
    std::string ClassName(const GoodsInfo& g, int level) const;
    std::string ClassKey(const GoodsInfo& g, int level) const;
    std::string Profile(const char* category, const char* key) const;
    // Branches (t_Stock rows with FParentID 0) whose numbers lie in the range.
    std::vector<int> Branches(const std::string& from, const std::string& to) const;
    // Warehouses of the given branches whose numbers lie in the range.
    std::vector<int> Warehouses(const std::vector<int>& branches, const std::string& from, const std::string& to) const;
    // Every goods id, in goods number order.
    const std::vector<int>& AllGoods() const { return goodsOrder_; }
private:
    std::unordered_map<int, GoodsInfo> goods_;
    std::vector<int> goodsOrder_;
    std::unordered_map<int, PlaceInfo> places_;
    std::vector<int> placeOrder_;
    std::unordered_map<int, std::string> aux_;
    std::map<std::string, std::string> classes_;   // number -> name
    std::map<std::string, std::string> profile_;
};

// The goods conditions of the stock filters, applied to the goods facts.
struct GoodsMatch {
    std::string fromNumber, toNumber, supplier, brand, nameLike, barcode;
    std::string fromSupplier, toSupplier;
    bool showRetired = true;
    bool Matches(const GoodsInfo& g) const;
};

// "IN (1,2,3)" for ids (0 alone when empty, so that nothing matches).
std::string IdList(const std::vector<int>& ids);

// A procedure appends its result set or raises BadFilter.
using ReportProc = void (*)(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results);

// The procedures, by report id.
void Proc302(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc303(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc304(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc305(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc10412(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc10413(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc10415(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc10416(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc10418(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc10419(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc10420(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);
void Proc10421(const Source&, const Filter&, std::vector<ado::tsql::ResultSet>&);

// Today's date and the moment as the procedures and the demo data see them:
// the runtime's clock (Date, Now), not the system's own.
QDate Today();
QDateTime Now();

}  // namespace accountset::detail
