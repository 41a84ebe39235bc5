// The report window's grid events and its roads from a row to the document
// behind it: the context menu, the double-click, the linked documents, the
// production-order append and the drill-down by class type.
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/window_detail.h"

namespace viewer {

using com::Variant;
using namespace viewer::window;

namespace {

// A clone of the report's record set with its filter, on record offset (from 0).
com::Ptr<ado::Recordset> RowRecord(const Variant& report, int32_t offset) {
    auto rs = com::QueryInterface<ado::Recordset>(com::Get(report, "rs"));
    if (!rs) vb::Raise(vb::errObjectRequired, "frmReportData", "报表没有记录集。");
    auto clone = rs->Clone();
    clone->SetFilter(rs->Filter());
    clone->MoveFirst();
    if (offset) clone->Move(offset);
    return clone;
}

// The document table of a document type.
const char* BillTable(int32_t type) {
    switch (type) {
        case 71: return "POOrder";
        case 75: case 76: return "ICPurchase";
        case 80: case 86: return "ICSale";
        case 81: return "SEOrder";
        default: return "icstockbill";
    }
}

// A component of the viewer's edition: the TEV, PAZ or QEL form.
std::string EditionProgID(const char* name) {
    static const char* const kForms[] = {"TEV", "PAZ", "QEL"};
    const int16_t e = EditionIndex();
    if (e < 0 || e > 2) return {};
    return std::string(kForms[e]) + name;
}

void ShowClassBill(int32_t classType, const Variant& interID) {
    Variant srv = com::CreateObject("TEVClassTpl.DataSrv");
    com::Let(srv, "ClassTypeID", Variant::Long(classType));
    Variant bill = com::CreateObject("TEVSingleClassBill.ClassInfoManager");
    com::Set(bill, "DataSrv", srv);
    Variant id = interID;
    com::Call(bill, "Show", com::ByRef(id), Variant::Missing(), 0);
}

}  // namespace

void frmReportData::ldgMain_Click() {
    if (m_MouseButton != 2) return;
    const int state = ldgMain->State().state;
    if (state == 1 || state == 2) return;
    BarList->GetBands()->Item("mnuView")->PopupMenu(0, -1, -1);
}

void frmReportData::ldgMain_DblClick() {
    const int32_t row = ldgMain->State().currentRow;
    // An area report drills down to its detail report, in a window of its own.
    if (row >= 3) {
        Variant detail;
        try {
            detail = com::Call(m_Report, "GetDetailReport", Variant::Long(row - 3));
        } catch (const vb::Error& e) {
            if (e.Number() != vb::errNoSuchMember) return;
            CallBills(row);
            return;
        }
        if (detail.IsObject() && !detail.IsNothing()) Guarded([&] { OpenDetailReport(detail); });
        return;
    }
    CallBills(row);
}

Variant frmReportData::CallBills(int32_t lRow) {
    Guarded([&] {
        auto fields = trellis::Vector::New();
        auto key = trellis::Dictionary::New();
        key->Set("FISPrimary", Variant::Integer(1));
        key->Set("FColName", "FInterID");
        fields->Add(Variant(key.get()));
        auto type = trellis::Dictionary::New();
        type->Set("FISPrimary", Variant::Integer(3));
        type->Set("FColName", "FTranType");
        fields->Add(Variant(type.get()));

        Variant row = com::Call(com::Get(m_Report, "VectRs"), "Item", lRow - 2);
        auto record = com::QueryInterface<trellis::Dictionary>(row);
        Variant interID, tranType;
        if (!record || !record->Lookup("FInterID", &interID) || !record->Lookup("FTranType", &tranType)) return;
        const int32_t trans = vb::CLng(tranType);
        if (vb::CDbl(interID) == 0) return;
        switch (trans) {
            case 1000201: case 1000202: case 1000205: case 1000206:
                ShowClassBill(trans, interID);
                return;
            case 51: {
                Variant check = com::CreateObject("TEVARAPContactCheck.CheckArAp");
                Variant id = interID;
                com::Call(check, "ModifyBill", com::ByRef(id), 3);
                return;
            }
            default: break;
        }
        // The document id goes into the statement as a number.
        const std::string sql = std::string("select * from ") + BillTable(trans) +
                                " where ftrantype=" + std::to_string(trans) +
                                " and finterid=" + std::to_string(vb::CLng(interID));
        Variant cn = com::CreateObject("TEVConnection.AppConnection");
        Variant rs = com::Call(cn, "Execute", sql);
        if (rs.IsObject() && !rs.IsNothing() && !vb::CBool(com::Get(rs, "EOF")))
            ShowBillList(rs, Variant(fields.get()));
    });
    return Variant();
}

void frmReportData::ShowBillList(const Variant& listRecordset, const Variant& listFieldVector) {
    try {
        Variant bills = com::CreateObject("TEVBills.Bills");
        ParseViewerProps();
        com::Let(bills, "SystemName", m_SystemName);
        com::Let(bills, "LocalCnn", LocalConnectString());
        com::Set(bills, "ListRecordset", listRecordset);
        com::Set(bills, "ListRSFieldVect", listFieldVector);
        com::Call(bills, "SetOpt", Variant::Integer(CurrentUserID()), CurrentUserName());
        com::Call(bills, "Show", 0, 2);
    } catch (const vb::Error&) {
        ui::Screen::MousePointer(ui::vbDefault);
    }
}

void frmReportData::ViewLinkedBill(int32_t direction) {
    Guarded([&] {
        const int r = ldgMain->State().currentRow;
        if (r < 3) return;
        auto rs = RowRecord(m_Report, r - 3);
        const Variant interID = rs->Value("FInterID"), sumSort = rs->Value("FSumSort"), type = rs->Value("FTranType");
        const bool plan = !type.IsNull() && vb::CLng(type) == 500;
        const bool document = !sumSort.IsNull() && vb::CDbl(sumSort) < 100;
        if (!(plan || document) || interID.IsNull() || vb::CLng(interID) == 0 || type.IsNull()) return;
        Variant old = com::CreateObject("TEVClassLinkOld.OldDataSrv");
        com::Let(old, "ClassTypeID", Variant::Long(-vb::CLng(type)));
        Variant look = com::CreateObject("TEVClassLookUp.BillLookUp");
        com::Let(look, "ClassTypeID", Variant::Long(-vb::CLng(type)));
        com::Set(look, "DataSrv", old);
        Variant dir = Variant::Long(direction), id = Variant::Long(vb::CLng(interID));
        com::Call(look, "ConnectView", com::ByRef(dir), com::ByRef(id));
    });
}

void frmReportData::AppendProductionOrder() {
    std::string message;
    try {
        const int r = ldgMain->State().currentRow;
        if (r < 3) return;
        auto rs = RowRecord(m_Report, r - 3);
        const int32_t type = vb::CLng(rs->Value("FTranType"));
        if (type == 71) {
            message = Txt("请到采购订单序时簿执行采购订单的变更！");
        } else if (type == 500) {
            const int32_t id = vb::CLng(rs->Value("FInterID"));
            auto dict = trellis::Dictionary::New();
            dict->Set("NoShowFilter", Variant::Integer(1));
            dict->Set("FInterID", std::to_string(id));
            dict->Set("ComeFromBillList", Variant::Integer(1));
            const std::string order = EditionProgID("PlanOrder.GetOrder");
            if (order.empty()) {
                ui::MsgBox("获取产品版本发生错误", ui::vbOKOnly);
                return;
            }
            Variant plan = com::CreateObject(order);
            Variant cn = com::CreateObject(EditionProgID("Connection.AppConnection"));
            Variant sql = "SELECT t1.* FROM ICMrpInfo t1 INNER JOIN IcMrpResult t2 ON t1.FInterID = t2.FRunID "
                          "WHERE t2.FInterID = " + std::to_string(id);
            Variant found = com::Call(cn, "Execute", com::ByRef(sql));
            if (found.IsObject() && !found.IsNothing() && !vb::CBool(com::Get(found, "EOF"))) {
                Variant kind = com::Get(com::Call(com::Get(found, "Fields"), "Item", "FType"), "Value");
                Variant flag = Variant::Long(vb::CLng(kind) != 0 ? 1 : 0);
                Variant d(dict.get());
                com::Call(plan, "Show", com::ByRef(flag), com::ByRef(d));
            }
        } else {
            auto dict = trellis::Dictionary::New();
            dict->Set("FInterID", rs->Value("FInterID"));
            dict->Set("FTranType", rs->Value("FTranType"));
            dict->Set("FNewStartDate", rs->Value("FAdjustBeginDate"));
            dict->Set("FNewEndDate", rs->Value("FAdjustEndDate"));
            const std::string progid = EditionProgID("BackFlush.clsICMOAppend");
            if (progid.empty()) {
                ui::MsgBox("获取产品版本发生错误", ui::vbOKOnly);
                return;
            }
            Variant append = com::CreateObject(progid);
            Variant d(dict.get()), text = message;
            com::Call(append, "ShowForm", com::ByRef(d), com::ByRef(text));
            message = text.Str();
        }
    } catch (const vb::Error& e) {
        message = Txt("出错原因：") + e.Description();
    }
    if (!message.empty()) Inform(message, "程序提示");
}

void frmReportData::CallBillsFromLYR(int32_t lRow) {
    com::Ptr<ado::Recordset> rs;
    Variant classType, interID;
    Guarded([&] { rs = RowRecord(m_Report, lRow - 3); });
    Guarded([&] { classType = rs->Value("FClassTypeID"); });
    if (!classType.IsNull() && !classType.IsEmpty() && vb::CLng(classType) == -91314) {
        Guarded([&] { com::Call(m_Report, "ShowAdjustAccount", Variant::Long(lRow - 3)); });
        return;
    }
    // A row whose class type cannot be read is a plain document row.
    if (classType.IsNull() || classType.IsEmpty() || vb::CLng(classType) == 0) {
        rs = nullptr;
        CallBills(lRow);
        return;
    }
    Guarded([&] { interID = rs->Value("FInterID"); });
    Guarded([&] { ShowClassBill(vb::CLng(classType), interID); });
}

}  // namespace viewer
