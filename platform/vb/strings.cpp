#include "platform/vb/strings.h"

#include <QString>

#include "platform/com/names.h"
#include "platform/vb/error.h"

namespace vb {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset of the character at zero-based index `chars` (s.size() past the end).
size_t ByteOffset(std::string_view s, size_t chars) {
    size_t i = 0;
    while (i < s.size() && chars > 0) {
        ++i;
        while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
        --chars;
    }
    return i;
}

// Number of characters in the first `bytes` bytes.
int32_t CharCount(std::string_view s, size_t bytes) {
    int32_t n = 0;
    for (size_t i = 0; i < bytes && i < s.size(); ++i)
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

// Byte offset of find in s at or after byte `from`, npos when absent.
size_t FindBytes(std::string_view s, std::string_view find, size_t from, int compare) {
    if (compare == vbTextCompare) return std::string_view(com::FoldName(s)).find(com::FoldName(find), from);
    return s.find(find, from);
}

void CheckCompare(int compare) {
    if (compare != vbBinaryCompare && compare != vbTextCompare) Raise(errInvalidProcedureCall);
}

}  // namespace

int32_t Len(std::string_view s) { return CharCount(s, s.size()); }

std::string Left(std::string_view s, int32_t length) {
    if (length < 0) Raise(errInvalidProcedureCall);
    return std::string(s.substr(0, ByteOffset(s, size_t(length))));
}

std::string Right(std::string_view s, int32_t length) {
    if (length < 0) Raise(errInvalidProcedureCall);
    int32_t n = Len(s);
    if (length >= n) return std::string(s);
    return std::string(s.substr(ByteOffset(s, size_t(n - length))));
}

std::string Mid(std::string_view s, int32_t start) {
    if (start < 1) Raise(errInvalidProcedureCall);
    return std::string(s.substr(ByteOffset(s, size_t(start - 1))));
}

std::string Mid(std::string_view s, int32_t start, int32_t length) {
    if (start < 1 || length < 0) Raise(errInvalidProcedureCall);
    std::string_view rest = s.substr(ByteOffset(s, size_t(start - 1)));
    return std::string(rest.substr(0, ByteOffset(rest, size_t(length))));
}

int32_t InStr(std::string_view s, std::string_view find) { return InStr(1, s, find); }

int32_t InStr(int32_t start, std::string_view s, std::string_view find, int compare) {
    if (start < 1) Raise(errInvalidProcedureCall);
    CheckCompare(compare);
    if (s.empty() || start > Len(s)) return 0;
    if (find.empty()) return start;
    size_t from = ByteOffset(s, size_t(start - 1));
    size_t at = FindBytes(s, find, from, compare);
    return at == std::string_view::npos ? 0 : CharCount(s, at) + 1;
}

int32_t InStrRev(std::string_view s, std::string_view find, int32_t start, int compare) {
    if (start == 0 || start < -1) Raise(errInvalidProcedureCall);
    CheckCompare(compare);
    int32_t n = Len(s);
    if (start == -1) start = n;
    if (start > n) return 0;
    if (find.empty()) return start;
    // The match must end at or before character `start`.
    std::string_view head = s.substr(0, ByteOffset(s, size_t(start)));
    size_t at = compare == vbTextCompare ? std::string_view(com::FoldName(head)).rfind(com::FoldName(find)) : head.rfind(find);
    return at == std::string_view::npos ? 0 : CharCount(s, at) + 1;
}

std::string Replace(std::string_view s, std::string_view find, std::string_view with,
                    int32_t start, int32_t count, int compare) {
    if (start < 1 || count < -1) Raise(errInvalidProcedureCall);
    CheckCompare(compare);
    std::string_view rest = s.substr(ByteOffset(s, size_t(start - 1)));
    if (find.empty() || count == 0) return std::string(rest);
    std::string folded = compare == vbTextCompare ? com::FoldName(rest) : std::string();
    std::string folds = compare == vbTextCompare ? com::FoldName(find) : std::string();
    std::string_view hay = compare == vbTextCompare ? std::string_view(folded) : rest;
    std::string_view needle = compare == vbTextCompare ? std::string_view(folds) : find;
    std::string out;
    out.reserve(rest.size());
    size_t pos = 0;
    for (int32_t done = 0; count < 0 || done < count; ++done) {
        size_t at = hay.find(needle, pos);
        if (at == std::string_view::npos) break;
        out.append(rest.substr(pos, at - pos));
        out.append(with);
        pos = at + needle.size();
    }
    out.append(rest.substr(pos));
    return out;
}

Array Split(std::string_view s, std::string_view delimiter, int32_t limit, int compare) {
    if (limit < -1) Raise(errInvalidProcedureCall);
    CheckCompare(compare);
    std::vector<Variant> parts;
    if (s.empty() || limit == 0) return Array(std::move(parts), 0);
    if (delimiter.empty()) {
        parts.emplace_back(std::string(s));
        return Array(std::move(parts), 0);
    }
    std::string folded = compare == vbTextCompare ? com::FoldName(s) : std::string();
    std::string folds = compare == vbTextCompare ? com::FoldName(delimiter) : std::string();
    std::string_view hay = compare == vbTextCompare ? std::string_view(folded) : s;
    std::string_view needle = compare == vbTextCompare ? std::string_view(folds) : delimiter;
    size_t pos = 0;
    while (limit < 0 || int32_t(parts.size()) < limit - 1) {
        size_t at = hay.find(needle, pos);
        if (at == std::string_view::npos) break;
        parts.emplace_back(std::string(s.substr(pos, at - pos)));
        pos = at + needle.size();
    }
    parts.emplace_back(std::string(s.substr(pos)));
    return Array(std::move(parts), 0);
}

std::string Join(const Array& items, std::string_view delimiter) {
    if (items.Dims() > 1) Raise(errInvalidProcedureCall);
    std::string out;
    bool first = true;
    for (const Variant& v : items.items()) {
        if (!first) out.append(delimiter);
        first = false;
        out += v.IsString() ? v.RawString() : v.ToString();
    }
    return out;
}

std::string LTrim(std::string_view s) {
    size_t i = s.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string RTrim(std::string_view s) {
    size_t i = s.find_last_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string UCase(std::string_view s) {
    if (IsAscii(s)) {
        std::string r(s);
        for (char& c : r) if (c >= 'a' && c <= 'z') c = char(c - 32);
        return r;
    }
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toUpper().toStdString();
}

std::string LCase(std::string_view s) {
    if (IsAscii(s)) return com::FoldName(s);
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toStdString();
}

std::string Space(int32_t n) {
    if (n < 0) Raise(errInvalidProcedureCall);
    return std::string(size_t(n), ' ');
}

std::string String(int32_t n, std::string_view ch) {
    if (n < 0 || ch.empty()) Raise(errInvalidProcedureCall);
    std::string_view one = ch.substr(0, ByteOffset(ch, 1));
    std::string out;
    out.reserve(one.size() * size_t(n));
    for (int32_t i = 0; i < n; ++i) out.append(one);
    return out;
}

std::string String(int32_t n, int32_t charCode) { return String(n, Chr(charCode)); }

int StrComp(std::string_view a, std::string_view b, int compare) {
    CheckCompare(compare);
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (compare == vbTextCompare) { x = com::FoldChar(x); y = com::FoldChar(y); }
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::string Chr(int32_t code) {
    if (code < -32768 || code > 65535) Raise(errInvalidProcedureCall);
    if (code < 0) code += 65536;
    std::string out;
    AppendUtf8(out, uint32_t(code));
    return out;
}

int32_t Asc(std::string_view s) {
    if (s.empty()) Raise(errInvalidProcedureCall);
    auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra && size_t(k) < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[size_t(k)]) & 0x3F);
    return int32_t(cp);
}

}  // namespace vb
