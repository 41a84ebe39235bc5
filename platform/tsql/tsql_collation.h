#pragma once
// How texts compare: the rule of the account set's case-insensitive server
// collation (see tsql_collation.cpp), shared by the collation SQLite uses,
// LIKE, CHARINDEX, REPLACE, UPPER and LOWER.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
// The same match by its general road alone: the text and the pattern
// spelled anew for every text (what LikeText's answers are held to).
bool LikeTextSpelled(std::string_view s, std::string_view pattern, long esc, bool padded);
// A LIKE pattern read once for many texts (a statement's rows): each text
// is folded once and, for a pattern of letters and % alone, searched for
// the pattern's pieces; a text with letters that spell otherwise (a
// decomposed accent, 'ß') takes the general road. The answers are
// LikeText's.
class LikePattern {
public:
    LikePattern(std::string_view pattern, long esc, bool padded);
    bool Matches(std::string_view s) const;
    bool Is(std::string_view pattern, long esc, bool padded) const {
        return pattern == pattern_ && esc == esc_ && padded == padded_;
    }

private:
    bool PiecesMatch(std::string_view folded) const;
    int ContainsAscii(std::string_view s) const;
    std::string pattern_;
    long esc_;
    bool padded_;
    bool ascii_;
    bool plain_ = false;
    bool containsAscii_ = false;   // '%piece%', the piece ASCII
    std::string spelled_;
    std::vector<std::string> pieces_;   // a plain pattern's letters between its %s, folded
};
// Byte offset of the first place at or after `from` where needle stands in
// hay under the rule (npos when none); *matched gets the bytes it covers.
size_t FindText(std::string_view hay, std::string_view needle, size_t from, size_t* matched);

// The rule's name in the schema: text columns of tables the adapter makes
// are COLLATE Chinese_PRC_CI_AS, as the account set's server collation was
// named, and a program that lacks it refuses them.
inline constexpr const char* kTextRuleName = "Chinese_PRC_CI_AS";

// Registers the rule on a connection (its name, upper, lower) and NOCASE as
// the file's older indexes were built. Reads the file, writes nothing. True
// when the file is an account set that the connection may write and whose
// text columns still name NOCASE: MigrateTextRule brings it to the rule.
bool PrepareTextRule(sqlite3* db);
// The file's mark of the rule its text columns follow (what PrepareTextRule reads).
int TextRuleMark(sqlite3* db);

// Whether the file is an account set: it has the users' table with the
// columns the login reads (t_User.FName, FPwdHash, FForbidden).
bool IsAccountSet(sqlite3* db);

struct RuleChange {
    enum Result { Done, Kept, Busy, Failed } result;
    int native;   // SQLite's code of a failure
};
// Brings an account set to the named rule, all or nothing: NOCASE renamed
// in its schema, indexes built by another rule filed again, the mark set;
// Kept when the rule would make two keys of a unique index equal (the file
// keeps its rule, and the mark says so). Holds the file exclusively for it
// (waiting as the connection's busy time-out says), or, inside the
// caller's transaction, is part of it. Busy: another program held it.
// retryKept: a file that kept its older rule is tried again (its clashing
// keys may have been resolved since).
RuleChange MigrateTextRule(sqlite3* db, bool retryKept = false);
// Whether the file keeps its older rule (two keys would clash under the rule).
bool KeepsOlderRule(sqlite3* db);
// Whether a program is bringing the file to the rule (or ended doing so
// mid-way): its mark says so from before the change's long part.
bool BeingConverted(sqlite3* db);
// The keys of the file's unique indexes on its older (NOCASE) text columns
// that the rule would make equal, as the user reads them
// ("表.列：“#CAFÉ#”与“#café#”"), at most `limit` of them. Reads only.
std::vector<std::string> RuleClashes(sqlite3* db, size_t limit);

}  // namespace ado::tsql::detail
