#pragma once
// Binds a text box and a look-up button of a filter form to a base-data item
// class. The user types a number, which is checked against the base data when
// the box loses the focus, or presses the button (or the shortcut key in the
// box) for the class's look-up dialog. The binder keeps the chosen item (id,
// number, name), shows its number (or, in the dynamic-text mode, its name
// while the box does not have the focus) and raises itemIdChanged when the
// item differs from the one it was attached with. The look-ups are done by
// the maker's base-data components, chosen by the item class.
//
// Events: itemIdChanged (); beforeLostFocus (Cancel, by reference).
#include <cstdint>
#include <string>

#include "platform/com/object.h"
#include "report_framework/records.h"

namespace ui {
class TextBox;
class CommandButton;
}  // namespace ui

namespace rpt {

class clsLookUpEdit : public com::Object {
    COM_DECLARE_MEMBERS(clsLookUpEdit)
public:
    ~clsLookUpEdit() override;

    // The look-up, also the Click handler of the bound button.
    void cmdLookUp_Click();
    // With blnIsWithEvent the box's events reach the binder; otherwise only
    // the button works and searches with the box's text. Always False.
    bool attach(const com::Ptr<ui::TextBox>& ctlTtxt, const com::Ptr<ui::CommandButton>& ctlCmd,
                const std::string& strItemClass, const std::string& strItemID, const std::string& strNumber,
                const std::string& strName, bool blnValidateNumber, bool blnDynamicText, int32_t lngShortcutkey,
                bool blnIsWithEvent);
    // Writes the box without counting as a user's edit.
    void programmerSetText(const std::string& text);

    const std::string& NewItemID() const { return newItem_.id; }
    const std::string& NewName() const { return newItem_.name; }
    const std::string& NewNumber() const { return newItem_.number; }
    const std::string& OldItemId() const { return oldItem_.id; }
    const std::string& OldName() const { return oldItem_.name; }
    const std::string& OldNumber() const { return oldItem_.number; }

private:
    struct Item {
        std::string id, number, name;
    };
    // "ReturnOK", "FItemID", "FNumber", "FName".
    DictPtr LookUpByType(const std::string& text, bool validate);
    void TakeResult(const DictPtr& result);
    void programmerSetFocus();
    void txtInput_Change();
    void txtInput_GotFocus();
    void txtInput_KeyUp(int32_t KeyCode);
    void txtInput_LostFocus();
    ui::TextBox& Box() const;
    void Detach();

    com::Ptr<ui::TextBox> txtInput;
    com::Ptr<ui::TextBox> txtPlain;
    com::Ptr<ui::CommandButton> cmdLookUp;
    int inputSink_ = 0, buttonSink_ = 0;
    std::string strItemClass;
    Item oldItem_, newItem_;
    bool blnValidateNumber = false;
    bool blnDynamicText = false;
    int32_t lngShortcutkey = 0;
    bool blnSettingText = false;
    bool blnTextEdited = false;
    bool blnSkipGotFocus = false;
};

}  // namespace rpt
