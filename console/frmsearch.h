#pragma once
// frmSearch: the console's keyword search window "搜索结果". It finds the
// account set's vouchers and bills through the outside keyword search
// component and lists the hits a page at a time, each as a title and an
// excerpt with the search words coloured; a click on a title opens the
// document. Its own keyword box and button search again in the same window.
//
// The console page makes one per search: SearchKeyWord with the text, then
// Show modeless; the window lives on by itself until the user closes it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/form.h"

namespace ado { class Recordset; }
namespace ui {
class Image;
class Label;
class RichTextBox;
class Shape;
class TextBox;
namespace small { class Chameleon; }
}  // namespace ui

namespace console {

// The search words of an upper-cased search text: split at blanks when it
// has any, else at "="; empty pieces stay.
std::vector<std::string> SplitKeyWords(const std::string& upperKeyWord);
// A hit's title: the first 44 characters of its text and "...".
std::string HitTitle(const std::string& text);
// A hit's excerpt: the text itself up to 158 characters; a longer text is
// cut to 150 characters, or, when no search word shows in that cut, rebuilt
// from its first 80 characters and 30 characters at each word found; then
// the line of "业务员" (else "经手人") is added on a line of its own.
std::string HitExcerpt(const std::string& text, const std::vector<std::string>& words);
// "找到相关记录" with the count as ###,###,##0 and "条".
std::string ResultCountText(int32_t hitCount);

class frmSearch : public ui::Form {
public:
    frmSearch();
    ~frmSearch() override;

    // Public members, in the order of their slots.
    // Searches st and shows the first page of hits. An error of the search
    // component goes to the caller.
    void SearchKeyWord(const std::string& st);
    // False until the user opened a hit from this window.
    bool GetVisible() const { return ResultOpened; }
    void GetVisible(bool vNewValue) { ResultOpened = vNewValue; }
    // "找到相关记录1,234条" for the last search.
    std::string ResultText() const;

    // Controls.
    com::Ptr<ui::Image> ImageTEV;
    com::Ptr<ui::Shape> shpSearch;
    com::Ptr<ui::TextBox> txtKeyWord;
    com::Ptr<ui::Image> ImgSearchButton;
    com::Ptr<ui::Label> lblMsg;
    ui::ControlArray<ui::RichTextBox> txtTitle;
    ui::ControlArray<ui::RichTextBox> txtValue;
    ui::ControlArray<ui::Label> lblStep;
    ui::ControlArray<ui::Label> lblMove;
    com::Ptr<ui::small::Chameleon> cmlVELD;

    // The window's state, as the page display sees it.
    int32_t HitCount() const { return HitCount_; }
    int32_t PageSize() const { return PageSize_; }
    int32_t PageCount() const { return PageCount_; }
    int32_t CurrentPage() const { return CurrentPage_; }
    int CurrentStep() const { return CurrentStep_; }
    bool VoucherShown() const { return VoucherShown_; }
    bool ButtonHot() const { return ButtonHot_; }
    bool HasResults() const;

    static const com::Members* SearchMembers();

protected:
    const com::Members* GetMembers() const override;

private:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_MouseMove(int Button, int Shift, float X, float Y) override;
    void Form_Unload(int& Cancel) override;

    void txtKeyWord_GotFocus();
    void txtKeyWord_LostFocus();
    void txtKeyWord_KeyPress(int& KeyAscii);
    void ImgSearchButton_Click();
    void ImgSearchButton_MouseMove(int Button, int Shift, float X, float Y);
    void txtTitle_Click(int Index);
    void lblStep_Click(int Index);
    void lblMove_Click(int Index);

    void SearchFromBox();
    void ShowNoHits(const std::string& message);
    void ButtonPicture(bool hot);

    // Private routines.
    void LayoutRows();
    void RefreshPageLabels(int32_t p);
    void ShowPage(int32_t p);
    void HighlightKeyWords();
    void OpenResult(const std::string& key);
    void PositionPager();
    void SetPageCount(int32_t n);

    com::Variant SearchObject;
    com::Ptr<ado::Recordset> Results;
    std::string UpperKeyWord;
    int32_t HitCount_ = 0;
    int32_t PageSize_ = 0;
    int32_t PageCount_ = 0;
    int32_t CurrentPage_ = 0;
    int16_t CurrentStep_ = 0;
    bool ResultOpened = false;
    bool VoucherShown_ = false;
    bool ButtonHot_ = false;
};

}  // namespace console
