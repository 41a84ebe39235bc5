#pragma once
// Opening a hit of the keyword search window: the hit's key names the
// document, which opens in the ledger's voucher view (class type 5000) or in
// the single-class bill window of its document class. The outside windows
// check and tell the user what they need; the opener itself reports nothing.
#include <cstdint>
#include <string>

namespace console {

// The values of a hit key: pairs of a name, "=" and a value, separated by
// "|". Names compare without regard to case; a later pair wins.
struct ResultKey {
    int32_t ClassTypeID = 0;   // 0 when missing or not a number
    std::string BillID;        // as the key holds it; "" when missing
    std::string System;
    int32_t BillTypeID = 0;
};
ResultKey ParseResultKey(const std::string& key);

// The class type of the ledger's vouchers.
inline constexpr int32_t kVoucherClassType = 5000;

// Opens the document of the key. voucherShown becomes True on the voucher
// road, False on the bill road. Every step that fails is passed over.
void OpenResult(const std::string& key, bool& voucherShown);

}  // namespace console
