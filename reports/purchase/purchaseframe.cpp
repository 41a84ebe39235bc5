#include "reports/purchase/purchaseframe.h"

#include "platform/ui/controls.h"
#include "platform/vb/error.h"
#include "report_framework/session.h"

namespace purchaserpt {

bool ByLevel(Run& run) { return run.Item("ByLevel") != 0; }

com::Variant PurchaseReport::SetRptProperty(rpt::DictPtr& m_Property) {
    SalesReport::SetRptProperty(m_Property);
    // Only the number 1, as the form writes a checked box, selects the
    // summary's property; a greyed box (2) gives the summary columns with 1.
    if (byLevel_ && m_dctFilter) {
        Run run(m_dctFilter);
        bool summary = false;
        vb::TryRun([&] { summary = run.Value("ByLevel") == 1; });
        if (summary) m_Property->Set("RptProperty", com::Variant::Integer(6));
    }
    return {};
}

void PurchaseFilterForm::LoadLists() {
    for (const rpt::OptionDef& o : Def().options)
        if (o.kind == rpt::OptionKind::Check && o.def != 0)
            vb::TryRun([&] { Check(o.name)->Value(o.def); });
}

void PurchaseFilterForm::GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) {
    SalesFilterForm::GetLookupInfo(ctl, lItemClass, sCondition);
    if (!supplierAtBranch_ || !ctl || !ctl->IsInArray() || !rpt::ISBranch()) return;
    const int index = ctl->Index();
    for (const rpt::ItemRow& row : Def().rows)
        if ((index == row.boxes[0] || index == row.boxes[1]) &&
            row.itemClass == kLookupKinds[int(Lookup::Supplier)].itemClass)
            sCondition = " FSettleBranch=" + rpt::BranchID();
}

}  // namespace purchaserpt
