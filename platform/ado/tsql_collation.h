#pragma once
// How texts compare: the rule of the account set's case-insensitive server
// collation (see tsql_collation.cpp), shared by the collation SQLite uses,
// LIKE, CHARINDEX, REPLACE, UPPER and LOWER.
#include <cstddef>
#include <string>
#include <string_view>

struct sqlite3;

namespace ado::tsql::detail {

// The code point at s[i] (UTF-8), i moved past it. A byte that starts no
// valid sequence is read alone, as a value above every code point.
char32_t NextCodePoint(std::string_view s, size_t& i);
// The form of a code point LIKE and CHARINDEX match letters by: case, width
// and kana type taken away (lower case, half-width, hiragana); accents stay.
char32_t FoldCodePoint(char32_t c);
// <0, 0, >0: a against b under the rule; the shorter is compared as if padded
// with spaces, so trailing spaces make no difference. The one comparison of
// texts: SQL's, and the record sets' Filter, Find and Sort.
int CompareText(std::string_view a, std::string_view b);
std::string UpperText(std::string_view s);
std::string LowerText(std::string_view s);

// T-SQL's LIKE on code points under the rule: % _ [set] [^set] [a-z] and
// the escape character (esc < 0: none). padded: the match expression's
// trailing spaces are not significant (non-Unicode arguments).
bool LikeText(std::string_view s, std::string_view pattern, long esc, bool padded);
// Byte offset of the first place at or after `from` where needle stands in
// hay under the rule (npos when none); *matched gets the bytes it covers.
size_t FindText(std::string_view hay, std::string_view needle, size_t from, size_t* matched);

// Registers the rule on a connection (NOCASE, upper, lower) and, once per
// account set, rebuilds the indexes built under SQLite's own NOCASE.
void PrepareTextRule(sqlite3* db);

}  // namespace ado::tsql::detail
