#include <gtest/gtest.h>

#include "platform/ui/tests/harness.h"
#include "report_import/frmadd.h"
#include "report_import/tests/importfixture.h"

namespace {

}  // namespace
