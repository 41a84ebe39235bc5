// The printer's page-setup and printer-setup dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/gridmere.h"

namespace ui::grid {

namespace {

QComboBox* PaperBox(const QPageSize& current, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("paper"));
    const QPageSize::PageSizeId ids[] = {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5,
                                         QPageSize::Letter, QPageSize::Legal};
    for (auto id : ids) box->addItem(QPageSize::name(id), QVariant::fromValue(QPageSize(id)));
    int at = -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).value<QPageSize>().isEquivalentTo(current)) at = i;
    if (at < 0) {
        box->addItem(current.name(), QVariant::fromValue(current));
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
    return box;
}

QComboBox* OrientationBox(QPageLayout::Orientation current, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("orientation"));
    box->addItem(QStringLiteral("纵向"), int(QPageLayout::Portrait));
    box->addItem(QStringLiteral("横向"), int(QPageLayout::Landscape));
    box->setCurrentIndex(current == QPageLayout::Landscape ? 1 : 0);
    return box;
}

QDialogButtonBox* OkCancel(QDialog* d) {
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    b->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    b->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

struct SwitchText {
    int flag;
    const char* caption;
};

constexpr SwitchText kSwitches[] = {
    {kPrintColor, "彩色打印"},
    {kPrintWholeHeadFoot, "每页打印页眉页脚"},
    {kPrintGridExtend, "表格线延伸到页底"},
    {kPrintFooterAtBottom, "页脚在页面底部"},
    {kPrintCenterHorz, "水平居中"},
    {kPrintCenterVert, "垂直居中"},
    {kPrintCarryLines, "打印承前页、过次页"},
    {kPrintPhysicalPages, "按打印张数编页码"},
    {kPrintIgnoreBreaks, "忽略强制分页（节约纸张）"},
    {kPrintNoFrame, "不打印外框"},
    {kPrintNoHLines, "不打印横线"},
    {kPrintNoVLines, "不打印竖线"},
};

}  // namespace

bool GridPrinter::PageSetupDialog() {
    QDialog d(grid_ && grid_->Widget() ? grid_->Widget()->window() : nullptr);
    d.setObjectName(QStringLiteral("GridPageSetup"));
    d.setWindowTitle(QStringLiteral("页面设置"));
    auto* tabs = new QTabWidget(&d);

    auto* pagePane = new QWidget(tabs);
    auto* form = new QFormLayout(pagePane);
    QComboBox* paperBox = PaperBox(paper, pagePane);
    QComboBox* orientBox = OrientationBox(orientation, pagePane);
    form->addRow(QStringLiteral("纸张："), paperBox);
    form->addRow(QStringLiteral("方向："), orientBox);
    const char* names[] = {"marginLeft", "marginTop", "marginRight", "marginBottom"};
    const char* captions[] = {"左边距(毫米)：", "上边距(毫米)：", "右边距(毫米)：", "下边距(毫米)："};
    QDoubleSpinBox* marginBoxes[4];
    for (int i = 0; i < 4; ++i) {
        marginBoxes[i] = new QDoubleSpinBox(pagePane);
        marginBoxes[i]->setObjectName(QString::fromLatin1(names[i]));
        marginBoxes[i]->setRange(0, 100);
        marginBoxes[i]->setDecimals(1);
        marginBoxes[i]->setValue(margins[size_t(i)]);
        form->addRow(QString::fromUtf8(captions[i]), marginBoxes[i]);
    }
    auto* modeBox = new QComboBox(pagePane);
    modeBox->setObjectName(QStringLiteral("pageMode"));
    modeBox->addItem(QStringLiteral("实际宽度（超宽的列续打在后页）"), int(kPageNatural));
    modeBox->addItem(QStringLiteral("缩小到页宽"), int(kPageFitWidth));
    modeBox->setCurrentIndex(pageMode == kPageFitWidth ? 1 : 0);
    form->addRow(QStringLiteral("打印方式："), modeBox);
    tabs->addTab(pagePane, QStringLiteral("页面"));

    auto* optPane = new QWidget(tabs);
    auto* optLayout = new QVBoxLayout(optPane);
    std::vector<std::pair<int, QCheckBox*>> checks;
    for (const auto& sw : kSwitches) {
        auto* c = new QCheckBox(QString::fromUtf8(sw.caption), optPane);
        c->setObjectName(QStringLiteral("switch%1").arg(sw.flag));
        c->setChecked(Switch(sw.flag));
        optLayout->addWidget(c);
        checks.push_back({sw.flag, c});
    }
    tabs->addTab(optPane, QStringLiteral("选项"));

    auto* hfPane = new QWidget(tabs);
    auto* hfLayout = new QVBoxLayout(hfPane);
    auto* table = new QTableWidget(20, 1, hfPane);
    table->setObjectName(QStringLiteral("headFoot"));
    table->setHorizontalHeaderLabels({QStringLiteral("内容（左|中|右）")});
    table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < 20; ++i) {
        const bool head = i < 10;
        table->setVerticalHeaderItem(i, new QTableWidgetItem(
                                            (head ? QStringLiteral("页眉%1") : QStringLiteral("页脚%1")).arg(i % 10)));
        table->setItem(i, 0, new QTableWidgetItem(head ? headers[size_t(i)]->text : footers[size_t(i - 10)]->text));
    }
    hfLayout->addWidget(table);
    auto* noteEdit = new QLineEdit(note, hfPane);
    noteEdit->setObjectName(QStringLiteral("note"));
    auto* noteRow = new QFormLayout;
    noteRow->addRow(QStringLiteral("附注："), noteEdit);
    hfLayout->addLayout(noteRow);
    auto* hint = new QLabel(QStringLiteral("关键字：&[页] 页码，&[总页] 总页数"), hfPane);
    hint->setObjectName(QStringLiteral("keywordHint"));
    hint->setTextFormat(Qt::PlainText);
    hfLayout->addWidget(hint);
    auto* keys = new QPushButton(QStringLiteral("报表关键字(&K)"), hfPane);
    keys->setObjectName(QStringLiteral("keywords"));
    hfLayout->addWidget(keys);
    QObject::connect(keys, &QPushButton::clicked, &d, [this, hint] {
        if (!grid_) return;
        com::Variant answer(false);
        try {
            answer = grid_->RaiseNotify(3, "HeadFoot_Keyword", com::Variant(), com::Variant(), answer);
        } catch (...) {
            return;
        }
        bool given = false;
        try {
            given = answer.Bool();
        } catch (...) {
        }
        if (given)
            hint->setText(QStringLiteral("关键字：&[页] 页码，&[总页] 总页数；报表关键字已复制到剪贴板，可粘贴到页眉页脚中"));
    });
    tabs->addTab(hfPane, QStringLiteral("页眉页脚"));

    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(tabs);
    layout->addWidget(OkCancel(&d));

    const bool ok = RunDialog(d, "PageSetup") == QDialog::Accepted;
    if (ok) {
        paper = paperBox->currentData().value<QPageSize>();
        orientation = QPageLayout::Orientation(orientBox->currentData().toInt());
        for (int i = 0; i < 4; ++i) margins[size_t(i)] = marginBoxes[i]->value();
        pageMode = modeBox->currentData().toInt();
        for (const auto& [flag, box] : checks) SetSwitch(flag, box->isChecked());
        for (int i = 0; i < 20; ++i) {
            const QString t = table->item(i, 0) ? table->item(i, 0)->text() : QString();
            (i < 10 ? headers[size_t(i)] : footers[size_t(i - 10)])->text = t;
        }
        note = noteEdit->text();
    }
    if (grid_) grid_->RaiseNotify(3, "HeadFoot_Close", com::Variant(), com::Variant());
    return ok;
}

bool GridPrinter::PrinterSetupDialog() {
    QDialog d(grid_ && grid_->Widget() ? grid_->Widget()->window() : nullptr);
    d.setObjectName(QStringLiteral("GridPrinterSetup"));
    d.setWindowTitle(QStringLiteral("打印设置"));
    auto* form = new QFormLayout;
    auto* printerBox = new QComboBox(&d);
    printerBox->setObjectName(QStringLiteral("printer"));
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty()) {
        printerBox->addItem(QStringLiteral("（没有可用的打印机）"), QString());
        printerBox->setEnabled(false);
    } else {
        printerBox->addItem(QStringLiteral("默认打印机"), QString());
        for (const QString& n : names) printerBox->addItem(n, n);
        const int at = printerBox->findData(printerName);
        printerBox->setCurrentIndex(at < 0 ? 0 : at);
    }
    QComboBox* paperBox = PaperBox(paper, &d);
    QComboBox* orientBox = OrientationBox(orientation, &d);
    form->addRow(QStringLiteral("打印机："), printerBox);
    form->addRow(QStringLiteral("纸张："), paperBox);
    form->addRow(QStringLiteral("方向："), orientBox);
    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(form);
    layout->addWidget(OkCancel(&d));
    const bool ok = RunDialog(d, "PrinterSetup") == QDialog::Accepted;
    if (ok) {
        if (printerBox->isEnabled()) printerName = printerBox->currentData().toString();
        paper = paperBox->currentData().value<QPageSize>();
        orientation = QPageLayout::Orientation(orientBox->currentData().toInt());
    }
    return ok;
}

}  // namespace ui::grid
