// VOSKExpImp80.Export: the report export. Its caller declares the columns
// (Cols, then ColName, ColType and ColSize by position from 1) and the row
// count (Rows) and calls Export with the report's name. Export asks for a
// file (.xlsx or .csv), raises LoadData(nRow, ColData) once per row so the
// caller fills the row's cells by position, and writes the file through a
// temporary one beside it: a failure is shown and leaves no file behind.
// Columns of type 7 are written as numbers. A caller that sets RowSource to
// an object serving the direct row hand-over (com::ExportRowSource) is asked
// for each row's cells instead of hearing LoadData. The result is the number
// of rows written (0 when the user cancelled or the export failed).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <xlsxwriter.h>

#include "platform/com/component.h"
#include "platform/com/exportrows.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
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

// One output file: .xlsx (constant memory) or .csv (UTF-8, quoted fields).
class Writer {
public:
    virtual ~Writer() = default;
    virtual void Header(const std::vector<std::string>& names) = 0;
    virtual void Row(int32_t row, const std::vector<com::ExportCell>& cells, const std::vector<int>& types) = 0;
    virtual void Close() = 0;
};

class CsvWriter : public Writer {
public:
    explicit CsvWriter(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
        if (!f_) vb::Raise(vb::errFileNotFound, kSource, "无法写入文件：" + path);
        buffer_.reserve(1 << 16);
    }
    ~CsvWriter() override {
        if (f_) std::fclose(f_);
    }
    void Header(const std::vector<std::string>& names) override {
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) buffer_ += ',';
            Text(names[i]);
        }
        EndLine();
    }
    void Row(int32_t, const std::vector<com::ExportCell>& cells, const std::vector<int>& types) override {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i) buffer_ += ',';
            const bool numberColumn = i < types.size() && types[i] == kNumberType;
            double v = 0;
            if (numberColumn && cells[i].isNumber) buffer_ += vb::NumberText(cells[i].number);
            else if (numberColumn && NumberOf(cells[i].text, v)) buffer_ += vb::NumberText(v);
            else Text(cells[i].text);
        }
        EndLine();
    }
    void Close() override {
        Flush();
        const bool failed = std::ferror(f_) != 0;
        if (std::fclose(f_) != 0 || failed) {
            f_ = nullptr;
            vb::Raise(vb::errFileNotFound, kSource, "文件写入失败。");
        }
        f_ = nullptr;
    }

private:
    void Text(const std::string& c) {
        if (c.find_first_of(",\"\r\n") == std::string::npos) {
            buffer_ += c;
            return;
        }
        buffer_ += '"';
        for (char ch : c) {
            if (ch == '"') buffer_ += '"';
            buffer_ += ch;
        }
        buffer_ += '"';
    }
    void EndLine() {
        buffer_ += "\r\n";
        if (buffer_.size() > (1 << 16) - 4096) Flush();
    }
    void Flush() {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size())
            vb::Raise(vb::errFileNotFound, kSource, "文件写入失败。");
        buffer_.clear();
    }
    std::FILE* f_;
    std::string buffer_;
};

class XlsxWriter : public Writer {
public:
    explicit XlsxWriter(const std::string& path) {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        book_ = workbook_new_opt(path.c_str(), &options);
        if (!book_) vb::Raise(vb::errFileNotFound, kSource, "无法写入文件：" + path);
        sheet_ = workbook_add_worksheet(book_, nullptr);
    }
    ~XlsxWriter() override {
        if (book_) workbook_close(book_);
    }
    void Header(const std::vector<std::string>& names) override {
        for (size_t i = 0; i < names.size(); ++i) Check(worksheet_write_string(sheet_, 0, lxw_col_t(i), names[i].c_str(), nullptr));
    }
    void Row(int32_t row, const std::vector<com::ExportCell>& cells, const std::vector<int>& types) override {
        if (row >= int32_t(LXW_ROW_MAX)) vb::Raise(vb::errOverflow, kSource, "行数超出Excel工作表的上限。");
        for (size_t i = 0; i < cells.size(); ++i) {
            const bool numberColumn = i < types.size() && types[i] == kNumberType;
            double v = 0;
            if (numberColumn && cells[i].isNumber)
                Check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(i), cells[i].number, nullptr));
            else if (numberColumn && NumberOf(cells[i].text, v))
                Check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(i), v, nullptr));
            else if (!cells[i].text.empty())
                Check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(i), cells[i].text.c_str(), nullptr));
        }
    }
    void Close() override {
        const lxw_error e = workbook_close(book_);
        book_ = nullptr;
        if (e != LXW_NO_ERROR) vb::Raise(vb::errFileNotFound, kSource, std::string("文件写入失败：") + lxw_strerror(e));
    }

private:
    static void Check(lxw_error e) {
        if (e != LXW_NO_ERROR) vb::Raise(vb::errFileNotFound, kSource, std::string("文件写入失败：") + lxw_strerror(e));
    }
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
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
        request.fileName = name + ".xlsx";
        request.defaultExt = "xlsx";
        auto chosen = ui::Interaction::FileDialog(request);
        if (!chosen || chosen->empty()) return 0;
        const std::filesystem::path target(*chosen);
        const bool csv = vb::LCase(target.extension().string()) == ".csv";
        const std::filesystem::path temp = target.string() + ".part";
        int32_t written = 0;
        try {
            {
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
                    w->Row(r, row->cells, types_);
                    ++written;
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
