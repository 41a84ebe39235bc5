// The document windows the report window drills down into. This
// installation has none of the product's document editors: each stand-in
// shows a small window naming the document it was asked for, so a
// drill-down is seen to arrive and never passes as done silently. The
// document list (TEVBills.Bills) shows the documents of the record set it is
// handed. Built once per component (DOCS_COMPONENT names it).
#include <string>

#include "outside/ui/datalist.h"
#include "platform/com/component.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"

#ifndef DOCS_COMPONENT
#error DOCS_COMPONENT names the component
#endif

// Every component library holds all of the classes and serves one of them.
namespace outside::docs {

using com::Args;
using com::Variant;

namespace {
constexpr const char* kTitle = "单据";
}

static void Tell(const std::string& text) { ui::MsgBox(text + "\n本系统没有该单据的编辑窗口。", ui::vbInformation, kTitle); }

// A class with one settable value per name (ClassTypeID, DataSrv ...).
class Settings : public com::Object {
public:
    Variant Invoke(std::string_view name, com::CallType type, Args& args) override {
        if (auto m = GetMembers(); m && m->Find(name, type)) return com::Object::Invoke(name, type, args);
        if (type & (com::PropLet | com::PropSet)) {
            values_->Set(name, args.Value());
            return Variant();
        }
        if ((type & com::PropGet) && values_->Exists(name)) return values_->Item(name);
        return com::Object::Invoke(name, type, args);
    }
    Variant Value(std::string_view name) const { return values_->Item(name); }

private:
    com::Ptr<trellis::Dictionary> values_ = trellis::Dictionary::New();
};

// The data service of a document class: it only keeps its class type.
class DataSrv : public Settings {
public:
    std::string TypeName() const override { return "DataSrv"; }
};

// A class document (TEVSingleClassBill.ClassInfoManager).
class ClassInfoManager : public Settings {
    COM_DECLARE_MEMBERS(ClassInfoManager)
};
const com::Members* ClassInfoManager::GetMembers() const {
    static const com::Members m = com::MakeMembers<ClassInfoManager>({
        {"Show", com::Method,
         [](ClassInfoManager& c, Args& a) -> Variant {
             Variant type;
             if (c.Value("DataSrv").IsObject()) type = com::Get(c.Value("DataSrv"), "ClassTypeID");
             Tell("类别单据：类别 " + type.Str() + "，内码 " + a[0].Str());
             return Variant();
         }},
    });
    return &m;
}

// The receivable/payable reconciliation (TEVARAPContactCheck.CheckArAp).
class CheckArAp : public com::Object {
    COM_DECLARE_MEMBERS(CheckArAp)
};
const com::Members* CheckArAp::GetMembers() const {
    static const com::Members m = com::MakeMembers<CheckArAp>({
        {"ModifyBill", com::Method,
         [](CheckArAp&, Args& a) -> Variant {
             Tell("往来对账单：内码 " + a[0].Str());
             return Variant();
         }},
    });
    return &m;
}

// The linked documents of a document (TEVClassLookUp.BillLookUp).
class BillLookUp : public Settings {
    COM_DECLARE_MEMBERS(BillLookUp)
};
const com::Members* BillLookUp::GetMembers() const {
    static const com::Members m = com::MakeMembers<BillLookUp>({
        {"ConnectView", com::Method,
         [](BillLookUp& b, Args& a) -> Variant {
             Tell(std::string(a[0].ToLong() == 0 ? "单据上查" : "单据下查") + "：单据类型 " +
                  b.Value("ClassTypeID").Str() + "，内码 " + a[1].Str());
             return Variant();
         }},
    });
    return &m;
}

// The plan-order window (<edition>PlanOrder.GetOrder).
class GetOrder : public com::Object {
    COM_DECLARE_MEMBERS(GetOrder)
};
const com::Members* GetOrder::GetMembers() const {
    static const com::Members m = com::MakeMembers<GetOrder>({
        {"Show", com::Method,
         [](GetOrder&, Args& a) -> Variant {
             Tell("计划订单：内码 " + a[1]("FInterID").Str() + (a[0].ToLong() ? "（MRP计划）" : ""));
             return Variant();
         }},
    });
    return &m;
}

// The production-order append window (<edition>BackFlush.clsICMOAppend).
class clsICMOAppend : public com::Object {
    COM_DECLARE_MEMBERS(clsICMOAppend)
};
const com::Members* clsICMOAppend::GetMembers() const {
    static const com::Members m = com::MakeMembers<clsICMOAppend>({
        {"ShowForm", com::Method,
         [](clsICMOAppend&, Args& a) -> Variant {
             const Variant& d = a[0];
             Tell("生产任务单追加：单据类型 " + d("FTranType").Str() + "，内码 " + d("FInterID").Str() + "，" +
                  d("FNewStartDate").Str() + " 至 " + d("FNewEndDate").Str());
             return Variant();
         }},
    });
    return &m;
}

// The document list (TEVBills.Bills): the documents of the record set.
class Bills : public Settings {
    COM_DECLARE_MEMBERS(Bills)
};
const com::Members* Bills::GetMembers() const {
    static const com::Members m = com::MakeMembers<Bills>({
        {"SetOpt", com::Method,
         [](Bills& b, Args& a) -> Variant {
             Args set = Args::Of(a[0]);
             b.Invoke("UserID", com::PropLet, set);
             Args name = Args::Of(a.Opt(1));
             b.Invoke("UserName", com::PropLet, name);
             return Variant();
         }},
        {"Show", com::Method,
         [](Bills& b, Args&) -> Variant {
             auto rs = com::QueryInterface<ado::Recordset>(b.Value("ListRecordset"));
             if (!rs) vb::Raise(vb::errObjectRequired, DOCS_COMPONENT ".Bills", "没有单据记录集。");
             // The key fields first, then the document number and date when the rows have them.
             std::vector<std::string> fields;
             if (auto v = com::QueryInterface<trellis::Vector>(b.Value("ListRSFieldVect")))
                 for (const Variant& f : v->items()) fields.push_back(f("FColName").Str());
             for (const char* extra : {"FBillNo", "FDate"})
                 if (rs->FieldIndex(extra) >= 0) fields.push_back(extra);
             auto view = com::New<ado::Recordset>();
             for (const auto& f : fields) view->Fields()->Append(f, ado::adVarWChar, 255);
             view->Open();
             auto source = rs->Clone();
             for (source->MoveFirst(); !source->Eof(); source->MoveNext()) {
                 view->AddNew();
                 for (size_t i = 0; i < fields.size(); ++i)
                     view->SetValue(int(i), source->FieldIndex(fields[i]) >= 0 ? Variant(source->Value(fields[i]).Str())
                                                                             : Variant());
                 view->Update();
             }
             view->MoveFirst();
             auto form = com::New<outside::frmDataList>(outside::DataList("单据列表", fields, ""));
             form->Load();
             form->Fill(*view);
             form->Show(ui::vbModal);
             return Variant();
         }},
    });
    return &m;
}

}  // namespace outside::docs

#define DOCS_CLASS(name) {#name, com::Create<outside::docs::name>}
#if defined(DOCS_CLASSTPL)
QEL_COMPONENT(DOCS_COMPONENT, DOCS_CLASS(DataSrv))
#elif defined(DOCS_SINGLECLASS)
QEL_COMPONENT(DOCS_COMPONENT, DOCS_CLASS(ClassInfoManager))
#elif defined(DOCS_ARAP)
QEL_COMPONENT(DOCS_COMPONENT, DOCS_CLASS(CheckArAp))
#elif defined(DOCS_LINKOLD)
QEL_COMPONENT(DOCS_COMPONENT, {"OldDataSrv", com::Create<outside::docs::DataSrv>})
#elif defined(DOCS_LOOKUP)
QEL_COMPONENT(DOCS_COMPONENT, DOCS_CLASS(BillLookUp))
#elif defined(DOCS_PLANORDER)
QEL_COMPONENT(DOCS_COMPONENT, DOCS_CLASS(GetOrder))
#elif defined(DOCS_BACKFLUSH)
QEL_COMPONENT(DOCS_COMPONENT, DOCS_CLASS(clsICMOAppend))
#elif defined(DOCS_BILLS)
QEL_COMPONENT(DOCS_COMPONENT, DOCS_CLASS(Bills))
#else
#error a DOCS_ kind names the class of the component
#endif
