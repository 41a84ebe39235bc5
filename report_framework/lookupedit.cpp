#include "report_framework/lookupedit.h"

#include "platform/com/factory.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "report_framework/component.h"
#include "report_framework/session.h"

namespace rpt {

using com::Args;
using com::Variant;

namespace {

// An outside base-data component, created through the object factory on this computer.
Variant Outside(const std::string& progid) {
    return com::Call(Variant(com::ObjectFactory()), "CreateObject", progid, "");
}

bool IsObj(const Variant& v) { return v.IsObject() && !v.IsNothing(); }

std::string Str(const Variant& v) { return v.ToString(); }

}  // namespace

clsLookUpEdit::~clsLookUpEdit() { Detach(); }

void clsLookUpEdit::Detach() {
    if (txtInput) txtInput->Unadvise(inputSink_);
    if (cmdLookUp) cmdLookUp->Unadvise(buttonSink_);
    txtInput = nullptr;
    txtPlain = nullptr;
    cmdLookUp = nullptr;
}

bool clsLookUpEdit::attach(const com::Ptr<ui::TextBox>& ctlTtxt, const com::Ptr<ui::CommandButton>& ctlCmd,
                           const std::string& itemClass, const std::string& itemID, const std::string& number,
                           const std::string& name, bool validateNumber, bool dynamicText, int32_t shortcutKey,
                           bool isWithEvent) {
    Detach();
    if (isWithEvent) {
        txtInput = ctlTtxt;
        inputSink_ = txtInput->Advise([this](std::string_view event, Args& a) {
            if (event == "Change") txtInput_Change();
            else if (event == "GotFocus") txtInput_GotFocus();
            else if (event == "KeyUp") txtInput_KeyUp(a[0].ToLong());
            else if (event == "LostFocus") txtInput_LostFocus();
        });
    } else {
        txtPlain = ctlTtxt;
    }
    cmdLookUp = ctlCmd;
    if (cmdLookUp)
        buttonSink_ = cmdLookUp->Advise([this](std::string_view event, Args&) {
            if (event == "Click") cmdLookUp_Click();
        });
    strItemClass = itemClass;
    oldItem_ = newItem_ = Item{itemID, number, name};
    blnValidateNumber = validateNumber;
    blnDynamicText = dynamicText;
    lngShortcutkey = shortcutKey;
    return false;
}

ui::TextBox& clsLookUpEdit::Box() const {
    ui::TextBox* box = txtInput ? txtInput.get() : txtPlain.get();
    if (!box) vb::Raise(vb::errObjectVariableNotSet);
    return *box;
}

void clsLookUpEdit::programmerSetText(const std::string& text) {
    blnSettingText = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{blnSettingText};
    Box().Text(text);
}

DictPtr clsLookUpEdit::LookUpByType(const std::string& text, bool validate) {
    DictPtr r = trellis::Dictionary::New();
    r->Set("ReturnOK", false);
    r->Set("FItemID", "");
    r->Set("FNumber", "");
    r->Set("FName", "");
    auto found = [&](const Variant& id, const Variant& number, const Variant& name) {
        r->Set("ReturnOK", true);
        r->Set("FItemID", Str(id));
        r->Set("FNumber", Str(number));
        r->Set("FName", Str(name));
    };
    // The values of a look-up object through its default member, or its
    // ReturnObject's Properties.
    auto byDefault = [&](const Variant& o) { found(o("FItemID"), o("FNumber"), o("FName")); };
    auto byProperties = [&](const Variant& o) {
        Variant props = com::Get(com::Get(o, "ReturnObject"), "Properties");
        found(props("FItemID"), props("FNumber"), props("FName"));
    };
    try {
        Variant input = text;
        const std::string& c = strItemClass;
        if (c == "4") {
            Variant cls = 4;
            if (validate) {
                Variant info = Outside("QELJOSGLItem.ItemInfo");
                Variant o = com::Call(info, "GetDetailByNumber", com::ByRef(cls), com::ByRef(input));
                if (IsObj(o)) byDefault(o);
            } else {
                Variant view = Outside("QELJOCGLView.GLView");
                Variant o = com::Call(view, "ItemLookUp", com::ByRef(cls), com::ByRef(input));
                if (IsObj(o) && IsTrue(com::Get(o, "ReturnOK"))) byProperties(o);
            }
        } else if (c == "50") {
            // Members have no separate number check: both go to the member dialog.
            Variant members = Outside("QELMemberMgr.Application");
            Variant o = com::Call(members, "ShowFormReturn", "", false);
            if (IsObj(o)) {
                Variant record = com::Get(o, "ReturnObject")(1);
                std::string name = Str(record("FMemberName"));
                found(record("FItemID"), record("FNumber"), name.empty() ? record("FNumber") : Variant(name));
            }
        } else if (c == "46" || c == "47" || c == "48" || c == "49") {
            const bool pos = c == "47";
            Variant idField = pos ? "PosID" : "FItemID";
            const std::string numberField = pos ? "PosID" : "FNumber";
            const std::string nameField = pos ? "HostName" : "FName";
            const std::string prefix = c == "46" ? "QELLSShop" : "";
            Variant maintain = Outside("QELLSMBaseData.BaseDataMaintain");
            com::Let(maintain, "BaseNumber", c);
            Variant check = com::Call(maintain, "ExistCheck", com::ByRef(idField), com::ByRef(input));
            maintain = Variant();
            // The first record when the check found the number.
            Variant first;
            if (IsObj(check) && IsTrue(com::Get(check, "ReturnOK"))) {
                Variant list = com::Get(check, "ReturnObject");
                auto vector = AsVector(list);
                if (vector && vector->Count() > 0) first = vector->Item(1);
            }
            if (validate) {
                if (!first.IsEmpty()) found(first(idField), first(numberField), first(nameField));
            } else {
                Variant preselected = -1;
                if (!first.IsEmpty()) {
                    preselected = Str(first("FItemID"));
                    if (!vb::IsNumeric(preselected)) preselected = -1;
                }
                Variant cls = c;
                Variant manage = Outside(prefix + ".BaseDataManage");
                Variant o = com::Call(manage, "LookupBaseData", com::ByRef(cls), com::ByRef(preselected));
                manage = Variant();
                if (IsObj(o) && IsTrue(com::Get(o, "ReturnOK"))) {
                    Variant chosen = com::Get(o, "ReturnObject");
                    if (IsObj(chosen)) found(chosen(idField), chosen(numberField), chosen(nameField));
                }
            }
        } else if (c == "22") {
            Variant cls = 22;
            if (validate) {
                Variant info = Outside("QELJOSGLItem.ItemInfo");
                Variant exists = com::Call(info, "SubMsgExistenceCheck", PropsString(), Variant::Missing(),
                                           com::ByRef(cls), com::ByRef(input));
                if (exists.ToLong() != 0) {
                    Variant o = com::Call(info, "GetSubMesDetailByNumber", PropsString(), com::ByRef(cls),
                                          com::ByRef(input));
                    if (IsObj(o)) byDefault(o);
                }
            } else {
                Variant view = Outside("QELJOCGLView.GLView");
                Variant o = com::Call(view, "SubMesLookup", com::ByRef(cls));
                if (IsObj(o) && IsTrue(com::Get(o, "ReturnOK"))) byProperties(o);
            }
        }
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        throw vb::Error(e.Number(), "clsLookUpEdit", e.Description());
    }
    return r;
}

void clsLookUpEdit::TakeResult(const DictPtr& result) {
    newItem_ = Item{result->Item("FItemID").ToString(), result->Item("FNumber").ToString(),
                    result->Item("FName").ToString()};
}

void clsLookUpEdit::cmdLookUp_Click() {
    com::Ptr<clsLookUpEdit> keep(this);
    const std::string text = txtPlain ? txtPlain->Text() : newItem_.number;
    DictPtr result = LookUpByType(text, false);
    if (!IsTrue(result->Item("ReturnOK"))) return;
    TakeResult(result);
    programmerSetText(newItem_.number);
    if (oldItem_.id != newItem_.id) RaiseEvent("itemIdChanged");
}

void clsLookUpEdit::txtInput_Change() { blnTextEdited = !blnSettingText; }

void clsLookUpEdit::txtInput_GotFocus() {
    if (blnSkipGotFocus) {
        blnSkipGotFocus = false;
        return;
    }
    if (blnDynamicText && !vb::Trim(txtInput->Text()).empty()) {
        programmerSetText(newItem_.number);
        ui::SendKeys("{HOME}+{END}");
    }
}

void clsLookUpEdit::txtInput_KeyUp(int32_t KeyCode) {
    if (KeyCode == lngShortcutkey) cmdLookUp_Click();
}

void clsLookUpEdit::txtInput_LostFocus() {
    com::Ptr<clsLookUpEdit> keep(this);
    Variant cancel = false;
    RaiseEvent("beforeLostFocus", com::ByRef(cancel));
    const std::string text = txtInput->Text();
    if (IsTrue(cancel)) {
        if (!vb::Trim(text).empty() && blnDynamicText) programmerSetText(newItem_.name);
        return;
    }
    if (vb::Trim(text).empty()) {
        newItem_ = Item{};
        return;
    }
    if (blnValidateNumber && blnTextEdited) {
        DictPtr result = LookUpByType(text, true);
        if (!IsTrue(result->Item("ReturnOK"))) {
            newItem_ = Item{};
            programmerSetFocus();
            return;
        }
        TakeResult(result);
        programmerSetText(newItem_.number);
        if (oldItem_.id != newItem_.id) RaiseEvent("itemIdChanged");
        blnTextEdited = false;
    }
    if (blnDynamicText) programmerSetText(newItem_.name);
}

void clsLookUpEdit::programmerSetFocus() {
    try {
        blnSkipGotFocus = true;
        if (txtInput) {
            txtInput->Text("");
            txtInput->SetFocus();
        } else {
            txtPlain->SetFocus();
        }
        ui::SendKeys("{HOME}+{END}");
    } catch (...) {
    }
}

const com::Members* clsLookUpEdit::GetMembers() const {
    using com::Method;
    using com::PropGet;
    static const com::Members m = com::MakeMembers<clsLookUpEdit>({
        {"cmdLookUp_Click", Method, [](clsLookUpEdit& b, Args&) -> Variant { b.cmdLookUp_Click(); return {}; }},
        {"attach", Method, [](clsLookUpEdit& b, Args& a) -> Variant {
             auto box = com::QueryInterface<ui::TextBox>(a[0]);
             auto button = com::QueryInterface<ui::CommandButton>(a[1]);
             if (!box) vb::Raise(vb::errTypeMismatch);
             return b.attach(box, button, a[2].ToString(), a[3].ToString(), a[4].ToString(), a[5].ToString(),
                             a[6].ToBool(), a[7].ToBool(), a[8].ToLong(), a[9].ToBool());
         }},
        {"programmerSetText", Method, [](clsLookUpEdit& b, Args& a) -> Variant {
             b.programmerSetText(a[0].ToString());
             return {};
         }},
        {"NewItemID", PropGet, [](clsLookUpEdit& b, Args&) -> Variant { return b.NewItemID(); }},
        {"NewName", PropGet, [](clsLookUpEdit& b, Args&) -> Variant { return b.NewName(); }},
        {"NewNumber", PropGet, [](clsLookUpEdit& b, Args&) -> Variant { return b.NewNumber(); }},
        {"OldItemId", PropGet, [](clsLookUpEdit& b, Args&) -> Variant { return b.OldItemId(); }},
        {"OldName", PropGet, [](clsLookUpEdit& b, Args&) -> Variant { return b.OldName(); }},
        {"OldNumber", PropGet, [](clsLookUpEdit& b, Args&) -> Variant { return b.OldNumber(); }},
    });
    return &m;
}

}  // namespace rpt
