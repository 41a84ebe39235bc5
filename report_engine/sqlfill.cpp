#include "report_engine/sqlfill.h"

#include "platform/vb/strings.h"

namespace eng {

bool IsPlainNumber(std::string_view v) {
    size_t i = 0;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    size_t digits = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++digits;
    }
    return digits > 0 && i == v.size();
}

namespace {

std::string Doubled(std::string_view v) {
    std::string r;
    for (char c : v) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r;
}

enum class At { Code, Literal, Bracket, Quoted, LineComment, BlockComment };

bool NameChar(unsigned char c, bool first) {
    return c == '_' || c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}

// One name: letters, digits, "_" and any non-ASCII character, or [bracketed].
bool Name(std::string_view s, size_t& i) {
    if (i < s.size() && s[i] == '[') {
        const size_t close = s.find(']', i + 1);
        if (close == s.npos || close == i + 1) return false;
        i = close + 1;
        return true;
    }
    if (i >= s.size() || !NameChar(static_cast<unsigned char>(s[i]), true)) return false;
    while (i < s.size() && NameChar(static_cast<unsigned char>(s[i]), false)) ++i;
    return true;
}

void Blanks(std::string_view s, size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

}  // namespace

std::string FillValue(std::string_view text, std::string_view placeholder, std::string_view value) {
    if (placeholder.empty()) return std::string(text);
    std::string out;
    At at = At::Code;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, placeholder.size(), placeholder) == 0) {
            if (at == At::Literal) out += Doubled(value);
            else if (IsPlainNumber(value)) out += value;
            else {
                out += '\'';
                out += Doubled(value);
                out += '\'';
            }
            i += placeholder.size();
            continue;
        }
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (at) {
        case At::Code:
            if (c == '\'') at = At::Literal;
            else if (c == '[') at = At::Bracket;
            else if (c == '"') at = At::Quoted;
            else if (c == '-' && next == '-') at = At::LineComment;
            else if (c == '/' && next == '*') at = At::BlockComment;
            break;
        case At::Literal:
            if (c == '\'') {
                if (next == '\'') {
                    out += "''";
                    i += 2;
                    continue;
                }
                at = At::Code;
            }
            break;
        case At::Bracket:
            if (c == ']') at = At::Code;
            break;
        case At::Quoted:
            if (c == '"') at = At::Code;
            break;
        case At::LineComment:
            if (c == '\n') at = At::Code;
            break;
        case At::BlockComment:
            if (c == '*' && next == '/') {
                out += "*/";
                i += 2;
                at = At::Code;
                continue;
            }
            break;
        }
        out += c;
        ++i;
    }
    return out;
}

bool IsSortRuleKeyword(std::string_view keyword) {
    const std::string k = vb::LCase(keyword);
    return k == "#fsortrule#" || k == "*fsortrule*";
}

bool IsSortRule(std::string_view value) {
    size_t i = 0;
    for (;;) {
        Blanks(value, i);
        if (!Name(value, i)) return false;
        if (i < value.size() && value[i] == '.') {
            ++i;
            if (!Name(value, i)) return false;
        }
        Blanks(value, i);
        // An optional direction, as a whole word.
        for (std::string_view dir : {"ASC", "DESC"}) {
            if (value.size() - i >= dir.size() && vb::UCase(value.substr(i, dir.size())) == dir &&
                (i + dir.size() == value.size() || value[i + dir.size()] == ' ' || value[i + dir.size()] == ',' ||
                 value[i + dir.size()] == '\t')) {
                i += dir.size();
                break;
            }
        }
        Blanks(value, i);
        if (i == value.size()) return true;
        if (value[i] != ',') return false;
        ++i;
    }
}

}  // namespace eng
