#pragma once
// The frame of the purchase reports: the sales report frame asking the
// purchase price right (object type 21) and the purchase data server, the
// payables' "ByLevel" summary, and the purchase filter forms with the
// look-up kinds they share.
#include <cstdint>

#include "reports/sales/salesframe.h"

namespace purchaserpt {

using namespace rpt::defs;

// The data server of the purchase reports.
inline constexpr const char* kPurchaseDataServer = "QELMPurchaseRpt.GLData";
// The object type of the purchase price rights.
inline constexpr int32_t kPurchaseRight = 21;

// The payables' summary switch: "ByLevel" taken as a truth value.
bool ByLevel(Run& run);

// A purchase report: a sales report definition. With byLevel a "ByLevel" of
// 1 sets RptProperty 6; another non-zero value gives the summary columns
// with RptProperty 1.
class PurchaseReport : public salesrpt::SalesReport {
public:
    explicit PurchaseReport(const salesrpt::SalesReportDef& def, bool byLevel = false)
        : SalesReport(def), byLevel_(byLevel) {}
    com::Variant SetRptProperty(rpt::DictPtr& m_Property) override;

private:
    bool byLevel_;
};

// The look-up kinds of the purchase forms' condition boxes.
enum class Lookup { None, Item, Supplier, Employee, Warehouse, Branch };
struct LookupKind {
    int32_t itemClass;
    const char* condition;
};
inline constexpr LookupKind kLookupKinds[] = {
    {0, nullptr}, {4, nullptr}, {8, nullptr}, {3, nullptr}, {5, " x2.FParentID>0 "}, {46, " x2.FParentID=0"},
};

// A row of a purchase form's condition frame by its look-up kind; Lookup::None
// has no look-up button.
constexpr rpt::ItemRow Row(const char* caption, int label, int box0, int box1, Lookup kind,
                                 bool branch = false, int line = -1, const char* note = nullptr,
                                 bool dash = false) {
    const LookupKind& k = kLookupKinds[int(kind)];
    return rpt::ItemRow{caption, label, {box0, box1}, kind != Lookup::None, k.itemClass, k.condition,
                              note, branch, line, dash};
}

// A purchase filter form: the sales form frame; check options whose default
// is 1 open ticked; at a branch a supplier look-up is limited to the
// suppliers settled by the branch (" FSettleBranch=<branch id>") unless the
// form asks all suppliers.
class PurchaseFilterForm : public salesrpt::SalesFilterForm {
public:
    PurchaseFilterForm(const rpt::FilterFormDef& def, bool supplierAtBranch = true)
        : SalesFilterForm(def), supplierAtBranch_(supplierAtBranch) {}

protected:
    void LoadLists() override;
    void GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) override;

private:
    bool supplierAtBranch_;
};

}  // namespace purchaserpt
