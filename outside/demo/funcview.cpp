#include "outside/demo/funcview.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ado/dataerrors.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace outside::demo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The menus the function brings into the main window: its own menu on the
// menu bar and a toolbar.
com::Ptr<ui::bars::ActiveBar> MakeToolBar() {
    auto bar = com::New<ui::bars::ActiveBar>();
    auto* menu = bar->GetBands()->Add("Menu");
    menu->Type(ui::bars::BandMenuBar);
    auto* popup = bar->GetBands()->Add("mnuDemoFunc");
    popup->Type(ui::bars::BandPopup);
    auto* tools = bar->GetBands()->Add("bndTool");
    tools->Type(ui::bars::BandNormal);
    auto* top = menu->GetTools()->Add(9101, "mnuDemoFunc");
    top->Caption("功能(&F)");
    top->SubBand("mnuDemoFunc");
    auto* refresh = bar->GetTools()->Add(9102, "Refresh");
    refresh->Caption("刷新(&R)");
    auto* close = bar->GetTools()->Add(9103, "Close");
    close->Caption("关闭(&C)");
    for (auto* band : {popup, tools}) {
        band->GetTools()->Insert(-1, refresh);
        band->GetTools()->Insert(-1, close);
    }
    return bar;
}

}  // namespace

FuncView::FuncView() = default;

FuncView::~FuncView() {
    if (sink_ && thisForm_.IsObject() && !thisForm_.IsNothing()) thisForm_.RawObject()->Unadvise(sink_);
}

QWidget* FuncView::CreateHostWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    caption_ = new QLabel(w);
    QFont f = caption_->font();
    f.setBold(true);
    caption_->setFont(f);
    table_ = new QTableWidget(0, 2, w);
    table_->setHorizontalHeaderLabels({QStringLiteral("参数"), QStringLiteral("值")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    confirm_ = new QCheckBox(QStringLiteral("关闭前确认"), w);
    confirm_->setChecked(confirmClose);
    QObject::connect(confirm_, &QCheckBox::toggled, w, [this](bool on) { confirmClose = on; });
    layout->addWidget(caption_);
    layout->addWidget(table_);
    layout->addWidget(confirm_);
    Fill();
    return w;
}

bool FuncView::Show(const Variant& thisForm) {
    if (!thisForm.IsObject() || thisForm.IsNothing())
        vb::Raise(vb::errObjectRequired, "QELDemo.FuncView", "没有窗体对象，无法显示演示功能。");
    if (sink_ && thisForm_.IsObject() && !thisForm_.IsNothing()) thisForm_.RawObject()->Unadvise(sink_);
    thisForm_ = thisForm;
    sink_ = thisForm_.RawObject()->Advise([this](std::string_view ev, Args& a) {
        if (ev == "ToolBarClick" && a.size() >= 2) ToolClicked(a[0], a[1]);
    });
    Publish();
    return true;
}

void FuncView::OpenFunction(const Variant& params) {
    params_ = params;
    if (params.IsObject() && !params.IsNothing()) {
        std::string name = params("FFuncName").Str();
        if (!name.empty()) title_ = name;
    }
    Fill();
    Publish();
}

void FuncView::Fill() {
    if (caption_) caption_->setText(Q(title_));
    if (!table_) return;
    table_->setRowCount(0);
    auto dict = com::QueryInterface<trellis::Dictionary>(params_);
    if (!dict) return;
    for (int i = 1; i <= dict->Count(); ++i) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        table_->setItem(row, 0, new QTableWidgetItem(Q(dict->Key(i))));
        const Variant& v = dict->ItemAt(i);
        // The login property string and the connection text are shown
        // without their passwords.
        table_->setItem(row, 1, new QTableWidgetItem(Q(v.IsObject() ? "(对象)" : ado::MaskPasswords(v.Str()))));
    }
}

void FuncView::Publish() {
    if (!thisForm_.IsObject() || thisForm_.IsNothing()) return;
    com::Let(thisForm_, "Caption", title_);
    auto dict = com::QueryInterface<trellis::Dictionary>(params_);
    std::string status = dict ? "功能号 " + dict->Item("FUNCID").Str() + "，共 " + std::to_string(dict->Count()) + " 项参数"
                              : std::string("就绪");
    com::Let(thisForm_, "StatusString", status);
    if (!toolBar_.IsObject()) toolBar_ = Variant(MakeToolBar());
    com::Set(thisForm_, "ToolBar", toolBar_);
}

void FuncView::SetConfirmClose(bool on) {
    confirmClose = on;
    if (confirm_) confirm_->setChecked(on);
}

void FuncView::ToolClicked(const Variant& tool, Variant& used) {
    const std::string name = com::Get(tool, "Name").Str();
    if (com::SameName(name, "Refresh")) {
        Fill();
        Publish();
        used = true;
    }
}

void FuncView::NotifyMessage(const std::string& message, Variant* cancel) {
    messages.push_back(message);
    if (message == "QueryUnload" && confirmClose && cancel) {
        if (ui::MsgBox("确定要关闭“" + title_ + "”吗？", ui::vbYesNo + ui::vbQuestion, "信息提示") != ui::vbYes)
            *cancel = 1;
    }
}

const com::Members* FuncView::GetMembers() const {
    static const com::Members m = com::MakeMembers<FuncView>({
            {"Show", com::Method, [](FuncView& v, Args& a) -> Variant { return v.Show(a[0]); }},
            {"OpenFunction", com::Method,
             [](FuncView& v, Args& a) -> Variant {
                 v.OpenFunction(a[0]);
                 return Variant();
             }},
            {"NotifyMessage", com::Method,
             [](FuncView& v, Args& a) -> Variant {
                 v.NotifyMessage(a[0].ToString(), a.IsMissing(1) ? nullptr : &a[1]);
                 return Variant();
             }},
            {"ConfirmClose", com::PropGet | com::PropLet,
             [](FuncView& v, Args& a) -> Variant {
                 if (a.size() == 0) return v.confirmClose;
                 v.SetConfirmClose(a.Value().ToBool());
                 return Variant();
             }},
            {"Messages", com::PropGet,
             [](FuncView& v, Args&) -> Variant {
                 auto list = trellis::Vector::New();
                 for (const auto& s : v.messages) list->Add(s);
                 return list;
             }},
        });
    return &m;
}

}  // namespace outside::demo
