#pragma once
// What the member reports' tests share: a session whose environment says
// whether stored-value cards are shared between branches.
#include "reports/stock/tests/fixture.h"

namespace membertest {

class SessionTest : public stocktest::SessionTest {
protected:
    void Sharing(bool on) { session.Environment().Set("SVCardShareType", on); }
};

}  // namespace membertest
