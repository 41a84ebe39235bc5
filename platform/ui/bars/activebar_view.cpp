// The menu and toolbar control on screen: one menu bar for the menu-bar
// bands, one toolbar per toolbar band, and a pop-up menu per pop-up band,
// filled when it opens. Each tool is one action, shown wherever the tool is.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "platform/ui/bars/activebar.h"
#include "platform/ui/form.h"
#include "platform/ui/small/common.h"
#include "platform/vb/error.h"

namespace ui::bars {

namespace {

// Keeps the strip across the top of a plain host window.
class TopStrip : public QObject {
public:
    TopStrip(QWidget* strip, QWidget* host) : QObject(strip), strip_(strip) { host->installEventFilter(this); Fit(host); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) Fit(static_cast<QWidget*>(o));
        return false;
    }
    void Fit(QWidget* host) {
        strip_->setGeometry(0, 0, host->width(), strip_->sizeHint().height());
        strip_->raise();
    }
private:
    QWidget* strip_;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

struct ActiveBar::View {
    QPointer<QWidget> host;
    QMenuBar* menuBar = nullptr;
    QVBoxLayout* layout = nullptr;
    std::vector<std::pair<BandPtr, QPointer<QToolBar>>> toolbars;
    std::vector<std::pair<BandPtr, QPointer<QMenu>>> menus;
    TopStrip* strip = nullptr;   // set when a plain window hosts the bar
    bool pending = false;
};

ActiveBar::ActiveBar()
    : bands_(new Bands(this)), tools_(new Tools(this, nullptr)), font_(com::New<ui::small::StdFont>()) {
    font_->Changed = [this] { StructureChanged(); };
}

ActiveBar::~ActiveBar() {
    // Tools and bands that scripts still hold outlive the bar without it.
    font_->Changed = nullptr;
    for (const auto& t : tools_->items_) t->bar_ = nullptr;
    for (const auto& b : bands_->items_) {
        b->bar_ = nullptr;
        b->tools_->bar_ = nullptr;
        for (const auto& t : b->tools_->items_) t->bar_ = nullptr;
    }
    tools_->bar_ = nullptr;
    bands_->bar_ = nullptr;
    DestroyView();
}

QAction* Tool::Action() {
    if (!action_) {
        action_ = std::make_unique<QAction>();
        QAction* a = action_.get();
        QObject::connect(a, &QAction::triggered, a, [this] {
            // The check mark is the tool's own: the click handler decides it.
            if (action_) action_->setChecked(checked_);
            if (ActiveBar* bar = bar_) ui::small::GuardEvent([&] { bar->ClickTool(this); });
        });
        Apply();
    }
    return action_.get();
}

void Tool::Apply() {
    if (!action_) return;
    QAction* a = action_.get();
    a->setText(Q(caption_));
    // Toolbar buttons show the action's icon text; menus its text.
    a->setIconText(Q(barCaption_));
    a->setStatusTip(Q(description_));
    QString tip = Q(tip_);
    if (tip.isEmpty()) tip = Q(caption_).remove(QLatin1Char('&'));
    a->setToolTip(tip);
    a->setSeparator(controlType_ == ToolSeparator);
    a->setVisible(visible_);
    a->setEnabled(enabled_);
    a->setCheckable(checked_);
    a->setChecked(checked_);
    QPixmap pm;
    ui::small::GuardEvent([&] { pm = ui::small::PixmapOf(picture_); });
    a->setIcon(pm.isNull() ? QIcon() : QIcon(pm));
}

void Tool::Restyle() {
    if (bar_) bar_->StyleTool(this);
}

void ActiveBar::StyleTool(Tool* tool) {
    if (!view_ || !view_->host || !tool->action_) return;
    for (const auto& [band, tb] : view_->toolbars) {
        if (!tb || band->GetTools()->IndexOf(tool) < 0) continue;
        auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(tool->action_.get()));
        if (!b) continue;
        Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon;
        if (tool->CaptionMode() == 1) style = Qt::ToolButtonTextOnly;
        else if (tool->CaptionMode() == 2) style = Qt::ToolButtonIconOnly;
        if (tool->PlacementStyle() == 4 && tool->CaptionMode() != 1 && tool->CaptionMode() != 2)
            style = Qt::ToolButtonTextUnderIcon;
        b->setToolButtonStyle(style);
        if (tool->ButtonSize() > 0) b->setIconSize(QSize(tool->ButtonSize(), tool->ButtonSize()));
        if (!tool->SubBand().empty()) b->setPopupMode(QToolButton::InstantPopup);
    }
}

QWidget* ActiveBar::Widget(QWidget* parent) {
    if (view_ && view_->host) return view_->host;
    return CreateWidget(parent);
}

void ActiveBar::Attached() {
    if (ui::Form* f = Parent()) f->AlignControl(this, ui::vbAlignTop);
}

QWidget* ActiveBar::CreateWidget(QWidget* parent) {
    DestroyView();
    view_ = std::make_unique<View>();
    auto* host = new QWidget(parent);
    host->setObjectName(QStringLiteral("ActiveBar3"));
    view_->host = host;
    view_->layout = new QVBoxLayout(host);
    view_->layout->setContentsMargins(0, 0, 0, 0);
    view_->layout->setSpacing(0);
    view_->menuBar = new QMenuBar(host);
    view_->menuBar->setNativeMenuBar(false);
    view_->layout->addWidget(view_->menuBar);
    // On a form the form keeps the control at its top edge.
    if (auto* mw = qobject_cast<QMainWindow*>(parent)) mw->setMenuWidget(host);
    else if (parent && !Parent()) view_->strip = new TopStrip(host, parent);
    RecalcLayout();
    return host;
}

void ActiveBar::DestroyView() {
    if (!view_) return;
    for (auto& [band, menu] : view_->menus) delete menu.data();
    delete view_->host.data();
    view_.reset();
}

QMenu* ActiveBar::MenuOf(Band* band) {
    if (!view_ || !view_->host || !band) return nullptr;
    for (auto& [b, menu] : view_->menus)
        if (b.get() == band && menu) return menu;
    auto* menu = new QMenu(view_->host);
    menu->setTitle(Q(band->Caption()));
    BandPtr keep(band);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, keep] { FillMenu(keep.get(), menu); });
    view_->menus.emplace_back(keep, menu);
    return menu;
}

void ActiveBar::AddToolTo(QWidget* w, Tool* tool) {
    QAction* a = tool->Action();
    Band* sub = tool->SubBand().empty() ? nullptr : bands_->Find(tool->SubBand());
    a->setMenu(sub ? MenuOf(sub) : static_cast<QMenu*>(nullptr));
    w->addAction(a);
}

void ActiveBar::FillMenu(Band* band, QMenu* menu) {
    menu->clear();
    bool open = false;
    ui::small::GuardEvent([&] { open = OpenBand(band); });
    if (!open) {
        QTimer::singleShot(0, menu, [menu] { menu->close(); });
        return;
    }
    for (const auto& t : band->GetTools()->items()) AddToolTo(menu, t.get());
}

void ActiveBar::StructureChanged() {
    if (!view_ || !view_->host || view_->pending) return;
    view_->pending = true;
    QTimer::singleShot(0, view_->host, [this] {
        if (view_ && view_->pending) RecalcLayout();
    });
}

void ActiveBar::RecalcLayout() {
    if (!view_ || !view_->host) return;
    View& v = *view_;
    v.pending = false;
    v.menuBar->clear();
    for (auto& [band, tb] : v.toolbars) delete tb.data();
    v.toolbars.clear();
    // Menus of bands that have left the bar go with them.
    for (size_t i = v.menus.size(); i-- > 0;) {
        const auto& items = bands_->items();
        const bool live = std::any_of(items.begin(), items.end(),
                                      [&](const BandPtr& b) { return b == v.menus[i].first; });
        if (!live || !v.menus[i].second) {
            delete v.menus[i].second.data();
            v.menus.erase(v.menus.begin() + long(i));
        }
    }
    v.host->setFont(font_->ToQFont());
    bool hasMenuBar = false;
    for (const auto& band : bands_->items()) {
        if (band->Type() == BandMenuBar) {
            if (!band->Visible()) continue;
            hasMenuBar = true;
            for (const auto& t : band->GetTools()->items()) AddToolTo(v.menuBar, t.get());
        } else if (band->Type() == BandNormal) {
            auto* tb = new QToolBar(Q(band->Caption()), v.host);
            tb->setObjectName(Q(band->Name()));
            tb->setMovable(false);
            tb->setFloatable(false);
            // Shown while still empty: showing a full toolbar lays its
            // buttons out at once, at a size the host's layout then changes.
            tb->setVisible(band->Visible());
            for (const auto& t : band->GetTools()->items()) AddToolTo(tb, t.get());
            v.layout->addWidget(tb);
            v.toolbars.emplace_back(band, tb);
        } else {
            // The menu takes its title from the tool that opens it.
            MenuOf(band.get());
        }
    }
    v.menuBar->setVisible(hasMenuBar);
    for (const auto& t : tools_->items()) StyleTool(t.get());
    v.host->adjustSize();
    if (v.strip && v.host->parentWidget()) v.strip->Fit(v.host->parentWidget());
}

void ActiveBar::OnKeyUp(int& keyCode, int& shift) {
    (void)shift;
    if (keyCode != 121 || !view_ || !view_->host || !view_->menuBar->isVisible()) return;
    for (QAction* a : view_->menuBar->actions()) {
        if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
            view_->menuBar->setFocus(Qt::MenuBarFocusReason);
            view_->menuBar->setActiveAction(a);
            return;
        }
    }
}

void Band::PopupMenu(int flags, int x, int y) {
    (void)flags;
    if (!bar_) vb::Raise(vb::errInvalidProcedureCall, "ActiveBar3", "工具栏已关闭");
    bar_->Widget();
    QMenu* menu = bar_->MenuOf(this);
    if (!menu) return;
    const QPoint at = (x == -1 && y == -1) ? QCursor::pos() : QPoint(x, y);
    menu->popup(at);
}

}  // namespace ui::bars
