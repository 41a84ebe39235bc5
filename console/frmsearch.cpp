/*
 * Shows the hits of a keyword search as pages of title and excerpt rows with numbered page labels.
 * SearchKeyWord asks the search component for a recordset, keeps it in Results, counts the pages
 * and calls ShowPage, which fills the rows and then has RefreshPageLabels and HighlightKeyWords
 * finish the display. LayoutRows decides from the window's height how many rows fit, and PageSize_
 * must be set that way before pages are counted or shown. A resize repeats layout, count and
 * display from the kept recordset without searching again.
 */
#include "console/frmsearch.h"

#include <QFont>
#include <QFrame>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "console/mmts.h"
#include "console/searchopen.h"
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/ui/app.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"

namespace console {

namespace {

constexpr const char* kPlaceholder = "请输入搜索关键字";
constexpr const char* kNoHits = "抱歉，您输入的内容不在查询范围内。";
constexpr const char* kNoText = "请输入要搜索的内容。";
// The upper limit of rows on one page; LayoutRows may settle for fewer.
constexpr int kRows = 11;          // rows 0 to 10
constexpr int kRowDistance = 1450;
constexpr int kPageLabels = 15;

const int32_t kLinkColor = ui::RGB(0, 0, 255);
const int32_t kHitColor = ui::RGB(255, 0, 0);
const int32_t kFrameIdle = ui::RGB(194, 199, 206);
const int32_t kFrameFocus = ui::RGB(85, 180, 214);
const int32_t kTextIdle = ui::RGB(203, 206, 212);
const int32_t kTextFocus = ui::RGB(51, 51, 51);

// The design pictures of the window: the product picture at the top left
// and the search button (normal and under the pointer).
ui::PicturePtr DrawnPicture(int width, int height, const QColor& back, const QColor& fore, const QString& text,
                            double points) {
    QPixmap pm(width, height);
    // The transparent fill leaves the corners outside the rounded rectangle see-through, so the
    // window's background shows there.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 4, 4);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(true);
    p.setFont(f);
    p.setPen(fore);
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, text);
    // Painting must be finished before the pixmap is handed to the picture, since the painter is
    // still active on it until then.
    p.end();
    return com::New<ui::Picture>(pm);
}

// "[n]", a page label's caption.
std::string Bracketed(int n) {
    std::string s(1, '[');
    s += std::to_string(n);
    s += ']';
    return s;
}

// " n", the caption of the current page's label.
std::string Current(int n) {
    std::string s(1, ' ');
    s += std::to_string(n);
    return s;
}

ui::PicturePtr ProductPicture() {
    return DrawnPicture(181, 48, QColor(0x2b, 0x6c, 0xb0), Qt::white, QStringLiteral("单据搜索"), 16);
}

ui::PicturePtr ButtonDesignPicture(bool hot) {
    return DrawnPicture(90, 27, hot ? QColor(0x4a, 0x9a, 0xe0) : QColor(0x2b, 0x6c, 0xb0), Qt::white,
                        QStringLiteral("搜 索"), 10.5);
}

// The rows are plain text on the window's background, without a frame.
void Borderless(ui::RichTextBox* box) {
    // The cast gives null for a widget that is not a QFrame, and the box then stays as it is.
    if (auto* frame = qobject_cast<QFrame*>(box->widget())) frame->setFrameShape(QFrame::NoFrame);
}

}  // namespace

// ---------------------------------------------------------------- hit texts

std::vector<std::string> SplitKeyWords(const std::string& upperKeyWord) {
    // A space takes precedence over "=": "A B=C" gives "A" and "B=C", while "B=C" alone gives "B"
    // and "C". A "|" typed by the user splits in either case. Doubled separators leave empty words
    // in the list, which the callers have to deal with.
    std::string s = upperKeyWord;
    if (vb::InStr(s, " ") > 0) s = vb::Replace(s, " ", "|");
    else if (vb::InStr(s, "=") > 0) s = vb::Replace(s, "=", "|");
    std::vector<std::string> words;
    const vb::Array parts = vb::Split(s, "|");
    for (int32_t i = parts.LBound(); i <= parts.UBound(); ++i) words.push_back(parts[i].Str());
    return words;
}

// The dots are added whatever the length, so a text under 44 characters is shown whole and still
// ends in "...".
std::string HitTitle(const std::string& text) { return vb::Left(text, 44) + "..."; }

std::string HitExcerpt(const std::string& t, const std::vector<std::string>& words) {
    std::string s;
    // Up to 158 characters the text is taken whole; longer ones are cut to 150 and get dots.
    if (vb::Len(t) <= 158) {
        s = t;
    } else {
        s = vb::Left(t, 150) + "...";
        // An empty word is found anywhere, as InStr finds it.
        const bool found = std::any_of(words.begin(), words.end(),
                                       [&](const std::string& w) { return vb::InStr(s, w) > 0; });
        if (!found) {
            // No word lies in the first 150 characters, so the excerpt keeps the first 80 and adds
            // 30 characters from each hit. A word at position 200 adds characters 200 to 229. The
            // next word is sought only behind that piece, so words are picked up in the order
            // typed. Three hits would make 171 characters, hence the final cut to 150.
            s = vb::Left(t, 80) + ",";
            std::string r = t;
            for (const auto& w : words) {
                if (r.empty()) break;
                const int32_t q = vb::InStr(r, w);
                if (q > 0) {
                    s += vb::Mid(r, q, 30);
                    r = vb::Mid(r, q + 30 + 1);
                }
            }
            s = vb::Left(s, 150) + "...";
        }
    }
    // The text from the first label on, or from the second when the first is missing, is put on a
    // line of its own, whatever the excerpt already holds. This comes after the cut, so it is not
    // shortened.
    int32_t label = vb::InStr(t, "业务员");
    if (label == 0) label = vb::InStr(t, "经手人");
    if (label > 0) s += "\r\n" + vb::Mid(t, label);
    return s;
}

std::string ResultCountText(int32_t hitCount) {
    // The closing 0 in the pattern makes zero hits print as "0"; 1234567 prints as "1,234,567".
    return "找到相关记录" + vb::Format(com::Variant(hitCount), "###,###,##0") + "条";
}

// ---------------------------------------------------------------- design

frmSearch::frmSearch() : Form("frmSearch") {
    Caption("搜索结果");
    ClientSize(10560, 7845);
    BackColor(ui::vbWhite);

    ImageTEV = Add<ui::Image>("ImageTEV");
    ImageTEV->Picture(ProductPicture());
    ImageTEV->Move(100, 200);

    shpSearch = Add<ui::Shape>("shpSearch");
    shpSearch->ShapeKind(ui::vbShapeRectangle);
    shpSearch->BorderColor(kFrameIdle);
    shpSearch->Move(3215, 395, 4500, 330);

    txtKeyWord = Add<ui::TextBox>("txtKeyWord");
    txtKeyWord->BorderStyle(0);
    txtKeyWord->BackColor(ui::RGB(248, 249, 250));
    txtKeyWord->ForeColor(kTextIdle);
    txtKeyWord->FontName("宋体");
    txtKeyWord->FontSize(9.75);
    txtKeyWord->FontItalic(true);
    txtKeyWord->Text(kPlaceholder);
    txtKeyWord->Move(3218, 400, 4490, 300);

    ImgSearchButton = Add<ui::Image>("ImgSearchButton");
    ImgSearchButton->Picture(ButtonDesignPicture(false));
    ImgSearchButton->MousePointer(ui::vbCustom);
    ImgSearchButton->Move(8015, 358);

    lblMsg = Add<ui::Label>("lblMsg");
    lblMsg->Caption(kNoHits);
    // The tag keeps the "no hits" text, because ShowNoHits overwrites the caption with other
    // messages and SearchKeyWord reads the text back from here.
    lblMsg->Tag(kNoHits);
    lblMsg->FontName("宋体");
    lblMsg->FontSize(10.5);
    lblMsg->BackStyle(0);
    lblMsg->Move(100, 1420, 8000, 255);

    // Only row 0 is made here. LayoutRows loads the further rows and places each one relative to
    // the row above it.
    txtTitle = Array<ui::RichTextBox>("txtTitle");
    ui::RichTextBox* title = txtTitle.Add(0);
    title->FontName("宋体");
    title->FontSize(12);
    title->MousePointer(ui::vbCustom);
    title->Locked(true);
    title->ScrollBars(0);
    title->Move(500, 1220, 8640, 390);
    Borderless(title);

    txtValue = Array<ui::RichTextBox>("txtValue");
    ui::RichTextBox* value = txtValue.Add(0);
    value->Locked(true);
    value->ScrollBars(0);
    value->Move(500, 1610, 8700, 1065);
    Borderless(value);

    lblStep = Array<ui::Label>("lblStep");
    for (int i = 0; i < kPageLabels; ++i) {
        ui::Label* l = lblStep.Add(i);
        l->Caption("[1]");
        l->ForeColor(kLinkColor);
        l->FontName("宋体");
        l->FontSize(10.5);
        l->FontUnderline(true);
        l->MousePointer(ui::vbCustom);
        l->BackStyle(0);
        l->Move(1215 + 450 * i, 7125, 315, 210);
    }

    lblMove = Array<ui::Label>("lblMove");
    const char* const moves[] = {"上一页", "下一页"};
    for (int i = 0; i < 2; ++i) {
        ui::Label* l = lblMove.Add(i);
        l->Caption(moves[i]);
        l->ForeColor(kLinkColor);
        l->MousePointer(ui::vbCustom);
        l->BackStyle(0);
        l->Move(i == 0 ? 340 : 8100, 7125, 630, 210);
    }

    // The first hit takes the focus when the window shows, so the keyword
    // box keeps its prompt until the user enters it.
    title->TabIndex(0);
    value->TabIndex(1);

    cmlVELD = Add<ui::small::Chameleon>("cmlVELD");
    cmlVELD->MdiChildForm = true;
    cmlVELD->OpenNewAction = 2;

    txtKeyWord->GotFocus = [this] { txtKeyWord_GotFocus(); };
    txtKeyWord->LostFocus = [this] { txtKeyWord_LostFocus(); };
    txtKeyWord->KeyPress = [this](int& KeyAscii) { txtKeyWord_KeyPress(KeyAscii); };
    ImgSearchButton->Click = [this] { ImgSearchButton_Click(); };
    ImgSearchButton->MouseMove = [this](int b, int s, float x, float y) { ImgSearchButton_MouseMove(b, s, x, y); };
    // A rich-text box reports its clicks as the release of the left button
    // over it.
    txtTitle.On(&ui::Control::MouseUp, [this](int Index, int Button, int Shift, float X, float Y) {
        (void)Shift;
        ui::RichTextBox* box = txtTitle(Index);
        if (Button == ui::vbLeftButton && X >= 0 && Y >= 0 && X <= box->Width() && Y <= box->Height())
            txtTitle_Click(Index);
    });
    // The locked boxes serve as plain text, so the caret is hidden when one takes the focus.
    txtTitle.On(&ui::Control::GotFocus, [this](int Index) { txtTitle(Index)->HideCaret(); });
    txtValue.On(&ui::Control::GotFocus, [this](int Index) { txtValue(Index)->HideCaret(); });
    lblStep.On(&ui::Control::Click, [this](int Index) { lblStep_Click(Index); });
    lblMove.On(&ui::Control::Click, [this](int Index) { lblMove_Click(Index); });
}

frmSearch::~frmSearch() = default;

bool frmSearch::HasResults() const { return bool(Results); }

std::string frmSearch::ResultText() const { return ResultCountText(HitCount_); }

// ---------------------------------------------------------------- layout

void frmSearch::Form_Load() {
    // The steps build on each other: the frame is placed from the picture, and the button and
    // keyword box from the frame. At 15 twips a pixel the 181 pixel picture is 2715 wide, which
    // puts the frame at 100 + 2715 + 400 = 3215.
    vb::StepRunner run;
    run.Step([&] { ImageTEV->Move(100, 200); });
    run.Step([&] {
        shpSearch->Move(ImageTEV->Left() + ImageTEV->Width() + 400,
                        200 + (ImageTEV->Height() - shpSearch->Height()) / 2, 4500, 330);
    });
    run.Step([&] {
        ImgSearchButton->Move(shpSearch->Left() + shpSearch->Width() + 300,
                              200 + (ImageTEV->Height() - ImgSearchButton->Height()) / 2);
    });
    run.Step([&] { txtKeyWord->Move(shpSearch->Left() + 3, shpSearch->Top() + 5, shpSearch->Width() - 10); });
    run.Step([&] { lblMsg->Move(ImageTEV->Left(), ImageTEV->Top() + ImageTEV->Height() + 500); });
    run.Step([&] {
        txtTitle(0)->Move(ImageTEV->Left() + 400, ImageTEV->Top() + ImageTEV->Height() + 300);
        txtValue(0)->Move(txtTitle(0)->Left(), txtTitle(0)->Top() + txtTitle(0)->Height());
    });
    run.Step([&] {
        lblMove(0)->Visible(false);
        lblMove(1)->Visible(false);
    });
    // Must come last, since the other rows are measured from the final place of row 0.
    LayoutRows();
}

void frmSearch::LayoutRows() {
    const int32_t back = BackColor();
    bool fitted = true;
    for (int i = 1; i < kRows; ++i) {
        vb::StepRunner run;
        // A row made by an earlier layout is reused.
        run.Step([&] { txtTitle.Load(i); });
        run.Step([&] { txtValue.Load(i); });
        ui::RichTextBox* title = txtTitle(i);
        ui::RichTextBox* value = txtValue(i);
        Borderless(title);
        Borderless(value);
        title->Visible(false);
        value->Visible(false);
        title->Move(txtTitle(0)->Left(), txtTitle(i - 1)->Top() + kRowDistance);
        value->Move(txtValue(0)->Left(), txtValue(i - 1)->Top() + kRowDistance);
        title->BackColor(back);
        value->BackColor(back);
        // Row i would reach into the page labels, so rows 0 to i - 1 make up the page. With the
        // design values row 3 ends at 1610 + 3 * 1450 + 1065 = 7025, above the labels at 7125,
        // while row 4 ends at 8475, so PageSize_ becomes 4. The smallest result is 1, which keeps
        // the division in SetPageCount valid. The row that did not fit stays loaded but hidden.
        if (value->Top() + value->Height() > lblStep(0)->Top()) {
            PageSize_ = i;
            fitted = false;
            break;
        }
    }
    // A window tall enough for every row shows them all.
    if (fitted) PageSize_ = kRows;
    txtTitle(0)->BackColor(back);
    txtValue(0)->BackColor(back);
}

void frmSearch::PositionPager() {
    vb::StepRunner run;
    // The pager hangs on the bottom edge of the window. The "next" label is not placed here,
    // because RefreshPageLabels puts it behind the last visible page label.
    const int h = ScaleHeight();
    run.Step([&] { lblMove(0)->Move(340, h - 630); });
    run.Step([&] { lblStep(0)->Move(1150, h - 630); });
    for (int i = 1; i < kPageLabels; ++i)
        run.Step([&] { lblStep(i)->Move(lblStep(i - 1)->Left() + 450, lblStep(0)->Top()); });
}

void frmSearch::SetPageCount(int32_t n) {
    vb::StepRunner run;
    run.Step([&] {
        // An integer division by zero is undefined in C++, so a page size that is not set yet is
        // raised as the VB error instead.
        if (PageSize_ < 1) vb::Raise(vb::errDivisionByZero, "frmSearch");
        // A partly filled last page counts as a page: 23 hits at 4 a page give 5 + 1 = 6. No hits
        // give 0 pages, which hides the page labels below.
        PageCount_ = n / PageSize_ + (n % PageSize_ ? 1 : 0);
    });
    for (int i = 0; i < kPageLabels; ++i) run.Step([&] { lblStep(i)->Visible(i < PageCount_); });
}

// ---------------------------------------------------------------- search

void frmSearch::ShowNoHits(const std::string& message) {
    lblMsg->Caption(message);
    lblMsg->Visible(true);
    SetPageCount(0);
    for (int i : txtTitle.Indexes()) txtTitle(i)->Visible(false);
    for (int i : txtValue.Indexes()) txtValue(i)->Visible(false);
    lblMove(0)->Visible(false);
    lblMove(1)->Visible(false);
    // Form_Resize counts the pages from this number again, so it has to go back to zero together
    // with the list.
    HitCount_ = 0;
    // The hits of an earlier search are gone with the list: a later resize
    // must not bring them back.
    Results = nullptr;
}

void frmSearch::SearchKeyWord(const std::string& st) {
    // Like every use of its controls, a search loads the window first.
    Load();
    if (st.empty()) {
        ShowNoHits(kNoText);
        return;
    }
    // The upper-case copy serves the excerpts and the highlighting; the component receives the
    // keyword as it was typed.
    UpperKeyWord = vb::UCase(st);
    SearchObject = com::Variant(com::CreateObject("QELMSearchInfo.SearchInfo"));
    // Lets go of the component on each way out, by return or by exception. The recordset is held
    // separately in Results and outlives it.
    struct Release {
        com::Variant& o;
        ~Release() { o = com::Variant(); }
    } release{SearchObject};
    const com::Variant found = com::Call(SearchObject, "SearchKeyWord", MMTS::PropsString(), st);
    auto rs = com::QueryInterface<ado::Recordset>(found);
    if (!rs) vb::Raise(vb::errTypeMismatch, "frmSearch", "搜索组件没有返回记录集。");
    if (rs->RecordCount() < 1) {
        ShowNoHits(lblMsg->Tag());
        return;
    }
    HitCount_ = rs->RecordCount();
    // The count has to be there before ShowPage, which compares the page with PageCount_ to decide
    // whether "next" is shown. Results must be set as well, or ShowPage returns at once.
    SetPageCount(HitCount_);
    Results = rs;
    ShowPage(0);
    lblMsg->Visible(false);
}

// ---------------------------------------------------------------- pages

void frmSearch::ShowPage(int32_t p) {
    // The first error ends the display where it got.
    vb::TryRun([&] {
        // The page p is counted from zero and not checked against the upper end here. The callers
        // see to the range: Form_Resize clamps it, and the page labels carry page numbers in their
        // tags.
        if (!Results || Results->RecordCount() < 1) return;
        lblMove(0)->Visible(p >= 1);
        lblMove(1)->Visible(p != PageCount_ - 1);
        // Record positions start at 1: with 4 rows a page, page 2 begins at record 9.
        Results->SetAbsolutePosition(PageSize_ * p + 1);
        const std::vector<std::string> words = SplitKeyWords(UpperKeyWord);
        const int last = txtTitle.UBound();
        int i = 0;
        for (; i <= last && !Results->Eof(); ++i) {
            const std::string t = Results->Value("FSearchText").Str();
            txtTitle(i)->Text(HitTitle(t));
            // The key is kept with the row so that a click can open the hit without moving the
            // recordset.
            txtTitle(i)->Tag(Results->Value("Fkey").Str());
            txtValue(i)->Text(HitExcerpt(t, words));
            // LayoutRows may leave spare rows beyond the page size. Leaving the loop here, before
            // the row is made visible, lets the loop below hide it with the rest; i is then the
            // first row that is not shown.
            if (i >= PageSize_) break;
            txtTitle(i)->Visible(true);
            txtValue(i)->Visible(true);
            Results->MoveNext();
        }
        for (int j = i; j <= last; ++j) {
            txtTitle(j)->Visible(false);
            txtValue(j)->Visible(false);
        }
        RefreshPageLabels(p);
        HighlightKeyWords();
    });
}

void frmSearch::RefreshPageLabels(int32_t p) {
    // CurrentPage_ still names the page shown before, so its label can be turned back into a link
    // first. Pages 0 to 9 sit in the slot of their own number, later pages always in slot 9.
    ui::Label* was = lblStep(CurrentPage_ < 10 ? CurrentPage_ : 9);
    was->FontUnderline(true);
    was->ForeColor(lblMove(0)->ForeColor());
    was->Caption(Bracketed(CurrentPage_ + 1));
    was->MousePointer(ui::vbCustom);

    ui::Label* now = lblStep(p < 10 ? p : 9);
    now->FontUnderline(false);
    now->ForeColor(ui::vbWindowText);
    now->MousePointer(ui::vbDefault);

    for (int i = 0; i < kPageLabels; ++i) {
        ui::Label* l = lblStep(i);
        // Up to page 9 the labels stand still and count from [1]. From page 10 on they slide so
        // that the current page stays in slot 9: for p = 12 slot 0 reads [4] with tag 3, and slot
        // 9 reads 13 with tag 12. The caption is the page number counted from one, the tag the
        // same page counted from zero.
        if (p < 10) {
            l->Caption(Bracketed(i + 1));
            l->Tag(std::to_string(i));
            if (i == p) {
                l->Caption(Current(p + 1));
                // This is the slot of the current page, not the page itself; lblMove_Click steps
                // from it to the neighbouring label.
                CurrentStep_ = int16_t(p);
            }
            l->Visible(i < p + 10 && i < PageCount_);
        } else {
            l->Caption(Bracketed(p - 8 + i));
            l->Tag(std::to_string(p - 9 + i));
            if (i == 9) {
                l->Caption(Current(p + 1));
                CurrentStep_ = 9;
            }
            l->Visible(p - 9 + i < PageCount_);
        }
    }
    CurrentPage_ = p;

    // The visible labels have no gaps, so the first hidden one marks the place for "next". With
    // all 15 in use it goes one label width, 450, to the right of the last.
    for (int i = 0; i < kPageLabels; ++i) {
        if (!lblStep(i)->Visible()) {
            lblMove(1)->Move(lblStep(i)->Left(), lblStep(i)->Top());
            return;
        }
    }
    lblMove(1)->Move(lblStep(kPageLabels - 1)->Left() + 450, lblStep(kPageLabels - 1)->Top());
}

void frmSearch::HighlightKeyWords() {
    // The whole title is turned to the link colour before any word is marked; done the other way
    // round this would wipe out the marks.
    for (int i : txtTitle.Indexes()) {
        ui::RichTextBox* title = txtTitle(i);
        if (!title->Visible()) continue;
        title->SelStart(0);
        title->SelLength(vb::Len(title->Text()));
        title->SelColor(kLinkColor);
        title->SelProtected(true);
    }
    for (const auto& word : SplitKeyWords(UpperKeyWord)) {
        // An empty word has length 0, so the search below would keep finding it at the same place
        // and never end.
        if (word.empty()) continue;
        const int32_t len = vb::Len(word);
        for (int i : txtTitle.Indexes()) {
            ui::RichTextBox* title = txtTitle(i);
            if (!title->Visible()) continue;
            // The comparison ignores case, which lets the upper-case words match text in any case.
            // Titles get their first hit marked, values each hit.
            if (int32_t q = vb::InStr(1, title->Text(), word, vb::vbTextCompare); q > 0) {
                title->SelStart(q - 1);
                title->SelLength(len);
                title->SelColor(kHitColor);
            }
            ui::RichTextBox* value = txtValue(i);
            const std::string text = value->Text();
            int32_t from = 1;
            while (from <= vb::Len(text)) {
                const int32_t q = vb::InStr(from, text, word, vb::vbTextCompare);
                if (q == 0) break;
                // InStr counts from 1 and SelStart from 0. The search goes on behind the hit: for
                // "AB" in "ABAB" the hits are 1 and 3, then from is 5 and the loop ends.
                value->SelStart(q - 1);
                value->SelLength(len);
                value->SelColor(kHitColor);
                from = q + len;
            }
            value->SelLength(0);
        }
    }
    // Collapsing the selections removes the selection mark that the colouring leaves behind.
    for (int i : txtTitle.Indexes()) txtTitle(i)->SelLength(0);
}

// ---------------------------------------------------------------- events

void frmSearch::Form_Resize() {
    vb::StepRunner run;
    // The pager goes first because LayoutRows measures the rows against the top of the page
    // labels. While VoucherShown_ is set the rows and the page size stay as they are.
    PositionPager();
    if (!VoucherShown_) run.Step([&] { LayoutRows(); });
    // The page size may have changed with the window: count the pages of the
    // last search again and stay within them.
    run.Step([&] { SetPageCount(HitCount_); });
    // A larger window can mean fewer pages: on page 5 with 3 pages left, page 2, the last one, is
    // shown.
    run.Step([&] { ShowPage(PageCount_ > 0 ? std::min(CurrentPage_, PageCount_ - 1) : 0); });
}

void frmSearch::Form_Unload(int& Cancel) {
    (void)Cancel;
    Results = nullptr;
    SearchObject = com::Variant();
}

void frmSearch::txtKeyWord_GotFocus() {
    // The prompt is ordinary text in the box, so it is recognised by comparison and cleared before
    // the user types.
    if (vb::Trim(txtKeyWord->Text()) == kPlaceholder) txtKeyWord->Text("");
    shpSearch->BorderColor(kFrameFocus);
    txtKeyWord->ForeColor(kTextFocus);
    txtKeyWord->FontItalic(false);
}

void frmSearch::txtKeyWord_LostFocus() {
    // The prompt and its italics return only to an empty box; a keyword that was typed stays,
    // merely in the idle colour.
    if (vb::Trim(txtKeyWord->Text()).empty()) {
        txtKeyWord->Text(kPlaceholder);
        txtKeyWord->FontItalic(true);
    }
    shpSearch->BorderColor(kFrameIdle);
    txtKeyWord->ForeColor(kTextIdle);
}

void frmSearch::txtKeyWord_KeyPress(int& KeyAscii) {
    if (KeyAscii == 13) SearchFromBox();
}

void frmSearch::ImgSearchButton_Click() { SearchFromBox(); }

// A search the user started in the window: a failure of the search
// component is shown to the user.
void frmSearch::SearchFromBox() {
    const vb::Error e = vb::TryRun([&] { SearchKeyWord(txtKeyWord->Text()); });
    if (e.Number() != 0) ui::MessageHelper::ShowError(e);
}

void frmSearch::ButtonPicture(bool hot) {
    const std::string file = ui::App::Path() + (hot ? "\\Graphics\\SkinFile\\ss_hover.gif"
                                                    : "\\Graphics\\SkinFile\\ss_default.gif");
    ui::PicturePtr picture;
    // Without the program folder's pictures the window keeps its own.
    if (vb::TryRun([&] { picture = ui::LoadPicture(file); }).Number() != 0) picture = ButtonDesignPicture(hot);
    ImgSearchButton->Picture(picture);
    // The mouse handlers compare with this flag and call here only on a change, so the picture is
    // not loaded again on each movement.
    ButtonHot_ = hot;
}

void frmSearch::ImgSearchButton_MouseMove(int Button, int Shift, float X, float Y) {
    (void)Button;
    (void)Shift;
    // Movements can be reported with positions beyond the button's edges, for instance while a
    // mouse button is held down, so the position is checked before the picture changes.
    const bool outside = X < 0 || X > ImgSearchButton->Width() || Y < 0 || Y > ImgSearchButton->Height();
    if (outside) {
        if (ButtonHot_) ButtonPicture(false);
    } else if (!ButtonHot_) {
        ButtonPicture(true);
    }
}

void frmSearch::Form_MouseMove(int Button, int Shift, float X, float Y) {
    (void)Button;
    (void)Shift;
    (void)X;
    (void)Y;
    // The button gets no movement once the pointer has left it, so the form's own movement resets
    // the picture.
    if (ButtonHot_) ButtonPicture(false);
}

void frmSearch::txtTitle_Click(int Index) {
    ResultOpened = true;
    ui::RichTextBox* title = txtTitle(Index);
    // The title is disabled while its hit opens, so another click on it in the meantime has no
    // effect. The tag is the record key that ShowPage stored.
    title->Enabled(false);
    OpenResult(title->Tag());
    title->Enabled(true);
}

void frmSearch::OpenResult(const std::string& key) { console::OpenResult(key, VoucherShown_); }

void frmSearch::lblStep_Click(int Index) { ShowPage(vb::CLng(com::Variant(lblStep(Index)->Tag()))); }

void frmSearch::lblMove_Click(int Index) {
    // Moves one slot and then acts as a click on that label, whose tag names the page. From page
    // 12 in slot 9, "next" uses slot 10 with tag 13; RefreshPageLabels then sets CurrentStep_ back
    // to 9. It depends on ShowPage hiding the two move labels at the ends.
    CurrentStep_ = int16_t(CurrentStep_ + (Index == 0 ? -1 : 1));
    lblStep_Click(CurrentStep_);
}

// ---------------------------------------------------------------- late binding

const com::Members* frmSearch::SearchMembers() {
    // Built once on first use and kept for the life of the program, so the returned pointer stays
    // valid.
    static const com::Members m = com::MakeMembers<frmSearch>(
        {
            {"SearchKeyWord", com::Method,
             [](frmSearch& f, com::Args& a) -> com::Variant {
                 // A late-bound search passes its errors on to the caller; only searches started
                 // in the window show them.
                 f.SearchKeyWord(a[0].ToString());
                 return {};
             }},
            {"GetVisible", com::PropGet | com::PropLet,
             [](frmSearch& f, com::Args& a) -> com::Variant {
                 // One entry serves both directions: without arguments it reads the property,
                 // otherwise it sets it.
                 if (a.size() == 0) return f.GetVisible();
                 f.GetVisible(a.Value().ToBool());
                 return {};
             }},
            {"ResultText", com::PropGet, [](frmSearch& f, com::Args&) -> com::Variant { return f.ResultText(); }},
        },
        BaseMembers());
    return &m;
}

const com::Members* frmSearch::GetMembers() const { return SearchMembers(); }

}  // namespace console
