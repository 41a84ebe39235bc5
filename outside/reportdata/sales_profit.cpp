// QELMSaleRpt.GLData, gross profit (10303) and ranking (10304): the sale
// lines of wholesale bills (returns negative) and of the tills, each with its
// cost, tax, branch, goods, customer and salesperson, summed by the chosen
// breakdown. Till lines carry no tax and no customer.
#include <chrono>
#include <string>

#include "outside/reportdata/reportdata.h"
#include "outside/reportdata/sales_parts.h"
#include "platform/ado/ado.h"

namespace reportdata {
namespace {

// What a breakdown needs of a sale line beside its goods: the auxiliary
// property, branch, customer and salesperson.
struct LineKeys {
    bool aux = false, branch = false, cust = false, emp = false;
};

// The sale lines of the range, from wholesale bills (source 1) and tills
// (source 2) as "include" asks (0 both), summed per goods and the keys the
// breakdown and the ranges need (a key not needed is 0): the sums of a group
// are the sums of its lines, and each line's tax is its own, an amount to the
// cent as the line's amount is. The sums are decimals at their amounts' and
// quantities' scales, exact as the account set holds them.
void SummedLines(Query& q, int32_t include, const LineKeys& k) {
    auto key = [&](bool needed, const char* column, const char* name) { q.Column(needed, column, name, "0"); };
    auto groupBy = [&](const char* line, const char* branch, const char* cust, const char* emp) {
        q.Sql(" GROUP BY ").Sql(line).Sql(".FItemID");
        if (k.aux) q.Sql(", ").Sql(line).Sql(".FAuxPropID");
        if (k.branch) q.Sql(", ").Sql(branch);
        if (k.cust && cust) q.Sql(", ").Sql(cust);
        if (k.emp) q.Sql(", ").Sql(emp);
    };
    if (include != 2) {
        const char* sign = "(CASE WHEN b.FClassTypeID = 1030003 THEN -1 ELSE 1 END)";
        q.Sql("SELECT 1 AS FSource, e.FItemID, ");
        key(k.aux, "e.FAuxPropID", "FAuxPropID");
        key(k.branch, "b.FBranchID", "FBranchKey");
        key(k.cust, "b.FCustID", "FCustID");
        key(k.emp, "b.FEmpID", "FEmpKey");
        q.Sql("SUM(").Sql(sign).Sql(" * e.FQty) AS FQty, SUM(").Sql(sign).Sql(" * e.FAmount) AS FInTaxAmt, SUM(")
            .Sql(sign).Sql(" * ").Sql(kLineTax).Sql(") AS FTaxAmt, SUM(").Sql(sign)
            .Sql(" * e.FCostAmt) AS FCostAmt FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID"
                 " WHERE b.FClassTypeID IN (1030002, 1030003)");
        q.AndDates("b.FDate", "BDate", "EDate");
        groupBy("e", "b.FBranchID", "b.FCustID", "b.FEmpID");
    }
    if (include != 1) {
        if (include != 2) q.Sql(" UNION ALL ");
        q.Sql("SELECT 2 AS FSource, s.FItemID, ");
        key(k.aux, "s.FAuxPropID", "FAuxPropID");
        key(k.branch, "s.FBranchShopID", "FBranchKey");
        q.Sql("0 AS FCustID, ");
        key(k.emp, "s.FSalesmanID", "FEmpKey");
        q.Sql("SUM(s.FQty) AS FQty, SUM(s.FAmount) AS FInTaxAmt, CAST(0 AS decimal(18,2)) AS FTaxAmt, "
              "SUM(s.FCostAmt) AS FCostAmt FROM t_POS_Salelist s WHERE 1 = 1");
        q.AndDates("s.FOperDate", "BDate", "EDate");
        groupBy("s", "s.FBranchShopID", nullptr, "s.FSalesmanID");
    }
}

// The summed lines with their goods, branch, customer and salesperson (a
// wholesale line's branch is a warehouse, a till line's a shop with its
// warehouse; a till line has no customer), with the form's ranges, as a
// derived table "x". levelChars: the code characters of the goods' category
// level named in FLevelName; 0 when the breakdown names no level (FLevelName
// is then blank, and no line looks its level up).
void FilteredLines(Query& q, int32_t include, int32_t levelChars, const SalesKeys& r, LineKeys k) {
    k.branch = k.branch || q.Has("BBranchNum") || q.Has("EBranchNum");
    k.cust = k.cust || q.Has(r.bCust) || q.Has(r.eCust) || (r.bCustType && (q.Has(r.bCustType) || q.Has(r.eCustType)));
    k.emp = k.emp || (r.bEmp && (q.Has(r.bEmp) || q.Has(r.eEmp)));
    q.Sql("(SELECT a.FSource, ISNULL(st.FNumber, '') AS FBranchNum, ISNULL(st.FName, '') AS FStock, "
          "i.FNumber AS FItemNum, i.FName AS FItemName, ISNULL(i.FModel, '') AS FModel, "
          "ISNULL(ax.FName, '') AS FAuxPropName, ISNULL(br.FNumber, '') AS FBrandNum, ISNULL(br.FName, '') AS FBrandName, "
          "ISNULL(u.FName, '') AS FUnitName, ISNULL(sup.FNumber, '') AS FSupNO, ISNULL(sup.FName, '') AS FSupName, ");
    if (levelChars > 0)
        q.Sql("ISNULL((SELECT cc.FName FROM t_icItem_cls cc WHERE cc.FNumber = LEFT(c.FNumber, ").Bind(levelChars)
            .Sql(")), ISNULL(c.FName, ''))");
    else
        q.Sql("CAST('' AS varchar(80))");
    q.Sql(" AS FLevelName, ISNULL(o.FNumber, '') AS FCustNum, ISNULL(o.FName, '') AS FCustName, "
             "ISNULL(ct.FNumber, '') AS FCustTypeNum, ISNULL(CASE WHEN a.FSource = 1 THEN emp.FNumber ELSE sm.FNumber END, '') "
             "AS FEmpNum, ISNULL(CASE WHEN a.FSource = 1 THEN emp.FName ELSE sm.FName END, '') AS FEmpName, "
             "a.FQty, a.FInTaxAmt, a.FTaxAmt, a.FCostAmt FROM (");
    SummedLines(q, include, k);
    q.Sql(") a JOIN t_ICItem i ON i.FItemID = a.FItemID LEFT JOIN t_icItem_cls c ON c.FItemID = i.FParentID"
          " LEFT JOIN t_AuxItem ax ON ax.FItemID = a.FAuxPropID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID"
          " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID LEFT JOIN t_Supplier sup ON sup.FItemID = i.FSupplyID"
          " LEFT JOIN t_ls_branchshop bs ON a.FSource = 2 AND bs.FItemID = a.FBranchKey"
          " LEFT JOIN t_Stock st ON st.FItemID = CASE WHEN a.FSource = 1 THEN a.FBranchKey ELSE bs.FStockID END"
          " LEFT JOIN t_Organization o ON a.FSource = 1 AND o.FItemID = a.FCustID"
          " LEFT JOIN t_Item ct ON ct.FItemID = o.FParentID AND ct.FItemClassID = 19"
          " LEFT JOIN t_Item emp ON a.FSource = 1 AND emp.FItemID = a.FEmpKey"
          " LEFT JOIN t_ls_salesman sm ON a.FSource = 2 AND sm.FItemID = a.FEmpKey WHERE 1 = 1");
    q.AndRange("i.FNumber", r.bItem, r.eItem).AndRange("ISNULL(sup.FNumber, '')", r.bSup, r.eSup);
    q.AndRange("ISNULL(o.FNumber, '')", r.bCust, r.eCust).AndRange("ISNULL(st.FNumber, '')", "BBranchNum", "EBranchNum");
    if (r.bCustType) q.AndRange("ISNULL(ct.FNumber, '')", r.bCustType, r.eCustType);
    if (r.bEmp)
        q.AndRange("ISNULL(CASE WHEN a.FSource = 1 THEN emp.FNumber ELSE sm.FNumber END, '')", r.bEmp, r.eEmp);
    q.Sql(") x");
}

// The figures of a group from its sums "g": net sales = amount less tax.
constexpr const char* kProfit = "g.FInTaxAmt - g.FTaxAmt - g.FCostAmt";
constexpr const char* kNet = "(g.FInTaxAmt - g.FTaxAmt)";

const SalesKeys k10303Keys{"BItem", "EItem", "BSup", "ESup", "BCust", "ECust"};
const SalesKeys k10304Keys{"BItemNum", "EItemNum", "BSupNum", "ESupNum", "BCustNum", "ECustNum",
                           "BCustTypeNum", "ECustTypeNum", "BEmpNum", "EEmpNum"};

// Whether column ("x.FName") is one of the grouped fields ("x.FA, x.FB").
bool Grouped(const std::string& group, const std::string& column) {
    return group.find(column + ",") != std::string::npos ||
           (group.size() >= column.size() && group.compare(group.size() - column.size(), column.size(), column) == 0);
}

// The number of days of the range (1 when a date is missing).
int32_t DayCount(Query& q) {
    const std::string b = q.Date("BDate", false), e = q.Date("EDate", false);
    if (b.size() < 10 || e.size() < 10) return 1;
    auto dayNumber = [](const std::string& t) {
        const std::chrono::year_month_day ymd{std::chrono::year{std::stoi(t.substr(0, 4))},
                                              std::chrono::month{unsigned(std::stoi(t.substr(5, 2)))},
                                              std::chrono::day{unsigned(std::stoi(t.substr(8, 2)))}};
        return std::chrono::sys_days(ymd).time_since_epoch().count();
    };
    const auto n = dayNumber(e) - dayNumber(b) + 1;
    return n > 0 ? int32_t(n) : 1;
}

}  // namespace

// ---------------------------------------------------------------- 10303
void Query10303(Query& q) {
    const int32_t base = q.Number("LevelBase", 1);
    const int32_t level = q.Number("DisLevel", 1);
    std::string group = "x.FStock";
    switch (base) {
        case 0: group += ", x.FLevelName"; [[fallthrough]];
        case 1: group += ", x.FItemNum, x.FItemName, x.FModel, x.FAuxPropName, x.FBrandName, x.FUnitName"; break;
        case 2: group += ", x.FCustName"; break;
        case 3: group += ", x.FBrandNum, x.FBrandName"; break;
        case 4: group += ", x.FCustName, x.FItemNum, x.FItemName, x.FModel, x.FAuxPropName, x.FBrandName, x.FUnitName"; break;
        case 5: group += ", x.FSupNO, x.FSupName"; break;
        default: break;
    }
    // A field outside the breakdown is blank. A group's sums are worked out
    // once, in "g", and its figures from them.
    auto field = [&](const char* column, const char* name) {
        return Grouped(group, std::string("x.") + column) ? "g." + std::string(column) + " AS " + name
                                                          : std::string("'' AS ") + name;
    };
    q.Sql("SELECT g.FStock");
    for (const char* f : {"FLevelName", "FCustName", "FModel", "FAuxPropName", "FBrandName", "FUnitName", "FBrandNum",
                          "FSupNO", "FSupName"})
        q.Sql(", ").Sql(field(f, f));
    q.Sql(", ").Sql(field("FItemNum", "FNumber")).Sql(", ").Sql(field("FItemName", "FName"));
    q.Sql(", g.FQty, CASE WHEN g.FQty <> 0 THEN ROUND(g.FInTaxAmt / g.FQty, 4) ELSE 0 END AS FPrice, g.FInTaxAmt, "
          "CASE WHEN g.FQty <> 0 THEN ROUND(g.FCostAmt / g.FQty, 4) ELSE 0 END AS FCostPrice, g.FCostAmt, ")
        .Sql(kProfit).Sql(" AS FProfitAmt, CASE WHEN ").Sql(kNet).Sql(" <> 0 THEN ROUND((").Sql(kProfit)
        .Sql(") * 100 / ").Sql(kNet).Sql(", 2) ELSE 0 END AS FProfitRate, CASE WHEN ").Sql(kNet)
        .Sql(" <> 0 THEN ROUND(g.FTaxAmt * 100 / ").Sql(kNet)
        .Sql(", 2) ELSE 0 END AS FSaleTaxRate, g.FTaxAmt AS FSaleTaxAmt FROM (SELECT ").Sql(group)
        .Sql(", SUM(x.FQty) AS FQty, SUM(x.FInTaxAmt) AS FInTaxAmt, SUM(x.FTaxAmt) AS FTaxAmt, "
             "SUM(x.FCostAmt) AS FCostAmt FROM ");
    LineKeys keys;
    keys.branch = true;
    keys.aux = base == 0 || base == 1 || base == 4;
    keys.cust = base == 2 || base == 4;
    FilteredLines(q, q.Number("InCludeData"), base == 0 ? 2 * level : 0, k10303Keys, keys);
    std::string order = group;
    for (size_t at = 0; (at = order.find("x.", at)) != std::string::npos; at += 2) order[at] = 'g';
    q.Sql(" GROUP BY ").Sql(group).Sql(") g ORDER BY ").Sql(order);
}

// ---------------------------------------------------------------- 10304
void Query10304(Query& q) {
    const int32_t rank = q.Number("Rank");
    const int32_t level = q.Number("Level", 1);
    // The subject's fields by rank; the last one carries "合计" on the total row.
    struct Subject {
        const char* fields;   // grouped fields of x
        const char* total;    // the field that names the total row
    };
    static const Subject kSubjects[] = {
        {"x.FItemNum, x.FItemName, x.FSupName, x.FBrandName, x.FModel, x.FAuxPropName, x.FUnitName", "FItemName"},
        {"x.FLevelName, x.FItemNum, x.FItemName, x.FSupName, x.FBrandName, x.FModel, x.FAuxPropName, x.FUnitName",
         "FItemName"},
        {"x.FSupNO, x.FSupName", "FSupName"},
        {"x.FBrandNum, x.FBrandName", "FBrandName"},
        {"x.FCustNum, x.FCustName", "FCustName"},
        {"x.FEmpNum, x.FEmpName", "FEmpName"},
        {"x.FEmpNum, x.FEmpName, x.FCustNum, x.FCustName", "FEmpName"},
        {"x.FEmpNum, x.FEmpName", "FEmpName"},
        {"x.FBranchNum, x.FStock", "FStockName"},
    };
    const Subject* subject = rank >= 0 && rank <= 8 ? &kSubjects[rank] : nullptr;
    const std::string grouped = subject ? subject->fields : "";
    // Customers and salespersons are wholesale only; shop assistants till only.
    int32_t include = q.Number("Source");
    if (rank >= 4 && rank <= 6) include = 1;
    if (rank == 7) include = 2;
    if (include < 0 || include > 2) include = 0;
    // The day count is a whole number written out: the averages stay decimals.
    const std::string dayCount = std::to_string(DayCount(q));

    // The summed lines are read three times: for the shares' totals, the
    // groups and the total row.
    LineKeys keys;
    keys.aux = rank == 0 || rank == 1;
    keys.cust = rank == 4 || rank == 6;
    keys.emp = rank >= 5 && rank <= 7;
    keys.branch = rank == 8;
    const std::string lines = "#rd10304";
    q.TempTable(lines, [&](Query& t) {
        t.Sql("SELECT x.* INTO " + lines + " FROM ");
        FilteredLines(t, include, rank == 1 ? 2 * level : 0, k10304Keys, keys);
    });
    const std::string all = "(SELECT ISNULL(SUM(FQty), 0) AS FAllQty, ISNULL(SUM(FInTaxAmt), 0) AS FAllAmt FROM " +
                            lines + ")";

    struct Out {
        const char* name;
        const char* expr;
    };
    static const Out kText[] = {
        {"FItemNum", "x.FItemNum"},     {"FItemName", "x.FItemName"},     {"FSupName", "x.FSupName"},
        {"FBrandName", "x.FBrandName"}, {"FModel", "x.FModel"},           {"FAuxProp", "x.FAuxPropName"},
        {"FUnit", "x.FUnitName"},       {"FItemTypeName", "x.FLevelName"}, {"FBrandNum", "x.FBrandNum"},
        {"FCustNum", "x.FCustNum"},     {"FCustName", "x.FCustName"},     {"FEmpNum", "x.FEmpNum"},
        {"FEmpName", "x.FEmpName"},     {"FStockNum", "x.FBranchNum"},    {"FStockName", "x.FStock"},
    };
    // One part of the result: the groups (total false) or the total row. A
    // group's sums are worked out once, in "g", and its figures from them.
    auto part = [&](bool total) {
        q.Sql("SELECT ").Sql(total ? "1" : "0").Sql(" AS FTotalRow");
        for (const Out& o : kText) {
            // (A grouped field is read from g: its name past "x.".)
            if (!total && Grouped(grouped, o.expr)) q.Sql(", g.").Sql(o.expr + 2).Sql(" AS ").Sql(o.name);
            else if (total && subject && std::string(subject->total) == o.name) q.Sql(", '合计' AS ").Sql(o.name);
            else q.Sql(", '' AS ").Sql(o.name);
        }
        // Shares and the margin are fractions (0.0757 for 7.57%): the viewer
        // shows their columns as percentages. They are floating-point ratios
        // of the exact sums, not cut to a decimal's places, so the groups'
        // shares add up to the whole.
        q.Sql(", g.FQty, CASE WHEN t.FAllQty <> 0 THEN CAST(g.FQty AS float) / t.FAllQty ELSE 0 END AS FQtyRate, "
              "CASE WHEN g.FQty <> 0 THEN ROUND(g.FInTaxAmt / g.FQty, 4) ELSE 0 END AS FAvgPrice, g.FInTaxAmt AS FAmount, "
              "CASE WHEN t.FAllAmt <> 0 THEN CAST(g.FInTaxAmt AS float) / t.FAllAmt ELSE 0 END AS FAmountRate, ")
            .Sql(kProfit).Sql(" AS FGrossProfit, CASE WHEN ").Sql(kNet).Sql(" <> 0 THEN CAST(").Sql(kProfit)
            .Sql(" AS float) / ").Sql(kNet).Sql(" ELSE 0 END AS FProfitRate, ")
            .Sql(dayCount).Sql(" AS FDayCount, ROUND(g.FQty / ").Sql(dayCount)
            .Sql(", 4) AS FAvgVolume, ROUND(g.FInTaxAmt / ").Sql(dayCount).Sql(", 2) AS FAvgAmount FROM (SELECT ");
        if (!total && !grouped.empty()) q.Sql(grouped).Sql(", ");
        q.Sql("SUM(x.FQty) AS FQty, SUM(x.FInTaxAmt) AS FInTaxAmt, SUM(x.FTaxAmt) AS FTaxAmt, SUM(x.FCostAmt) AS FCostAmt "
              "FROM ").Sql(lines).Sql(" x");
        if (!total && !grouped.empty()) q.Sql(" GROUP BY ").Sql(grouped);
        q.Sql(") g CROSS JOIN ").Sql(all).Sql(" t");
    };
    q.Sql("SELECT * FROM (");
    part(false);
    q.Sql(" UNION ALL ");
    part(true);
    q.Sql(") r ORDER BY r.FTotalRow, r.FAmount DESC");
}

}  // namespace reportdata
