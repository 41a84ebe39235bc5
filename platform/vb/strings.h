#pragma once
// VB's string functions over UTF-8 text. Positions and lengths count
// characters (code points), not bytes, and start at 1 as in VB. A Variant
// argument is turned into text by the caller (CStr, or Str for Null as ""),
// so what Null means is decided where it is read.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vb/variant.h"

namespace vb {

// Appends one code point as UTF-8.
inline void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// True when every byte of s is ASCII.
inline bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Compare modes of InStr, InStrRev, Replace, Split and StrComp.
enum CompareMode : int { vbBinaryCompare = 0, vbTextCompare = 1 };

int32_t Len(std::string_view s);

// Left, Right and Mid raise 5 for a negative length or a start below 1.
std::string Left(std::string_view s, int32_t length);
std::string Right(std::string_view s, int32_t length);
std::string Mid(std::string_view s, int32_t start);
std::string Mid(std::string_view s, int32_t start, int32_t length);

// The character position of find in s from start, 0 when absent; an empty
// find gives start (0 when start is past the end).
int32_t InStr(std::string_view s, std::string_view find);
int32_t InStr(int32_t start, std::string_view s, std::string_view find, int compare = vbBinaryCompare);
// Searches backwards from start (-1: from the end).
int32_t InStrRev(std::string_view s, std::string_view find, int32_t start = -1, int compare = vbBinaryCompare);

// As in VB the result begins at start, so text before it is dropped:
// Replace("abcabc", "b", "x", 3) is "caxc". count -1 replaces every match.
std::string Replace(std::string_view s, std::string_view find, std::string_view with,
                    int32_t start = 1, int32_t count = -1, int compare = vbBinaryCompare);
// A zero-based array of the pieces; "" gives an empty array (UBound -1).
Array Split(std::string_view s, std::string_view delimiter = " ", int32_t limit = -1,
            int compare = vbBinaryCompare);
// Joins the text of every element; Null elements raise 94 like CStr.
std::string Join(const Array& items, std::string_view delimiter = " ");

// Only the blank (Chr(32)) is trimmed, as in VB.
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string UCase(std::string_view s);
std::string LCase(std::string_view s);

std::string Space(int32_t n);
// String(n, ch): n times the first character of ch, or the character of a code.
std::string String(int32_t n, std::string_view ch);
std::string String(int32_t n, int32_t charCode);

// -1, 0 or 1.
int StrComp(std::string_view a, std::string_view b, int compare = vbBinaryCompare);

// Chr/ChrW: the character of a code point (0..65535, negative codes count
// from 65536); Asc/AscW: the code point of the first character, 5 for "".
std::string Chr(int32_t code);
inline std::string ChrW(int32_t code) { return Chr(code); }
int32_t Asc(std::string_view s);
inline int32_t AscW(std::string_view s) { return Asc(s); }

}  // namespace vb
