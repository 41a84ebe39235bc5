// Price, profit and slow-moving reports: goods price information (10415),
// gross profit per bill (10416) and slow-moving and dead stock (10418).
#include <algorithm>
#include <map>

#include "accountset/src/procs.h"
#include "accountset/src/query.h"

namespace accountset::detail {

// ---- 10415: the price list of each branch

void Proc10415(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    f.CheckRange("BItemNumber", "EItemNumber", "商品编码");
    f.CheckRange("BBranchNumber", "EBranchNumber", "分店编码");
    Catalog c(db);
    // A branch's account set lists its own prices; the head office lists
    // every branch of the range.
    std::vector<int> branches;
    // The profile value is text, so atoi turns it into an id, and non-numeric text becomes 0. The
    // id is kept only when Place finds it. Otherwise the list stays empty and the report has its
    // columns but no rows. The branch range of the filter has no effect in this case.
    if (c.Profile("IC", "is_branch") == "1") {
        const int own = std::atoi(c.Profile("IC", "g_branch_id").c_str());
        if (c.Place(own)) branches.push_back(own);
    } else {
        branches = c.Branches(f.Str("BBranchNumber"), f.Str("EBranchNumber"));
    }
    // Each of these types becomes one extra price column, named by its id. The discount is a
    // multiplier on the retail price, not a percentage taken off.
    struct VipType { std::string id, name; double discount; };
    std::vector<VipType> types;
    Query vt(db, "SELECT Ftypeid, type_name, FDiscount FROM T_Pos_VipType WHERE Fsaleway = 0 ORDER BY Ftypeid");
    while (vt.Step()) types.push_back({std::to_string(vt.Int(0)), vt.Text(1), vt.Dbl(2)});
    // Prices are stored per shop, while the report works with stock ids, so the join translates
    // FBranchShopID into FStockID. If two shops share a stock and both price the same goods, the
    // row read last wins.
    std::map<std::pair<int, int>, std::pair<double, double>> branchPrice;   // (branch, goods) -> retail, vip
    Query bp(db, "SELECT sh.FStockID, p.FItemID, p.FRetailPrice, p.FVipPrice FROM t_ls_BranchPrice p "
                "JOIN t_ls_branchshop sh ON sh.FItemID = p.FBranchShopID");
    while (bp.Step()) branchPrice[{bp.Int(0), bp.Int(1)}] = {bp.Dbl(2), bp.Dbl(3)};

    std::vector<Table::Column> cols = {{"Fnumber", Kind::Text}, {"Fname", Kind::Text}, {"Fbarcode", Kind::Text},
        {"FunitNumber", Kind::Text}, {"FunitName", Kind::Text}, {"Fbranchno", Kind::Text}, {"Fbranchname", Kind::Text},
        {"FpurchPrice", Kind::Num}, {"FretailPrice", Kind::Num}, {"FvipPrice", Kind::Num}, {"FsalePrice", Kind::Num},
        {"FminsalePrice", Kind::Num}, {"FVIPsalePrice", Kind::Num}, {"FsalePrice1", Kind::Num},
        {"FsalePrice2", Kind::Num}, {"FsalePrice3", Kind::Num}, {"FsalePrice4", Kind::Num}, {"FsalePrice5", Kind::Num}};
    // The column name is the type id as text, and the same id must be used when the cell is set
    // below. These columns sit between the fixed prices and the two trailing ids.
    for (const VipType& v : types) cols.push_back({v.id, Kind::Num});
    cols.insert(cols.end(), {{"FItemID", Kind::Int}, {"FBranchID", Kind::Int}});
    Table t(std::move(cols));
    GoodsMatch match;
    match.fromNumber = f.Str("BItemNumber");
    match.toNumber = f.Str("EItemNumber");
    match.barcode = f.Str("BarCode");
    for (int id : c.AllGoods()) {
        const GoodsInfo& g = *c.Goods(id);
        if (!match.Matches(g)) continue;
        // One row is written per matching goods and branch, grouped by goods: 3 goods and 2
        // branches give 6 rows.
        for (int branch : branches) {
            // The pointer is dereferenced without a test, so the list may hold only ids that Place
            // can find. The single-branch case above tests this before adding its id.
            const PlaceInfo& b = *c.Place(branch);
            auto own = branchPrice.find({branch, id});
            // The general price is used only when the branch has no price row at all. A branch row
            // holding 0 still counts as its own price and is shown as 0.
            const double retail = own != branchPrice.end() ? own->second.first : g.rp;
            const double vip = own != branchPrice.end() ? own->second.second : g.vipPrice;
            size_t r = t.AddRow();
            t.Set(r, "Fnumber", g.number);
            t.Set(r, "Fname", g.name);
            t.Set(r, "Fbarcode", g.barcode);
            t.Set(r, "FunitNumber", g.unitNumber);
            t.Set(r, "FunitName", g.unitName);
            t.Set(r, "Fbranchno", b.number);
            t.Set(r, "Fbranchname", b.name);
            t.Set(r, "FpurchPrice", g.pp);
            t.Set(r, "FretailPrice", retail);
            t.Set(r, "FvipPrice", vip);
            t.Set(r, "FsalePrice", g.salePrice);
            t.Set(r, "FminsalePrice", g.minSalePrice);
            t.Set(r, "FVIPsalePrice", g.vipSalePrice);
            t.Set(r, "FsalePrice1", g.salePrice1);
            t.Set(r, "FsalePrice2", g.salePrice2);
            t.Set(r, "FsalePrice3", g.salePrice3);
            t.Set(r, "FsalePrice4", g.salePrice4);
            t.Set(r, "FsalePrice5", g.salePrice5);
            // The discount applies to the branch's retail price chosen above, not to the general
            // one: retail 20.00 with a discount of 0.95 gives 19.00.
            for (const VipType& v : types) t.Set(r, v.id, Round(retail * v.discount, 2));
            t.Set(r, "FItemID", g.id);
            t.Set(r, "FBranchID", b.id);
        }
    }
    results.push_back(std::move(t).ToResultSet());
}

// ---- 10416: wholesale bills and till tickets with their cost and profit

void Proc10416(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    f.CheckRange("BBranchNum", "EBranchNum", "分店编码");
    const QDate begin = f.Date("BDate", "起始日期"), end = f.Date("EDate", "截止日期");
    // Both dates are required here, unlike in 10418, which fills in missing ones. Validity is
    // tested before the order because comparing an invalid date says nothing useful.
    if (!begin.isValid() || !end.isValid()) throw BadFilter{"请输入起始日期和截止日期！"};
    if (begin > end) throw BadFilter{"起始日期不能晚于截止日期！"};
    // 0 reads both sources, 1 only the wholesale bills and 2 only the till tickets. Any other
    // value is rejected, so the two tests below always let at least one query run.
    const int include = f.Int("InCludeData", 0);
    if (include < 0 || include > 2) throw BadFilter{"单据范围不正确：" + f.Str("InCludeData")};
    const std::string billNo = f.Str("BillNo");
    const std::string bBranch = f.Str("BBranchNum"), eBranch = f.Str("EBranchNum");

    struct Bill { std::string branchNo, branchName, billNo, day; double sale = 0, cost = 0; int id = 0; };
    std::vector<Bill> bills;
    // Both queries share these bindings, so both must keep the same parameter names. The upper
    // bound is the start of the day after the end date and is compared with <, so a bill written
    // at 18:00 on the last day is still included.
    auto filters = [&](Query& s) {
        s.BindDate("@from", DayStart(begin)).BindDate("@until", DayStart(end.addDays(1)));
        s.Bind("@bb", bBranch).Bind("@eb", eBranch).Bind("@bill", billNo);
    };
    // An empty bound switches its half of the condition off, so one text serves open and closed
    // ranges. It relies on both queries giving t_Stock the alias br.
    const std::string branchCond = " AND (@bb = '' OR br.FNumber >= @bb) AND (@eb = '' OR br.FNumber <= @eb)";
    // Only the column holding the bill number differs between the sources, so it is passed in. An
    // empty @bill lets every bill through.
    auto billCond = [&](const char* no) { return " AND (@bill = '' OR " + db.Holds(no, "@bill") + ")"; };
    if (include != 2) {
        const std::string cond = billCond("b.FBillNo");
        // Grouping by FInterID keeps two bills with the same number apart. The reading loop
        // addresses columns by position, so the order of the select list must match it. The inner
        // joins leave out bills without entries or without a known branch.
        Query w(db, "SELECT br.FNumber, br.FName, b.FBillNo, " + db.Day("b.FDate") + ", b.FClassTypeID, SUM(e.FAmount), "
                   "SUM(e.FCostAmt), b.FInterID FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
                   "JOIN t_Stock br ON br.FItemID = b.FBranchID WHERE b.FClassTypeID IN (1030002, 1030003) "
                   "AND b.FDate >= @from AND b.FDate < @until" + branchCond + cond +
                   " GROUP BY b.FInterID, br.FNumber, br.FName, b.FBillNo, b.FDate, b.FClassTypeID");
        filters(w);
        while (w.Step()) {
            // Bills of class 1030003 count against the others, so sale and cost both change sign:
            // amounts of 500 and 300 become -500 and -300, a profit of -200.
            const double sign = w.Int(4) == 1030003 ? -1 : 1;
            bills.push_back({w.Text(0), w.Text(1), w.Text(2), w.Text(3), sign * w.Dbl(5), sign * w.Dbl(6), w.Int(7)});
        }
    }
    if (include != 1) {
        const std::string cond = billCond("s.FFlowNo");
        // The sale list holds single lines, so they are summed per flow number and branch. MIN
        // gives the ticket one day even if its lines carry different times. Amounts are taken with
        // the sign they are stored with, and the id stays 0 because no stock bill belongs to the
        // row.
        Query r(db, "SELECT br.FNumber, br.FName, s.FFlowNo, " + db.Day("MIN(s.FOperDate)") + ", SUM(s.FAmount), "
                   "SUM(s.FCostAmt) FROM t_POS_Salelist s JOIN t_ls_branchshop sh ON sh.FItemID = s.FBranchShopID "
                   "JOIN t_Stock br ON br.FItemID = sh.FStockID WHERE s.FOperDate >= @from AND s.FOperDate < @until" +
                   branchCond + cond + " GROUP BY s.FFlowNo, br.FNumber, br.FName");
        filters(r);
        while (r.Step()) bills.push_back({r.Text(0), r.Text(1), r.Text(2), r.Text(3), r.Dbl(4), r.Dbl(5), 0});
    }
    // The two queries were appended one after the other, so this sort is what mixes wholesale
    // bills and tickets by day, then branch, then number. The day is compared as text.
    std::sort(bills.begin(), bills.end(), [](const Bill& a, const Bill& b) {
        return std::tie(a.day, a.branchNo, a.billNo) < std::tie(b.day, b.branchNo, b.billNo);
    });
    Table t({{"FbranchNo", Kind::Text}, {"FbranchName", Kind::Text}, {"Fbillno", Kind::Text}, {"Fdate", Kind::Text},
             {"FsaleMoney", Kind::Num}, {"FCostAmt", Kind::Num}, {"FProfileAmt", Kind::Num},
             {"FProfitRate", Kind::Num}, {"FInterID", Kind::Int}, {"FSumSort", Kind::Int}});
    // The totals add up the unrounded amounts and are rounded once at the end. Three bills of
    // 0.004 each show 0.00, while the total shows 0.01.
    double sale = 0, cost = 0;
    for (const Bill& b : bills) {
        size_t r = t.AddRow();
        t.Set(r, "FbranchNo", b.branchNo);
        t.Set(r, "FbranchName", b.branchName);
        t.Set(r, "Fbillno", b.billNo);
        t.Set(r, "Fdate", b.day);
        t.Set(r, "FsaleMoney", Round(b.sale, 2));
        t.Set(r, "FCostAmt", Round(b.cost, 2));
        t.Set(r, "FProfileAmt", Round(b.sale - b.cost, 2));
        // The rate is profit as a percentage of the sale: sale 200 and cost 150 give 25. For a
        // negated bill both parts are negative, so -200 on -500 gives 40, a positive rate.
        t.Set(r, "FProfitRate", Round(Ratio(b.sale - b.cost, b.sale) * 100, 2));
        t.Set(r, "FInterID", b.id);
        t.Set(r, "FSumSort", 0);
        sale += b.sale;
        cost += b.cost;
    }
    // The total row is added even when no bill was found. FSumSort tells it apart from the bill
    // rows, which carry 0.
    size_t r = t.AddRow();
    t.Set(r, "FbranchNo", "合计");
    t.Set(r, "FsaleMoney", Round(sale, 2));
    t.Set(r, "FCostAmt", Round(cost, 2));
    t.Set(r, "FProfileAmt", Round(sale - cost, 2));
    // The overall rate comes from the totals and is not an average of the rows. Sales of 100 and
    // 300 with profits of 50 and 30 give 80 / 400, or 20, not the mean of 50 and 10.
    t.Set(r, "FProfitRate", Round(Ratio(sale - cost, sale) * 100, 2));
    t.Set(r, "FSumSort", 102);
    results.push_back(std::move(t).ToResultSet());
}

// ---- 10418: goods that sold too little, or had no business at all

void Proc10418(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    f.CheckRange("BItemNum", "EItemNum", "商品编码");
    f.CheckRange("BSupplyNum", "ESupplyNum", "供应商编码");
    const int dayCount = f.Int("DayCount", 30);
    // The day count later divides the period's sales, so zero must be stopped here.
    if (dayCount <= 0) throw BadFilter{"分析天数必须大于0！"};
    QDate begin = f.Date("BDate", "起始日期"), end = f.Date("EDate", "截止日期");
    // The end must be settled first, because a missing begin is counted back from it. The order
    // check comes after both defaults, so a begin date later than today with no end date is
    // rejected too.
    if (!end.isValid()) end = Today();
    if (!begin.isValid()) begin = end.addDays(-dayCount);
    if (begin > end) throw BadFilter{"起始日期不能晚于截止日期！"};
    // Type 1 lists goods that sold no more than the threshold. Any other value lists goods without
    // sales or purchases in the period, and the threshold is then ignored.
    const bool slow = f.Int("GoodsType", 1) == 1;
    const double threshold = f.Dbl("SaleCount", 1);
    const std::string from = DayStart(begin), until = DayStart(end.addDays(1));

    Catalog c(db);
    GoodsMatch match;
    match.fromNumber = f.Str("BItemNum");
    match.toNumber = f.Str("EItemNum");
    match.fromSupplier = f.Str("BSupplyNum");
    match.toSupplier = f.Str("ESupplyNum");
    match.brand = f.Str("BrandNum");

    // The figures start at zero and the last days empty. An empty day sorts before any real one,
    // so the first sale or purchase found is always accepted, and it later marks goods that had
    // none.
    struct Facts {
        double stockQty = 0, stockAmt = 0, saleQty = 0, saleAmt = 0, saleCost = 0, purQty = 0;
        std::string lastSaleDay, lastPurDay;
        double lastSaleQty = 0, lastSaleAmt = 0, lastSaleCost = 0, lastPurQty = 0, lastPurAmt = 0;
    };
    std::map<int, Facts> facts;
    // This sums the stock value of all goods, including those the filter leaves out, so FStockRate
    // is a share of the whole stock and not of the listed rows.
    double allStock = 0;
    Query st(db, "SELECT FItemID, SUM(FQty), SUM(FAmount) FROM t_cc_stock GROUP BY FItemID");
    while (st.Step()) {
        facts[st.Int(0)].stockQty = st.Dbl(1);
        facts[st.Int(0)].stockAmt = st.Dbl(2);
        allStock += st.Dbl(2);
    }
    // Sales of the tills and of wholesale, per goods and day.
    const std::string saleDay = db.Day("FOperDate"), billDay = db.Day("b.FDate");
    // There is no date condition because the last sale may lie before the period; the loop below
    // sorts the days out. UNION ALL is needed since a plain UNION would drop a wholesale row that
    // happens to equal a till row. The CASE turns class 1030003 negative.
    Query sales(db, "SELECT FItemID, " + saleDay + " AS d, SUM(FQty), SUM(FAmount), SUM(FCostAmt) "
                   "FROM t_POS_Salelist GROUP BY FItemID, " + saleDay +
                   " UNION ALL SELECT e.FItemID, " + billDay + ", "
                   "SUM(CASE WHEN b.FClassTypeID = 1030002 THEN e.FQty ELSE -e.FQty END), "
                   "SUM(CASE WHEN b.FClassTypeID = 1030002 THEN e.FAmount ELSE -e.FAmount END), "
                   "SUM(CASE WHEN b.FClassTypeID = 1030002 THEN e.FCostAmt ELSE -e.FCostAmt END) "
                   "FROM t_cc_stockbillentry e JOIN t_cc_stockbill b ON b.FInterID = e.FInterID "
                   "WHERE b.FClassTypeID IN (1030002, 1030003) GROUP BY e.FItemID, " + billDay);
    // Till and wholesale rows for the same goods and day are merged here: 3 sold at the till and 2
    // wholesale make 5 for that day. New entries start at zero.
    std::map<std::pair<int, std::string>, std::tuple<double, double, double>> byDay;
    while (sales.Step()) {
        auto& v = byDay[{sales.Int(0), sales.Text(1)}];
        std::get<0>(v) += sales.Dbl(2);
        std::get<1>(v) += sales.Dbl(3);
        std::get<2>(v) += sales.Dbl(4);
    }
    for (const auto& [key, v] : byDay) {
        Facts& x = facts[key.first];
        // The bounds are texts with a time part, so the day gets one as well before being compared
        // as text.
        const std::string day = key.second + " 00:00:00";
        if (day >= from && day < until) {
            x.saleQty += std::get<0>(v);
            x.saleAmt += std::get<1>(v);
            x.saleCost += std::get<2>(v);
        }
        // The map runs through each goods' days in ascending order, so the latest qualifying day
        // remains. It may lie before the period but not after its end. A day whose returns equal
        // or exceed its sales does not count as a sale day.
        if (day < until && std::get<0>(v) > 0 && key.second >= x.lastSaleDay) {
            x.lastSaleDay = key.second;
            x.lastSaleQty = std::get<0>(v);
            x.lastSaleAmt = std::get<1>(v);
            x.lastSaleCost = std::get<2>(v);
        }
    }
    // Purchases are read up to the end of the period but without a lower bound, so that the last
    // purchase can be older than the period.
    Query pur(db, "SELECT e.FItemID, " + billDay + ", SUM(e.FQty), SUM(e.FAmount) FROM t_cc_stockbillentry e "
                 "JOIN t_cc_stockbill b ON b.FInterID = e.FInterID WHERE b.FClassTypeID = 1020002 AND b.FDate < @until "
                 "GROUP BY e.FItemID, " + billDay);
    pur.BindDate("@until", until);
    while (pur.Step()) {
        Facts& x = facts[pur.Int(0)];
        const std::string day = pur.Text(1);
        // The query already applied the upper bound, so only the lower one is tested here.
        if (day + " 00:00:00" >= from) x.purQty += pur.Dbl(2);
        // The query has no ORDER BY, so this comparison is what finds the latest day.
        if (day >= x.lastPurDay) {
            x.lastPurDay = day;
            x.lastPurQty = pur.Dbl(2);
            x.lastPurAmt = pur.Dbl(3);
        }
    }
    Table t({{"FItemNum", Kind::Text}, {"FItemName", Kind::Text}, {"FModel", Kind::Text}, {"FAuxProp", Kind::Text},
             {"FBarCode", Kind::Text}, {"FUnitBase", Kind::Text}, {"FStockQty", Kind::Num},
             {"FStockAmount", Kind::Num}, {"FStockRate", Kind::Num}, {"FPeriodSaleQty", Kind::Num},
             {"FPeriodSaleAmount", Kind::Num}, {"FPeriodSaleRate", Kind::Num}, {"FTurnOverCount", Kind::Num},
             {"FRecentlySaleDay", Kind::Date}, {"FRecentlySaleQty", Kind::Num}, {"FRecentlySaleAmount", Kind::Num},
             {"FRecentlyRate", Kind::Num}, {"FRecentlyPurDay", Kind::Date}, {"FRecentlyPurQty", Kind::Num},
             {"FRecentlyPurAmount", Kind::Num}, {"FPurPrice", Kind::Num}, {"FSupplyName", Kind::Text},
             {"FStatus", Kind::Text}, {"FItemID", Kind::Int}, {"FSumSort", Kind::Int}});
    for (int id : c.AllGoods()) {
        const GoodsInfo& g = *c.Goods(id);
        if (!match.Matches(g)) continue;
        // Goods without any record get an entry of zeros here and are dropped by the stock test
        // that follows.
        const Facts& x = facts[id];
        if (x.stockQty == 0) continue;
        // With a threshold of 1, goods that sold 1 stay in the slow list and goods that sold 2 are
        // skipped.
        if (slow ? x.saleQty > threshold : (x.saleQty != 0 || x.purQty != 0)) continue;
        size_t r = t.AddRow();
        t.Set(r, "FItemNum", g.number);
        t.Set(r, "FItemName", g.name);
        t.Set(r, "FModel", g.model);
        t.Set(r, "FAuxProp", "");
        t.Set(r, "FBarCode", g.barcode);
        t.Set(r, "FUnitBase", g.unitName);
        t.Set(r, "FStockQty", Round(x.stockQty, 4));
        t.Set(r, "FStockAmount", Round(x.stockAmt, 2));
        t.Set(r, "FStockRate", Round(Ratio(x.stockAmt, allStock) * 100, 2));
        t.Set(r, "FPeriodSaleQty", Round(x.saleQty, 4));
        t.Set(r, "FPeriodSaleAmount", Round(x.saleAmt, 2));
        // Despite the column's name this is an amount, sales minus cost: 200 with a cost of 150
        // gives 50. FRecentlyRate below is built the same way.
        t.Set(r, "FPeriodSaleRate", Round(x.saleAmt - x.saleCost, 2));
        // This is the number of days the stock lasts at the current pace: 60 in stock and 15 sold
        // over 30 days is 0.5 a day, so 120. Without positive net sales the cell stays unset,
        // which also avoids dividing by zero.
        if (x.saleQty > 0) t.Set(r, "FTurnOverCount", Round(x.stockQty / (x.saleQty / dayCount), 1));
        if (!x.lastSaleDay.empty()) {
            t.Set(r, "FRecentlySaleDay", DateValue(ParseDay(x.lastSaleDay)));
            t.Set(r, "FRecentlySaleQty", Round(x.lastSaleQty, 4));
            t.Set(r, "FRecentlySaleAmount", Round(x.lastSaleAmt, 2));
            t.Set(r, "FRecentlyRate", Round(x.lastSaleAmt - x.lastSaleCost, 2));
        }
        if (!x.lastPurDay.empty()) {
            t.Set(r, "FRecentlyPurDay", DateValue(ParseDay(x.lastPurDay)));
            t.Set(r, "FRecentlyPurQty", Round(x.lastPurQty, 4));
            t.Set(r, "FRecentlyPurAmount", Round(x.lastPurAmt, 2));
        }
        // The price comes from the goods record, not from the last purchase found above.
        t.Set(r, "FPurPrice", g.pp);
        t.Set(r, "FSupplyName", g.supplierName);
        t.Set(r, "FStatus", SaleFlagName(g.saleFlag));
        t.Set(r, "FItemID", g.id);
        t.Set(r, "FSumSort", 0);
    }
    results.push_back(std::move(t).ToResultSet());
}

}  // namespace accountset::detail
