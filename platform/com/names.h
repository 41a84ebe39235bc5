#pragma once
// Names that match without regard to case: member names, ProgIDs, registry
// keys, dictionary keys. Letters A-Z fold to a-z; every other byte (also the
// bytes of Chinese text) must match exactly.
#include <string>
#include <string_view>

namespace com {

inline char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string FoldName(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = FoldChar(c);
    return r;
}

inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}

}  // namespace com
