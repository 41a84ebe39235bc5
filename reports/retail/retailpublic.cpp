#include "reports/retail/retailpublic.h"

#include "platform/com/factory.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "report_framework/session.h"

namespace retailrpt {

using com::Variant;

namespace {

constexpr const char* kLedgerData = "QELJOCGLView.GLData";

// The environment's entry, or the ledger data object's answer published
// under the key when the entry is absent.
Variant SharedOrFetched(const char* key, const char* member) {
    Variant v = rpt::GetShareValue(key);
    if (v.IsEmpty()) {
        Variant gl = Variant(com::CreateObject(kLedgerData));
        v = com::Call(gl, member);
        rpt::SetShareValue(key, v);
    }
    return v;
}

}  // namespace

std::string GetLocalText(std::string_view text) { return std::string(text); }

std::string AuthrizeItemClassList() { return SharedOrFetched("AuthrizeItemClassList", "GetAuthItemClassList").ToString(); }

bool NeedAuthrize() { return SharedOrFetched("NeedAuthrize", "GetNeedAuthority").ToBool(); }

rpt::VectorPtr DataRightRows(std::span<const DataRightRow> rows) {
    rpt::VectorPtr list = trellis::Vector::New();
    for (const DataRightRow& r : rows) {
        rpt::DictPtr row = trellis::Dictionary::New();
        row->Set("DataTable", r.dataTable);
        row->Set("DataTableAs", r.dataTableAs);
        row->Set("ItemClassType", r.itemClassType);
        list->Add(Variant(row));
    }
    return list;
}

bool BuildDataRightWhere(const rpt::VectorPtr& rows, std::string& sWhere) {
    if (!NeedAuthrize()) return false;
    rpt::ParseProps(rpt::PropsString());
    if (!rows) vb::Raise(vb::errObjectVariableNotSet);
    const int16_t count = Variant(rows->Count()).ToInteger();
    for (int16_t i = 1; i <= count; ++i) {
        const Variant row = rows->Item(i);
        const std::string table = vb::UCase(row("DataTable").ToString());
        if (table != "T_STOCK" && table != "T_LS_BRANCHSHOP" && table != "T_LS_CASHIER") continue;
        if (vb::InStr(1, AuthrizeItemClassList(), row("ItemClassType").ToString()) == 0) continue;
        if (!vb::Trim(sWhere).empty()) sWhere += " And ";
        sWhere += " CharIndex('" + std::to_string(rpt::GetUserID()) + "'," + row("DataTableAs").ToString() +
                  ".FRightUserID)>0 ";
    }
    return true;
}

bool IsAllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace retailrpt
