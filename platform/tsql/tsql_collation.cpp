// Text comparison as the account set's server collation (Chinese, case-
// insensitive, accent-sensitive, without the kana-type or width options)
// compares texts: case does not count over all of Unicode, nor does width
// (full-width and half-width forms are the same letter) or kana type
// (katakana and hiragana); accents do, after the letters. A decomposed
// accent is the precomposed letter ('e' + U+0301 = 'é'), and the letters the
// collation writes out are their expansion ('ß' = 'ss', 'æ' = 'ae', 'ﬁ' =
// 'fi'). The shorter of two texts is compared as if padded with spaces, so
// trailing spaces make no difference to =, <>, IN, GROUP BY, DISTINCT, joins
// or indexes.
//
// Chinese characters are ordered by pinyin (the order is kept in
// tsql_collation_han.inc), after the rest of the Basic Multilingual Plane;
// other letters by the code points of their folded forms.
//
// The rule has a name of its own, the collation's (kTextRuleName): the text
// columns of tables the adapter makes name it, so the file says by which
// rule its indexes are filed, and a program that does not know the rule
// refuses to compare or write those columns instead of filing them by
// another. Account sets made before name SQLite's NOCASE; PRAGMA
// user_version says which rule built their indexes, and each connection
// reads them by that rule (NOCASE is registered as it) until the set is
// brought to the named rule (MigrateTextRule): the schema renamed and, where
// they were built otherwise, the indexes filed again, in one transaction
// that holds the file. Only account sets are changed, never on a read.
#include "platform/tsql/tsql_collation.h"
#include "platform/tsql/tsql.h"
#include "platform/vb/strings.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cctype>
#include <array>
#include <memory>
#include <string>
#include <vector>
#include <sqlite3.h>

namespace ado::tsql::detail {

namespace {

// user_version of an account set: its text columns and indexes name the
// rule (kTextRuleName); or they name NOCASE and were indexed by this rule,
// by the rule's first form, or (a mark of none of these) by SQLite's own
// NOCASE. The Keep marks: this rule would make two keys of a unique index
// equal, so the file keeps NOCASE and the order it was built in.
}  // namespace
constexpr int kRuleNamed = 0x51454C33;
namespace {
constexpr int kIndexesFollowRule = 0x51454C32;
constexpr int kIndexesFollowFirstRule = 0x51454C31;
constexpr int kIndexesKeepFirstRule = 0x51454C4B;
constexpr int kIndexesKeepNoCase = 0x51454C30;

constexpr char32_t kBadByte = 0x110000;   // + the byte: a byte that starts no code point

char32_t ComputeFold(char32_t c) {
    if (c >= 0x110000) return c;
    const QChar::Decomposition tag = QChar::decompositionTag(c);
    if (tag == QChar::Wide || tag == QChar::Narrow) {
        const QList<uint> d = QChar::decomposition(c).toUcs4();
        if (d.size() == 1) c = d[0];
    }
    c = QChar::toCaseFolded(c);
    // Katakana as hiragana, the iteration marks too.
    if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE) c -= 0x60;
    return c;
}

const std::array<char32_t, 0x10000>& FoldTable() {
    static const std::unique_ptr<std::array<char32_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<char32_t, 0x10000>>();
        for (char32_t c = 0; c < 0x10000; ++c) (*t)[c] = (c >= 0xD800 && c <= 0xDFFF) ? c : ComputeFold(c);
        return t;
    }();
    return *table;
}

inline unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Inside this file the two are inlined (the exported names can be interposed).
inline char32_t Next(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t n;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07;
    else return ++i, kBadByte + c;
    if (i + n >= s.size()) return ++i, kBadByte + c;
    for (size_t k = 1; k <= n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return ++i, kBadByte + c;
        cp = (cp << 6) | (b & 0x3F);
    }
    i += n + 1;
    return cp;
}

inline char32_t Fold(char32_t c) {
    if (c < 0x80) return AsciiLower(static_cast<unsigned char>(c));
    if (c < 0x10000) return FoldTable()[c];
    return ComputeFold(c);
}

// ---------------------------------------------------------------- weights
// A text is compared as a run of weights, one or more per code point: its
// canonical decomposition (so 'é' and 'e' + U+0301 are the same), each part
// folded, and the letters the collation expands written out ('ß' as 'ss',
// 'æ' as 'ae', the Latin ligatures). A combining mark weighs nothing at the
// first level, where letters decide; where they are alike, the marks decide
// (accents count, after letters). Weights: ASCII and the rest of the Basic
// Multilingual Plane by folded code point, then its Chinese characters by
// pinyin, then the other planes by code point, then bytes that start no code
// point; marks above them all.
constexpr uint32_t kHanBase = 0x10000;          // + the character's place by pinyin
constexpr uint32_t kOtherPlanes = 0x100000;     // + the code point (bad bytes come after)
constexpr uint32_t kMarkBase = 0x400000;        // + the mark's code point
constexpr uint32_t kExpansion = 0x80000000u;    // | where its weights start in the pool
constexpr uint32_t kEnd = 0xFFFFFFFFu;

#include "platform/tsql/tsql_collation_han.inc"

bool IsMark(char32_t c) { return QChar::category(c) == QChar::Mark_NonSpacing && QChar::combiningClass(c) > 0; }

// What the collation writes out in full: sharp s and the ligatures.
std::u32string_view Expanded(char32_t c) {
    switch (c) {
    case 0x00DF: return U"ss";
    case 0x00E6: return U"ae";
    case 0x0153: return U"oe";
    case 0xFB00: return U"ff";
    case 0xFB01: return U"fi";
    case 0xFB02: return U"fl";
    case 0xFB03: return U"ffi";
    case 0xFB04: return U"ffl";
    case 0xFB05:
    case 0xFB06: return U"st";
    default: return {};
    }
}

void Decompose(char32_t c, std::u32string& out) {
    // Hangul syllables stay whole: their code points are already in order.
    if (c >= 0x80 && !(c >= 0xAC00 && c <= 0xD7A3) && QChar::decompositionTag(c) == QChar::Canonical) {
        for (uint d : QChar::decomposition(c).toUcs4()) Decompose(d, out);
        return;
    }
    out += c;
}

struct WeightTables {
    std::vector<uint32_t> key = std::vector<uint32_t>(0x10000);   // a weight, or kExpansion | pool index
    std::vector<uint32_t> pool;                                   // count, then the weights
    std::vector<uint16_t> han = std::vector<uint16_t>(0x10000);   // place by pinyin + 1; 0 for none

    uint32_t WeightOf(char32_t f) const {
        if (f >= 0x10000) return f + kOtherPlanes;
        if (IsMark(f)) return kMarkBase + f;
        if (han[f]) return kHanBase + han[f] - 1;
        return f;
    }

    WeightTables() {
        std::string_view order(kHanOrder, sizeof kHanOrder - 1);
        uint16_t place = 0;
        for (size_t i = 0; i < order.size();) han[Next(order, i)] = ++place;
        std::u32string parts, folded;
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c < 0x80) {
                key[c] = AsciiLower(static_cast<unsigned char>(c));
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {
                key[c] = c;
                continue;
            }
            parts.clear();
            folded.clear();
            Decompose(c, parts);
            for (char32_t p : parts) {
                const char32_t f = ComputeFold(p);
                const std::u32string_view x = Expanded(f);
                if (x.empty()) folded += f;
                else folded += x;
            }
            if (folded.size() == 1) {
                key[c] = WeightOf(folded[0]);
                continue;
            }
            key[c] = kExpansion | uint32_t(pool.size());
            pool.push_back(uint32_t(folded.size()));
            for (char32_t f : folded) pool.push_back(WeightOf(f));
        }
    }
};

const WeightTables& Weights() {
    static const WeightTables tables;
    return tables;
}

// Reads a text's weights from a place in it.
class Weigher {
public:
    Weigher(std::string_view s, size_t i, const WeightTables& w) : s_(s), i_(i), w_(w) {}
    // The next weight, marks included; kEnd at the end.
    uint32_t Any() {
        while (more_ == end_) {
            if (i_ >= s_.size()) return kEnd;
            const unsigned char b = static_cast<unsigned char>(s_[i_]);
            if (b < 0x80) {
                ++i_;
                return AsciiLower(b);
            }
            const char32_t c = Next(s_, i_);
            uint32_t k;
            if (c < 0x10000) {
                k = w_.key[c];
            } else {
                const char32_t f = ComputeFold(c);
                k = f < 0x10000 ? w_.key[f] : f + kOtherPlanes;
            }
            if (!(k & kExpansion)) return k;
            const uint32_t* p = w_.pool.data() + (k & ~kExpansion);
            more_ = p + 1;
            end_ = p + 1 + p[0];
        }
        return *more_++;
    }
    // The next weight of a letter (marks passed over); kEnd at the end.
    uint32_t Letter() {
        for (;;) {
            const uint32_t w = Any();
            if (w < kMarkBase || w == kEnd) return w;
        }
    }

private:
    std::string_view s_;
    size_t i_;
    const WeightTables& w_;
    const uint32_t* more_ = nullptr;
    const uint32_t* end_ = nullptr;
};

// The weight a folded code point starts with.
uint32_t FirstWeight(char32_t c) {
    if (c >= 0x10000) return c + kOtherPlanes;
    const WeightTables& w = Weights();
    const uint32_t k = w.key[c];
    return k & kExpansion ? w.pool[(k & ~kExpansion) + 1] : k;
}

// One level of the comparison from places i and j: the shorter run is
// compared as if padded with spaces.
template <uint32_t (Weigher::*Read)()>
int CompareLevel(std::string_view a, size_t i, std::string_view b, size_t j, const WeightTables& w) {
    Weigher x(a, i, w), y(b, j, w);
    for (;;) {
        uint32_t p = (x.*Read)(), q = (y.*Read)();
        if (p == q) {
            if (p == kEnd) return 0;
            continue;
        }
        if (p == kEnd) p = ' ';
        if (q == kEnd) q = ' ';
        if (p != q) return p < q ? -1 : 1;
    }
}

// The case mapping of UPPER or LOWER; bytes that start no code point stay.
template <class Ascii, class Map>
std::string MapCase(std::string_view s, Ascii ascii, Map map) {
    std::string out;
    out.reserve(s.size());
    if (vb::IsAscii(s)) {
        for (char c : s) out += char(ascii(static_cast<unsigned char>(c)));
        return out;
    }
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        const char32_t c = Next(s, i);
        if (c >= kBadByte) out += s[at];
        else vb::AppendUtf8(out, map(c));
    }
    return out;
}

// The rest of a text against the spaces the shorter one is padded with.
int AgainstPadding(std::string_view s, size_t i) {
    while (i < s.size()) {
        const char32_t c = Fold(Next(s, i));
        if (c != ' ') return c < ' ' ? -1 : 1;
    }
    return 0;
}

// The rule's first form, for account sets whose indexes it built and that
// the present one cannot index (it would make two keys of a unique index
// equal): letters one by one by folded code point, no decompositions.
int CompareFolded(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t cx = Fold(Next(a, i)), cy = Fold(Next(b, j));
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    if (i < a.size()) return AgainstPadding(a, i);
    if (j < b.size()) return -AgainstPadding(b, j);
    return 0;
}

// A text spelled as the rule reads its letters: an accent joined to its
// letter ('e' + U+0301 as 'é'), folded, and what the collation writes out
// in full written out ('ß' as 'ss').
std::string Spelled(std::string_view s) {
    const QByteArray composed = QString::fromUtf8(s.data(), qsizetype(s.size()))
                                    .normalized(QString::NormalizationForm_C)
                                    .toUtf8();
    const std::string_view c(composed.constData(), size_t(composed.size()));
    std::string out;
    out.reserve(c.size());
    for (size_t i = 0; i < c.size();) {
        const size_t at = i;
        const char32_t ch = Next(c, i);
        if (ch < 0x80 || ch >= kBadByte) {
            out.append(c.substr(at, i - at));
            continue;
        }
        const char32_t f = Fold(ch);
        const std::u32string_view x = Expanded(f);
        if (x.empty()) vb::AppendUtf8(out, f);
        else
            for (char32_t e : x) vb::AppendUtf8(out, e);
    }
    return out;
}

// Past the combining marks at s[i]: they belong to the letter before them.
size_t PastMarks(std::string_view s, size_t i) {
    while (i < s.size()) {
        size_t n = i;
        const char32_t c = Next(s, n);
        if (c < 0x300 || c >= kBadByte || !IsMark(c)) break;
        i = n;
    }
    return i;
}

bool LikeAt(std::string_view s, size_t si, std::string_view p, size_t pi, long esc, bool padded) {
    while (pi < p.size()) {
        size_t pn = pi;
        const char32_t c = Next(p, pn);
        if (esc >= 0 && c == char32_t(esc) && pn < p.size()) {
            size_t after = pn;
            const char32_t literal = Next(p, after);
            if (si >= s.size()) return false;
            if (Fold(Next(s, si)) != Fold(literal)) return false;
            pi = after;
            continue;
        }
        if (c == '%') {
            while (pi < p.size() && p[pi] == '%') ++pi;
            if (pi == p.size()) return true;
            // A plain letter after % must stand where the rest can match:
            // the places before its next occurrence are passed over.
            size_t after = pi;
            const char32_t next = Next(p, after);
            const bool letter = next != '_' && next != '[' && !(esc >= 0 && next == char32_t(esc));
            const char32_t want = Fold(next);
            for (size_t k = si;;) {
                if (letter) {
                    for (;;) {
                        if (k >= s.size()) return false;
                        size_t at = k;
                        if (Fold(Next(s, at)) == want) break;
                        k = at;
                    }
                }
                if (LikeAt(s, k, p, pi, esc, padded)) return true;
                if (k >= s.size()) return false;
                Next(s, k);
            }
        }
        if (si >= s.size()) return false;
        size_t sn = si;
        const char32_t x = Fold(Next(s, sn));
        if (c == '_') {
            si = PastMarks(s, sn);
            pi = pn;
            continue;
        }
        if (c == '[') {
            const size_t close = p.find(']', pn);
            if (close != std::string_view::npos) {
                std::string_view set = p.substr(pn, close - pn);
                const bool negate = !set.empty() && set[0] == '^';
                if (negate) set.remove_prefix(1);
                bool hit = false;
                for (size_t k = 0; k < set.size();) {
                    const char32_t a = Fold(Next(set, k));
                    if (k + 1 < set.size() && set[k] == '-') {
                        size_t m = k + 1;
                        const char32_t b = Fold(Next(set, m));
                        // A range is of the collation's order (Chinese by pinyin).
                        const uint32_t wx = FirstWeight(x);
                        if (wx >= FirstWeight(a) && wx <= FirstWeight(b)) hit = true;
                        k = m;
                        continue;
                    }
                    if (x == a) hit = true;
                }
                if (hit == negate) return false;
                si = sn;
                pi = close + 1;
                continue;
            }
        }
        if (x != Fold(c)) return false;
        si = sn;
        pi = pn;
    }
    if (si == s.size()) return true;
    if (!padded) return false;
    return s.find_first_not_of(' ', si) == std::string_view::npos;
}

int RuleCollation(void*, int na, const void* a, int nb, const void* b) {
    return CompareText(std::string_view(static_cast<const char*>(a), size_t(na)),
                       std::string_view(static_cast<const char*>(b), size_t(nb)));
}

int FirstRuleCollation(void*, int na, const void* a, int nb, const void* b) {
    return CompareFolded(std::string_view(static_cast<const char*>(a), size_t(na)),
                         std::string_view(static_cast<const char*>(b), size_t(nb)));
}

template <std::string (*Map)(std::string_view)>
void FnCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const unsigned char* t = sqlite3_value_text(argv[0]);
    if (!t) return sqlite3_result_null(ctx);
    const std::string out = Map(std::string_view(reinterpret_cast<const char*>(t), size_t(sqlite3_value_bytes(argv[0]))));
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// The number a pragma gives (0 when it gives none).
int64_t PragmaNumber(sqlite3* db, const char* pragma) {
    sqlite3_stmt* st = nullptr;
    int64_t v = 0;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

int ReadMark(sqlite3* db) { return int(PragmaNumber(db, "PRAGMA main.user_version")); }

// While a program brings the file to the rule, the mark it came from with
// this bit turned over: the others read the file as before, and a writer
// knows why it waits. A program that ended mid-way leaves it; the next
// one's change starts from the mark it tells.
constexpr int kConvertingBit = 0x40000000;

bool Kept(int mark);

bool IsConverting(int mark) {
    const int from = mark ^ kConvertingBit;
    return from == 0 || from == kIndexesFollowRule || from == kIndexesFollowFirstRule || Kept(from);
}

// The mark the file's indexes were built under, whether or not a change is under way.
int Settled(int mark) { return IsConverting(mark) ? mark ^ kConvertingBit : mark; }

// SQLite since 3.38 (3.40 here) filters join look-ups with a Bloom filter that hashes
// a text by its length, trusting NOCASE to keep the length of equal texts;
// under the rule 'ｔ恤' = 't恤 ' do not. Its bit in SQLite's mask of
// optimizations a connection leaves out (SQLITE_TESTCTRL_OPTIMIZATIONS).
constexpr int kBloomFilterOptimization = 0x00080000;

// SQLite's own NOCASE: ASCII letters without case, all else by its bytes.
int SqliteNoCaseCollation(void*, int na, const void* a, int nb, const void* b) {
    const int r = sqlite3_strnicmp(static_cast<const char*>(a), static_cast<const char*>(b), std::min(na, nb));
    return r != 0 ? r : na - nb;
}

bool Kept(int mark) { return mark == kIndexesKeepNoCase || mark == kIndexesKeepFirstRule; }

// NOCASE as the file's older text columns were indexed by: the rule, its
// first form, or (any other mark: an account set from before the rule, or
// another program's file) SQLite's own, which is left in place. A file that
// keeps its older rule is compared by it under the rule's name too, so that
// no statement of this system compares it by another.
void UseNoCaseOf(sqlite3* db, int mark) {
    mark = Settled(mark);
    if (mark == kIndexesFollowRule || mark == kRuleNamed)
        sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, RuleCollation, nullptr);
    else if (mark == kIndexesFollowFirstRule || mark == kIndexesKeepFirstRule)
        sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, FirstRuleCollation, nullptr);
    if (mark == kIndexesKeepFirstRule)
        sqlite3_create_collation_v2(db, kTextRuleName, SQLITE_UTF8, nullptr, FirstRuleCollation, nullptr);
    else if (mark == kIndexesKeepNoCase)
        sqlite3_create_collation_v2(db, kTextRuleName, SQLITE_UTF8, nullptr, SqliteNoCaseCollation, nullptr);
    else
        sqlite3_create_collation_v2(db, kTextRuleName, SQLITE_UTF8, nullptr, RuleCollation, nullptr);
}

// The words of an SQL text SQLite keeps in its schema, passed over: quoted
// names and texts, comments. Calls word(at, length) for each bare word.
template <class Word>
void ScanWords(const std::string& sql, Word word) {
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            for (++i; i < sql.size(); ++i)
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) ++i;
                    else break;
                }
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            i = std::min(sql.find('\n', i), sql.size());
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? sql.size() : end + 2;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' ||
                                      sql[j] == '$' || static_cast<unsigned char>(sql[j]) >= 0x80))
                ++j;
            word(i, j - i);
            i = j;
        } else {
            ++i;
        }
    }
}

// The schema text with every COLLATE NOCASE naming the rule instead.
std::string NamingTheRule(const std::string& sql) {
    std::vector<std::pair<size_t, size_t>> at;
    bool afterCollate = false;
    ScanWords(sql, [&](size_t i, size_t n) {
        const std::string_view w(sql.data() + i, n);
        if (afterCollate && sqlite3_strnicmp(w.data(), "NOCASE", 6) == 0 && n == 6) at.emplace_back(i, n);
        afterCollate = n == 7 && sqlite3_strnicmp(w.data(), "COLLATE", 7) == 0;
    });
    std::string out = sql;
    for (auto it = at.rbegin(); it != at.rend(); ++it) out.replace(it->first, it->second, kTextRuleName);
    return out;
}

int Exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// Renames NOCASE to the rule in every schema text, and has the connection
// (and, by the schema's version, every other) read the schema again.
int RenameToRule(sqlite3* db) {
    std::vector<std::pair<int64_t, std::string>> changed;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT rowid, sql FROM main.sqlite_schema WHERE sql IS NOT NULL", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        std::string renamed = NamingTheRule(sql);
        if (renamed != sql) changed.emplace_back(sqlite3_column_int64(st, 0), std::move(renamed));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) return rc;
    const int64_t version = PragmaNumber(db, "PRAGMA main.schema_version");
    if ((rc = Exec(db, "PRAGMA main.writable_schema = ON")) != SQLITE_OK) return rc;
    rc = sqlite3_prepare_v2(db, "UPDATE main.sqlite_schema SET sql = ?1 WHERE rowid = ?2", -1, &st, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < changed.size(); ++i) {
        sqlite3_bind_text(st, 1, changed[i].second.data(), int(changed[i].second.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, changed[i].first);
        rc = sqlite3_step(st);
        rc = rc == SQLITE_DONE ? sqlite3_reset(st) : rc;
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA main.schema_version = " + std::to_string(version + 1));
    const int reset = Exec(db, "PRAGMA main.writable_schema = RESET");
    return rc != SQLITE_OK ? rc : reset;
}

}  // namespace

char32_t NextCodePoint(std::string_view s, size_t& i) { return Next(s, i); }

char32_t FoldCodePoint(char32_t c) { return Fold(c); }

int CompareText(std::string_view a, std::string_view b) {
    // Bytes the two share from the start are the same letters: the rule
    // starts where they first differ, at the start of that code point.
    const size_t n = std::min(a.size(), b.size());
    size_t same = 0;
    while (same < n && a[same] == b[same]) ++same;
    auto inside = [](std::string_view s, size_t k) {
        return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    };
    while (same > 0 && (inside(a, same) || inside(b, same))) --same;
    size_t i = same, j = same;
    // Letters of one weight each, side by side (ASCII folded by hand): a mark
    // after either weighs nothing at the first level, so the first
    // difference decides. Marks, expansions and the ends are read by the
    // general road from where this stops, the letters before it alike.
    const WeightTables* w = nullptr;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if ((x | y) < 0x80) {
            if (x != y) {
                const unsigned char fx = AsciiLower(x), fy = AsciiLower(y);
                if (fx != fy) return fx < fy ? -1 : 1;
            }
            ++i;
            ++j;
            continue;
        }
        if (!w) w = &Weights();
        size_t ni = i, nj = j;
        const char32_t cx = Next(a, ni), cy = Next(b, nj);
        if (cx >= 0x10000 || cy >= 0x10000) break;
        const uint32_t kx = w->key[cx], ky = w->key[cy];
        if (kx >= kMarkBase || ky >= kMarkBase) break;   // a mark, or an expansion
        if (kx != ky) return kx < ky ? -1 : 1;
        i = ni;
        j = nj;
    }
    if (i == a.size() && j == b.size()) return 0;
    if (!w) w = &Weights();
    if (const int c = CompareLevel<&Weigher::Letter>(a, i, b, j, *w)) return c;
    return CompareLevel<&Weigher::Any>(a, i, b, j, *w);
}

std::string UpperText(std::string_view s) {
    return MapCase(s, AsciiUpper, [](char32_t c) { return char32_t(QChar::toUpper(c)); });
}

std::string LowerText(std::string_view s) {
    return MapCase(s, AsciiLower, [](char32_t c) { return char32_t(QChar::toLower(c)); });
}

namespace {

// A pattern spelled as the rule reads it: its letters spelled, its
// wildcards, sets and escaped letters as they are.
std::string SpelledPattern(std::string_view pattern, long esc) {
    std::string spelled;
    for (size_t i = 0; i < pattern.size();) {
        const size_t at = i;
        const char32_t c = Next(pattern, i);
        if (esc >= 0 && c == char32_t(esc) && i < pattern.size()) {
            Next(pattern, i);
            spelled.append(pattern.substr(at, i - at));
        } else if (c == '[') {
            const size_t close = pattern.find(']', i);
            i = close == std::string_view::npos ? i : close + 1;
            spelled.append(pattern.substr(at, i - at));
        } else {
            spelled += Spelled(pattern.substr(at, i - at));
        }
    }
    return spelled;
}

// Each letter of the Basic Multilingual Plane as LIKE reads it in a text:
// folded, when the letter spells as itself alone (it neither composes with
// a neighbour nor changes under normalisation nor is written out, and
// folding it again changes nothing); 0 for the others, whose text takes the
// general road (Spelled). A text of such letters is its own spelling, folded
// letter by letter.
const std::vector<char32_t>& LikeLetters() {
    static const std::vector<char32_t> letters = [] {
        std::vector<bool> composes(0x10000);
        for (char32_t c = 0x80; c < 0x110000; ++c) {
            if (QChar::decompositionTag(c) != QChar::Canonical) continue;
            const QList<uint> d = QChar::decomposition(c).toUcs4();
            for (qsizetype k = 1; k < d.size(); ++k)
                if (d[k] < 0x10000) composes[d[k]] = true;
        }
        for (char32_t c = 0x1161; c <= 0x1175; ++c) composes[c] = true;   // Hangul vowels and finals
        for (char32_t c = 0x11A8; c <= 0x11C2; ++c) composes[c] = true;
        std::vector<char32_t> t(0x10000, 0);
        for (char32_t c = 0; c < 0x80; ++c) t[c] = AsciiLower(static_cast<unsigned char>(c));
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || composes[c] || QChar::combiningClass(c) != 0) continue;
            const QString one = QString::fromUcs4(&c, 1);
            if (one.normalized(QString::NormalizationForm_C) != one) continue;
            const char32_t f = Fold(c);
            if (!Expanded(f).empty() || Fold(f) != f || f >= 0x10000 || (f >= 0x80 && IsMark(f))) continue;
            t[c] = f;
        }
        return t;
    }();
    return letters;
}

// The text folded into out as LIKE reads it, when every letter spells as
// itself (folded: the part of buffer it fills); false for a text that needs
// the general road.
bool FoldedForLike(std::string_view s, std::string& buffer, std::string_view& folded) {
    const char32_t* letters = LikeLetters().data();
    // A folded letter takes at most half as many bytes again as it did.
    if (buffer.size() < s.size() + s.size() / 2 + 4) buffer.resize(s.size() + s.size() / 2 + 4);
    char* o = buffer.data();
    const char* const begin = o;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            *o++ = char(AsciiLower(b));
            ++i;
            continue;
        }
        const size_t at = i;
        const char32_t c = Next(s, i);
        if (c >= 0x10000) return false;
        const char32_t f = letters[c];
        if (f == c) {
            for (size_t k = at; k < i; ++k) *o++ = s[k];
        } else if (!f) {
            return false;
        } else if (f < 0x80) {
            *o++ = char(f);
        } else if (f < 0x800) {
            *o++ = char(0xC0 | (f >> 6));
            *o++ = char(0x80 | (f & 0x3F));
        } else {
            *o++ = char(0xE0 | (f >> 12));
            *o++ = char(0x80 | ((f >> 6) & 0x3F));
            *o++ = char(0x80 | (f & 0x3F));
        }
    }
    folded = std::string_view(begin, size_t(o - begin));
    return true;
}

}  // namespace

LikePattern::LikePattern(std::string_view pattern, long esc, bool padded)
    : pattern_(pattern), esc_(esc), padded_(padded), ascii_(vb::IsAscii(pattern)),
      spelled_(SpelledPattern(pattern, esc)) {
    // Only letters and %: the pattern is its pieces between the %s, each
    // folded as a text's letters are, matched by plain search.
    plain_ = spelled_.find_first_of("_[") == std::string::npos;
    for (size_t i = 0; plain_ && esc >= 0 && i < pattern.size();) plain_ = Next(pattern, i) != char32_t(esc);
    if (!plain_) return;
    std::string piece;
    for (size_t i = 0; i <= spelled_.size();) {
        if (i == spelled_.size() || spelled_[i] == '%') {
            pieces_.push_back(piece);
            piece.clear();
            ++i;
            continue;
        }
        const char32_t c = Next(spelled_, i);
        if (c >= kBadByte) {
            plain_ = false;
            return;
        }
        vb::AppendUtf8(piece, Fold(c));
    }
    containsAscii_ = pieces_.size() == 3 && pieces_[0].empty() && pieces_[2].empty() && !pieces_[1].empty() &&
                     vb::IsAscii(pieces_[1]);
}

namespace {

// A bit per letter of the Basic Multilingual Plane: set for one that LIKE
// reads as itself (it needs no folding nor spelling).
const uint64_t* SameLetters() {
    static const std::vector<uint64_t> same = [] {
        std::vector<uint64_t> bits(0x10000 / 64, 0);
        const std::vector<char32_t>& letters = LikeLetters();
        for (char32_t c = 0x80; c < 0x10000; ++c)
            if (letters[c] == c) bits[c >> 6] |= uint64_t(1) << (c & 63);
        return bits;
    }();
    return same.data();
}

inline bool Same(const uint64_t* same, char32_t c) { return c < 0x10000 && ((same[c >> 6] >> (c & 63)) & 1); }

// Whether every letter of s outside ASCII reads as itself (most Chinese and
// accented texts): the text is then its own folded spelling but for the
// case of its ASCII letters.
bool SpellsAsItself(std::string_view s) {
    const uint64_t* same = SameLetters();
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        if (!Same(same, Next(s, i))) return false;
    }
    return true;
}

// A text's bytes against a folded piece's: ASCII letters of the text in
// either case (the piece's are lower case), every other byte as it is.
inline bool SameAsFolded(unsigned char t, unsigned char p) { return t == p || AsciiLower(t) == p; }

bool StartsAsFolded(std::string_view t, size_t at, std::string_view piece) {
    if (t.size() - at < piece.size()) return false;
    for (size_t k = 0; k < piece.size(); ++k)
        if (!SameAsFolded(static_cast<unsigned char>(t[at + k]), static_cast<unsigned char>(piece[k]))) return false;
    return true;
}

size_t FindAsFolded(std::string_view t, std::string_view piece, size_t from) {
    if (piece.empty()) return from;
    const unsigned char first = static_cast<unsigned char>(piece[0]);
    const bool letter = first >= 'a' && first <= 'z';
    for (size_t i = from; i + piece.size() <= t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if ((letter ? (c | 0x20) : c) != first) continue;
        if (StartsAsFolded(t, i, piece)) return i;
    }
    return std::string_view::npos;
}

}  // namespace

// The pieces of a plain pattern in order: the first starts the text, the
// last ends it (or, padded, only spaces follow it), the others stand in
// between, each found at its first place after the one before.
bool LikePattern::PiecesMatch(std::string_view t) const {
    const std::string& first = pieces_.front();
    if (!StartsAsFolded(t, 0, first)) return false;
    if (pieces_.size() == 1)   // no %: the whole text
        return t.size() == first.size() ||
               (padded_ && t.find_first_not_of(' ', first.size()) == std::string_view::npos);
    size_t at = first.size();
    for (size_t k = 1; k + 1 < pieces_.size(); ++k) {
        const size_t found = FindAsFolded(t, pieces_[k], at);
        if (found == std::string_view::npos) return false;
        at = found + pieces_[k].size();
    }
    const std::string& last = pieces_.back();
    if (last.empty()) return true;   // ends in %
    size_t end = t.size();
    const size_t trimmed = padded_ ? t.find_last_not_of(' ') + 1 : end;
    for (;;) {
        if (end >= at + last.size() && StartsAsFolded(t, end - last.size(), last)) return true;
        if (end <= trimmed || end == 0) return false;
        --end;
    }
}

// '%piece%' with a piece of ASCII letters, in one pass over a text that
// needs no folding as far as the piece's first place and the letter after
// it (a mark there would join the piece's last letter): 1 or 0, or -1 for
// a text that needs folding before it.
int LikePattern::ContainsAscii(std::string_view s) const {
    const uint64_t* same = SameLetters();
    const std::string& piece = pieces_[1];
    const unsigned char first = static_cast<unsigned char>(piece[0]);
    const bool letter = first >= 'a' && first <= 'z';
    // The Chinese characters of U+4000..U+9FFF (lead bytes E4..E9) read as
    // themselves, all of them: passed over without reading them.
    static const bool hanSame = [same] {
        for (char32_t c = 0x4000; c <= 0x9FFF; ++c)
            if (!Same(same, c)) return false;
        return true;
    }();
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            auto follows = [&](size_t k) { return (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
            if (hanSame && c >= 0xE4 && c <= 0xE9 && i + 2 < s.size() && follows(i + 1) && follows(i + 2)) {
                i += 3;
                continue;
            }
            if (!Same(same, Next(s, i))) return -1;
            continue;
        }
        if ((letter ? (c | 0x20) : c) == first && StartsAsFolded(s, i, piece)) {
            size_t after = i + piece.size();
            const bool plainAfter =
                after == s.size() || static_cast<unsigned char>(s[after]) < 0x80 || Same(same, Next(s, after));
            return plainAfter ? 1 : -1;
        }
        ++i;
    }
    return 0;
}

bool LikePattern::Matches(std::string_view s) const {
    if (containsAscii_)
        if (const int found = ContainsAscii(s); found >= 0) return found == 1;
    if (ascii_ && vb::IsAscii(s)) return LikeAt(s, 0, pattern_, 0, esc_, padded_);
    // A text that needs no folding is searched as it is.
    if (plain_ && SpellsAsItself(s)) return PiecesMatch(s);
    thread_local std::string buffer;
    std::string_view t;
    if (!FoldedForLike(s, buffer, t)) return LikeAt(Spelled(s), 0, spelled_, 0, esc_, padded_);
    return plain_ ? PiecesMatch(t) : LikeAt(t, 0, spelled_, 0, esc_, padded_);
}

bool LikeText(std::string_view s, std::string_view pattern, long esc, bool padded) {
    if (vb::IsAscii(s) && vb::IsAscii(pattern)) return LikeAt(s, 0, pattern, 0, esc, padded);
    return LikePattern(pattern, esc, padded).Matches(s);
}

bool LikeTextSpelled(std::string_view s, std::string_view pattern, long esc, bool padded) {
    if (vb::IsAscii(s) && vb::IsAscii(pattern)) return LikeAt(s, 0, pattern, 0, esc, padded);
    return LikeAt(Spelled(s), 0, SpelledPattern(pattern, esc), 0, esc, padded);
}

size_t FindText(std::string_view hay, std::string_view needle, size_t from, size_t* matched) {
    if (from > hay.size()) return std::string_view::npos;
    if (needle.empty()) {
        if (matched) *matched = 0;
        return from;
    }
    if (vb::IsAscii(hay) && vb::IsAscii(needle)) {
        for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
            size_t k = 0;
            while (k < needle.size() && AsciiLower(static_cast<unsigned char>(hay[i + k])) ==
                                            AsciiLower(static_cast<unsigned char>(needle[k])))
                ++k;
            if (k == needle.size()) {
                if (matched) *matched = needle.size();
                return i;
            }
        }
        return std::string_view::npos;
    }
    for (size_t i = from; i < hay.size();) {
        size_t h = i, n = 0;
        bool same = true;
        while (same && n < needle.size())
            same = h < hay.size() && Fold(Next(hay, h)) == Fold(Next(needle, n));
        if (same) {
            if (matched) *matched = h - i;
            return i;
        }
        Next(hay, i);
    }
    return std::string_view::npos;
}

bool IsAccountSet(sqlite3* db) {
    bool name = false, hash = false, forbidden = false;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM main.pragma_table_info('t_User')", -1, &q, nullptr) != SQLITE_OK)
        return false;
    while (sqlite3_step(q) == SQLITE_ROW) {
        const char* column = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        if (!column) continue;
        name = name || sqlite3_stricmp(column, "FName") == 0;
        hash = hash || sqlite3_stricmp(column, "FPwdHash") == 0;
        forbidden = forbidden || sqlite3_stricmp(column, "FForbidden") == 0;
    }
    sqlite3_finalize(q);
    return name && hash && forbidden;
}

bool PrepareTextRule(sqlite3* db) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "upper", 1, flags, nullptr, FnCase<UpperText>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, FnCase<LowerText>, nullptr, nullptr, nullptr);
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kBloomFilterOptimization);
    const int mark = ReadMark(db);
    UseNoCaseOf(db, mark);
    if (mark == kRuleNamed || Kept(mark)) return false;
    return sqlite3_db_readonly(db, "main") == 0 && IsAccountSet(db);
}

int TextRuleMark(sqlite3* db) { return ReadMark(db); }

RuleChange MigrateTextRule(sqlite3* db, bool retryKept) {
    // Inside the caller's transaction the change is part of it; alone, it
    // holds the file against every other writer (and, with a rollback
    // journal, every reader) from its first read of the mark to its commit.
    const bool alone = sqlite3_get_autocommit(db) != 0;
    if (alone) {
        // Through the write-ahead log, the other programs go on reading the
        // file as it was while it is changed (a file that cannot switch
        // stays as it is: the change then shuts out its readers).
        Exec(db, "PRAGMA main.journal_mode = WAL");
        // The others learn, before the long part, that the file is being changed.
        int rc = Exec(db, "BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) {
            const int raw = ReadMark(db);
            const bool change = Settled(raw) != kRuleNamed && (retryKept || !Kept(Settled(raw)));
            if (change && !IsConverting(raw))
                rc = Exec(db, "PRAGMA main.user_version = " + std::to_string(raw ^ kConvertingBit));
            rc = rc == SQLITE_OK ? Exec(db, "COMMIT") : rc;
        }
        if (rc != SQLITE_OK) {
            rc = sqlite3_extended_errcode(db);
            if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
            return {(rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED ? RuleChange::Busy : RuleChange::Failed,
                    rc};
        }
    }
    int rc = Exec(db, alone ? "BEGIN EXCLUSIVE" : "SAVEPOINT tsql_text_rule");
    if (rc != SQLITE_OK) {
        if (alone && !sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
        return {(rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED ? RuleChange::Busy : RuleChange::Failed, rc};
    }
    // The indexes are filed again by the rule itself, whatever the
    // connection compared by so far; afterwards by what the file then says.
    struct Restore {
        sqlite3* db;
        ~Restore() { UseNoCaseOf(db, ReadMark(db)); }
    } restore{db};
    auto undo = [&] {
        if (alone) {
            if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
        } else {
            Exec(db, "ROLLBACK TO tsql_text_rule");
            Exec(db, "RELEASE tsql_text_rule");
        }
    };
    // SQLite's code of a failed commit; the change is undone, never left
    // open in a transaction the caller does not know of.
    auto finish = [&]() -> int {
        if (Exec(db, alone ? "COMMIT" : "RELEASE tsql_text_rule") == SQLITE_OK) return SQLITE_OK;
        const int failed = sqlite3_extended_errcode(db);
        undo();
        return failed;
    };
    // Another program may have changed it meanwhile, or ended its change mid-way.
    const int raw = ReadMark(db);
    const int mark = Settled(raw);
    retryKept = retryKept || IsConverting(raw);
    int conflictMark = 0;
    if (mark != kRuleNamed && (retryKept || !Kept(mark))) {
        sqlite3_create_collation_v2(db, kTextRuleName, SQLITE_UTF8, nullptr, RuleCollation, nullptr);
        rc = RenameToRule(db);
        // Indexes built under another rule are filed again under this one.
        if (rc == SQLITE_OK && mark != kIndexesFollowRule) rc = Exec(db, std::string("REINDEX ") + kTextRuleName);
        if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA main.user_version = " + std::to_string(kRuleNamed));
        if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
            // Two keys of a unique index the rule makes equal: the file keeps
            // the names and the order its indexes were built under, and says so.
            if (alone) Exec(db, "ROLLBACK");
            else Exec(db, "ROLLBACK TO tsql_text_rule");
            if (alone && (rc = Exec(db, "BEGIN EXCLUSIVE")) != SQLITE_OK) {
                undo();
                return {RuleChange::Failed, rc};
            }
            conflictMark = mark == kIndexesFollowFirstRule || mark == kIndexesKeepFirstRule ? kIndexesKeepFirstRule
                                                                                           : kIndexesKeepNoCase;
            rc = Exec(db, "PRAGMA main.user_version = " + std::to_string(conflictMark));
            // Every other connection reads its schema again, and with it the rule it is to compare by.
            const int64_t version = PragmaNumber(db, "PRAGMA main.schema_version");
            if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA main.schema_version = " + std::to_string(version + 1));
        }
    }
    if (rc != SQLITE_OK) {
        rc = sqlite3_extended_errcode(db);
        undo();
        return {(rc & 0xFF) == SQLITE_BUSY ? RuleChange::Busy : RuleChange::Failed, rc};
    }
    if ((rc = finish()) != SQLITE_OK) return {(rc & 0xFF) == SQLITE_BUSY ? RuleChange::Busy : RuleChange::Failed, rc};
    return {conflictMark ? RuleChange::Kept : RuleChange::Done, SQLITE_OK};
}

bool KeepsOlderRule(sqlite3* db) { return Kept(ReadMark(db)); }

bool BeingConverted(sqlite3* db) { return IsConverting(ReadMark(db)); }

std::vector<std::string> RuleClashes(sqlite3* db, size_t limit) {
    std::vector<std::string> out;
    auto quoted = [](const std::string& n, char q) {
        std::string r(1, q);
        for (char c : n) r += c == q ? std::string(2, q) : std::string(1, c);
        return r + q;
    };
    auto name = [&](const std::string& n) { return quoted(n, '"'); };
    auto literal = [&](const std::string& n) { return quoted(n, '\''); };
    auto rows = [&](const std::string& sql, auto each) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(st) == SQLITE_ROW) each(st);
        sqlite3_finalize(st);
    };
    auto text = [](sqlite3_stmt* st, int i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    // The keys are compared by the rule itself, whatever the file keeps.
    sqlite3_create_collation_v2(db, kTextRuleName, SQLITE_UTF8, nullptr, RuleCollation, nullptr);
    std::vector<std::string> tables;
    rows("SELECT name FROM main.sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
         "ORDER BY name",
         [&](sqlite3_stmt* st) { tables.push_back(text(st, 0)); });
    for (const std::string& table : tables) {
        std::vector<std::string> indexes;
        rows("SELECT name FROM main.pragma_index_list(" + literal(table) + ") WHERE \"unique\" AND NOT partial",
             [&](sqlite3_stmt* st) { indexes.push_back(text(st, 0)); });
        for (const std::string& index : indexes) {
            std::string keys, shown, filled, columns;
            bool usable = true, folded = false;
            rows("SELECT cid, name, coll FROM main.pragma_index_xinfo(" + literal(index) + ") WHERE key", [&](sqlite3_stmt* st) {
                if (sqlite3_column_int(st, 0) < 0) usable = false;   // the row id, or an expression
                const std::string column = text(st, 1), coll = text(st, 2);
                const bool noCase = sqlite3_stricmp(coll.c_str(), "NOCASE") == 0;
                folded = folded || noCase;
                keys += (keys.empty() ? "" : ", ") + name(column) + (noCase ? std::string(" COLLATE ") + kTextRuleName : "");
                filled += (filled.empty() ? "" : " AND ") + name(column) + " IS NOT NULL";
                if (noCase) {
                    shown += (shown.empty() ? "" : " || '/' || ") + name(column);
                    columns += (columns.empty() ? "" : "/") + column;
                }
            });
            if (!usable || !folded) continue;
            rows("SELECT group_concat(" + shown + ", '”与“') FROM main." + name(table) + " WHERE " + filled +
                     " GROUP BY " + keys + " HAVING count(*) > 1 LIMIT " + std::to_string(limit),
                 [&](sqlite3_stmt* st) {
                     if (out.size() < limit) out.push_back(table + "." + columns + "：“" + text(st, 0) + "”");
                 });
        }
    }
    UseNoCaseOf(db, ReadMark(db));
    return out;
}

}  // namespace ado::tsql::detail

namespace ado::tsql {

void UseTextRule(sqlite3* db) { detail::PrepareTextRule(db); }

void MarkTextRule(sqlite3* db) {
    sqlite3_exec(db, ("PRAGMA main.user_version = " + std::to_string(detail::kRuleNamed)).c_str(), nullptr, nullptr,
                 nullptr);
}

}  // namespace ado::tsql
