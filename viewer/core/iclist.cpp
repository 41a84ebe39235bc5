// ICList: fields, the row and column lists, header and data row texts,
// sizing.
#include "viewer/core/iclist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/ado/ado.h"
#include "platform/com/names.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "platform/win/profile.h"
#include "viewer/core/iclist_detail.h"
#include "viewer/core/modpubfun.h"
#include "viewer/core/modreportpublic.h"
#include "viewer/core/viewerstate.h"

namespace viewer {

using com::Variant;
using ui::grid::Rgb;

namespace {

using detail::Number;
using detail::Text;
using detail::ValOf;

// Row colours handed back through SColor: DataCells picks one from the row's total marker,
// DRowDataForMateQuery from FSumSort and FColorType.
constexpr int32_t kWhite = Rgb(255, 255, 255);
constexpr int32_t kSubtotal = Rgb(255, 255, 218);
constexpr int32_t kTotal = Rgb(251, 233, 138);

// Null and Empty are replaced before ToString is reached; anything else is judged by its text, so
// a zero held as text is tested like a numeric one.
bool IsZero(const Variant& v) { return ValOf(v.IsNull() || v.IsEmpty() ? std::string() : v.ToString()) == 0; }

// A count of zero or less gives no zeros; without the test a negative n would turn into a huge
// size_t.
std::string Zeros(int n) { return std::string(size_t(n > 0 ? n : 0), '0'); }

constexpr const char* kDateFormat = "yyyy/mm/dd";   // the date columns' cells

// Builds the pattern for n places: 2 gives "#,##0.00", while 0 leaves out the decimal point as
// well.
std::string Decimals(int n) { return n != 0 ? "#,##0." + Zeros(n) : "#,##0"; }

// A number column's decimal places, and whether it shows zero as an empty
// cell; none for the other column types.
struct NumberShape { int places; bool hideZero; };
// Types 2 to 8 carry their places as t - 2 (type 4 shows 2), type 10 shows none, and a negative
// type is its own count (-3 shows 3). The zero rule differs: types 2 to 8 hide zero only when the
// setting is exactly 1, type 10 and the negative types for any nonzero setting.
std::optional<NumberShape> ShapeOf(int32_t t, int16_t zeroShowNull) {
    if (t >= 2 && t <= 8) return NumberShape{t - 2, zeroShowNull == 1};
    if (t == 10 || t < 0) return NumberShape{t == 10 ? 0 : -t, zeroShowNull != 0};
    return std::nullopt;
}

// Appends the text a data cell of column type t shows for value, for text
// and number columns holding text or numbers, without the general
// formatter; false, with nothing appended, for the rest.
bool AppendCellText(std::string& line, int32_t t, const Variant& value, int16_t zeroShowNull) {
    // For a text column, Null and Empty return true with nothing appended, which means a finished
    // empty cell. A number or date here returns false and goes through CellText.
    if (t == 1) {
        if (value.IsString()) line += value.RawString();
        return value.IsString() || value.IsNull() || value.IsEmpty();
    }
    const std::optional<NumberShape> shape = ShapeOf(t, zeroShowNull);
    // Text in a number column, even text made of digits, is left to the general formatter.
    if (!shape || !value.IsNumericType()) return false;
    const double v = value.ToDouble();
    if (!std::isfinite(v)) return false;
    // True without appending: the cell is done and stays empty. False would make the caller format
    // the zero after all.
    if (shape->hideZero && v == 0) return true;
    return AppendShownNumber(line, v, shape->places);
}

}  // namespace

// Appends v as the pattern "#,##0" with that many decimal places shows it
// (what vb::Format gives: halves away from zero, read from 15 significant
// digits), built in place. False, with nothing appended, when it cannot.
bool AppendShownNumber(std::string& out, double v, int decimals) {
    // With at most 30 places, the largest double (309 integer digits) needs 339 kept digits, which
    // fits the buffer below with room for a carry and the shifts.
    if (!std::isfinite(v) || decimals < 0 || decimals > 30) return false;
    char digits[400];                  // the kept digits; the last `decimals` are the fraction
    size_t n = 0;
    if (v != 0) {
        char sci[40];
        // Precision 14 gives 15 significant digits, and rounding then works on these decimal
        // digits instead of the binary value. The sign is dropped here and put back when the text
        // is assembled.
        const auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific, 14);
        const std::string_view s(sci, size_t(r.ptr - sci));
        const size_t e = s.find('e');
        char read[20];
        size_t readCount = 0;
        // s[0] is the leading digit and s[1] the decimal point, so the remaining digits are copied
        // from index 2 up to the 'e'.
        read[readCount++] = s[0];
        for (size_t i = 2; i < e; ++i) read[readCount++] = s[i];
        int exp = 0;
        // from_chars accepts a minus sign but no plus sign, so a '+' after the 'e' is stepped
        // over.
        std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exp);
        // read[k] has the place value 10^(exp - k); keep places down to 10^-decimals.
        const int keep = exp + 1 + decimals;
        // A negative keep means the value is below a tenth of the last shown place, so no digit is
        // kept and the padding below makes it zero. With keep 0 no digit is kept either, but the
        // first one can still round up: 0.006 at 2 places has exp -3 and keep 0, and its '6'
        // carries into "0.01".
        if (keep >= 0) {
            if (size_t(keep) + 2 > sizeof digits - 40) return false;
            // Example: 1234.565 at 2 places has exp 3, so keep is 6; read[6] is '5', and the kept
            // 123456 becomes 123457, shown as "1,234.57".
            const bool roundUp = size_t(keep) < readCount && read[keep] >= '5';
            // Places beyond the 15 digits read are filled with '0'.
            for (size_t k = 0; k < size_t(keep); ++k) digits[k] = k < readCount ? read[k] : '0';
            n = size_t(keep);
            if (roundUp) {
                // The carry runs leftwards, turning each trailing 9 into 0 until a digit can take
                // the one.
                size_t k = n;
                while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
                if (k > 0) {
                    ++digits[k - 1];
                } else {
                    // All kept digits were 9, or none was kept: the number gains a digit in front
                    // and exp moves up with it. 9.996 at 2 places keeps 999, which becomes 1000
                    // with exp 1 and shows as "10.00".
                    std::memmove(digits + 1, digits, n++);
                    digits[0] = '1';
                    ++exp;
                }
            }
            // Places above the first kept digit down to 10^-1 are zeros.
            if (exp + 1 < 0) {
                // Example: 0.05 at 2 places has exp -2 and keeps only '5'; one zero goes in front,
                // so the fraction reads "05".
                const size_t lead = size_t(-(exp + 1));
                std::memmove(digits + lead, digits, n);
                std::memset(digits, '0', lead);
                n += lead;
            }
        }
    }
    // The integer digits without leading zeros, then the fraction.
    const size_t fraction = size_t(decimals);
    // Reached when v is zero or too small to leave a digit: the fraction is filled up with zeros
    // to its full length.
    if (n < fraction) {
        std::memmove(digits + (fraction - n), digits, n);
        std::memset(digits, '0', fraction - n);
        n = fraction;
    }
    size_t first = 0;
    while (first < n - fraction && digits[first] == '0') ++first;
    const std::string_view whole(digits + first, n - fraction - first);
    const std::string_view part(digits + n - fraction, fraction);
    // Tested on the digits after rounding, so -0.004 at 2 places shows "0.00" without a minus
    // sign.
    const bool zero = whole.empty() && part.find_first_not_of('0') == std::string_view::npos;
    if (v < 0 && !zero) out += '-';
    if (whole.empty()) {
        out += '0';
    } else {
        // The first group takes what is left over from groups of three, or a full three when
        // nothing is: 1234567 is cut as 1, 234, 567.
        const size_t lead = whole.size() % 3 == 0 ? 3 : whole.size() % 3;
        out.append(whole.data(), lead);
        for (size_t i = lead; i < whole.size(); i += 3) {
            out += ',';
            out.append(whole.data() + i, 3);
        }
    }
    if (fraction) {
        out += '.';
        out.append(part);
    }
    return true;
}

// Sets a default INI path in the viewer's folder and sees to it that the file exists and can be
// written. The window may replace m_IniFileName afterwards.
ICList::ICList() {
    const vb::Error e = vb::TryRun([&] {
        m_IniFileName = ModPubFun::AddBackslash(ViewerFolder()) + "DARAririv.INI";
        namespace fs = std::filesystem;
        const std::string path = win::ProfilePath(m_IniFileName);
        fs::file_status st = fs::status(path);
        if (!fs::exists(st)) {
            win::WritePrivateProfileString("Init", "Init", "NONE", m_IniFileName);
            // Read again because the first status was taken before the file was written; the
            // permission test below needs the current one.
            st = fs::status(path);
        }
        // Made writable only when it is not (a list is made for every window).
        if (!fs::exists(st) || (st.permissions() & fs::perms::owner_write) == fs::perms::none)
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    });
    // An error in the block does not stop construction. Its one effect is that the fallback for
    // amount decimals becomes 2 instead of 10.
    if (e.Number() != 0 || !e.Description().empty()) amountDecimalsFallback_ = 2;
}

// Defined here, where ui::Gridmere is a complete type; the header only declares it, yet the class
// holds a com::Ptr to it.
ICList::~ICList() = default;

// Copies each column's type, field name and merge type out of its record, so the row methods need
// not look them up per cell. A later change of these three in a record has no effect until Header
// is set again; captions and back colour are still read from the record by TRowData.
void ICList::Header(const Variant& columns) {
    header_ = com::QueryInterface<trellis::Vector>(columns);
    // Cleared before the null test, so that a value which is no Vector leaves no columns of the
    // earlier header behind.
    columns_.clear();
    if (!header_) return;
    for (const Variant& item : header_->items()) {
        Column c;
        c.record = com::QueryInterface<trellis::Dictionary>(item);
        if (c.record) {
            c.type = int32_t(Number(c.record->Item("FColType")));
            c.key = FieldKey(Text(c.record->Item("FColName")));
            Variant merger;
            c.hasMergerType = c.record->Lookup("FMergerType", &merger);
            c.mergerType = int32_t(Number(merger));
        }
        // An item that is no Dictionary still takes a place with an empty record. This keeps
        // columns_[i] in step with grid column i + 1 and with the positions ExportCells is given.
        columns_.push_back(std::move(c));
    }
}

void ICList::ldg(const Variant& grid) { grid_ = com::QueryInterface<ui::Gridmere>(grid); }
void ICList::ldg(ui::Gridmere* grid) { grid_ = grid; }

// For methods that cannot work without a grid; the row text methods test grid_ themselves and go
// on without one.
ui::Gridmere& ICList::Grid() const {
    if (!grid_) vb::Raise(vb::errObjectVariableNotSet, "ICList", "报表列表没有表格。");
    return *grid_;
}

// Returns -1 when no row list is set, as distinct from 0 for an empty list; SetListInfo treats
// both as no data rows.
int32_t ICList::RowCount() const {
    if (vectRs_.IsEmpty() || vectRs_.IsNothing()) return -1;
    if (auto v = com::QueryInterface<trellis::Vector>(vectRs_)) return v->Count();
    return com::Get(vectRs_, "Count").ToLong();
}

// The pointer may lead into the slot's shared buffer. Use it before the next Find on that slot:
// asking for a field further right can resize the buffer and move its values, and a later RowAt
// can reuse it for another row.
const Variant* ICList::Row::Find(const FieldKey& key) const {
    if (dict_) return dict_->Peek(key.name);
    if (!list_) return nullptr;
    const uint64_t version = version_;
    // The position is looked up again only when the list or its field version differs from what
    // the key remembers. A missing field is remembered too, as a negative position.
    if (key.list != list_ || key.version != version) {
        key.field = list_->FieldIndex(key.name);
        key.list = list_;
        key.version = version;
    }
    if (key.field < 0) return nullptr;
    const size_t f = size_t(key.field);
    // The buffer grows only as far as the highest field asked for. New entries get 0 in readFor,
    // which matches no row because rows count from 1.
    if (buffer_->values.size() <= f) {
        buffer_->values.resize(f + 1);
        buffer_->readFor.resize(f + 1, 0);
    }
    if (buffer_->readFor[f] != index_) {
        // A failed read is not recorded in readFor, so the next request for the field tries again.
        if (!list_->ReadField(index_, key.field, buffer_->values[f])) return nullptr;
        buffer_->readFor[f] = index_;
    }
    return &buffer_->values[f];
}

// A missing key and an Empty value look the same to the caller. Where the difference matters, as
// for FItemID, the decimals fields and FColorType, the code calls Find.
const Variant& ICList::Row::Item(const FieldKey& key) const {
    static const Variant empty;
    const Variant* v = Find(key);
    return v ? *v : empty;
}

ICList::Row ICList::RowAt(int32_t index) const {
    if (index < 1) return {};
    // Neighbouring rows differ in parity, so a row and the one before it never share a buffer:
    // rows 7 and 6 use slots 1 and 0. Two rows of equal parity must not be held at once.
    const size_t slot = size_t(index & 1);
    if (rowCache_.on && rowCache_.index[slot] == index && rowCache_.row[slot]) return rowCache_.row[slot];
    Row row;
    // Reading in place needs a row list that implements FieldRows and multi-page mode off;
    // otherwise FetchRow supplies a dictionary.
    const auto* list = m_MutilPageState || !vectRs_.IsObject()
                           ? nullptr
                           : dynamic_cast<const trellis::FieldRows*>(vectRs_.RawObject().get());
    if (list) {
        // Read in place: the values this slot holds are of another row, or
        // may have changed since they were read.
        if (index <= list->RowCount()) {
            std::fill(buffers_[slot].readFor.begin(), buffers_[slot].readFor.end(), 0);
            row = Row(list, index, &buffers_[slot]);
        }
    } else if (auto d = FetchRow(index)) {
        row = Row(std::move(d));
    }
    // An empty row is stored as well but is not served from the cache, since the test at the top
    // asks for a row that exists.
    if (rowCache_.on) {
        rowCache_.row[slot] = row;
        rowCache_.index[slot] = index;
    }
    return row;
}

// Returns null past the end or when no source is set. In multi-page mode it builds a new
// dictionary per call and moves the record set's current position.
com::Ptr<trellis::Dictionary> ICList::FetchRow(int32_t index) const {
    if (m_MutilPageState) {
        // Multi-page mode: record index - 1 of the multi-page set, by field name.
        auto set = com::QueryInterface<ado::Recordset>(mutilPageRs_);
        if (!set || index > set->RecordCount()) return nullptr;
        // Move counts from the current record, so the set is put on the first one before each
        // fetch; index 5 then moves 4 on.
        set->MoveFirst();
        set->Move(index - 1);
        auto row = trellis::Dictionary::New();
        auto fields = set->Fields();
        for (int i = 0; i < set->FieldCount(); ++i) row->Set(fields->Item(i)->Name(), set->Value(i));
        return row;
    }
    if (auto v = com::QueryInterface<trellis::Vector>(vectRs_)) {
        if (index > v->Count()) return nullptr;
        return com::QueryInterface<trellis::Dictionary>(v->Item(index));
    }
    if (vectRs_.IsEmpty() || vectRs_.IsNothing() || index > RowCount()) return nullptr;
    return com::QueryInterface<trellis::Dictionary>(com::Get(vectRs_, "Item", index));
}

// Besides returning the header text, a request for row 1 sets alignment and back colour on the
// grid's columns; row 2 only yields text.
std::string ICList::TRowData(int32_t lRow) {
    std::string line;
    const vb::Error e = vb::TryRun([&] {
        for (size_t i = 0; i < columns_.size(); ++i) {
            const Column& c = columns_[i];
            if (!c.record) continue;
            const int col = int(i) + 1;
            if (lRow == 1) {
                const int32_t t = c.type;
                // -1 stands for no alignment of its own: a type outside the two groups below, such
                // as 9, leaves the grid column's setting alone. In the same way a back colour of 0
                // is not applied.
                int align = -1;
                if ((t >= 2 && t <= 8) || t == 10 || t == 999 || t == 40 || t < 0) align = ui::grid::kAlignRight;
                else if (t == 0 || t == 1) align = ui::grid::kAlignLeft;
                const int32_t back = int32_t(Number(c.record->Item("FBackColor")));
                if (grid_ && col <= grid_->State().cols && (align >= 0 || back != 0)) {
                    grid_->ChangeColumn(col, [&](ui::grid::ColumnState& s) {
                        if (align >= 0) s.align = align;
                        if (back != 0) s.backColor = back;
                    });
                }
                const std::string caption = Text(c.record->Item("FColCaption"));
                if (!vb::Trim(caption).empty()) line += caption + "|";
            } else if (lRow == 2) {
                line += vb::Trim(Text(c.record->Item("FHeadSecond"))) + "|";
            }
        }
    });
    // After an error the whole line is dropped, so the grid never gets a header cut off halfway.
    return e.Number() == 0 && e.Description().empty() ? line : std::string();
}

// The general way to a cell's text, used for what AppendCellText declines and for the text of
// exported cells. Types without a rule of their own show the value's plain text.
std::string ICList::CellText(const Column& c, const Variant& value) const {
    const int32_t t = c.type;
    if (t == 0) return vb::Format(value, kDateFormat);
    if (t == 1) return Text(value);
    if (t == 999) {
        if (m_ZeroShowNull != 0 && IsZero(value)) return {};
        // The percent pattern multiplies by 100, so 0.125 shows as 12.50%.
        return vb::Format(value, ".00%");
    }
    if (const std::optional<NumberShape> shape = ShapeOf(t, m_ZeroShowNull)) {
        if (shape->hideZero && IsZero(value)) return {};
        return vb::Format(value, Decimals(shape->places));
    }
    return Text(value);
}

ICList::TotalKind ICList::TotalMarker(const Row& row) const {
    for (const Column& c : columns_) {
        const Variant& value = row.Item(c.key);
        if (value.IsNumericType()) continue;   // a number's text names no total
        if (value.IsNull() || value.IsEmpty()) continue;
        // The markers hold no space: trimmed or not, a text holds them alike,
        // so it is searched in place.
        const std::string other = value.IsString() ? std::string() : Text(value);
        const std::string_view text = value.IsString() ? std::string_view(value.RawString()) : std::string_view(other);
        // Within one text the subtotal marker wins over the total markers, and the first column
        // holding any marker ends the search.
        if (text.find("小计") != std::string::npos) return TotalKind::Subtotal;
        if (text.find("总计") != std::string::npos || text.find("合计") != std::string::npos ||
            text.find("累计") != std::string::npos)
            return TotalKind::Total;
    }
    return TotalKind::None;
}

template <class CellFn>
bool ICList::DataCells(int32_t lRow, int32_t& SColor, CellFn&& cell) {
    Row row;
    vb::TryRun([&] { row = RowAt(lRow - 2); });
    if (!row) {
        SColor = kWhite;
        return false;
    }

    // Document grouping: the row joins the document of the row before it in
    // the list, so the answer does not depend on the order of the requests.
    bool inFull = true, itemChanged = true;
    vb::TryRun([&] {
        const double interID = Number(row.Item(kInterID_));
        // The row before matters only to a row of a document.
        const Row prev = interID != 0 && lRow > 3 ? RowAt(lRow - 3) : Row();
        const double prevInterID = prev ? Number(prev.Item(kInterID_)) : 0;
        double lastItem = 0;
        if (interID == 0 || interID != prevInterID) {
            // The flag goes to the grid row above, lRow - 1, so asking for a row also changes the
            // grid: it is cleared where a new document starts, and set below where this row
            // continues one and its FSumSort is 0.
            if (grid_ && lRow > 1) grid_->SetRowFlag(lRow - 1, false, false);
        } else {
            inFull = false;
            if (Number(row.Item(kSumSort_)) == 0 && grid_ && lRow > 1) grid_->SetRowFlag(lRow - 1, false, true);
            lastItem = Number(prev.Item(kItemID_));
        }
        // A row without FItemID counts as a changed item, so columns of merge type 2 stay visible
        // in it.
        const Variant* item = row.Find(kItemID_);
        itemChanged = !item || Number(*item) != lastItem;
    });
    // This report shows every cell even inside a document; the row flags above have been set by
    // then all the same.
    if (m_RptID == 906) inFull = true;

    const TotalKind marker = TotalMarker(row);
    const bool subtotal = marker == TotalKind::Subtotal, total = marker == TotalKind::Total;

    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        bool shown = true;
        if (!inFull) {
            // A merged row shows only the cells its columns ask for.
            if (i == 0) shown = false;
            else if (c.hasMergerType && c.mergerType == 1) shown = false;
            else if (c.hasMergerType && c.mergerType == 2 && !itemChanged) shown = false;
        }
        // Called for hidden cells too, because DRowData must still write the separator that keeps
        // later columns in place.
        cell(i, c, row.Item(c.key), shown);
    }
    SColor = subtotal ? kSubtotal : total ? kTotal : kWhite;
    return true;
}

std::string ICList::DRowData(int32_t lRow, int32_t& SColor) {
    if (megerType_ == 4) return DRowDataForMateQuery(lRow, SColor);
    // One text, its room made once; text and number cells are written into it.
    std::string line;
    // The 24 bytes per cell are only an estimate; a longer line still grows as usual.
    line.reserve(columns_.size() * 24);
    DataCells(lRow, SColor, [&](size_t, const Column& c, const Variant& value, bool shown) {
        // An error while formatting leaves this one cell empty, and the rest of the row is still
        // written.
        if (shown && !AppendCellText(line, c.type, value, m_ZeroShowNull))
            vb::TryRun([&] { line += CellText(c, value); });
        line += '|';
    });
    return line;
}

void ICList::ExportCells(int32_t lRow, const std::vector<int>& positions, std::vector<com::ExportCell>& cells) {
    // Cells that nothing is written to below must come out blank, so whatever they held before the
    // call is cleared first.
    for (auto& c : cells) c.SetText({});
    // Finds the target cell of a column, or null when the column is skipped or its position lies
    // outside cells. With positions 0, -1, 1 the third column lands in cells[1] and the second
    // nowhere.
    auto put = [&](size_t column) -> com::ExportCell* {
        const int pos = column < positions.size() ? positions[column] : -1;
        return pos >= 0 && size_t(pos) < cells.size() ? &cells[size_t(pos)] : nullptr;
    };
    int32_t color = 0;
    if (megerType_ == 4) {
        // The material query's cells keep their own rules: its row text, cut.
        const std::string line = DRowDataForMateQuery(lRow, color);
        // Each cell ends with a separator, so "a||c|" gives "a", an empty cell and "c", and the
        // loop stops at the end of the line without a fourth.
        size_t start = 0;
        for (size_t column = 0; start < line.size(); ++column) {
            size_t end = line.find('|', start);
            if (end == std::string::npos) end = line.size();
            if (auto* cell = put(column)) cell->SetText(std::string_view(line).substr(start, end - start));
            start = end + 1;
        }
        return;
    }
    DataCells(lRow, color, [&](size_t column, const Column& c, const Variant& value, bool shown) {
        com::ExportCell* cell = put(column);
        if (!cell || !shown) return;
        // Every type ExportsAsNumber accepts also has a shape, so the dereference below cannot
        // meet an empty optional. Other number types, such as 3 or 10, are exported as text.
        if (ExportsAsNumber(c.type) && value.IsNumericType()) {
            const double v = value.ToDouble();
            if (std::isfinite(v)) {
                // As the cell shows it: hidden when zero, else rounded to its places.
                const NumberShape shape = *ShapeOf(c.type, m_ZeroShowNull);
                if (shape.hideZero && v == 0) return;
                // The rounded value is handed over, so the workbook agrees with the grid: 1234.567
                // in a type 4 column is written as 1234.57.
                cell->SetNumber(vb::RoundAsShown(v, shape.places));
                return;
            }
        }
        if (c.type == 1 && value.IsString()) {
            cell->SetText(value.RawString());
            return;
        }
        vb::TryRun([&] {
            // A date stays a date, shown as the grid shows it.
            const bool dateColumn = c.type == 0;
            if (value.Type() == vb::vbDate || (dateColumn && value.IsString())) {
                vb::DateTime d;
                const bool read = value.Type() == vb::vbDate ? (d = value.ToDate(), true)
                                                              : vb::ParseDate(value.RawString(), d);
                // Serials below 1, such as a bare time of day, are not written as dates and fall
                // through to plain text.
                if (read && d.serial >= 1) {
                    const bool hasTime = d.serial != std::floor(d.serial);
                    // A date column shows no time, so the fraction of the serial is cut off. In a
                    // column without a number or percent pattern the time is kept, and a serial of
                    // 45000.5 gets the format with hours. In number and percent columns a date
                    // goes out as text.
                    if (dateColumn)
                        cell->SetDate(CellText(c, value), std::floor(d.serial), kDateFormat);
                    else if (!ShapeOf(c.type, m_ZeroShowNull) && c.type != 999)
                        cell->SetDate(CellText(c, value), d.serial, hasTime ? "yyyy/m/d h:mm:ss" : "yyyy/m/d");
                    else
                        cell->SetText(CellText(c, value));
                    return;
                }
            }
            cell->SetText(CellText(c, value));
        });
    });
}

std::string ICList::ExportFormat(int32_t type) {
    if (type == 0) return kDateFormat;
    if (!ExportsAsNumber(type)) return {};
    // Only the places matter here, so 0 is passed for the zero setting. Type 4 gives "#,##0.00"
    // and type -3 "#,##0.000".
    return Decimals(ShapeOf(type, 0)->places);
}

// Unlike CellText, the places of types 2, 4 and 6 come from the row through qty, price and amount,
// not from the type. Any nonzero m_ZeroShowNull hides a zero here.
std::string ICList::MateCellText(const Column& c, const Variant& value, int qty, int price, int amount) const {
    const int32_t t = c.type;
    const bool numeric = t == 2 || t == 4 || t == 6 || t == 8 || t == 10 || t < 0;
    if (numeric && m_ZeroShowNull != 0 && IsZero(value)) return {};
    switch (t) {
    case 0: return vb::Format(value, "yyyy/mm/dd");
    case 2:
        if (UnShowZero) return ModPubFun::FormatNumber(Text(value), int16_t(qty));
        return vb::Format(value, Decimals(qty));
    case 4: return vb::Format(value, Decimals(price));
    case 6: return vb::Format(value, Decimals(amount));
    case 8: return vb::Format(value, "#,##0.000000");
    case 10: return vb::Format(value, "#,##0.");
    default:
        if (t < 0) return vb::Format(value, "#,##0." + Zeros(-t));
        return Text(value);
    }
}

// The row text for merge type 4: it blanks leading cells that repeat the row before, and takes
// decimals and colour from fields of the row.
std::string ICList::DRowDataForMateQuery(int32_t lRow, int32_t& SColor) {
    std::string line;
    Row row, prev;
    vb::TryRun([&] {
        row = RowAt(lRow - 2);
        if (lRow > 3) prev = RowAt(lRow - 3);
    });
    // Past the last row the text is empty and SColor keeps the value the caller passed in.
    if (!row) return line;

    // Held between 0 and the number of columns, since megerCol_ is set from outside and serves as
    // an index limit below.
    const size_t leading = size_t(std::max<int32_t>(0, std::min<int32_t>(megerCol_, int32_t(columns_.size()))));
    std::vector<std::string> prevLead(leading);
    std::vector<bool> merged(leading, false);
    if (prev)
        for (size_t i = 0; i < leading; ++i) prevLead[i] = Text(prev.Item(columns_[i].key));

    const bool totalRow = Number(row.Item(kSumSort_)) != 0;
    // The row's own field gives the places, or 4 when it is missing. A total row takes the
    // report's setting unless that is -1: with FQtyDecimal 3 and m_QtyDecimal 2, ordinary rows
    // show 3 places and total rows 2.
    auto decimals = [&](const FieldKey& key, int16_t totalDecimals) {
        const Variant* v = row.Find(key);
        int n = v ? int(Number(*v)) : 4;
        if (totalRow && totalDecimals != -1) n = totalDecimals;
        return n;
    };
    const int qty = decimals(kQtyDecimal_, m_QtyDecimal);
    const int price = decimals(kPriceDecimal_, m_PriceDecimal);
    const Variant* amountValue = row.Find(kAmountDecimal_);
    int amount = amountValue ? int(Number(*amountValue)) : amountDecimalsFallback_;
    if (amount > 2 && (m_RptID < 50000 || m_RptID > 59999)) amount = amountDecimalsFallback_;

    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        const Variant& value = row.Item(c.key);
        std::string cell;
        vb::TryRun([&] { cell = MateCellText(c, value, qty, price, amount); });
        if (i < leading) {
            // Compares the plain texts, not the formatted cells, so two values that merely round
            // alike do not merge.
            if (prevLead[i] != Text(value)) {
                merged[i] = false;
            } else {
                merged[i] = true;
                bool all = true;
                // A cell is blanked only if all leading columns to its left repeat as well. After
                // a row A, X, a second A, X shows neither, while B, X shows both because the first
                // column changed.
                for (size_t j = 0; j <= i; ++j) all = all && merged[j];
                if (all) cell.clear();
            }
        }
        line += cell + "|";
    }

    const int32_t sumSort = int32_t(Number(row.Item(kSumSort_)));
    if (sumSort == 0) SColor = kWhite;
    else if (sumSort == 100) SColor = Rgb(222, 239, 199);
    else if (sumSort == 101) SColor = kTotal;
    else if (sumSort > 101) SColor = Rgb(247, 244, 239);
    // When the row has FColorType, it replaces the colour chosen from FSumSort, even with white.
    if (const Variant* colorType = row.Find(kColorType_)) {
        const int32_t t = int32_t(Number(*colorType));
        SColor = (t == 1 || t == 6 || t == 8) ? kSubtotal : t == 7 ? Rgb(247, 244, 239) : kWhite;
    }
    return line;
}

// Reads a field of the multi-page set; lRow counts from 0 at the first record. Outside multi-page
// mode, or without a set, the title is empty.
std::string ICList::GetTitle(const std::string& sKey, int32_t& lRow) {
    if (!m_MutilPageState) return {};
    auto set = com::QueryInterface<ado::Recordset>(mutilPageRs_);
    if (!set) return {};
    set->MoveFirst();
    set->Move(lRow);
    return Text(set->Value(sKey));
}

void ICList::SetListInfo(bool bRestore) {
    ui::Gridmere& g = Grid();
    g.SetCols(0);
    auto multi = com::QueryInterface<ado::Recordset>(mutilPageRs_);
    if (m_MutilPageState && multi) {
        // The 2 stands for the header lines that TRowData fills, above one grid row per record.
        g.SetRows(2 + multi->RecordCount());
        // FBreakRow counts data rows, so the fixed rows are added: with 2 fixed rows, a break at 5
        // flags grid row 7.
        if (auto breaks = com::QueryInterface<ado::Recordset>(rowBreakRs_)) {
            if (breaks->RecordCount() > 0) {
                for (breaks->MoveFirst(); !breaks->Eof(); breaks->MoveNext())
                    g.SetRowFlag(g.State().fixedRows + breaks->Value("FBreakRow").ToLong(), true, true);
            }
        }
    } else {
        const int32_t n = RowCount();
        g.SetRows(2 + (n < 0 ? 0 : n));
    }
    if (!header_) vb::Raise(vb::errObjectVariableNotSet, "ICList", "报表没有列。");
    g.SetCols(header_->Count());
    // Follows SetCols because the layout's column widths need columns to go on.
    if (bRestore) Restore();
    else Load("");
    g.ResetColIndex();
    g.ForceRefresh();
}

void ICList::LockGridCols(bool blnLocked) {
    ui::Gridmere& g = Grid();
    for (int i = 1; i <= g.State().cols; ++i)
        g.ChangeColumn(i, [&](ui::grid::ColumnState& s) { s.switches[ui::grid::kColLocked] = blnLocked; });
}

// Drops the references to the grid, rows and columns. Afterwards RowCount gives -1 and Grid()
// raises until the window hands the objects over again.
void ICList::FreeMem() {
    grid_ = nullptr;
    rs_ = Variant();
    rowBreakRs_ = Variant();
    mutilPageRs_ = Variant();
    vectRs_ = Variant();
    header_ = nullptr;
    columns_.clear();
}

}  // namespace viewer
