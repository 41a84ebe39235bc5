#include "outside/demo/funcview.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace outside::demo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

FuncView::FuncView() = default;
FuncView::~FuncView() = default;

QWidget* FuncView::CreateHostWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("FuncView"));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    caption_ = new QLabel(w);
    caption_->setObjectName(QStringLiteral("lblFunction"));
    QFont f = caption_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    caption_->setFont(f);
    caption_->setTextFormat(Qt::PlainText);
    notice_ = new QLabel(w);
    notice_->setObjectName(QStringLiteral("lblNotice"));
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(caption_);
    layout->addWidget(notice_);
    layout->addStretch(1);
    Fill();
    return w;
}

bool FuncView::Show(const Variant& thisForm) {
    if (!thisForm.IsObject() || thisForm.IsNothing())
        vb::Raise(vb::errObjectRequired, "QELDemo.FuncView", "没有窗体对象，无法显示业务功能。");
    thisForm_ = thisForm;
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

std::string FuncView::Notice() const {
    std::string number;
    auto dict = com::QueryInterface<trellis::Dictionary>(params_);
    if (dict && dict->Exists("FUNCID")) {
        const std::string id = dict->Item("FUNCID").Str();
        if (!id.empty() && id != "0") number = "（功能号 " + id + "）";
    }
    return "“" + title_ + "”" + number + "是一项业务功能。\n\n本系统不包含此业务功能，无法在这里办理这项业务。";
}

void FuncView::Fill() {
    if (caption_) caption_->setText(Q(title_));
    if (notice_) notice_->setText(Q(Notice()));
}

void FuncView::Publish() {
    if (!thisForm_.IsObject() || thisForm_.IsNothing()) return;
    com::Let(thisForm_, "Caption", title_);
    com::Let(thisForm_, "StatusString", "本系统不包含“" + title_ + "”这项业务功能");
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
            {"Notice", com::PropGet, [](FuncView& v, Args&) -> Variant { return v.Notice(); }},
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
