#pragma once
// The filter-scheme control (ProgID "TEV_ZIRV.ReportFilter") that every
// filter form of the report components hosts. It carries the dialog's
// scheme list and its OK and Cancel buttons, and asks the form for the
// filter through events:
//
//   ResetControls()                  put the form's controls to their defaults
//   SaveScheme(dict)                 write the controls into dict
//   LoadScheme(dict)                 fill the controls from a saved scheme
//   FilterOK(Cancel)                 the user confirmed; Cancel = True keeps the dialog open
//   GetLookupInfo(ctl, itemClass, condition, extra)
//                                    which item class and SQL condition the look-up
//                                    of a text box uses (itemClass 0: none)
//
// OK raises SaveScheme into a new dictionary (GetSchemeDict returns it),
// then FilterOK, then ends the form's modal display; Cancel ends it without
// either. When the form first becomes active the control raises
// ResetControls and, with AutoFilter on, loads the scheme last confirmed for
// the report. Schemes are kept per report in the user's own settings; with
// AutoSave on, every confirmed filter becomes the last scheme.
//
// Look-ups: a button of an array "cmdX" serves the text box of the same
// index in the array "txtX" (F7 in the box does the same). The control asks
// GetLookupInfo and offers a picker over the items of that class of the
// account set, narrowed by the form's condition (a fragment on the alias
// x2); the number chosen goes into the text box. The account set's
// connection is LookupConnection, else the one the process's connection
// source gives (the report framework sets it once).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace trellis { class Dictionary; }

namespace ui::filter {

// One item of the picker: its number and name.
struct LookupItem {
    std::string number, name;
};

// The items of an item class, narrowed by condition, read through the
// connection (an ADO connection object, or a connection text to open).
// The condition is the form's own SQL fragment on the alias x2; nothing the
// user types reaches the statement.
std::vector<LookupItem> QueryLookupItems(const vb::Variant& connection, int itemClass, const std::string& condition);
// The statement QueryLookupItems runs.
std::string LookupStatement(int itemClass, const std::string& condition);

class ReportFilter : public ui::Control {
    COM_DECLARE_MEMBERS(ReportFilter)
public:
    ReportFilter();
    ~ReportFilter() override;

    // Design settings.
    int32_t ReportID() const { return reportID_; }
    void ReportID(int32_t v) { reportID_ = v; }
    bool AutoFilter() const { return autoFilter_; }
    void AutoFilter(bool v) { autoFilter_ = v; }
    bool AutoSave() const { return autoSave_; }
    void AutoSave(bool v) { autoSave_ = v; }
    bool LimitMinDate() const { return limitMinDate_; }
    void LimitMinDate(bool v) { limitMinDate_ = v; }
    // The names of the form's date frame and condition frame.
    const std::string& DateContainer() const { return dateContainer_; }
    void DateContainer(std::string v) { dateContainer_ = std::move(v); }
    const std::string& ConditionContainer() const { return conditionContainer_; }
    void ConditionContainer(std::string v) { conditionContainer_ = std::move(v); }
    // Any design setting under its stored name ("reportid", "autofilter",
    // "autosave", "limitmindate", "date:controlname", "ccode:controlname"
    // set the members above; "versiontype", "filtervisible0" ... are kept).
    vb::Variant Setting(std::string_view name) const;
    void Setting(std::string_view name, vb::Variant value);

    // The dictionary that the last OK filled through SaveScheme (a new empty
    // one before any OK).
    trellis::Dictionary* GetSchemeDict();
    // The confirmed filter as text: "key=value" of every non-empty entry,
    // joined by "; ". Every kind gives this text.
    std::string FilterText(int kind = 0);

    // The dialog's commands, as the buttons run them. OK returns false when
    // FilterOK cancelled.
    bool OK();
    void Cancel();
    // Saved schemes of the report, in the order they were first saved.
    std::vector<std::string> SchemeNames() const;
    // Puts the form to its defaults and then to the saved scheme ("" only
    // resets); an unknown name raises 5.
    void ApplyScheme(const std::string& name);
    // Saves the form's current filter (through SaveScheme) under the name.
    void SaveSchemeAs(const std::string& name);
    void DeleteScheme(const std::string& name);
    // The look-up of a text box: true when the user chose an item.
    bool Lookup(ui::Control* textBox);

    // The account set for look-ups: a connection object or text.
    vb::Variant LookupConnection;
    // The process-wide source of the account set's connection.
    static void SetConnectionSource(std::function<vb::Variant()> source);

    Event<> ResetControls;
    Event<bool&> FilterOK;
    Event<trellis::Dictionary&> LoadScheme;
    Event<trellis::Dictionary&> SaveScheme;
    Event<ui::Control*, int&, std::string&, vb::Variant&> GetLookupInfo;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Attached() override;

private:
    void Opened();
    void HookLookups();
    void RaiseReset();
    void RaiseDict(Event<trellis::Dictionary&>& ev, std::string_view name, com::Ptr<trellis::Dictionary>& dict);
    void FillSchemeList();
    std::string Section() const;
    int32_t reportID_ = 0;
    bool autoFilter_ = true, autoSave_ = true, limitMinDate_ = true;
    std::string dateContainer_, conditionContainer_;
    std::map<std::string, vb::Variant> settings_;
    com::Ptr<trellis::Dictionary> scheme_;
    bool opened_ = false;
    struct View;
    std::unique_ptr<View> view_;
};

}  // namespace ui::filter
