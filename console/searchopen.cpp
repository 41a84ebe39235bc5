#include "console/searchopen.h"

#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace console {

ResultKey ParseResultKey(const std::string& key) {
    ResultKey k;
    vb::StepRunner run;
    const vb::Array pairs = vb::Split(key, "|");
    for (int32_t i = pairs.LBound(); i <= pairs.UBound(); ++i) {
        // A piece without "=" has no value: reading it fails and the piece
        // is passed over.
        run.Step([&] {
            const vb::Array part = vb::Split(pairs[i].Str(), "=");
            const std::string name = part[0].Str();
            if (com::SameName(name, "ClassTypeID")) k.ClassTypeID = vb::CLng(part[1]);
            else if (com::SameName(name, "BillID")) k.BillID = part[1].Str();
            else if (com::SameName(name, "System")) k.System = part[1].Str();
            else if (com::SameName(name, "BillTypeID")) k.BillTypeID = vb::CLng(part[1]);
        });
    }
    return k;
}

void OpenResult(const std::string& key, bool& voucherShown) {
    const ResultKey k = ParseResultKey(key);
    vb::StepRunner run;
    if (k.ClassTypeID == kVoucherClassType) {
        voucherShown = true;
        com::Variant app, editor;
        run.Step([&] { app = com::Variant(com::CreateObject("QELUDAGL.Application")); });
        run.Step([&] {
            editor = com::Call(app, "ShowForm", "QELVoucherEditLib.VoucherEdit", "VoucherViewName", true, "凭证查询");
        });
        run.Step([&] { com::Call(editor, "LoadVoucher", 1, vb::CLng(com::Variant(k.BillID)), com::Variant::Nothing()); });
        return;
    }
    voucherShown = false;
    com::Variant source, bill;
    run.Step([&] { source = com::Variant(com::CreateObject("QELClassTpl.DataSrv")); });
    run.Step([&] { com::Let(source, "ClassTypeID", k.ClassTypeID); });
    run.Step([&] { bill = com::Variant(com::CreateObject("QELSingleClassBill.ClassInfoManager")); });
    run.Step([&] { com::Set(bill, "DataSrv", source); });
    run.Step([&] {
        com::Variant billID(k.BillID);
        com::Call(bill, "Show", com::ByRef(billID), com::Variant::Missing(), 0);
    });
}

}  // namespace console
