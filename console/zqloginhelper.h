#pragma once
// The task lock helper the console hands out as the shared property
// "QELLogin": it forwards the multi-user task lock operations to the outside
// lock component with the session's login property string. Late-bound only.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/object.h"

namespace console {

class ZQLoginHelper : public com::Object {
    COM_DECLARE_MEMBERS(ZQLoginHelper)
public:
    // Each shows its error through the message-box helper and then gives
    // False (0 for TaskExec).
    bool CommitTask(int32_t lTaskID);
    bool KillTaskByUserID();
    // cStation is not used: the lock always names this station.
    int32_t TaskExec(int32_t lSubSysID, const std::string& cFuncId, const std::string& cStation, int16_t iLockType,
                     int16_t iYear = 0, int16_t iPeriod = 0, std::optional<com::Variant> lRowID = std::nullopt);
};

}  // namespace console
