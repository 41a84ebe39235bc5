// VOSKExpImp80.Export: the report export. Its caller declares the columns
// (Cols, then ColName, ColType, ColSize and ColFormat by position from 1) and the row
// count (Rows) and calls Export with the report's name. Export asks for a
// file (.xlsx or .csv: the type chosen in the dialog gives a bare name its
// extension, and the extension decides what is written; a file that is
// there is replaced only when the user agrees), raises LoadData(nRow, ColData) once per row so the
// caller fills the row's cells by position, and writes the file through a
// temporary one beside it: a failure is shown and leaves no file behind.
// A workbook shows each column's cells in its ColFormat and holds dates as
// dates.
// Columns of type 7 are written as numbers. A caller that sets RowSource to
// an object serving the direct row hand-over (com::ExportRowSource) is asked
// for each row's cells instead of hearing LoadData. An export of many rows
// shows how far it has come in a window of its own. The result is the number
// of rows written (0 when the user cancelled or the export failed).
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <zip.h>
#include <zlib.h>

#include "platform/com/component.h"
#include "platform/com/exportrows.h"
#include "platform/vb/format.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace {

using com::Args;
using com::Variant;

constexpr const char* kSource = "VOSKExpImp80.Export";
constexpr int kNumberType = 7;

// The cells of one row, filled by position (from 1) by the LoadData handler.
class ColData : public com::Object {
    COM_DECLARE_MEMBERS(ColData)
public:
    explicit ColData(int cols) : cells(size_t(std::max(cols, 0))) {}
    com::ExportCell& At(int pos) {
        if (pos < 1 || size_t(pos) > cells.size()) vb::Raise(vb::errSubscript, kSource);
        return cells[size_t(pos) - 1];
    }
    void Clear() {
        for (auto& c : cells) c.SetText({});
    }
    std::vector<com::ExportCell> cells;
};

const com::Members* ColData::GetMembers() const {
    static const com::Members m = com::MakeMembers<ColData>({
        {"Item", com::PropGet | com::PropLet | com::Default,
         [](ColData& d, Args& a) -> Variant {
             if (a.size() > 1) {
                 d.At(a[0].ToLong()).SetText(a.Value().IsNull() ? std::string() : a.Value().ToString());
                 return Variant();
             }
             const com::ExportCell& c = d.At(a[0].ToLong());
             return c.isNumber ? Variant(c.number) : Variant(c.text);
         }},
        {"Count", com::PropGet, [](ColData& d, Args&) -> Variant { return int(d.cells.size()); }},
    });
    return &m;
}

// A number cell: the text without thousands separators, when it is a number.
bool NumberOf(const std::string& text, double& value) {
    if (text.empty()) return false;
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != ',') plain += c;
    plain = vb::Trim(plain);
    return !plain.empty() && vb::ParseNumber(plain, value);
}

// A number as the file holds it: the figure the cell shows, at 15
// significant digits, so that a value that came in as the nearest double to
// 89.83 is written 89.83 and not as its binary approximation. False for a
// cell that holds no number (a text of a number column is written as text).
bool NumberCell(const com::ExportCell& cell, bool numberColumn, std::string& out) {
    if (!numberColumn) return false;
    double v = 0;
    if (cell.isNumber) v = cell.number;
    else if (!NumberOf(cell.text, v)) return false;
    if (!cell.isNumber) {
        // A decimal past a double's 15 digits: every figure of it.
        std::string plain;
        for (char c : cell.text)
            if (c != ',') plain += c;
        plain = vb::Trim(plain);
        if (vb::IsLongNumberText(plain)) {
            out = plain;
            return true;
        }
    }
    if (!std::isfinite(v)) return false;
    out = vb::NumberText(v == 0 ? 0.0 : v);
    return true;
}

// A file written through a buffer; a failed write is an error.
class Output {
public:
    explicit Output(std::FILE* f) : f_(f) { buffer_.reserve(1 << 16); }
    ~Output() {
        if (f_) std::fclose(f_);
    }
    std::string& Buffer() { return buffer_; }
    void Spill() {
        if (buffer_.size() > (1 << 16) - 4096) Flush();
    }
    void Flush() {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size())
            vb::Raise(vb::errFileNotFound, kSource, "文件写入失败。");
        buffer_.clear();
    }
    // Hands the file over (flushed), or closes it when keep is false.
    std::FILE* Finish(bool keep) {
        Flush();
        if (std::fflush(f_) != 0 || std::ferror(f_)) vb::Raise(vb::errFileNotFound, kSource, "文件写入失败。");
        std::FILE* f = f_;
        f_ = nullptr;
        if (!keep && std::fclose(f) != 0) vb::Raise(vb::errFileNotFound, kSource, "文件写入失败。");
        return keep ? f : nullptr;
    }

private:
    std::FILE* f_;
    std::string buffer_;
};

std::FILE* OpenForWriting(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) vb::Raise(vb::errFileNotFound, kSource, "无法写入文件：" + path);
    return f;
}

// One output file: .xlsx or .csv (UTF-8 with its byte-order mark, quoted fields).
class Writer {
public:
    virtual ~Writer() = default;
    virtual void Header(const std::vector<std::string>& names) = 0;
    virtual void Row(int32_t row, const std::vector<com::ExportCell>& cells, const std::vector<int>& types,
                     const std::vector<std::string>& formats) = 0;
    virtual void Close() = 0;
};

bool IsNumberColumn(const std::vector<int>& types, size_t i) { return i < types.size() && types[i] == kNumberType; }

// A column's number format as the workbook names it ("" for none).
const std::string& FormatOf(const std::vector<std::string>& formats, size_t i) {
    static const std::string none;
    return i < formats.size() ? formats[i] : none;
}

// A date pattern: days, months or years and no digit placeholders.
bool IsDateFormat(std::string_view f) {
    return !f.empty() && f.find_first_of("ymd") != std::string_view::npos && f.find_first_of("#0") == std::string_view::npos;
}

// The serial (days from 1899-12-30) of a date cell, or of a text that reads
// as a date in a date column. False for what the workbook cannot hold as a
// date: its serials agree with ours only from 1900-03-01 on.
bool DateSerial(const com::ExportCell& cell, bool dateColumn, double& serial) {
    if (cell.isDate) serial = cell.number;
    else if (!dateColumn || cell.isNumber || cell.text.empty()) return false;
    else {
        vb::DateTime d;
        if (!vb::ParseDate(cell.text, d)) return false;
        serial = d.serial;
    }
    return std::isfinite(serial) && serial >= 61;
}

class CsvWriter : public Writer {
public:
    explicit CsvWriter(const std::string& path) : out_(OpenForWriting(path)) {
        // Spreadsheet programs read the file as UTF-8 only with the mark.
        out_.Buffer() += "\xEF\xBB\xBF";
    }
    void Header(const std::vector<std::string>& names) override {
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) out_.Buffer() += ',';
            Text(names[i]);
        }
        EndLine();
    }
    void Row(int32_t, const std::vector<com::ExportCell>& cells, const std::vector<int>& types,
             const std::vector<std::string>&) override {
        std::string number;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i) out_.Buffer() += ',';
            if (!cells[i].isDate && NumberCell(cells[i], IsNumberColumn(types, i), number)) out_.Buffer() += number;
            else Text(cells[i].text);
        }
        EndLine();
    }
    void Close() override { out_.Finish(false); }

private:
    void Text(const std::string& c) {
        std::string& b = out_.Buffer();
        if (c.find_first_of(",\"\r\n") == std::string::npos) {
            b += c;
            return;
        }
        b += '"';
        for (char ch : c) {
            if (ch == '"') b += '"';
            b += ch;
        }
        b += '"';
    }
    void EndLine() {
        out_.Buffer() += "\r\n";
        out_.Spill();
    }
    Output out_;
};

// The sheet as its rows come: deflated at once, as the workbook holds it, into
// a temporary file, its CRC and size counted on the way, so that packing the
// workbook copies the deflated bytes and never reads or packs the sheet
// again. Memory stays at one buffer of text and one of deflated bytes.
class DeflatedSheet {
public:
    // Deflate's middle level: the sheet's repeated markup packs well at
    // once, and a higher level costs several times the time for little.
    static constexpr int kLevel = 6;

    explicit DeflatedSheet(std::FILE* f) : f_(f) {
        buffer_.reserve(kChunk + 4096);
        // Raw deflate (no zlib header), as a zip entry holds its data.
        if (deflateInit2(&z_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            std::fclose(f_);
            vb::Raise(vb::errOutOfMemory, kSource);
        }
    }
    ~DeflatedSheet() {
        deflateEnd(&z_);
        if (f_) std::fclose(f_);
    }
    DeflatedSheet(const DeflatedSheet&) = delete;
    DeflatedSheet& operator=(const DeflatedSheet&) = delete;

    std::string& Buffer() { return buffer_; }
    void Spill() {
        if (buffer_.size() >= kChunk) Pack(Z_NO_FLUSH);
    }
    // The last of the text packed; the file is rewound for reading.
    void Finish() {
        Pack(Z_FINISH);
        if (std::fflush(f_) != 0 || std::ferror(f_)) vb::Raise(vb::errFileNotFound, kSource, "文件写入失败。");
        std::rewind(f_);
    }

    std::FILE* File() const { return f_; }
    uint64_t Size() const { return size_; }
    uint64_t Packed() const { return packed_; }
    uint32_t Crc() const { return crc_; }

private:
    static constexpr size_t kChunk = 1 << 16;

    void Pack(int flush) {
        crc_ = uint32_t(crc32_z(crc_, reinterpret_cast<const Bytef*>(buffer_.data()), buffer_.size()));
        size_ += buffer_.size();
        z_.next_in = reinterpret_cast<Bytef*>(buffer_.data());
        z_.avail_in = uInt(buffer_.size());
        int rc;
        do {
            z_.next_out = out_;
            z_.avail_out = sizeof out_;
            rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) vb::Raise(vb::errFileNotFound, kSource, "文件写入失败。");
            const size_t n = sizeof out_ - z_.avail_out;
            if (n && std::fwrite(out_, 1, n, f_) != n) vb::Raise(vb::errFileNotFound, kSource, "文件写入失败。");
            packed_ += n;
        } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        buffer_.clear();
    }

    std::FILE* f_;
    z_stream z_{};
    std::string buffer_;
    Bytef out_[1 << 16];
    uint64_t size_ = 0, packed_ = 0;
    uint32_t crc_ = 0;
};

// The deflated sheet handed to libzip as data that is deflated already:
// its stat names the method, sizes and CRC, so the entry takes the bytes as
// they are. The sheet stays the writer's (FREE leaves it open).
zip_int64_t PackedSheetSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* sheet = static_cast<DeflatedSheet*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: std::rewind(sheet->File()); return 0;
    case ZIP_SOURCE_READ: {
        const size_t n = std::fread(data, 1, size_t(length), sheet->File());
        return n < length && std::ferror(sheet->File()) ? -1 : zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD;
        st->size = sheet->Size();
        st->comp_size = sheet->Packed();
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = sheet->Crc();
        st->encryption_method = ZIP_EM_NONE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: {
        if (length < 2 * sizeof(int)) return -1;
        int* e = static_cast<int*>(data);
        e[0] = ZIP_ER_READ;
        e[1] = EIO;
        return 2 * sizeof(int);
    }
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

// The workbook: one sheet, its texts inline, its numbers as the cells show
// them. The sheet is deflated as the rows come and packed with the
// workbook's fixed parts at the end.
class XlsxWriter : public Writer {
public:
    explicit XlsxWriter(std::string path) : path_(std::move(path)), sheet_(TempFile(path_)) {
        sheet_.Buffer() +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";
    }
    void Header(const std::vector<std::string>& names) override {
        std::vector<com::ExportCell> cells(names.size());
        for (size_t i = 0; i < names.size(); ++i) cells[i].SetText(names[i]);
        WriteRow(0, cells, {}, {});
    }
    void Row(int32_t row, const std::vector<com::ExportCell>& cells, const std::vector<int>& types,
             const std::vector<std::string>& formats) override {
        if (row >= kRowMax) vb::Raise(vb::errOverflow, kSource, "行数超出Excel工作表的上限。");
        WriteRow(row, cells, types, formats);
    }
    void Close() override {
        sheet_.Buffer() += "</sheetData></worksheet>";
        sheet_.Finish();
        int error = 0;
        zip_t* zip = zip_open(path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!zip) vb::Raise(vb::errFileNotFound, kSource, "无法写入文件：" + path_);
        bool ok = true;
        const std::string styles = Styles();
        std::vector<std::pair<const char*, const char*>> parts = FixedParts();
        parts.emplace_back("xl/styles.xml", styles.c_str());
        for (const auto& [name, text] : parts) {
            zip_source_t* src = zip_source_buffer(zip, text, std::strlen(text), 0);
            ok = ok && src && zip_file_add(zip, name, src, ZIP_FL_ENC_UTF_8) >= 0;
            if (!ok && src) zip_source_free(src);
            if (!ok) break;
        }
        zip_source_t* src = ok ? zip_source_function(zip, PackedSheetSource, &sheet_) : nullptr;
        ok = ok && src && zip_file_add(zip, "xl/worksheets/sheet1.xml", src, ZIP_FL_ENC_UTF_8) >= 0;
        if (!ok && src) zip_source_free(src);
        if (!ok) {
            zip_discard(zip);
            vb::Raise(vb::errFileNotFound, kSource, "文件写入失败。");
        }
        if (zip_close(zip) != 0) {
            const std::string why = zip_strerror(zip);
            zip_discard(zip);
            vb::Raise(vb::errFileNotFound, kSource, "文件写入失败：" + why);
        }
    }

private:
    static constexpr int32_t kRowMax = 1048576;
    static std::FILE* TempFile(const std::string& path) {
        std::FILE* f = std::tmpfile();
        if (!f) vb::Raise(vb::errFileNotFound, kSource, "无法写入文件：" + path);
        return f;
    }

    static std::vector<std::pair<const char*, const char*>> FixedParts() {
        return {
            {"[Content_Types].xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
             "</Types>"},
            {"_rels/.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
             "Target=\"xl/workbook.xml\"/></Relationships>"},
            {"xl/workbook.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
             "Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
             "Target=\"styles.xml\"/></Relationships>"},
        };
    }

    // The cell reference of a column (from 0) and row (from 1): "A1", "AB7".
    static void Reference(std::string& b, size_t col, std::string_view row) {
        char letters[8];
        int n = 0;
        for (size_t c = col + 1; c > 0; c = (c - 1) / 26) letters[n++] = char('A' + (c - 1) % 26);
        while (n > 0) b += letters[--n];
        b += row;
    }
    // Text as XML holds it; control characters XML cannot carry are written
    // as the workbook escapes them (_x0001_), and so is the underscore of a
    // text that reads as such an escape ("_x0041_" is kept as "_x005F_x0041_"),
    // or the reader would take it for the character it names.
    static bool LooksEscaped(const std::string& t, size_t at) {
        if (at + 6 >= t.size() || t[at + 1] != 'x' || t[at + 6] != '_') return false;
        for (size_t k = at + 2; k < at + 6; ++k)
            if (!std::isxdigit(static_cast<unsigned char>(t[k]))) return false;
        return true;
    }
    static void Escaped(std::string& b, const std::string& t) {
        size_t plain = 0;   // where the run of characters written as they are began
        for (size_t i = 0; i < t.size(); ++i) {
            const char ch = t[i];
            const auto u = static_cast<unsigned char>(ch);
            const char* escape = nullptr;
            char code[8];
            switch (ch) {
            case '&': escape = "&amp;"; break;
            case '<': escape = "&lt;"; break;
            case '>': escape = "&gt;"; break;
            case '"': escape = "&quot;"; break;
            case '_':
                if (LooksEscaped(t, i)) escape = "_x005F_";
                break;
            default:
                if (u < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') {
                    std::snprintf(code, sizeof code, "_x%04X_", unsigned(u));
                    escape = code;
                }
            }
            if (!escape) continue;
            b.append(t, plain, i - plain);
            b += escape;
            plain = i + 1;
        }
        b.append(t, plain, std::string::npos);
    }
    // The cell style showing a number format: one per format, made as the
    // cells first ask for it (0, the plain style, for none).
    int StyleOf(std::string_view format) {
        if (format.empty()) return 0;
        for (size_t i = 0; i < formats_.size(); ++i)
            if (formats_[i] == format) return int(i) + 1;
        formats_.emplace_back(format);
        return int(formats_.size());
    }
    // The styles part: the plain style, then one style per number format
    // (custom formats are numbered from 164).
    std::string Styles() const {
        std::string x =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        if (!formats_.empty()) {
            x += "<numFmts count=\"" + std::to_string(formats_.size()) + "\">";
            for (size_t i = 0; i < formats_.size(); ++i) {
                x += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"";
                Escaped(x, formats_[i]);
                x += "\"/>";
            }
            x += "</numFmts>";
        }
        x += "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/><family val=\"2\"/></font></fonts>"
             "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
             "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
             "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
        x += "<cellXfs count=\"" + std::to_string(formats_.size() + 1) + "\">"
             "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
        for (size_t i = 0; i < formats_.size(); ++i)
            x += "<xf numFmtId=\"" + std::to_string(164 + i) +
                 "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
        x += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
             "</styleSheet>";
        return x;
    }
    // A value cell: its reference, its style when it has one, its value.
    void ValueCell(std::string& b, size_t col, std::string_view row, int style, std::string_view value) {
        b += "<c r=\"";
        Reference(b, col, row);
        if (style != 0) {
            char digits[16];
            b += "\" s=\"";
            b.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, style).ptr - digits));
        }
        b += "\"><v>";
        b += value;
        b += "</v></c>";
    }
    void WriteRow(int32_t row, const std::vector<com::ExportCell>& cells, const std::vector<int>& types,
                  const std::vector<std::string>& formats) {
        std::string& b = sheet_.Buffer();
        // The row's number once as text, for the row and each cell's reference.
        char digits[16];
        const std::string_view r(digits, size_t(std::to_chars(digits, digits + sizeof digits, row + 1).ptr - digits));
        b += "<row r=\"";
        b += r;
        b += "\">";
        for (size_t i = 0; i < cells.size(); ++i) {
            const std::string& format = FormatOf(formats, i);
            double serial = 0;
            if (DateSerial(cells[i], IsDateFormat(format), serial)) {
                // A date cell shows as its column, or as the grid showed the cell.
                const char* own = cells[i].isDate ? cells[i].dateFormat : nullptr;
                ValueCell(b, i, r, StyleOf(own && *own ? std::string_view(own) : std::string_view(format)),
                          vb::NumberText(serial));
            } else if (!cells[i].isDate && NumberCell(cells[i], IsNumberColumn(types, i), number_)) {
                ValueCell(b, i, r, IsDateFormat(format) ? 0 : StyleOf(format), number_);
            } else if (!cells[i].text.empty()) {
                b += "<c r=\"";
                Reference(b, i, r);
                b += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
                Escaped(b, cells[i].text);
                b += "</t></is></c>";
            }
        }
        b += "</row>";
        sheet_.Spill();
    }

    std::string path_;
    DeflatedSheet sheet_;
    std::string number_;   // a number cell's text, its room kept from cell to cell
    std::vector<std::string> formats_;   // the number formats of the styles from 1
};

// The window a long export shows while it writes: how many rows of how many
// are written, on a bar that moves as they go.
class frmExportProgress : public ui::Form {
public:
    // Shown for an export of more rows than this, told every hundredth of them.
    static constexpr int32_t kShownFrom = 10000;

    explicit frmExportProgress(int32_t rows) : Form("frmExportProgress"), rows_(rows), step_(std::max(rows / 100, 1)) {
        Caption("引出报表");
        BorderStyle(ui::vbFixedDialog);
        ControlBox(false);
        StartUpPosition(ui::vbStartUpScreen);
        ClientSize(5400, 1200);
        lblMsg = Add<ui::Label>("lblMsg");
        lblMsg->Move(240, 180, 4920, 300);
        barRows = Add<ui::ProgressBar>("barRows");
        barRows->Move(240, 600, 4920, 300);
        barRows->Max(rows);
    }
    void Tell(int32_t written) {
        if (written % step_ != 0 && written != rows_) return;
        barRows->Value(written);
        lblMsg->Caption("正在引出，已写入 " + std::to_string(written) + " 行，共 " + std::to_string(rows_) + " 行...");
        // Painted, and nothing typed or clicked meanwhile reaches the report.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    com::Ptr<ui::Label> lblMsg;
    com::Ptr<ui::ProgressBar> barRows;

private:
    int32_t rows_, step_;
};

// The progress window of an export while it runs, if the export is long.
class ExportProgress {
public:
    explicit ExportProgress(int32_t rows) {
        if (rows <= frmExportProgress::kShownFrom) return;
        window_ = com::New<frmExportProgress>(rows);
        window_->Show();
        window_->Tell(0);
    }
    ~ExportProgress() {
        if (window_) vb::TryRun([&] { window_->Unload(); });
    }
    void Tell(int32_t written) {
        if (window_) window_->Tell(written);
    }

private:
    com::Ptr<frmExportProgress> window_;
};

class Export : public com::Object {
    COM_DECLARE_MEMBERS(Export)
public:
    int32_t Cols() const { return int32_t(names_.size()); }
    void Cols(int32_t n) {
        if (n < 0) vb::Raise(vb::errInvalidProcedureCall, kSource);
        names_.resize(size_t(n));
        types_.resize(size_t(n), 0);
        sizes_.resize(size_t(n), 0);
        formats_.resize(size_t(n));
    }
    template <class T>
    T& At(std::vector<T>& v, int32_t pos) {
        if (pos < 1 || size_t(pos) > v.size()) vb::Raise(vb::errSubscript, kSource);
        return v[size_t(pos) - 1];
    }
    int32_t Rows = 0;

    int32_t Run(const std::string& name) {
        ui::FileDialogRequest request;
        request.save = true;
        request.title = "引出报表";
        request.filter = "Excel 工作簿 (*.xlsx)|*.xlsx|CSV 文件 (*.csv)|*.csv";
        // The bare name: the type the user chooses adds its extension.
        request.fileName = name;
        request.defaultExt = "xlsx";
        auto chosen = ui::Interaction::FileDialog(request);
        if (!chosen || chosen->empty()) return 0;
        const std::filesystem::path target(*chosen);
        const bool csv = vb::LCase(target.extension().string()) == ".csv";
        const std::filesystem::path temp = target.string() + ".part";
        int32_t written = 0;
        try {
            {
                ExportProgress progress(Rows);
                std::unique_ptr<Writer> w;
                if (csv) w = std::make_unique<CsvWriter>(temp.string());
                else w = std::make_unique<XlsxWriter>(temp.string());
                w->Header(names_);
                auto row = com::New<ColData>(Cols());
                auto* source = RowSource();
                for (int32_t r = 1; r <= Rows; ++r) {
                    if (source) {
                        source->ExportRow(r, row->cells);
                    } else {
                        row->Clear();
                        Variant data(row.get());
                        RaiseEvent("LoadData", Variant::Long(r), com::ByRef(data));
                    }
                    w->Row(r, row->cells, types_, formats_);
                    ++written;
                    progress.Tell(written);
                }
                w->Close();
            }
            std::filesystem::rename(temp, target);
        } catch (const std::exception& e) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            ui::MsgBox(std::string("引出失败：") + vb::CaughtError().Description(), ui::vbInformation, "引出报表");
            (void)e;
            return 0;
        }
        return written;
    }

    com::ExportRowSource* RowSource() const {
        return source_.IsObject() ? dynamic_cast<com::ExportRowSource*>(source_.RawObject().get()) : nullptr;
    }
    Variant source_;

private:
    std::vector<std::string> names_;
    std::vector<int> types_;
    std::vector<int> sizes_;
    std::vector<std::string> formats_;
};

const com::Members* Export::GetMembers() const {
    static const com::Members m = com::MakeMembers<Export>({
        {"Cols", com::PropGet | com::PropLet,
         [](Export& e, Args& a) -> Variant {
             if (a.size() > 0) {
                 e.Cols(a.Value().ToLong());
                 return Variant();
             }
             return e.Cols();
         }},
        {"Rows", com::PropGet | com::PropLet,
         [](Export& e, Args& a) -> Variant {
             if (a.size() > 0) {
                 e.Rows = std::max(0, a.Value().ToLong());
                 return Variant();
             }
             return e.Rows;
         }},
        {"ColName", com::PropGet | com::PropLet,
         [](Export& e, Args& a) -> Variant {
             if (a.size() > 1) {
                 e.At(e.names_, a[0].ToLong()) = a.Value().ToString();
                 return Variant();
             }
             return e.At(e.names_, a[0].ToLong());
         }},
        {"ColType", com::PropGet | com::PropLet,
         [](Export& e, Args& a) -> Variant {
             if (a.size() > 1) {
                 e.At(e.types_, a[0].ToLong()) = a.Value().ToLong();
                 return Variant();
             }
             return e.At(e.types_, a[0].ToLong());
         }},
        {"ColSize", com::PropGet | com::PropLet,
         [](Export& e, Args& a) -> Variant {
             if (a.size() > 1) {
                 e.At(e.sizes_, a[0].ToLong()) = a.Value().ToLong();
                 return Variant();
             }
             return e.At(e.sizes_, a[0].ToLong());
         }},
        // The number format of a column's cells in a workbook, as the report
        // shows them ("#,##0.00", "yyyy/mm/dd"); "" leaves them general.
        {"ColFormat", com::PropGet | com::PropLet,
         [](Export& e, Args& a) -> Variant {
             if (a.size() > 1) {
                 e.At(e.formats_, a[0].ToLong()) = a.Value().ToString();
                 return Variant();
             }
             return e.At(e.formats_, a[0].ToLong());
         }},
        {"RowSource", com::PropGet | com::PropSet | com::PropLet,
         [](Export& e, Args& a) -> Variant {
             if (a.size() > 0) {
                 const Variant& v = a.Value();
                 if (!v.IsNothing() && !v.IsEmpty() && !(v.IsObject() && dynamic_cast<com::ExportRowSource*>(v.RawObject().get())))
                     vb::Raise(vb::errTypeMismatch, kSource);
                 e.source_ = v.IsEmpty() ? Variant() : v;
                 return Variant();
             }
             return e.source_;
         }},
        {"Export", com::Method,
         [](Export& e, Args& a) -> Variant { return Variant::Long(e.Run(a.Opt(0, "").ToString())); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("VOSKExpImp80", {"Export", com::Create<Export>})
