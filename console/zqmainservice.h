#pragma once
// ZQMainService: the console's service object. Business components get it
// with every call; other programs create it by its ProgID to enter the
// console.
#include <string>

#include "platform/com/object.h"

namespace trellis { class Dictionary; }

namespace console {

class ZQMainService : public com::Object {
    COM_DECLARE_MEMBERS(ZQMainService)
public:
    // Starts the console with the caller's login values when it has not
    // started; otherwise brings its main window forward, refusing a caller
    // of another account set (&H80040263).
    void EnterZQApp(const com::Variant& dictLoginInfo);
};

// The error of a caller that belongs to another account set.
inline constexpr int32_t kErrOtherAcctSet = int32_t(0x80040263u);

}  // namespace console
