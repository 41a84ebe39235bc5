/*
 * Declares a control that shows a dialog and keeps its settings and results as properties. The
 * Show methods take no arguments and return nothing, so a caller sets the properties first and
 * reads the user's choice from them afterwards. The state sits in a private Impl, so this header
 * shows none of it.
 */
#pragma once
// The common dialog control: open and save file, colour and font. It asks
// through the interaction service; with CancelError set, a cancel raises
// 32755 ("Cancel was selected").
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/control.h"

namespace ui {

// Each value is a single bit, so several can be joined with OR in Flags: cdlOFNOverwritePrompt
// with cdlOFNPathMustExist gives 0x802.
enum : int32_t {
    cdlOFNReadOnly = 0x1, cdlOFNOverwritePrompt = 0x2, cdlOFNHideReadOnly = 0x4, cdlOFNNoChangeDir = 0x8,
    cdlOFNFileMustExist = 0x1000, cdlOFNPathMustExist = 0x800, cdlOFNCreatePrompt = 0x2000
};
enum : int32_t { cdlCancel = 32755 };

class CommonDialog : public Control {
    COM_DECLARE_MEMBERS(CommonDialog)
public:
    CommonDialog();
    // Must be defined where Impl is a complete type, because p_ deletes it there; a default
    // written in this header would not compile.
    ~CommonDialog() override;
    std::string Filter() const;
    void Filter(const std::string& v);
    int FilterIndex() const;
    void FilterIndex(int v);
    std::string FileName() const;
    void FileName(const std::string& v);
    // The file name without its folder.
    std::string FileTitle() const;
    std::string DialogTitle() const;
    void DialogTitle(const std::string& v);
    std::string InitDir() const;
    void InitDir(const std::string& v);
    std::string DefaultExt() const;
    void DefaultExt(const std::string& v);
    int32_t Flags() const;
    void Flags(int32_t v);
    bool CancelError() const;
    void CancelError(bool v);
    int32_t Color() const;
    void Color(int32_t v);
    std::string FontName() const;
    void FontName(const std::string& v);
    double FontSize() const;
    void FontSize(double v);
    bool FontBold() const;
    void FontBold(bool v);
    bool FontItalic() const;
    void FontItalic(bool v);
    bool FontUnderline() const;
    void FontUnderline(bool v);
    bool FontStrikethru() const;
    void FontStrikethru(bool v);
    void ShowOpen();
    void ShowSave();
    void ShowColor();
    void ShowFont();
protected:
    QWidget* CreateWidget(QWidget* parent) override;
private:
    void Cancelled();
    void ShowFile(bool save);
    struct Impl;
    std::unique_ptr<Impl> p_;
};

}  // namespace ui
