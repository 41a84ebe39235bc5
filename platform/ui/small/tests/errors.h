#pragma once
// For the tests of the maker's controls: the number of the error a call
// raises (0 when it raises none).
#include <functional>

#include "platform/vb/error.h"

namespace ui::small::test {

inline int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.Number();
    }
    return 0;
}

}  // namespace ui::small::test
