/*
 * Gathers what the report components share: a search by report id, a late-bound read of a record
 * set field, a forgiving truth test and the stock drill-down's filter. The drill-down writes its
 * keys into a dictionary that the caller supplies and returns nothing.
 */
#include "report_framework/component.h"

#include "platform/vb/error.h"

namespace rpt {

using com::Variant;

const ReportEntry* ComponentSpec::Find(int32_t rptID) const {
    for (const ReportEntry& e : reports)
        if (e.rptID == rptID) return &e;
    return nullptr;
}

Variant FieldValue(const Variant& rs, std::string_view name) {
    return com::Get(com::Get(rs, "Fields", std::string(name)), "Value");
}

bool IsTrue(const Variant& v) {
    if (v.IsEmpty() || v.IsNull()) return false;
    try {
        return v.ToBool();
    } catch (const vb::Error&) {
        return false;
    }
}

void StockDetailFilter(const Variant& rs, const DictPtr& filter, const DictPtr& property, const Variant& detailRptID,
                       const DictPtr& detail) {
    (void)property;
    if (vb::Compare(detailRptID, Variant(10413)) != 0) return;
    detail->Set("BDate", filter->Item("BDate"));
    detail->Set("EDate", filter->Item("EDate"));
    const Variant number = FieldValue(rs, "FNumber");
    detail->Set("BItemNumber", number);
    detail->Set("EItemNumber", number);
    for (const char* key : {"BStock", "EStock", "BarCode", "UnDisZeroBal", "UnDisZeroAmt", "UnIncludeIO"})
        detail->Set(key, filter->Item(key));
    detail->Set("FromSummary", Variant::Integer(1));
    detail->Set("FItemID", FieldValue(rs, "FItemID"));
    const Variant branch = FieldValue(rs, "FBranchID");
    // A Null or 0 branch writes no FBranchID key, whereas FBranchShopID below is written either
    // way, as 0 when the run's filter has no BranchID.
    if (!branch.IsNull() && vb::Compare(branch, Variant(0)) != 0) detail->Set("FBranchID", branch);
    detail->Set("FBranchShopID", filter->GetValue("BranchID", 0));
}

}  // namespace rpt
