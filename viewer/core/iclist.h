#pragma once
// ICList: the report list object. The report window makes one per report it
// shows, hands it the report's column list, rows, record sets and its grid,
// and answers the grid's row requests with TRowData (grid rows 1 and 2, the
// header lines) and DRowData (data rows: grid row r shows element r - 2 of
// the row list). It also keeps each user's layout, print header and footer
// and total-row decimals (table ICReportFormat), the printer settings (an
// INI file per report), the export column names and the page balances.
//
// Row texts are computed on demand and never stored; nothing is carried from
// one row request to the next, so the grid may ask in any order.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/exportrows.h"
#include "platform/com/object.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/fieldrows.h"
#include "platform/trellis/vector.h"

namespace ui {
class Gridmere;
}

namespace viewer {

// Appends v as the pattern "#,##0" with that many decimal places shows it
// (as vb::Format does), built in place; false, with nothing appended, when it
// cannot. The grid's number cells are written with it.
bool AppendShownNumber(std::string& out, double v, int decimals);

class ICList : public com::Object {
    COM_DECLARE_MEMBERS(ICList)
public:
    ICList();
    ~ICList() override;

    // Fields the report window sets and reads.
    std::string m_IniFileName;          // printer-settings INI; the window sets title & ".ini"
    int32_t m_FrozenColumn = 0;
    int16_t mintLockCols = 0;
    bool m_MutilPageState = false;
    int16_t m_QtyDecimal = -1;          // total rows; -1 = each row's own
    int16_t m_PriceDecimal = -1;
    int16_t m_ZeroShowNull = 1;         // 1: a zero number shows as an empty cell
    int16_t m_NumWarnBound = 0;
    std::string m_RptName;
    int32_t m_RptID = 0;                // the report object's RptID + 1000
    int32_t m_CateGroy = 0;
    std::string m_PreSection;
    bool UnShowZero = false;
    // The rows are new to the window (its opening, a new filter, another
    // item): Load widens a stored column width to the numbers of the first
    // rows, so none opens as "#". A rebuild of the same rows (printing,
    // decimals) keeps the widths the user gave.
    bool m_FitFigures = false;
    com::Ptr<trellis::Dictionary> PageBal;

    // The report's objects (references, never copies). VectRs may be a
    // Trellis.Vector or any object with Count and Item(i) whose elements are
    // row dictionaries.
    void rs(const com::Variant& v) { rs_ = v; }
    const com::Variant& rs() const { return rs_; }
    void VectRs(const com::Variant& v) { vectRs_ = v; }
    const com::Variant& VectRs() const { return vectRs_; }
    void MutilPageRs(const com::Variant& v) { mutilPageRs_ = v; }
    void RowBreakRs(const com::Variant& v) { rowBreakRs_ = v; }
    void Header(const com::Variant& columns);
    com::Ptr<trellis::Vector> Header() const { return header_; }
    void ldg(const com::Variant& grid);
    void ldg(ui::Gridmere* grid);
    ui::Gridmere* ldg() const { return grid_.get(); }
    void MegerCol(int32_t n) { megerCol_ = n; }
    int32_t MegerCol() const { return megerCol_; }
    void MegerType(int16_t t) { megerType_ = t; }
    int16_t MegerType() const { return megerType_; }

    // Grid rows.
    std::string TRowData(int32_t lRow);
    std::string DRowData(int32_t lRow, int32_t& SColor);
    std::string DRowDataForMateQuery(int32_t lRow, int32_t& SColor);
    // The export's row hand-over: the cells of grid row lRow that DRowData
    // shows, put at the positions given per column (from 0; -1 skips the
    // column). Numbers of the columns the export writes as numbers are
    // handed as the value shown (rounded as the cell shows it), not as text.
    void ExportCells(int32_t lRow, const std::vector<int>& positions, std::vector<com::ExportCell>& cells);
    // Whether the export writes a column of this type as numbers.
    static bool ExportsAsNumber(int32_t type) { return type == 2 || type == 4 || type == 6 || type < 0; }
    // The number format a workbook shows a column of the type in, as the
    // grid shows it: the number columns' places with thousands separators,
    // the date columns' date; "" for the rest.
    static std::string ExportFormat(int32_t type);
    int32_t ColumnType(int col) const {
        return col >= 1 && size_t(col) <= columns_.size() ? columns_[size_t(col) - 1].type : 1;
    }

    // User layouts and profiles.
    void Save(const std::string& sName = {});
    void Load(const std::string& sName = {});
    void Restore();
    void LockGridCols(bool blnLocked);
    void SaveHeadFoot();
    // lblTitle: the window's title label (Caption and Font are read).
    void LoadHeadFoot(const com::Variant& lblTitle, int32_t TitleLines);
    void SaveDecimal(int16_t PriceDecimal, int16_t QtyDecimal);
    void LoadDecimal();

    // Export, printing, charts.
    int32_t ExportData(const com::Variant& Export);
    std::string GetTitle(const std::string& sKey, int32_t& lRow);
    void SetListInfo(bool bRestore);
    void FreeMem();
    void SaveLdgPrinterSetting(const std::string& Section, ui::Gridmere& grid);
    void GetLdgPrinterSetting(const std::string& Section, ui::Gridmere& grid);
    com::Ptr<trellis::Vector> GetColInfo();
    com::Variant GetSet(const std::string& Section, const std::string& Key, const com::Variant& Defaultsetting);
    bool SaveSet(const std::string& Section, const std::string& Key, const com::Variant& Setting);
    void CalPageBal();

    // The section name of a base ("Ldg", "HeadFoot", "SumDecimal"):
    // category "_" pre-section "_" base.
    std::string SectionName(const std::string& base) const;
    // The local file the printer settings go to.
    std::string IniPath() const;

    // The profile reader: the value of key in a profile of key=value items
    // ended by sep; the key is matched (any case) only where an item starts.
    // A numeric default turns a found value into its leading number.
    static std::string ProfileValue(const std::string& profile, const std::string& key, const com::Variant& def,
                                    const std::string& sep);
    static bool FindProfileValue(const std::string& profile, const std::string& key, const std::string& sep,
                                 std::string& value);
    static std::string ProfileItem(const std::string& key, const std::string& value, const std::string& sep);

private:
    // A field name with the field's position in a row list read in place,
    // found once per list and fields.
    struct FieldKey {
        explicit FieldKey(std::string n = {}) : name(std::move(n)) {}
        std::string name;
        mutable const trellis::FieldRows* list = nullptr;
        mutable uint64_t version = 0;
        mutable int field = -1;
    };
    struct Column {
        com::Ptr<trellis::Dictionary> record;
        int32_t type = 1;
        FieldKey key;       // FColName
        int32_t mergerType = 0;
        bool hasMergerType = false;
    };
    // The values of a row read in place, field by field as they are asked.
    struct RowBuffer {
        std::vector<com::Variant> values;
        std::vector<int32_t> readFor;   // the row each value was read for, 0 none
    };
    // A row of the report: a row dictionary, or a row of a list read in place.
    class Row {
    public:
        Row() = default;
        explicit Row(com::Ptr<trellis::Dictionary> d) : dict_(std::move(d)) {}
        // The list's fields are taken as they are now: a row is read at once.
        Row(const trellis::FieldRows* list, int32_t index, RowBuffer* buffer)
            : list_(list), index_(index), buffer_(buffer), version_(list->FieldsVersion()) {}
        explicit operator bool() const { return dict_ || list_; }
        // The value of a key in place, or null when the row has no such key.
        const com::Variant* Find(const FieldKey& key) const;
        const com::Variant& Item(const FieldKey& key) const;

    private:
        com::Ptr<trellis::Dictionary> dict_;
        const trellis::FieldRows* list_ = nullptr;
        int32_t index_ = 0;
        RowBuffer* buffer_ = nullptr;
        uint64_t version_ = 0;
    };
    // A row of the report: element i (from 1) of the row list, or record
    // i - 1 of the multi-page record set; nothing past the end.
    Row RowAt(int32_t index) const;
    com::Ptr<trellis::Dictionary> FetchRow(int32_t index) const;
    int32_t RowCount() const;
    // The cells of data row lRow as DRowData shows them, in column order:
    // cell(column, value, shown), shown false where a merged row leaves the
    // cell empty; SColor the row's colour. False past the last row.
    template <class CellFn>
    bool DataCells(int32_t lRow, int32_t& SColor, CellFn&& cell);
    std::string CellText(const Column& c, const com::Variant& value) const;
    // A row's own marker of a total: the first column whose text holds
    // "小计" (a subtotal) or "总计", "合计", "累计" (a total) decides.
    enum class TotalKind { None, Subtotal, Total };
    TotalKind TotalMarker(const Row& row) const;
    // The default widths (twips) of the columns: each at least its width in
    // least and wide enough for its captions and for the texts of the rows
    // shown first and of the last rows, where the grand totals stand
    // (numbers whole, other texts up to a cap). figures, when given, gets
    // each column's width for the widest number of those rows alone (0 for
    // a column without numbers).
    std::vector<int> ContentWidths(const std::vector<int>& least, std::vector<int>* figures = nullptr);
    std::string MateCellText(const Column& c, const com::Variant& value, int qty, int price, int amount) const;
    ui::Gridmere& Grid() const;
    int32_t UserID() const;
    std::string ReadProfile(const std::string& section) const;
    void WriteProfile(const std::string& section, const std::string& profile) const;

    com::Variant rs_, vectRs_, mutilPageRs_, rowBreakRs_;
    com::Ptr<trellis::Vector> header_;
    std::vector<Column> columns_;
    com::Ptr<ui::Gridmere> grid_;
    int32_t megerCol_ = 0;
    int16_t megerType_ = 0;
    int16_t amountDecimalsFallback_ = 10;
    // While an export runs the rows cannot change, and each row is asked for
    // twice in a row (as itself, then as the one before the next): the last
    // two rows read are kept for that time only.
    struct RowCache {
        bool on = false;
        int32_t index[2] = {0, 0};
        Row row[2];
    };
    mutable RowCache rowCache_;
    mutable RowBuffer buffers_[2];
    const FieldKey kInterID_{"FInterID"}, kSumSort_{"FSumSort"}, kItemID_{"FItemID"}, kQtyDecimal_{"FQtyDecimal"},
        kPriceDecimal_{"FPriceDecimal"}, kAmountDecimal_{"FAmountDecimal"}, kColorType_{"FColorType"};
};

}  // namespace viewer
