#include "report_engine/frmsqlfilter.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QTableView>

#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "platform/win/settings.h"
#include "report_engine/modglobal.h"
#include "report_engine/sqlfill.h"

namespace eng {

using com::Args;
using com::Variant;
using trellis::Dictionary;
using trellis::Vector;

namespace {

constexpr const char* kApp = "TEVReportCenter";
constexpr int kF7 = 118;
constexpr int kTwipsPerPixel = 15;

// The drop-down button's 16 x 16 picture: a small arrow pointing down.
ui::PicturePtr DropPicture() {
    QPixmap pix(16, 16);
    pix.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&pix);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(4, 6), QPoint(12, 6), QPoint(8, 11)}));
    return com::New<ui::Picture>(pix);
}

// A keyword record's entry as text; a Null entry reads as empty text.
std::string Entry(const Variant& rec, const char* name) { return com::Get(rec, "Item", name).Str(); }

}  // namespace

frmSQLFilter::frmSQLFilter() : Form("frmSQLFilter") {
    Caption("过滤");
    BorderStyle(ui::vbFixedDialog);
    MinButton(false);
    MaxButton(false);
    ShowInTaskbar(false);
    StartUpPosition(ui::vbStartUpScreen);
    ClientSize(5550, 5745);
    FontName("宋体");
    FontSize(9);
    mstFilter = Add<ui::SSTab>("mstFilter");
    mstFilter->Move(90, 120, 5370, 5145);
    mstFilter->Tabs(1);
    mstFilter->TabCaption(0, "条件");
    Picture1 = Add<ui::PictureBox>("Picture1", ui::Where(mstFilter, 0));
    Picture1->Move(120, 480, 5175, 4575);
    Picture1->BorderStyle(0);
    vaKeywords = Add<ui::vaSpread>("vaKeywords", ui::Where(Picture1));
    vaKeywords->Move(0, 0, 5115, 4515);
    picShow = Add<ui::PictureBox>("picShow", ui::Where(Picture1));
    picShow->Move(0, 0, 240, 240);
    picShow->Visible(false);
    Drop = Add<ui::Image>("Drop", ui::Where(picShow));
    Drop->Move(0, 0, 240, 240);
    Drop->Picture(DropPicture());
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdOK->Move(2790, 5370, 1125, 315);
    cmdOK->Caption("确定(&O)");
    cmdCacel = Add<ui::CommandButton>("cmdCacel");
    cmdCacel->Move(4350, 5370, 1125, 315);
    cmdCacel->Caption("取消(&E)");

    cmdOK->Click = [this] { cmdOK_Click(); };
    cmdCacel->Click = [this] { cmdCacel_Click(); };
    picShow->Click = [this] { LookUpActiveCell(); };
    Drop->Click = [this] { LookUpActiveCell(); };
    vaKeywords->KeyDown = [this](int& KeyCode, int&) {
        if (KeyCode == kF7) LookUpActiveCell();
    };
    vaKeywords->LeaveCell = [this](int, int, int, int NewRow, bool&) { PlaceDropButton(NewRow); };
}

frmSQLFilter::~frmSQLFilter() = default;

void frmSQLFilter::Form_Load() {
    auto result = Dictionary::New();
    result->Set("OK", false);
    m_Result = result;
    FillGrid();
}

void frmSQLFilter::FillGrid() {
    ui::vaSpread& g = *vaKeywords;
    auto list = com::QueryInterface<Vector>(keywords_);
    if (!list) vb::Raise(vb::errObjectVariableNotSet, "frmSQLFilter", "Object variable or With block variable not set");
    g.SetMaxRows(list->Count());
    g.SetMaxCols(9);
    com::Let(Variant(static_cast<com::Object*>(&g)), "DisplayRowHeaders", false);
    auto width = [&](int col, int twips) {
        Variant chars;
        com::Args a;
        a.Add(twips);
        a.AddRef(chars);
        com::Invoke(Variant(static_cast<com::Object*>(&g)), "TwipsToColWidth", com::Method, a);
        g.SetColWidth(col, chars.ToDouble());
    };
    width(1, 1935);
    width(2, 1785);
    width(3, 930);
    g.SetText(1, 0, "关键字");
    g.SetText(2, 0, "值");
    g.SetText(3, 0, "作为标题");
    for (int col = 4; col <= 9; ++col) {
        g.SetAddress(col, -1);
        g.SetColHidden(true);
    }
    g.SetAddress(3, -1);
    g.SetCellType(ui::vaSpread::CellTypeCheckBox);
    const QString today = QString::fromStdString(vb::Format(Variant(vb::Date()), "yyyy-mm-dd"));
    int r = 0;
    for (const Variant& rec : list->items()) {
        ++r;
        g.SetRowHeight(r, 225.0 / 20);
        const std::string keyword = Entry(rec, "FKeyword");
        const std::string saved = win::GetSetting(kApp, RptKey, keyword, "");
        // The title mark follows the last "|": a value may hold a "|" itself.
        const size_t bar = saved.rfind('|');
        const std::string value = bar == std::string::npos ? saved : saved.substr(0, bar);
        const std::string mark = bar == std::string::npos ? std::string() : saved.substr(bar + 1);
        const std::string type = Entry(rec, "FValueType");
        g.SetText(1, r, QString::fromStdString(Entry(rec, "FCaption")));
        g.SetText(4, r, QString::fromStdString(keyword));
        g.SetText(5, r, QString::fromStdString(type));
        g.SetText(8, r, QString::fromStdString(Entry(rec, "FSourceField")));
        g.SetAddress(2, r);
        switch (static_cast<int>(vb::Val(std::string_view(type)))) {
        case 0:
            g.SetCellType(ui::vaSpread::CellTypeDate);
            g.SetText(2, r, today);
            if (!saved.empty() && vb::IsDate(Variant(value))) g.SetText(2, r, QString::fromStdString(value));
            break;
        case 1:
            g.SetCellType(ui::vaSpread::CellTypeFloat);
            g.SetDecimals(4);
            g.SetText(2, r, "0");
            if (!saved.empty()) g.SetText(2, r, QString::fromStdString(value));
            break;
        case 2:
            g.SetCellType(ui::vaSpread::CellTypeText);
            if (!saved.empty()) g.SetText(2, r, QString::fromStdString(value));
            break;
        case 3:
            g.SetCellType(ui::vaSpread::CellTypeInteger);
            if (!saved.empty() && vb::IsNumeric(Variant(value))) g.SetText(2, r, QString::fromStdString(value));
            break;
        default:
            break;
        }
        g.SetText(3, r, "0");
        if (!saved.empty()) g.SetText(3, r, QString::fromStdString(mark));
    }
}

std::string frmSQLFilter::GetItemData(const std::string& strKey) {
    try {
        com::Ptr<com::Object> look = com::CreateObject("VOSKSelect.clsItemLook");
        Variant obj(static_cast<com::Object*>(look.get()));
        Variant key(strKey), data = SqlConn();
        com::Args args;
        args.AddRef(key);
        args.AddRef(data);
        com::Invoke(obj, "ShowForm", com::Method, args);
        // A look-up that hands back no connection leaves the engine's.
        if (!NoObject(data)) SqlConn() = data;
        return com::Get(obj, "ReturnValue").Str();
    } catch (...) {
        ShowMsg(ErrorMessage(vb::CaughtError()));
        return {};
    }
}

void frmSQLFilter::LookUpActiveCell() {
    ui::vaSpread& g = *vaKeywords;
    const int row = g.ActiveRow();
    if (g.ActiveCol() != 2 || row < 1) return;
    const std::string source = vb::Trim(g.Text(8, row).toStdString());
    if (source.empty()) return;
    const std::string answer = GetItemData(source);
    g.SetText(2, row, QString::fromStdString(answer));
}

void frmSQLFilter::PlaceDropButton(int newRow) {
    picShow->Visible(false);
    ui::vaSpread& g = *vaKeywords;
    if (newRow < 1 || newRow > g.MaxRows()) return;
    if (vb::Trim(g.Text(8, newRow).toStdString()).empty()) return;
    QTableView* view = g.View();
    if (!view) return;
    // The value cell's own rectangle, in the picture box that holds the grid.
    const QRect cell = view->visualRect(view->model()->index(newRow - 1, 1));
    const QPoint at = view->viewport()->mapTo(view, cell.topLeft());
    const int right = g.Left() + (at.x() + cell.width()) * kTwipsPerPixel;
    const int top = g.Top() + at.y() * kTwipsPerPixel;
    picShow->Move(right - picShow->Width(), top);
    picShow->ZOrder(0);
    picShow->Visible(true);
}

void frmSQLFilter::cmdOK_Click() {
    ui::vaSpread& g = *vaKeywords;
    const int rows = g.MaxRows();
    int ticked = 0;
    for (int r = 1; r <= rows; ++r)
        if (vb::Val(std::string_view(g.Text(3, r).toStdString())) == 1) ++ticked;
    if (ticked > 11) {
        ui::MsgBox("作为标题的关键字不能超过11个", ui::vbInformation, "Orvane提示");
        return;
    }
    auto values = Vector::New();
    auto titles = Vector::New();
    keywords_ = values;
    titles_ = titles;
    for (int r = 1; r <= rows; ++r) {
        auto rec = Dictionary::New();
        const std::string text = g.Text(2, r).toStdString();
        Variant value;
        switch (g.CellTypeAt(2, r)) {
        case ui::vaSpread::CellTypeDate:
            value = text.empty() ? std::string() : vb::Format(Variant(text), "yyyy/mm/dd");
            break;
        case ui::vaSpread::CellTypeFloat:
            value = vb::Val(std::string_view(text));
            break;
        default:
            value = text;
            break;
        }
        rec->Set("FValue", value);
        const std::string mark = g.Text(3, r).toStdString();
        const std::string savedText = value.ToString() + "|" + mark;
        if (mark == "1") {
            auto line = Dictionary::New();
            line->Set("FCaption", g.Text(1, r).toStdString() + ": " + value.ToString());
            line->Set("FIndex", titles->Count());
            titles->Add(Variant(line));
        }
        const std::string keyword = vb::Trim(g.Text(4, r).toStdString());
        rec->Set("FKeyword", keyword);
        if (IsSortRuleKeyword(keyword)) {
            if (value.IsString() && value.RawString().empty()) {
                ui::MsgBox("请输入排序规则。", ui::vbOKOnly, "");
                return;
            }
            // The rule becomes part of the statement: column names only.
            if (!IsSortRule(value.ToString())) {
                ui::MsgBox("排序规则只能是以逗号分隔的列名（可带ASC或DESC）。", ui::vbOKOnly, "");
                return;
            }
        }
        values->Add(Variant(rec));
        win::SaveSetting(kApp, RptKey, keyword, savedText);
    }
    // Only a completed confirm counts: a refused one leaves "OK" False, so
    // closing the dialog afterwards is a cancel.
    com::QueryInterface<Dictionary>(m_Result)->Set("OK", true);
    Hide();
    ui::DoEvents();
}

void frmSQLFilter::cmdCacel_Click() {
    if (auto r = com::QueryInterface<Dictionary>(m_Result)) r->Set("OK", false);
    Unload();
}

void frmSQLFilter::Form_Unload(int& Cancel) {
    (void)Cancel;
    keywords_ = Variant::Nothing();
    titles_ = Variant::Nothing();
}

const com::Members* frmSQLFilter::GetMembers() const {
    using com::PropGet;
    using com::PropLet;
    using com::PropSet;
    static const com::Members m = com::MakeMembers<frmSQLFilter>(
        {
            {"Keywords", PropLet | PropSet, [](frmSQLFilter& f, Args& a) -> Variant { f.SetKeywords(a.Value()); return {}; }},
            {"Keywords", PropGet | com::NoArgs, [](frmSQLFilter& f, Args&) { return f.Keywords(); }},
            {"Titles", PropGet | com::NoArgs, [](frmSQLFilter& f, Args&) { return f.Titles(); }},
            {"RptKey", PropLet, [](frmSQLFilter& f, Args& a) -> Variant { f.RptKey = a.Value().Str(); return {}; }},
            {"RptKey", PropGet, [](frmSQLFilter& f, Args&) { return Variant(f.RptKey); }},
            {"RptID", PropLet, [](frmSQLFilter& f, Args& a) -> Variant { f.RptID = a.Value().ToLong(); return {}; }},
            {"RptID", PropGet, [](frmSQLFilter& f, Args&) { return Variant(f.RptID); }},
            {"m_Result", PropGet | com::NoArgs, [](frmSQLFilter& f, Args&) { return f.m_Result; }},
            {"GetItemData", com::Method,
             [](frmSQLFilter& f, Args& a) { return Variant(f.GetItemData(a[0].Str())); }},
        },
        Form::BaseMembers());
    return &m;
}

KeywordAnswer AskKeywords(const Variant& keywords, const std::string& key, com::Ptr<frmSQLFilter>* keep) {
    com::Ptr<frmSQLFilter> dlg = com::New<frmSQLFilter>();
    if (keep) *keep = dlg;
    dlg->SetKeywords(keywords);
    dlg->RptID = 0;
    dlg->RptKey = key;
    dlg->Show(ui::vbModal);
    KeywordAnswer a;
    a.result = dlg->m_Result;
    a.keywords = dlg->Keywords();
    a.titles = dlg->Titles();
    if (!keep && dlg->IsLoaded()) dlg->Unload();
    return a;
}

}  // namespace eng
