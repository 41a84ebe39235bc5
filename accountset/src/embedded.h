#pragma once
// The scripts carried by the library (generated from accountset/sql).
#include <vector>

#include "accountset/accountset.h"

namespace accountset::detail {
const std::vector<Script>& EmbeddedScripts();
}
