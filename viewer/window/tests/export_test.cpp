// The report window's export as the user meets it: the type chosen in the
// file dialog decides the format and the extension a bare name gets, a file
// that is there is replaced only when the user agrees, a CSV file starts
// with UTF-8's byte-order mark, and a number is written as the figure its
// cell shows at the column's scale, in CSV and in XLSX alike (read back from
// the files: the CSV's fields and the sheet's XML in the workbook).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <QXmlStreamReader>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/com/factory.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/comctl.h"
#include "platform/ui/form.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/vb/convert.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "viewer/window/tests/windowfixture.h"
#include "viewer/window/tests/zipentry.h"

namespace {

using viewertest::ZipEntry;

using com::Variant;
using viewertest::Dict;
using viewertest::FakeReport;
using viewertest::Rows;
using viewertest::SampleReport;
using viewertest::Vec;
namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The cells of a sheet's XML by reference ("B3"): a number's <v>, a text's <t>.
std::map<std::string, std::string> SheetCells(const std::string& sheet) {
    std::map<std::string, std::string> cells;
    for (size_t at = sheet.find("<c r=\""); at != std::string::npos; at = sheet.find("<c r=\"", at + 1)) {
        const size_t refEnd = sheet.find('"', at + 6);
        const size_t end = sheet.find("</c>", at);
        const std::string cell = sheet.substr(at, end - at);
        for (const char* tag : {"<v>", "<t xml:space=\"preserve\">", "<t>"}) {
            const size_t v = cell.find(tag);
            if (v == std::string::npos) continue;
            const size_t from = v + std::string(tag).size();
            cells[sheet.substr(at + 6, refEnd - at - 6)] = cell.substr(from, cell.find('<', from) - from);
            break;
        }
    }
    return cells;
}

// A figure of whole hundredths as the report shows it: "89.83", "-0.05".
std::string Hundredths(int64_t cents) {
    const int64_t a = cents < 0 ? -cents : cents;
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2) frac = "0" + frac;
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    return (cents < 0 ? "-" : "") + std::to_string(a / 100) + (frac.empty() ? "" : "." + frac);
}

class ExportTest : public viewertest::WindowTest {
protected:
    fs::path dir = fs::temp_directory_path() / ("qel-export-" + std::to_string(::getpid()));
    void SetUp() override {
        WindowTest::SetUp();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static void ClickExport(viewer::frmReportData& f) {
        ASSERT_TRUE(f.BarList->ClickTool(f.BarList->GetTools()->Item("iExport")));
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ExportTest, TheChosenTypeDecidesTheFormatAndAFileThereIsReplacedOnlyWhenTheUserAgrees) {
    auto report = SampleReport(Rows(3));
    report->On("CheckAccess", [](com::Args&) -> Variant { return true; });   // the export right
    auto f = Open(report);
    const std::string bare = (dir / "测试报表").string();
    const struct {
        int type;   // the position of the type in the dialog's list
        const char* file;
        std::string start;
    } cases[] = {
        {1, "测试报表.xlsx", "PK\x03\x04"},
        {2, "测试报表.csv", "\xEF\xBB\xBF代码,名称,数量\r\nA1,商品,"},
    };
    for (const auto& c : cases) {
        ui::script::OnFileDialog("引出报表", bare, 1, c.type);
        ClickExport(*f);
        const std::string text = FileText(dir / c.file);
        EXPECT_EQ(text.substr(0, c.start.size()), c.start) << c.file;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"测试报表.csv", "测试报表.xlsx"}));
    EXPECT_NE(ZipEntry(dir / "测试报表.xlsx", "xl/worksheets/sheet1.xml").find("商品"), std::string::npos);

    // Once more to the CSV file: refused, the file stays as it was and the
    // dialog comes back (and is cancelled).
    std::ofstream(dir / "测试报表.csv", std::ios::binary | std::ios::trunc) << "留着";
    ui::script::OnFileDialog("引出报表", bare, 1, 2);
    ui::script::OnMsgBox(ui::kReplaceQuestion, ui::vbNo);
    ui::script::OnFileDialog("引出报表", std::nullopt);
    ClickExport(*f);
    EXPECT_EQ(FileText(dir / "测试报表.csv"), "留着");
    std::vector<std::string> asked;
    for (const auto& m : ui::script::Messages())
        if (m.kind == "MsgBox") asked.push_back(m.title + ": " + m.text);
    EXPECT_EQ(asked, std::vector<std::string>{"引出报表: 测试报表.csv\r\n文件已存在，要替换它吗？"});

    // Agreed: replaced by the export.
    ui::script::OnFileDialog("引出报表", bare + ".csv", 1, 1);
    ui::script::OnMsgBox(ui::kReplaceQuestion, ui::vbYes);
    ClickExport(*f);
    EXPECT_EQ(FileText(dir / "测试报表.csv").substr(0, cases[1].start.size()), cases[1].start);
    EXPECT_EQ(Files(), (std::vector<std::string>{"测试报表.csv", "测试报表.xlsx"}));
    f->Unload();
}

// A tax amount as the data hand it over, gross less net in binary doubles
// (780.80 - 690.97 is 89.82999999999993 there), and a total of such rows
// summed in doubles: each is written as the figure of whole hundredths the
// cell shows, worked out here in whole hundredths.
TEST_F(ExportTest, NumbersAreTheFiguresAtTheColumnsScale) {
    const struct {
        int64_t gross, net;   // hundredths
    } lines[] = {{78080, 69097}, {94083131495, 94083131439}, {85594, 0}, {1, 6}, {70842971, 0},
                 {12131995380, 11587410000}, {33, 1}, {900000000, 100}};
    auto r = com::New<FakeReport>();
    r->Prop("Name", "税额").Prop("RptProperty", 1);
    r->Value("RptID", 7);
    r->Value("Header", Variant(Vec({viewertest::Column("代码", "FNumber"), viewertest::Column("税额", "FTaxAmount", 4),
                                    viewertest::Column("差额", "FDiff", -2)})
                                   .get()));
    auto rows = trellis::Vector::New();
    std::vector<std::string> expected;
    double total = 0;
    int64_t totalCents = 0;
    for (size_t i = 0; i < std::size(lines); ++i) {
        const double tax = double(lines[i].gross) / 100 - double(lines[i].net) / 100;
        total += tax;
        totalCents += lines[i].gross - lines[i].net;
        rows->Add(Variant(Dict({{"FNumber", "A" + std::to_string(i + 1)}, {"FTaxAmount", tax}, {"FDiff", -tax}}).get()));
        expected.push_back(Hundredths(lines[i].gross - lines[i].net));
    }
    rows->Add(Variant(Dict({{"FNumber", "合计"}, {"FTaxAmount", total}, {"FDiff", -total}}).get()));
    expected.push_back(Hundredths(totalCents));
    r->Value("VectRs", Variant(rows.get()));
    r->Value("Result", Variant(Dict({{"OK", true}}).get()));
    r->On("CheckAccess", [](com::Args&) -> Variant { return true; });
    auto f = Open(r);

    const std::string bare = (dir / "税额").string();
    ui::script::OnFileDialog("引出报表", bare, 1, 2);
    ClickExport(*f);
    ui::script::OnFileDialog("引出报表", bare, 1, 1);
    ClickExport(*f);

    std::vector<std::string> csv;
    std::ifstream in(dir / "税额.csv", std::ios::binary);
    for (std::string line; std::getline(in, line);) csv.push_back(line.substr(0, line.find('\r')));
    ASSERT_EQ(csv.size(), expected.size() + 1);
    const auto cells = SheetCells(ZipEntry(dir / "税额.xlsx", "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.at("B1"), "税额");
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string row = std::to_string(i + 2);
        const std::string negated = expected[i] == "0" ? "0" : expected[i][0] == '-' ? expected[i].substr(1) : "-" + expected[i];
        EXPECT_EQ(csv[i + 1].substr(csv[i + 1].find(',') + 1), expected[i] + "," + negated) << csv[i + 1];
        EXPECT_EQ(cells.at("B" + row), expected[i]) << row;
        EXPECT_EQ(cells.at("C" + row), negated) << row;
    }
    f->Unload();
}

// A decimal past 15 digits (the text of its digits from the data layer)
// is exported with every figure at the column's scale.
TEST_F(ExportTest, ALongDecimalKeepsEveryFigure) {
    auto r = com::New<FakeReport>();
    r->Prop("Name", "长金额").Prop("RptProperty", 1);
    r->Value("RptID", 8);
    r->Value("Header", Variant(Vec({viewertest::Column("代码", "FNumber"), viewertest::Column("金额", "FAmount", 4)}).get()));
    r->Value("VectRs", Variant(Vec({Variant(Dict({{"FNumber", "A1"}, {"FAmount", "123456789012345678.1234"}}).get()),
                                    Variant(Dict({{"FNumber", "A2"}, {"FAmount", "-22458181826861096339.8353818386"}}).get())})
                                   .get()));
    r->Value("Result", Variant(Dict({{"OK", true}}).get()));
    r->On("CheckAccess", [](com::Args&) -> Variant { return true; });
    auto f = Open(r);
    const std::string bare = (dir / "长金额").string();
    ui::script::OnFileDialog("引出报表", bare, 1, 2);
    ClickExport(*f);
    ui::script::OnFileDialog("引出报表", bare, 1, 1);
    ClickExport(*f);
    std::vector<std::string> csv;
    std::ifstream in(dir / "长金额.csv", std::ios::binary);
    for (std::string line; std::getline(in, line);) csv.push_back(line.substr(0, line.find('\r')));
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[1], "A1,123456789012345678.12");
    EXPECT_EQ(csv[2], "A2,-22458181826861096339.84");
    const auto cells = SheetCells(ZipEntry(dir / "长金额.xlsx", "xl/worksheets/sheet1.xml"));
    EXPECT_EQ(cells.at("B2"), "123456789012345678.12");
    EXPECT_EQ(cells.at("B3"), "-22458181826861096339.84");
    f->Unload();
}

// A workbook as a spreadsheet program reads it, by readers apart from the
// writer: the zip read whole by libzip (a CRC or size that does not agree
// fails the read), its sheet's XML by Qt's XML reader.
struct SheetCell {
    bool number = false;
    std::string value;
};
using Sheet = std::map<std::string, SheetCell>;   // by reference ("B3")

std::string ReadEntryWhole(const fs::path& file, const char* entry, std::string& failure) {
    int err = 0;
    zip_t* z = zip_open(file.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z) {
        failure = "not a zip file (" + std::to_string(err) + ")";
        return {};
    }
    std::string text;
    zip_stat_t st;
    zip_file_t* f = zip_fopen(z, entry, 0);
    if (!f || zip_stat(z, entry, 0, &st) != 0) {
        failure = std::string("no entry ") + entry;
    } else {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
        if (n < 0) failure = std::string("reading the entry failed: ") + zip_file_strerror(f);
        else if (text.size() != st.size) failure = "the entry's size differs from its header";
    }
    if (f) zip_fclose(f);
    zip_discard(z);
    return text;
}

// A text as the workbook escapes what XML cannot carry ("_x0001_") read back.
std::string Unescaped(const std::string& t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '_' && i + 6 < t.size() && t[i + 1] == 'x' && t[i + 6] == '_') {
            out += char(std::stoi(t.substr(i + 2, 4), nullptr, 16));
            i += 6;
        } else {
            out += t[i];
        }
    }
    return out;
}

Sheet ReadSheet(const fs::path& workbook, std::string& failure) {
    Sheet cells;
    const std::string types = ReadEntryWhole(workbook, "[Content_Types].xml", failure);
    if (!failure.empty()) return cells;
    if (types.find("/xl/worksheets/sheet1.xml") == std::string::npos) failure = "the sheet has no content type";
    const std::string xml = ReadEntryWhole(workbook, "xl/worksheets/sheet1.xml", failure);
    if (!failure.empty()) return cells;
    QXmlStreamReader r(QByteArray::fromStdString(xml));
    std::string ref;
    SheetCell cell;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("c")) {
            ref = r.attributes().value(QLatin1String("r")).toString().toStdString();
            const auto t = r.attributes().value(QLatin1String("t"));
            cell = SheetCell{t.isEmpty() || t == QLatin1String("n"), {}};
        } else if (r.isStartElement() && (r.name() == QLatin1String("v") || r.name() == QLatin1String("t"))) {
            cell.value = r.readElementText().toStdString();
        } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
            cells[ref] = SheetCell{cell.number, cell.number ? cell.value : Unescaped(cell.value)};
        }
    }
    if (r.hasError()) failure = "the sheet is no well-formed XML: " + r.errorString().toStdString();
    return cells;
}

// A figure as the grid shows it ("-1,234.50") as the plain number it is
// ("-1234.5"); empty when the text is no number.
std::string PlainNumber(std::string shown) {
    std::string plain;
    for (char c : shown)
        if (c != ',') plain += c;
    double ignored = 0;
    if (plain.empty() || !vb::ParseNumber(plain, ignored)) return {};
    if (plain.find('.') != std::string::npos) {
        while (plain.back() == '0') plain.pop_back();
        if (plain.back() == '.') plain.pop_back();
    }
    return plain == "-0" ? "0" : plain;
}

std::string ColumnLetters(int col) {   // from 1
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters;
}

// Every cell of the workbook holds what the grid shows, as the type it is:
// the header's captions and each text as inline text (markup characters,
// control characters, spaces at either end and Chinese as they are), each
// figure of a number column as a number (thousands separators gone, the
// places the column shows), an empty grid cell as no cell at all; a hidden
// column is left out.
TEST_F(ExportTest, TheWorkbookReadsBackAsTheGridShowsIt) {
    auto r = com::New<FakeReport>();
    r->Prop("Name", "读回").Prop("RptProperty", 1);
    r->Value("RptID", 7);
    r->Value("Header", Variant(Vec({viewertest::Column("代码", "FNumber"), viewertest::Column("名称", "FName"),
                                    viewertest::Column("数量", "FQty", 2), viewertest::Column("金额", "FAmount", 4),
                                    viewertest::Column("备注", "FNote")})
                                   .get()));
    const struct {
        const char* number;
        const char* name;
        double qty, amount;
        const char* note;
    } lines[] = {
        {"A1", "可口可乐 500ml", 12, 1234567.5, "<促销> & \"特价\""},
        {"A2", "  前后有空格  ", -3.25, -0.5, "tab\there"},
        {"A3", "控制\x01字符", 0, 0, ""},
        {"A4", "ｔ恤 Café_x0041_", 1000000, 98765.4321, "x_x0041_y"},
    };
    auto rows = trellis::Vector::New();
    for (const auto& l : lines)
        rows->Add(Variant(Dict({{"FNumber", l.number}, {"FName", l.name}, {"FQty", l.qty}, {"FAmount", l.amount},
                                {"FNote", l.note}})
                              .get()));
    r->Value("VectRs", Variant(rows.get()));
    r->Value("Result", Variant(Dict({{"OK", true}}).get()));
    r->On("CheckAccess", [](com::Args&) -> Variant { return true; });
    auto f = Open(r);
    ui::Gridmere& grid = *f->ldgMain;
    // The columns by their captions: which hold figures, and the one hidden.
    const std::map<std::string, bool> numeric = {
        {"代码", false}, {"名称", false}, {"数量", true}, {"金额", true}, {"备注", false}};
    auto caption = [&](int col) { return grid.CellText(1, col).toStdString() + grid.CellText(2, col).toStdString(); };
    for (int col = 1; col <= grid.State().cols; ++col)
        if (caption(col) == "备注")
            f->ldgMain->ChangeColumn(col, [](ui::grid::ColumnState& c) { c.switches[ui::grid::kColHidden] = true; });

    ui::script::OnFileDialog("引出报表", (dir / "读回").string(), 1, 1);
    Variant exporter = com::CreateObject("VOSKExpImp80.Export");
    {
        const auto hook = f->HookExport(exporter);
        EXPECT_EQ(com::Call(f->List(), "ExportData", exporter).ToLong(), int(std::size(lines)));
    }
    std::string failure;
    const Sheet sheet = ReadSheet(dir / "读回.xlsx", failure);
    ASSERT_EQ(failure, "");

    const ui::grid::GridState& state = grid.State();
    size_t expected = 0;
    for (int row = 0; row <= state.rows - state.fixedRows; ++row) {
        int sheetCol = 0;
        for (int col = 1; col <= state.cols; ++col) {
            if (state.Column(col).Hidden()) continue;
            const std::string ref = ColumnLetters(++sheetCol) + std::to_string(row + 1);
            SCOPED_TRACE(ref);
            const auto found = sheet.find(ref);
            if (row == 0) {   // the header: the column's caption
                ASSERT_NE(found, sheet.end());
                EXPECT_FALSE(found->second.number);
                EXPECT_EQ(found->second.value, caption(col));
                ++expected;
                continue;
            }
            const std::string shown = grid.CellText(row + state.fixedRows, col).toStdString();
            if (shown.empty()) {
                EXPECT_EQ(found, sheet.end());
                continue;
            }
            ++expected;
            ASSERT_NE(found, sheet.end()) << shown;
            const bool number = numeric.at(caption(col)) && !PlainNumber(shown).empty();
            EXPECT_EQ(found->second.number, number) << shown;
            EXPECT_EQ(found->second.value, number ? PlainNumber(shown) : shown);
        }
        EXPECT_EQ(sheetCol, 4);
    }
    EXPECT_EQ(sheet.size(), expected);
    EXPECT_EQ(sheet.at("A3").value, "A2");
    EXPECT_EQ(sheet.at("C2").value, "12");
    EXPECT_EQ(sheet.at("D2").value, "1234567.5");
    EXPECT_EQ(sheet.at("B4").value, "控制\x01字符");
    EXPECT_EQ(sheet.at("B5").value, "ｔ恤 Café_x0041_");
    f->Unload();
}

// The styles of a workbook's cells read back: each cell's number format by
// reference, through its style's number format ("" for the plain style).
std::map<std::string, std::string> CellFormats(const fs::path& workbook, std::string& failure) {
    std::map<std::string, std::string> formats;
    const std::string styles = ReadEntryWhole(workbook, "xl/styles.xml", failure);
    const std::string sheet = ReadEntryWhole(workbook, "xl/worksheets/sheet1.xml", failure);
    if (!failure.empty()) return formats;
    std::map<int, std::string> codes;   // numFmtId → formatCode
    std::vector<int> xfs;               // cellXfs in order → numFmtId
    QXmlStreamReader s(QByteArray::fromStdString(styles));
    bool inCellXfs = false;
    while (!s.atEnd()) {
        s.readNext();
        if (s.isStartElement() && s.name() == QLatin1String("numFmt"))
            codes[s.attributes().value(QLatin1String("numFmtId")).toInt()] =
                s.attributes().value(QLatin1String("formatCode")).toString().toStdString();
        else if (s.isStartElement() && s.name() == QLatin1String("cellXfs")) inCellXfs = true;
        else if (s.isEndElement() && s.name() == QLatin1String("cellXfs")) inCellXfs = false;
        else if (inCellXfs && s.isStartElement() && s.name() == QLatin1String("xf"))
            xfs.push_back(s.attributes().value(QLatin1String("numFmtId")).toInt());
    }
    if (s.hasError()) failure = "the styles are no well-formed XML";
    QXmlStreamReader r(QByteArray::fromStdString(sheet));
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement() || r.name() != QLatin1String("c")) continue;
        const int style = r.attributes().value(QLatin1String("s")).toInt();
        if (style < 0 || size_t(style) >= xfs.size()) {
            failure = "a cell names a style that is not there";
            break;
        }
        const auto code = codes.find(xfs[size_t(style)]);
        formats[r.attributes().value(QLatin1String("r")).toString().toStdString()] =
            code == codes.end() ? std::string() : code->second;
    }
    return formats;
}

// A workbook shows each cell as the grid does: a figure in its column's
// places with thousands separators (157.5200, 3.20, 1,234,567.50), a date as
// a date cell (its serial) in the grid's date pattern, a date with its time
// likewise; texts and the header stay plain.
TEST_F(ExportTest, CellsKeepTheGridsNumberFormatsAndDatesAreDates) {
    auto r = com::New<FakeReport>();
    r->Prop("Name", "格式").Prop("RptProperty", 1);
    r->Value("RptID", 7);
    r->Value("Header", Variant(Vec({viewertest::Column("代码", "FNumber"), viewertest::Column("单价", "FPrice", 6),
                                    viewertest::Column("数量", "FQty", 4), viewertest::Column("日期", "FDate", 0),
                                    viewertest::Column("制单时间", "FTime")})
                                   .get()));
    // 2024-03-05 is the 45356th day after 1899-12-30 (2024-01-01 is the
    // 45292nd; January 31 and February 29 days); 10:20:30 is 37230 s.
    const double day = 45356, time = 45356 + 37230.0 / 86400;
    auto rows = trellis::Vector::New();
    rows->Add(Variant(Dict({{"FNumber", "A1"}, {"FPrice", 157.52}, {"FQty", 3.2}, {"FDate", Variant(vb::DateTime{day})},
                            {"FTime", Variant(vb::DateTime{time})}})
                          .get()));
    rows->Add(Variant(Dict({{"FNumber", "A2"}, {"FPrice", 1234567.5}, {"FQty", -1000.0},
                            {"FDate", Variant(vb::DateTime{day + 0.75})}, {"FTime", Variant(vb::DateTime{day})}})
                          .get()));
    r->Value("VectRs", Variant(rows.get()));
    r->Value("Result", Variant(Dict({{"OK", true}}).get()));
    r->On("CheckAccess", [](com::Args&) -> Variant { return true; });
    auto f = Open(r);
    const int first = f->ldgMain->State().fixedRows + 1;
    EXPECT_EQ(f->ldgMain->CellText(first, 2).toStdString(), "157.5200");
    EXPECT_EQ(f->ldgMain->CellText(first, 3).toStdString(), "3.20");
    EXPECT_EQ(f->ldgMain->CellText(first, 4).toStdString(), "2024/03/05");
    EXPECT_EQ(f->ldgMain->CellText(first + 1, 2).toStdString(), "1,234,567.5000");

    const std::string bare = (dir / "格式").string();
    ui::script::OnFileDialog("引出报表", bare, 1, 1);
    ClickExport(*f);
    ui::script::OnFileDialog("引出报表", bare, 1, 2);
    ClickExport(*f);
    std::string failure;
    const Sheet sheet = ReadSheet(dir / "格式.xlsx", failure);
    const auto formats = CellFormats(dir / "格式.xlsx", failure);
    ASSERT_EQ(failure, "");
    const struct {
        const char* ref;
        bool number;
        std::string value;
        const char* format;
    } cells[] = {
        {"A1", false, "代码", ""},
        {"B1", false, "单价", ""},
        {"A2", false, "A1", ""},
        {"B2", true, "157.52", "#,##0.0000"},
        {"C2", true, "3.2", "#,##0.00"},
        {"D2", true, "45356", "yyyy/mm/dd"},
        {"E2", true, vb::NumberText(time), "yyyy/m/d h:mm:ss"},
        {"B3", true, "1234567.5", "#,##0.0000"},
        {"C3", true, "-1000", "#,##0.00"},
        {"D3", true, "45356", "yyyy/mm/dd"},   // the grid shows the day alone
        {"E3", true, "45356", "yyyy/m/d"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.ref);
        ASSERT_TRUE(sheet.count(c.ref));
        EXPECT_EQ(sheet.at(c.ref).number, c.number);
        EXPECT_EQ(sheet.at(c.ref).value, c.value);
        EXPECT_EQ(formats.at(c.ref), c.format);
    }
    EXPECT_EQ(vb::NumberText(time).substr(0, 14), "45356.43090277");
    // A file of texts writes the dates as the grid shows them.
    std::ifstream in(dir / "格式.csv", std::ios::binary);
    std::vector<std::string> csv;
    for (std::string line; std::getline(in, line);) csv.push_back(line.substr(0, line.find('\r')));
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[1], "A1,157.52,3.2,2024/03/05,2024/3/5 10:20:30");
    f->Unload();
}

// An export of many rows shows a window whose bar moves as the rows are
// written, and closes it at the end; a short one shows none.
TEST_F(ExportTest, ALongExportShowsAProgressThatMoves) {
    auto progressBar = []() -> com::Ptr<ui::ProgressBar> {
        for (const auto& form : ui::Forms())
            if (form->Name() == "frmExportProgress")
                return com::Ptr<ui::ProgressBar>(dynamic_cast<ui::ProgressBar*>(form->FindControl("barRows")));
        return nullptr;
    };
    auto letAt = [](const Variant& obj, const char* name, int32_t index, Variant value) {
        com::Args args{Variant(index), std::move(value)};
        com::Invoke(obj, name, com::PropLet, args);
    };
    for (const int rows : {20000, 500}) {
        SCOPED_TRACE(rows);
        Variant exporter = com::CreateObject("VOSKExpImp80.Export");
        com::Let(exporter, "Cols", 2);
        letAt(exporter, "ColName", 1, "代码");
        letAt(exporter, "ColName", 2, "数量");
        letAt(exporter, "ColType", 2, 7);
        com::Let(exporter, "Rows", rows);
        std::vector<double> seen;
        bool windowWhileWriting = false;
        const int cookie = exporter.RawObject()->Advise([&](std::string_view event, com::Args& a) {
            if (event != "LoadData") return;
            const int32_t row = a[0].ToLong();
            letAt(a[1], "Item", 1, "A" + std::to_string(row));
            letAt(a[1], "Item", 2, row);
            if (row % 1000 == 1) {
                const auto bar = progressBar();
                windowWhileWriting = windowWhileWriting || bar;
                if (bar) seen.push_back(bar->Value());
            }
        });
        ui::script::OnFileDialog("引出报表", (dir / ("多行" + std::to_string(rows))).string(), 1, 1);
        EXPECT_EQ(com::Call(exporter, "Export", "多行").ToLong(), rows);
        exporter.RawObject()->Unadvise(cookie);
        EXPECT_FALSE(progressBar());
        if (rows < 10000) {
            EXPECT_FALSE(windowWhileWriting);
            continue;
        }
        ASSERT_EQ(seen.size(), size_t(rows / 1000));
        EXPECT_EQ(seen.front(), 0);
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
        EXPECT_EQ(seen.back(), rows - 1000);
        std::string failure;
        const Sheet sheet = ReadSheet(dir / ("多行" + std::to_string(rows) + ".xlsx"), failure);
        ASSERT_EQ(failure, "");
        EXPECT_EQ(sheet.size(), size_t(2 * (rows + 1)));
        EXPECT_EQ(sheet.at("B" + std::to_string(rows + 1)).value, std::to_string(rows));
    }
}

}  // namespace
