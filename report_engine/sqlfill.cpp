#include "report_engine/sqlfill.h"

#include "platform/ado/sqlsafe.h"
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

enum class At { Code, Literal, Bracket, Quoted, LineComment, BlockComment };

// Where a T-SQL text stands, read as the data connection reads it.
struct Lexer {
    At at = At::Code;
    int depth = 0;  // block comments nest

    // Reads the character at i of s (two when they make one mark); the
    // text past the end of s is not looked at.
    size_t Step(std::string_view s, size_t i) {
        const char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        switch (at) {
        case At::Code:
            if (c == '\'') at = At::Literal;
            else if (c == '[') at = At::Bracket;
            else if (c == '"') at = At::Quoted;
            else if (c == '-' && next == '-') return at = At::LineComment, 2;
            else if (c == '/' && next == '*') return at = At::BlockComment, depth = 1, 2;
            return 1;
        case At::Literal: return Closing(c, next, '\'');
        case At::Bracket: return Closing(c, next, ']');
        case At::Quoted: return Closing(c, next, '"');
        case At::LineComment:
            if (c == '\n') at = At::Code;
            return 1;
        case At::BlockComment:
            if (c == '/' && next == '*') return ++depth, 2;
            if (c == '*' && next == '/') {
                if (--depth == 0) at = At::Code;
                return 2;
            }
            return 1;
        }
        return 1;
    }
    size_t Closing(char c, char next, char close) {
        if (c != close) return 1;
        if (next == close) return 2;  // doubled: stands for itself
        at = At::Code;
        return 1;
    }
    // Whether a followed by b would be read as one mark here, though the
    // lexer took a as complete (it did not see b).
    bool Joins(char a, char b) const {
        if (at == At::Code)
            return (a == '-' && b == '-') || (a == '/' && b == '*') || (a == b && (a == '\'' || a == ']' || a == '"'));
        if (at == At::BlockComment) return (a == '*' && b == '/') || (a == '/' && b == '*');
        return false;
    }
};

bool NameChar(unsigned char c, bool first) {
    return c == '_' || c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}

bool WordChar(unsigned char c) { return NameChar(c, false) || c == '#' || c == '$' || c == '@' || c == '.'; }

std::string Doubled(std::string_view v, char q) {
    std::string r;
    r.reserve(v.size() + 2);
    for (char c : v) {
        r += c;
        if (c == q) r += q;
    }
    return r;
}

std::string WithoutBraces(std::string_view v) {
    std::string r;
    for (char c : v)
        if (c != '{' && c != '}') r += c;
    return r;
}

// Builds the statement a bit at a time and reads it as it grows, so every
// value meets the place where it really stands.
class Writer {
public:
    std::string out;
    std::string firstBrace;

    // SQL text (of the report, or SQL put in as code).
    void Sql(std::string_view s) {
        if (s.empty()) return;
        Separate(s.front());
        for (size_t i = 0; i < s.size();) {
            if (lex_.at == At::Code && s[i] == '{' && firstBrace.empty()) {
                const size_t close = s.find('}', i);
                if (close != s.npos) firstBrace = std::string(s.substr(i, close - i + 1));
            }
            i += lex_.Step(s, i);
        }
        out += s;
    }
    void Put(const Slot& slot) {
        switch (lex_.at) {
        case At::Literal: return Sql(Doubled(slot.text, '\''));
        case At::Bracket: return Sql(Doubled(slot.text, ']'));
        case At::Quoted: return Sql(Doubled(slot.text, '"'));
        case At::LineComment:
        case At::BlockComment: return;  // a value in a comment changes nothing
        case At::Code: break;
        }
        if (slot.kind == Slot::Sql) return Sql(slot.text);
        if (!IsPlainNumber(slot.text)) return Sql(ado::Quote(slot.text));
        // A number must not run into the text around it.
        if (!out.empty() && WordChar(static_cast<unsigned char>(out.back()))) out += ' ';
        const bool sign = slot.text[0] == '-' || slot.text[0] == '+';
        Sql(sign ? std::string(1, '(').append(slot.text).append(1, ')') : slot.text);
        spaceBeforeWord_ = true;
    }

private:
    void Separate(char next) {
        if (out.empty() || out.back() == ' ') return void(spaceBeforeWord_ = false);
        if (lex_.Joins(out.back(), next) || (spaceBeforeWord_ && WordChar(static_cast<unsigned char>(next))))
            out += ' ';
        spaceBeforeWord_ = false;
    }
    Lexer lex_;
    bool spaceBeforeWord_ = false;
};

// Positions at or after from of sep standing outside a literal or name
// (comments do not hide it).
size_t FindOutside(std::string_view s, char sep, size_t from) {
    Lexer lex;
    for (size_t i = from; i < s.size();) {
        if (s[i] == sep && lex.at != At::Literal && lex.at != At::Bracket && lex.at != At::Quoted) return i;
        i += lex.Step(s, i);
    }
    return s.npos;
}

}  // namespace

std::string FillSlots(std::string_view text, const std::vector<Slot>& slots, std::string* firstBrace,
                      bool dropBraces) {
    // The report's text cut at the placeholders: runs of text and slot numbers.
    struct Chunk {
        std::string text;
        int slot = -1;
    };
    std::vector<Chunk> chunks{{std::string(text)}};
    for (int s = 0; s < int(slots.size()); ++s) {
        const std::string& ph = slots[size_t(s)].placeholder;
        if (ph.empty()) continue;
        std::vector<Chunk> cut;
        for (Chunk& p : chunks) {
            if (p.slot >= 0) {
                cut.push_back(std::move(p));
                continue;
            }
            size_t start = 0;
            for (size_t at = p.text.find(ph); at != std::string::npos; at = p.text.find(ph, start)) {
                cut.push_back({p.text.substr(start, at - start)});
                cut.push_back({{}, s});
                start = at + ph.size();
            }
            cut.push_back({p.text.substr(start)});
        }
        chunks = std::move(cut);
    }
    Writer w;
    for (const Chunk& p : chunks) {
        if (p.slot < 0) {
            w.Sql(dropBraces ? WithoutBraces(p.text) : p.text);
        } else if (dropBraces) {
            Slot s = slots[size_t(p.slot)];
            s.text = WithoutBraces(s.text);
            w.Put(s);
        } else {
            w.Put(slots[size_t(p.slot)]);
        }
    }
    if (firstBrace) *firstBrace = w.firstBrace;
    return w.out;
}

std::string FillValue(std::string_view text, std::string_view placeholder, std::string_view value) {
    return FillSlots(text, {{std::string(placeholder), std::string(value), Slot::Value}});
}

std::vector<FilterItem> SplitFilter(std::string_view filter) {
    std::vector<FilterItem> items;
    size_t pos = 0;
    while (pos <= filter.size()) {
        // The name runs to the first "|"; the condition after it is SQL.
        const size_t bar = filter.find('|', pos), amp = filter.find('&', pos);
        const size_t end = amp < bar ? amp : FindOutside(filter, '&', bar == filter.npos ? filter.size() : bar + 1);
        const std::string item = vb::Trim(filter.substr(pos, end == filter.npos ? filter.npos : end - pos));
        if (!item.empty()) {
            const size_t first = item.find('|');
            FilterItem f;
            f.name = item.substr(0, first);
            if (first != std::string::npos) {
                const size_t second = FindOutside(item, '|', first + 1);
                f.condition = item.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            }
            items.push_back(std::move(f));
        }
        if (end == filter.npos) break;
        pos = end + 1;
    }
    return items;
}

bool IsSortRuleKeyword(std::string_view keyword) {
    const std::string k = vb::LCase(keyword);
    return k == "#fsortrule#" || k == "*fsortrule*";
}

namespace {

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
