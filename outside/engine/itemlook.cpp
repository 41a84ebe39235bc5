// VOSKSelect.clsItemLook: the item look-up of the custom report engine's
// dialogs. The key is an item class of the account set; the user picks one
// of its items on the data connection, and ReturnValue gives its number
// ("" when the user cancelled).
#include <algorithm>

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/ui/filterscheme/lookup.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

using com::Args;
using com::Variant;

namespace outside {

class clsItemLook : public com::Object {
    COM_DECLARE_MEMBERS(clsItemLook)
public:
    std::string ReturnValue;

    // ShowForm(key, definition connection, data connection) or
    // ShowForm(key, data connection): the last argument is the data.
    void ShowForm(const std::string& key, const Variant& data) {
        ReturnValue.clear();
        auto conn = com::QueryInterface<ado::Connection>(data);
        if (!conn) vb::Raise(vb::errObjectRequired, "VOSKSelect.clsItemLook", "没有数据连接，无法查询基础资料。");
        const std::string cls = vb::Trim(key);
        bool known = false;
        if (!cls.empty() && std::all_of(cls.begin(), cls.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            auto rs = ado::Query(*conn, "SELECT FItemClassID FROM t_ItemClass WHERE FItemClassID = ?",
                                 {Variant(vb::CLng(Variant(cls)))});
            known = !rs->Eof();
        }
        if (!known) {
            ui::MsgBox("基础资料类别[" + key + "]不存在，无法查询。", ui::vbInformation, "基础资料查询");
            return;
        }
        auto items = ui::filter::QueryLookupItems(data, vb::CLng(Variant(cls)), "");
        com::Ptr<ui::filter::frmLookup> picker = com::New<ui::filter::frmLookup>(std::move(items), "");
        picker->Show(ui::vbModal);
        if (picker->Chosen) ReturnValue = picker->Number;
        if (picker->IsLoaded()) picker->Unload();
    }
};

const com::Members* clsItemLook::GetMembers() const {
    static const com::Members m = com::MakeMembers<clsItemLook>({
        {"ShowForm", com::Method,
         [](clsItemLook& l, Args& a) -> Variant {
             l.ShowForm(a[0].Str(), a[a.size() >= 3 ? 2 : 1]);
             return {};
         }},
        {"ReturnValue", com::PropGet, [](clsItemLook& l, Args&) { return Variant(l.ReturnValue); }},
    });
    return &m;
}

}  // namespace outside

QEL_COMPONENT("VOSKSelect", {"clsItemLook", com::Create<outside::clsItemLook>})
