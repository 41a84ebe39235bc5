// QELMRetailRpt.GLData: the rows of the retail reports, one query per
// report id over the account set's till, transfer and base-data tables.
#include <string>
#include <vector>

#include "outside/reportdata/reportdata.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"

namespace reportdata {
namespace {

// ---------------------------------------------------------------- 10818
// Collections by branch and day: top-ups at the back office, the till
// payments, one column per pay way of the day sums ("Col" and its code) and
// their total.
void Query10818(Query& q) {
    // The pay ways of the range, as the report reads them for its columns.
    const ReportQuery self{q.RptID(), nullptr};
    Query ways(q.Db(), q.Filter(), 0, self, q.Source());
    ways.Sql("SELECT DISTINCT a.FPayWay FROM t_pos_casherdaysum a WHERE 1 = 1");
    ways.AndDates("a.FOperDate", "BDate", "EDate").AndRange("a.FBranchNo", "BBranchNum", "EBranchNum");
    ways.Sql(" ORDER BY a.FPayWay");
    std::vector<std::string> codes;
    for (com::Ptr<ado::Recordset> rs = ways.Open(); !rs->Eof(); rs->MoveNext()) codes.push_back(rs->Value(0).Str());

    q.Sql("SELECT bs.FNumber AS FBranchShop, bs.FName AS FBranchName, d.FDay AS FOperDate, "
          "ISNULL((SELECT SUM(l.FAmount) FROM t_Vip_CardLog l WHERE l.FType = 1 AND l.FBranchShopID = d.FBranchShopID "
          "AND CONVERT(varchar(10), l.FDate, 120) = d.FDay), 0) AS FHtczAmt, "
          "ISNULL((SELECT SUM(p.FAmount) FROM t_POS_Paylist p WHERE p.FBranchShopID = d.FBranchShopID "
          "AND CONVERT(varchar(10), p.FOperDate, 120) = d.FDay), 0) AS FSaleAmt, ");
    for (const std::string& code : codes) {
        q.Sql("SUM(CASE WHEN d.FPayWay = ").Bind(code).Sql(" THEN d.FAmount ELSE 0 END) AS ");
        q.Sql(ado::QuoteName("Col" + code)).Sql(", ");
    }
    q.Sql("SUM(d.FAmount) AS FRmbTotal, 0 AS FSumSort FROM (SELECT CONVERT(varchar(10), a.FOperDate, 120) AS FDay, "
          "a.FBranchShopID, a.FPayWay, a.FAmount FROM t_pos_casherdaysum a WHERE 1 = 1");
    q.AndDates("a.FOperDate", "BDate", "EDate").AndRange("a.FBranchNo", "BBranchNum", "EBranchNum");
    q.Sql(") d INNER JOIN t_ls_branchshop bs ON bs.FItemID = d.FBranchShopID "
          "GROUP BY bs.FNumber, bs.FName, d.FDay, d.FBranchShopID ORDER BY bs.FNumber, d.FDay");
}

const ReportQuery kRetail[] = {
    {10818, Query10818},
};

}  // namespace

const Area kRetailArea{"QELMRetailRpt.GLData", kRetail};

}  // namespace reportdata

QEL_COMPONENT("QELMRetailRpt", {"GLData", reportdata::CreateServer<reportdata::kRetailArea>})
