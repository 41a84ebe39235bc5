#pragma once
// The error a piece of test code raises: number 0 when it raised none.
#include <functional>
#include <string>

#include "platform/vb/error.h"

struct Raised {
    int number = 0;
    std::string source, description;
};

inline Raised RaisedBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return {e.Number(), e.Source(), e.Description()};
    }
    return {};
}

inline int ErrorOf(const std::function<void()>& f) { return RaisedBy(f).number; }
