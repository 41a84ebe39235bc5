// The panel frame on screen: laying out the panels and their items,
// painting them with their pictures, hover and selection, the pointer's
// clicks, and the drawing operations that hosts call during PanelPaint.
#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>
#include <map>

#include "platform/trellis/dictionary.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/small/common.h"
#include "platform/vb/error.h"

namespace ui::frame {

namespace {

// Item rectangles are kept in panel coordinates: the origin is the panel's top left corner, y
// includes the title bar, and scrolling is left out. Painting subtracts scrollX_ and scroll_
// through the painter's translation, and hit testing adds them to the pointer's position, so a
// change to one needs the same change in the other.
constexpr int kTitle = FramePanel::kTitleHeight;
constexpr int kListRow = 22;        // row of a list panel
constexpr int kModuleRow = 36;      // row of the module list
constexpr int kChildRow = 18;       // row of a child item
constexpr int kButtonWidth = 44;    // title-bar button

// The low byte is red and the third byte blue, so 0x0000FF gives red and 0xFF0000 gives blue. The
// top byte is ignored.
QColor FromVB(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The conversion runs inside GuardEvent and pm starts out null, so a value that yields no picture
// leaves a null pixmap. Callers test isNull() and paint or measure without the picture.
QPixmap Pix(const vb::Variant& v) {
    QPixmap pm;
    ui::small::GuardEvent([&] { pm = ui::small::PixmapOf(v); });
    return pm;
}

// Handles of the drawings under way, for the Draw* operations.
struct Drawing {
    // Both pointers are borrowed from PaintPanel and hold only while its entry is in the map,
    // which is from just before PanelPaint is raised until just after.
    QPainter* painter;
    const FramePanel* panel;
};
// One map serves all frames. That works because the handles come from a single static counter in
// PaintPanel, so two frames cannot issue the same number at one time.
std::map<int32_t, Drawing>& Drawings() {
    static std::map<int32_t, Drawing> d;
    return d;
}

// A handle is good only for the panel it was issued to and only while that panel is being painted.
// A stale handle, or one used on another panel, raises an error instead of reaching a painter that
// may be gone.
QPainter& PainterOf(int32_t hdc, const FramePanel* panel) {
    auto it = Drawings().find(hdc);
    if (it == Drawings().end() || it->second.panel != panel)
        vb::Raise(vb::errInvalidProcedureCall, "PlatFrame", "绘图句柄无效：" + std::to_string(hdc));
    return *it->second.painter;
}

// Panels whose items stand where the host places them.
bool PlacesItems(const FramePanel& p, int frameType) {
    // The answer depends on the frame type as well as the name: BaseInfo is a diagram in other
    // frame types but a list of rows in type 2. Layout, scrolling sideways and the look of plain
    // items all follow from it.
    const std::string& n = p.Name();
    if (frameType == 2) return n == "Desktop";
    return n == "SubFunction" || n == "BaseInfo";
}

// The stored right and bottom edges are exclusive, while QRect's corner constructor takes
// inclusive ones, hence the - 1. Edges 8 and 108 give a QRect with right() 107 and width 100.
QRect RectOf(const ViewItem& it) {
    return QRect(QPoint(it.RectLeft(), it.RectTop()), QPoint(it.RectRight() - 1, it.RectBottom() - 1));
}

// The two sides run back 7 pixels from the tip, each turned 0.45 radians from the shaft. Only the
// direction of from matters, and the fill takes the painter's current pen colour, so the pen must
// be set first.
void DrawArrowHead(QPainter& p, QPointF tip, QPointF from) {
    const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    const double size = 7;
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip - QPointF(size * std::cos(angle - 0.45), size * std::sin(angle - 0.45)));
    head.lineTo(tip - QPointF(size * std::cos(angle + 0.45), size * std::sin(angle + 0.45)));
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

const QColor kConnector(70, 110, 170);

// The lowest edge of an item and its children.
int ItemBottom(const ViewItem& item) {
    int bottom = item.RectBottom();
    if (item.Children())
        for (const auto& c : item.Children()->items()) bottom = std::max(bottom, c->RectBottom());
    return bottom;
}

// The lowest edge of the items and their children, with a margin below.
int ContentBottom(const ViewItems& items) {
    int bottom = 0;
    for (const auto& it : items.items()) bottom = std::max(bottom, ItemBottom(*it));
    // Without items the result is 0 rather than the bare margin, so an empty panel has nothing to
    // scroll.
    return bottom > 0 ? bottom + 6 : 0;
}

// The rightmost edge of an item and its children.
int ItemRight(const ViewItem& item) {
    int right = item.RectRight();
    if (item.Children())
        for (const auto& c : item.Children()->items()) right = std::max(right, c->RectRight());
    return right;
}

// The rightmost edge of the items and their children, with a margin.
int ContentRight(const ViewItems& items) {
    int right = 0;
    for (const auto& it : items.items()) right = std::max(right, ItemRight(*it));
    return right > 0 ? right + 8 : 0;
}

}  // namespace

// The frame's window: paints through the frame and hands it the pointer.
class FrameWidget : public QWidget {
public:
    FrameWidget(PlatFrame* f, QWidget* parent) : QWidget(parent), frame(f) {
        // Without tracking, Qt sends move events only while a button is held, and the hover state
        // would not follow the pointer.
        setMouseTracking(true);
        // Qt does not clear the background for such a widget, so PlatFrame::Paint has to cover the
        // whole area before it paints the panels.
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(800, 560);
    }
    // Not owned. PlatFrame sets it to null before deleting the widget, so every handler tests it
    // before calling the frame.
    PlatFrame* frame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (frame) frame->Paint(p);
    }
    void resizeEvent(QResizeEvent*) override {
        if (frame) frame->Layout();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (frame) frame->MouseMove(int(e->position().x()), int(e->position().y()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (!frame || (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)) return;
        frame->MousePress(int(e->position().x()), int(e->position().y()), e->button() == Qt::RightButton);
    }
    void leaveEvent(QEvent*) override {
        if (frame) frame->MouseLeave();
    }
    void wheelEvent(QWheelEvent* e) override {
        // A panel with nothing to scroll leaves the wheel to the page around it.
        if (frame && frame->Wheel(int(e->position().x()), int(e->position().y()), e->angleDelta().y(),
                                  e->angleDelta().x(), e->modifiers().testFlag(Qt::ShiftModifier)))
            e->accept();
        else
            e->ignore();
    }
};

struct PlatFrame::View {
    // The pointer turns null by itself when Qt deletes the widget, for instance together with its
    // parent. The frame can then outlive its window, and Widget() builds a new one.
    QPointer<FrameWidget> widget;
    QPixmap framePixmap;
    // The keys are panel addresses and the bars are children of the widget. Deleting the widget
    // leaves null entries here, which the placing code fills again; ClearScrollBars drops the
    // entries themselves.
    std::map<const FramePanel*, QPointer<QScrollBar>> bars;    // of the panels that scroll
    std::map<const FramePanel*, QPointer<QScrollBar>> hbars;   // of the diagrams that scroll sideways
};

PlatFrame::PlatFrame()
    : font_(com::New<ui::small::StdFont>("宋体", 9)), recorder_(com::New<UsageRecorder>()), view_(new View) {
    // Item sizes depend on font metrics, so a changed font needs the new layout that Repaint does,
    // not just an update of the window.
    font_->Changed = [this] { Repaint(); };
}

PlatFrame::~PlatFrame() {
    // The callback captures this, and another holder could keep the font alive after the frame is
    // gone.
    font_->Changed = nullptr;
    // Panels are reference counted and may outlive the frame. Their methods test frame_ before
    // they use it.
    for (const auto& p : panels_) p->frame_ = nullptr;
    if (view_->widget) {
        // Cut the link first, so that events delivered while the widget is being destroyed do not
        // reach a frame that is half torn down.
        view_->widget->frame = nullptr;
        delete view_->widget.data();
    }
}

void PlatFrame::FramePicture(std::string path) {
    framePicture_ = std::move(path);
    QPixmap pm;
    if (!framePicture_.empty()) pm.load(Q(framePicture_));
    // An empty path or a failed load stores a null pixmap, and Paint then falls back to
    // backPicture_. The path is kept in either case.
    view_->framePixmap = pm;
    Repaint();
}

// An existing widget is returned as it is and parent is then ignored. Use CreateWidget to get a
// new one under another parent.
QWidget* PlatFrame::Widget(QWidget* parent) {
    if (view_->widget) return view_->widget;
    return CreateWidget(parent);
}

// Always builds a new widget and deletes the one before it, so pointers to the old one become
// invalid. Its scroll bars go with it as children, and the Layout call makes those that are needed
// again.
QWidget* PlatFrame::CreateWidget(QWidget* parent) {
    if (view_->widget) {
        view_->widget->frame = nullptr;
        delete view_->widget.data();
    }
    view_->widget = new FrameWidget(this, parent);
    view_->widget->setObjectName(QStringLiteral("PlatFrame"));
    Layout();
    return view_->widget;
}

void PlatFrame::Repaint() {
    if (view_ && view_->widget) {
        // Captions, pictures or the font may have changed the item sizes, so items are laid out
        // again before painting. Panel rectangles stay; only Layout moves those. Without a widget
        // nothing is done, since CreateWidget lays everything out.
        for (const auto& p : panels_) LayoutItems(*p);
        view_->widget->update();
    }
}

int FramePanel::ContentLeft() const {
    int x = geometry_[0];
    // Adding the widget's own position turns the panel's place in the frame into coordinates of
    // the widget's parent. Without a widget the place in the frame is returned unchanged.
    if (frame_ && frame_->view_->widget) x += frame_->view_->widget->x();
    return x;
}

int FramePanel::ContentTop() const {
    int y = geometry_[1];
    if (frame_ && frame_->view_->widget) y += frame_->view_->widget->y();
    return y;
}

void PlatFrame::Layout() {
    const int W = view_->widget ? view_->widget->width() : 800;
    const int H = view_->widget ? view_->widget->height() : 560;
    const int m = bandMargin_;
    // A name the frame has no panel for is skipped. Sizes that come out negative in a small window
    // become 0, and Paint and PanelAt then pass over the panel.
    auto place = [&](const char* name, int x, int y, int w, int h) {
        if (FramePanel* p = Item(name)) {
            p->geometry_[0] = x;
            p->geometry_[1] = y;
            p->geometry_[2] = std::max(0, w);
            p->geometry_[3] = std::max(0, h);
        }
    };
    const int inner = H - 2 * m;
    if (frameType_ == 2) {
        // The last column takes what the rounded shares leave, so the columns fill the width
        // exactly. With W 800 and m 4 the shares are 352, 235 and 197; x2 is 360, x3 is 599, and
        // the last column ends at 796, one margin from the edge.
        const int c1 = (W - 4 * m) * 45 / 100, c2 = (W - 4 * m) * 30 / 100, c3 = W - 4 * m - c1 - c2;
        const int x2 = m + c1 + m, x3 = x2 + c2 + m;
        const int top = inner * 60 / 100;
        place("Desktop", m, m, c1, top);
        place("Schedule", m, m + top + m, c1, inner - top - m);
        const int third = (inner - 2 * m) / 3;
        place("BaseInfo", x2, m, c2, third);
        place("SeqBook", x2, m + third + m, c2, third);
        place("Report", x2, m + 2 * (third + m), c2, inner - 2 * (third + m));
        const int half = (inner - m) / 2;
        place("PendingRemind", x3, m, c3, half);
        place("Warning", x3, m + half + m, c3, inner - half - m);
    } else {
        // The side columns have minimum widths and the middle one gets the rest. With W 800 and m
        // 4, left is 150 (18 percent would be 144), right is 180 (22 percent would be 176), cx is
        // 158, cw is 454 and rx is 616.
        const int left = std::max(150, W * 18 / 100), right = std::max(180, W * 22 / 100);
        const int cx = m + left + m, cw = W - cx - m - right - m, rx = cx + cw + m;
        const int flow = inner * 62 / 100;
        place("MainFunction", m, m, left, inner);
        place("SubFunction", cx, m, cw, flow);
        place("BaseInfo", cx, m + flow + m, cw, inner - flow - m);
        const int r1 = inner * 25 / 100, r2 = inner * 45 / 100;
        place("Remark", rx, m, right, r1);
        place("Report", rx, m + r1 + m, right, r2);
        place("Alert", rx, m + r1 + m + r2 + m, right, inner - r1 - r2 - 2 * m);
    }
    for (const auto& p : panels_) LayoutItems(*p);
    if (view_->widget) view_->widget->update();
}

void PlatFrame::LayoutItems(FramePanel& panel) {
    // Without a widget the extent is 0, so no room is set aside for scroll bars.
    const int extent = view_->widget ? view_->widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    // The bars must be zero before measuring, because MaxScrollTop and MaxScrollLeft count their
    // room and would otherwise use the previous layout's values.
    panel.barV_ = panel.barH_ = 0;
    LayoutItems(panel, panel.geometry_[2]);
    if (PlacesItems(panel, frameType_)) {
        // A diagram keeps its places: it scrolls each way it runs past the
        // panel, and each scroll bar takes room from the other direction.
        const int W = panel.geometry_[2], H = panel.geometry_[3];
        // One bar can make the other necessary. With W 300, H 200, an extent of 16, contentRight_
        // 290 and content_ 210, the width fits at first but the height does not; the vertical bar
        // leaves 284, so the horizontal one is needed too.
        bool across = extent > 0 && panel.contentRight_ > W;
        bool down = extent > 0 && panel.content_ > H - (across ? extent : 0);
        if (down && !across) across = panel.contentRight_ > W - extent;
        down = extent > 0 && panel.content_ > H - (across ? extent : 0);
        panel.barH_ = across ? extent : 0;
        panel.barV_ = down ? extent : 0;
    } else if (panel.MaxScrollTop() > 0 && extent > 0) {
        // Rows that run past the panel make room for its scroll bar.
        LayoutItems(panel, panel.geometry_[2] - extent);
        // Set after the second pass. Row heights do not depend on the width, so narrowing the rows
        // leaves content_ and the scroll range as they were.
        panel.barV_ = extent;
    }
    // Within the new ranges.
    panel.ScrollTop(panel.scroll_);
    panel.ScrollLeft(panel.scrollX_);
    // Runs last because it reads the bar sizes and the clamped scroll positions set above.
    PlaceScrollBars(panel);
}

// Gives every item and child its rectangle for the width w and records the extent of the content.
// Diagrams use the host's places or a flow from left to right, and other panels stack rows. Scroll
// positions are not touched here.
void PlatFrame::LayoutItems(FramePanel& panel, int w) {
    const QFontMetrics fm(panel.Font()->ToQFont());
    ViewItems* items = panel.View()->Items();
    const QPixmap normal = Pix(panel.View()->ItemPicture(0));
    auto setRect = [](ViewItem& it, int l, int t, int r, int b) {
        it.rect_[0] = l;
        it.rect_[1] = t;
        it.rect_[2] = r;
        it.rect_[3] = b;
    };
    auto layoutChildren = [&](ViewItem& it) {
        if (!it.Children()) return;
        int y = it.RectBottom() + 2;
        for (const auto& c : it.Children()->items()) {
            // The 22 pixels cover the 16 that PaintPanel leaves before the caption for the child's
            // picture, and 6 more at the end.
            const int cw = fm.horizontalAdvance(Q(c->Caption())) + 22;
            setRect(*c, it.RectLeft() + 8, y, it.RectLeft() + 8 + cw, y + kChildRow);
            y += kChildRow;
        }
    };
    if (PlacesItems(panel, frameType_)) {
        int fx = 8, fy = kTitle + 8, rowH = 0;
        for (const auto& it : items->items()) {
            const bool icon = !Pix(it->Picture()).isNull();
            // The width is that of the normal state picture or of the caption with its room,
            // whichever is larger. A caption 60 wide with an icon needs 60 + 22 + 16 = 98, but a
            // normal picture 120 wide makes it 120.
            int iw = std::max(normal.width(), (it->NoText() ? 0 : fm.horizontalAdvance(Q(it->Caption()))) + (icon ? 22 : 0) + 16);
            int ih = std::max(normal.height(), 30);
            int x, y;
            if (it->Placed()) {
                x = int(std::lround(it->Left()));
                // The host counts Top from below the title bar, while rectangles count from the
                // panel's top edge, so kTitle is added.
                y = kTitle + int(std::lround(it->Top()));
            } else {
                // The fx > 8 test keeps an item wider than the panel on its line instead of
                // leaving an empty one above it. With w 300 and items 120 wide, two fit at 8 and
                // 140; the third would end at 392, past 292, and starts a new line at 8.
                if (fx + iw > w - 8 && fx > 8) {
                    fx = 8;
                    fy += rowH + 12;
                    rowH = 0;
                }
                x = fx;
                y = fy;
                fx += iw + 12;
                // The line is as high as its tallest item with its children, so the next line
                // starts below them. Items placed by the host do not move the flow.
                rowH = std::max(rowH, ih + (it->Children() ? it->Children()->Count() * kChildRow : 0));
            }
            setRect(*it, x, y, x + iw, y + ih);
            layoutChildren(*it);
        }
        panel.content_ = ContentBottom(*items);
        panel.contentRight_ = ContentRight(*items);
        return;
    }
    // A row grows with the normal state picture, and outside MainFunction also with the font, so
    // neither is cut off.
    const int row = panel.Name() == "MainFunction" ? std::max(kModuleRow, normal.height())
                                                   : std::max({kListRow, fm.height() + 6, normal.height()});
    int y = kTitle + 4;
    bool first = true;
    for (const auto& it : items->items()) {
        if (it->BeginGroup() && !first) y += 6;
        first = false;
        setRect(*it, 4, y, w - 4, y + row);
        y += row;
        if (it->Children()) {
            layoutChildren(*it);
            y += it->Children()->Count() * kChildRow;
        }
    }
    panel.content_ = ContentBottom(*items);
    panel.contentRight_ = 0;   // rows take the panel's width
}

void PlatFrame::PlaceScrollBars(FramePanel& panel) {
    PlaceScrollBar(panel);
    if (!view_->widget) return;
    QPointer<QScrollBar>& bar = view_->hbars[&panel];
    const int max = panel.MaxScrollLeft();
    // A bar needs both a range to scroll and the room reserved for it by LayoutItems. A bar no
    // longer needed is hidden and kept for later.
    if (max == 0 || panel.barH_ == 0) {
        if (bar) bar->hide();
        return;
    }
    if (!bar) {
        bar = new QScrollBar(Qt::Horizontal, view_->widget);
        bar->setObjectName(Q("PanelScrollX_" + panel.Name()));
        FramePanel* target = &panel;
        // The handler looks for the panel among the current ones before using the captured
        // pointer, so a panel that has been removed is only compared, not dereferenced.
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [this, target](int v) {
            for (const auto& p : panels_)
                if (p.get() == target) p->ScrollLeft(v);
        });
    }
    const int w = panel.geometry_[2], h = panel.geometry_[3];
    // The width stops short of the vertical bar, so the two do not overlap in the corner.
    bar->setGeometry(panel.geometry_[0] + 1, panel.geometry_[1] + h - panel.barH_ - 1, std::max(0, w - panel.barV_ - 2),
                     panel.barH_);
    // setRange and setValue would otherwise emit valueChanged and call back into ScrollLeft in the
    // middle of a layout.
    const QSignalBlocker quiet(bar);
    bar->setRange(0, max);
    bar->setPageStep(std::max(1, panel.ViewWidth()));
    bar->setSingleStep(kListRow);
    bar->setValue(panel.scrollX_);
    bar->show();
}

// The vertical counterpart of the code in PlaceScrollBars. Here a range above 0 is enough to show
// the bar.
void PlatFrame::PlaceScrollBar(FramePanel& panel) {
    if (!view_->widget) return;
    QPointer<QScrollBar>& bar = view_->bars[&panel];
    const int max = panel.MaxScrollTop();
    if (max == 0) {
        if (bar) bar->hide();
        return;
    }
    if (!bar) {
        bar = new QScrollBar(Qt::Vertical, view_->widget);
        bar->setObjectName(Q("PanelScroll_" + panel.Name()));
        FramePanel* target = &panel;
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [this, target](int v) {
            for (const auto& p : panels_)
                if (p.get() == target) p->ScrollTop(v);
        });
    }
    const int extent = view_->widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int h = panel.geometry_[3];
    // The bar starts below the title bar, which does not scroll, and ends above the horizontal bar
    // if there is one.
    bar->setGeometry(panel.geometry_[0] + panel.geometry_[2] - extent - 1, panel.geometry_[1] + kTitle, extent,
                     std::max(0, h - kTitle - 1 - panel.barH_));
    const QSignalBlocker quiet(bar);
    bar->setRange(0, max);
    bar->setPageStep(std::max(1, h - kTitle - panel.barH_));
    bar->setSingleStep(kListRow);
    bar->setValue(panel.scroll_);
    bar->show();
}

bool PlatFrame::Wheel(int x, int y, int delta, int deltaX, bool sideways) {
    FramePanel* panel = PanelAt(x, y);
    if (!panel) return false;
    // The wheel with Shift turns a diagram sideways, as it does a page.
    if (sideways && deltaX == 0) std::swap(delta, deltaX);
    // Three rows a notch, as lists scroll.
    if (deltaX != 0 && panel->MaxScrollLeft() > 0) {
        // A notch is 120 units, so it moves 120 * 3 * 22 / 120 = 66 pixels. A positive delta moves
        // towards the start, hence the subtraction. Sideways movement goes first when the panel
        // can scroll that way.
        panel->ScrollLeft(panel->ScrollLeft() - deltaX * 3 * kListRow / 120);
    } else if (delta != 0 && panel->MaxScrollTop() > 0) {
        panel->ScrollTop(panel->ScrollTop() - delta * 3 * kListRow / 120);
    } else {
        return false;
    }
    // The content has moved under a pointer that stands still, so the hovered item is worked out
    // again. The result is true even at the end of the range, which keeps the surrounding page
    // from scrolling.
    MouseMove(x, y);
    return true;
}

// Deletes the bars and forgets their panels. The next layout creates those that are needed.
void PlatFrame::ClearScrollBars() {
    for (auto* bars : {&view_->bars, &view_->hbars}) {
        for (auto& [panel, bar] : *bars)
            if (bar) delete bar.data();
        bars->clear();
    }
}

// content_ is measured from the panel's top edge, title bar included, so it is compared with the
// full height less the horizontal bar. Content of 500 in a panel 300 high with a bar of 16 gives
// 500 - 284 = 216.
int FramePanel::MaxScrollTop() const { return std::max(0, content_ - (geometry_[3] - barH_)); }
int FramePanel::MaxScrollLeft() const { return std::max(0, contentRight_ - (geometry_[2] - barV_)); }

void FramePanel::ScrollLeft(int v) {
    v = std::clamp(v, 0, MaxScrollLeft());
    // Stops here when nothing changes, which spares a needless repaint.
    if (v == scrollX_) return;
    scrollX_ = v;
    if (!frame_ || !frame_->view_->widget) return;
    auto it = frame_->view_->hbars.find(this);
    if (it != frame_->view_->hbars.end() && it->second) {
        // The bar's valueChanged signal calls this method, so it is silenced while the bar is
        // brought into line. Without a widget the position is still stored and shown later.
        const QSignalBlocker quiet(it->second.data());
        it->second->setValue(v);
    }
    frame_->view_->widget->update();
}

// Works as ScrollLeft does, for the vertical position and the bars map.
void FramePanel::ScrollTop(int v) {
    v = std::clamp(v, 0, MaxScrollTop());
    if (v == scroll_) return;
    scroll_ = v;
    if (!frame_ || !frame_->view_->widget) return;
    auto it = frame_->view_->bars.find(this);
    if (it != frame_->view_->bars.end() && it->second) {
        const QSignalBlocker quiet(it->second.data());
        it->second->setValue(v);
    }
    frame_->view_->widget->update();
}

bool FramePanel::Shows(const ViewItem& item) const {
    if (item.RectTop() - scroll_ < kTitle || ItemBottom(item) - scroll_ > ViewHeight()) return false;
    // Rows take the panel's width; a diagram's items stand where placed.
    if (contentRight_ == 0) return true;
    // An item counts as shown only when it and its children are wholly in view; partly covered
    // ones do not.
    return item.RectLeft() - scrollX_ >= 0 && ItemRight(item) - scrollX_ <= ViewWidth();
}

// Called from the widget's paintEvent, so a widget must exist. The frame picture goes before
// backPicture_, and a plain colour stands in when both are missing. Picture style 3 stretches the
// picture; other styles tile it.
void PlatFrame::Paint(QPainter& p) {
    const QRect all = view_->widget->rect();
    QPixmap back = view_->framePixmap.isNull() ? Pix(backPicture_) : view_->framePixmap;
    if (back.isNull()) p.fillRect(all, QColor(238, 243, 249));
    else if (backPicStyle_ == 3) p.drawPixmap(all, back);
    else p.drawTiledPixmap(all, back);
    for (const auto& panel : panels_) {
        const QRect r(panel->geometry_[0], panel->geometry_[1], panel->geometry_[2], panel->geometry_[3]);
        if (r.isEmpty()) continue;
        p.save();
        // PaintPanel works from (0, 0) of its own panel. The save and restore around it keep its
        // translation, clip, font and pens from reaching the next panel.
        p.translate(r.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), r.size()));
        PaintPanel(p, *panel);
        p.restore();
    }
}

void PlatFrame::PaintPanel(QPainter& p, FramePanel& panel) {
    const int w = panel.geometry_[2], h = panel.geometry_[3];
    PanelView& v = *panel.View();
    const QFont font = panel.Font()->ToQFont();
    p.setFont(font);
    p.fillRect(0, 0, w, h, Qt::white);
    // These layers are painted in the order whole, content, bottom, corner, so a later one covers
    // an earlier one. The order differs from their order in back_.
    const QPixmap whole = Pix(v.back_[3]), content = Pix(v.back_[0]), bottom = Pix(v.back_[2]), corner = Pix(v.back_[1]);
    if (!whole.isNull()) p.drawPixmap(QRect(0, 0, w, h), whole);
    if (!content.isNull()) p.drawPixmap(QRect(0, kTitle, w, h - kTitle), content);
    if (!bottom.isNull()) p.drawPixmap(QRect(0, h - bottom.height(), w, bottom.height()), bottom);
    if (!corner.isNull()) p.drawPixmap(w - corner.width(), h - corner.height(), corner);

    // Title bar: icon, caption and the title buttons at the right.
    QLinearGradient g(0, 0, 0, kTitle);
    g.setColorAt(0, QColor(232, 239, 249));
    g.setColorAt(1, QColor(204, 219, 240));
    p.fillRect(0, 0, w, kTitle, g);
    int tx = 6;
    const QPixmap icon = Pix(panel.Icon());
    if (!icon.isNull()) {
        p.drawPixmap(QRect(tx, (kTitle - 16) / 2, 16, 16), icon);
        tx += 20;
    }
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(QColor(40, 60, 90));
    p.drawText(QRect(tx, 0, w - tx, kTitle), Qt::AlignVCenter | Qt::AlignLeft, Q(panel.Caption()));
    p.setFont(font);
    // Buttons are set from the right edge, last one first. MousePress repeats this arithmetic, so
    // change both together. With w 200 the last button covers 152 to 191 and the one before it
    // starts at 108.
    int bx = w - 4;
    for (auto it = panel.Buttons()->items().rbegin(); it != panel.Buttons()->items().rend(); ++it) {
        bx -= kButtonWidth;
        const QRect br(bx, 3, kButtonWidth - 4, kTitle - 6);
        p.setPen(QColor(120, 150, 190));
        p.setBrush(QColor(245, 248, 252));
        p.drawRoundedRect(br, 3, 3);
        p.setPen(QColor(30, 50, 80));
        p.drawText(br, Qt::AlignCenter, Q((*it)->caption));
    }
    // Items, and what the host paints over them, scroll under the title bar.
    p.setBrush(Qt::NoBrush);
    p.save();
    // The clip is set before the scroll translation, so it stays fixed below the title bar while
    // the content moves beneath it. Intersecting keeps the panel's own clip in force.
    p.setClipRect(QRect(0, kTitle, w - panel.barV_, std::max(0, h - kTitle - panel.barH_)), Qt::IntersectClip);
    p.translate(-panel.scrollX_, -panel.scroll_);

    // Items: the state picture, the item's own picture and its caption.
    const QPixmap states[3] = {Pix(v.item_[0]), Pix(v.item_[1]), Pix(v.item_[2])};
    const bool placed = PlacesItems(panel, frameType_);
    const QColor fore = FromVB(v.ForeColor());
    bool first = true;
    for (const auto& it : v.Items()->items()) {
        const QRect r = RectOf(*it);
        if (it->BeginGroup() && !first && !placed) {
            p.setPen(QColor(200, 210, 225));
            p.drawLine(r.left() + 4, r.top() - 3, r.right() - 4, r.top() - 3);
        }
        first = false;
        // Selection wins over hover when an item has both.
        const int state = it->Selected() ? 2 : it->Active() ? 1 : 0;
        QPixmap bg;
        // A missing state picture falls back to the next lower state. A selected item with only a
        // normal picture is drawn with that picture, and the plain highlight below is then left
        // out.
        for (int s = state; s >= 0 && bg.isNull(); --s) bg = states[s];
        if (!bg.isNull()) {
            p.drawPixmap(r, bg);
        } else if (state > 0) {
            p.fillRect(r, state == 2 ? QColor(207, 224, 245) : QColor(230, 239, 250));
            p.setPen(state == 2 ? QColor(122, 167, 224) : QColor(180, 205, 235));
            // The outline reaches one pixel beyond the width and height given, so the rectangle is
            // made smaller to stay inside the item.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        } else if (placed) {
            p.setPen(QColor(190, 205, 225));
            p.setBrush(QColor(250, 252, 255));
            p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 4, 4);
            p.setBrush(Qt::NoBrush);
        }
        int textLeft = r.left() + 6;
        const QPixmap pic = Pix(it->Picture());
        if (!pic.isNull()) {
            p.drawPixmap(QRect(r.left() + 4, r.top() + (r.height() - 16) / 2, 16, 16), pic);
            textLeft += 20;
        }
        if (!it->NoText()) {
            p.setPen(fore);
            const QRect tr(textLeft, r.top(), r.right() - textLeft - 2, r.height());
            p.drawText(tr, Qt::AlignVCenter | (placed && pic.isNull() ? Qt::AlignHCenter : Qt::AlignLeft),
                       Q(it->Caption()));
        }
        if (it->Children()) {
            for (const auto& c : it->Children()->items()) {
                const QRect cr = RectOf(*c);
                const QPixmap cp = Pix(c->Picture());
                int cx = cr.left();
                if (!cp.isNull()) {
                    p.drawPixmap(QRect(cx, cr.top() + (cr.height() - 12) / 2, 12, 12), cp);
                }
                cx += 16;
                QFont cf = font;
                cf.setUnderline(c->Active());
                p.setFont(cf);
                p.setPen(c->Active() ? QColor(20, 90, 200) : QColor(60, 80, 110));
                p.drawText(QRect(cx, cr.top(), cr.right() - cx, cr.height()), Qt::AlignVCenter | Qt::AlignLeft,
                           Q(c->Caption()));
                p.setFont(font);
            }
        }
    }

    // The host paints over the panel.
    static int32_t next = 0x10000;
    // Each painting gets a new number, so a handle the host kept from an earlier one is not found
    // in the map.
    const int32_t hdc = next++;
    Drawings()[hdc] = Drawing{&p, &panel};
    // The host's handler may let go of the panel, and this reference keeps it alive until the
    // painting is finished.
    FramePanelPtr keep(&panel);
    ui::small::GuardEvent([&] {
        com::Args args;
        args.Add(com::Variant(static_cast<com::Object*>(&panel)));
        args.Add(int(hdc));
        // The painter is still translated by the scroll position here, so the drawing operations
        // can use item rectangles as they stand and their output scrolls with the items.
        RaiseEvent("PanelPaint", args);
    });
    // The handle ends with the event, before the painter's state changes; a later call with it
    // raises an error.
    Drawings().erase(hdc);
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(170, 190, 215));
    // Drawn after the restore, so the border stays at the panel's edge however far the content is
    // scrolled.
    p.drawRect(0, 0, w - 1, h - 1);
}

// ---------------------------------------------------------------- drawing operations

void FramePanel::DrawPicture(int32_t hdc, const vb::Variant& picture, int x, int y, int width, int height,
                             int32_t colorKey) {
    QPainter& p = PainterOf(hdc, this);
    QPixmap pm = ui::small::PixmapOf(picture);
    if (pm.isNull()) return;
    // A key of 0 or above makes the pixels of that colour transparent, so 0xFFFFFF drops white. A
    // negative key draws the picture whole.
    if (colorKey >= 0) pm.setMask(pm.createMaskFromColor(FromVB(colorKey), Qt::MaskInColor));
    p.drawPixmap(QRect(x, y, width, height), pm);
}

// Draws an arrow of length measure, centred in the gap between the two items. It is horizontal
// when the target lies wholly to the right and vertical otherwise. A length of 0 or less draws
// nothing, though the handle and items are still checked.
void FramePanel::DrawArrow(int32_t hdc, double measure, ViewItem* from, ViewItem* to) {
    QPainter& p = PainterOf(hdc, this);
    if (!from || !to) vb::Raise(vb::errObjectVariableNotSet, "PlatFrame");
    if (measure <= 0) return;
    const QRect a = RectOf(*from), b = RectOf(*to);
    QPointF start, end;
    if (b.left() > a.right()) {              // right
        // When the items share some height, the arrow runs through the middle of the shared part:
        // spans 40 to 69 and 50 to 99 give 59.5. Otherwise it takes the source's centre. With
        // edges 107 and 150 and measure 20 it runs from 118.5 to 138.5.
        const double y = (std::max(a.top(), b.top()) + std::min(a.bottom(), b.bottom())) / 2.0;
        const double mid = (a.right() + b.left()) / 2.0;
        const double yy = std::max(a.top(), b.top()) <= std::min(a.bottom(), b.bottom()) ? y : a.center().y();
        start = QPointF(mid - measure / 2, yy);
        end = QPointF(mid + measure / 2, yy);
    } else {
        const double x = (std::max(a.left(), b.left()) + std::min(a.right(), b.right())) / 2.0;
        const double xx = std::max(a.left(), b.left()) <= std::min(a.right(), b.right()) ? x : a.center().x();
        const bool down = b.top() > a.bottom();
        // The gap lies between the source's bottom and the target's top when going down, and
        // between the target's bottom and the source's top when going up. The ends swap below so
        // the head points at the target.
        const double mid = down ? (a.bottom() + b.top()) / 2.0 : (b.bottom() + a.top()) / 2.0;
        start = QPointF(xx, down ? mid - measure / 2 : mid + measure / 2);
        end = QPointF(xx, down ? mid + measure / 2 : mid - measure / 2);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kConnector, 2));
    p.drawLine(start, end);
    DrawArrowHead(p, end, start);
    p.restore();
}

void FramePanel::DrawFork(int32_t hdc, ViewItem* source, ViewItem* a, ViewItem* b) {
    QPainter& p = PainterOf(hdc, this);
    if (!source || !a || !b) vb::Raise(vb::errObjectVariableNotSet, "PlatFrame");
    const QRect s = RectOf(*source), ra = RectOf(*a), rb = RectOf(*b);
    const QPointF from(s.right() + 3, s.center().y());
    // The trunk splits halfway between the source and the nearer target, so both branches leave
    // from one upright line. A right edge of 100 and left edges of 160 and 180 put it at 130.
    const double branchX = (s.right() + std::min(ra.left(), rb.left())) / 2.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kConnector, 2));
    p.drawLine(from, QPointF(branchX, from.y()));
    for (const QRect& t : {ra, rb}) {
        // The tip stops 3 pixels short of the target, so the head does not touch its border.
        const QPointF tip(t.left() - 3, t.center().y());
        p.drawLine(QPointF(branchX, from.y()), QPointF(branchX, tip.y()));
        p.drawLine(QPointF(branchX, tip.y()), tip);
        DrawArrowHead(p, tip, QPointF(branchX, tip.y()));
    }
    p.restore();
}

void FramePanel::DrawBracket(int32_t hdc, ViewItem* a, ViewItem* b, double offset) {
    QPainter& p = PainterOf(hdc, this);
    if (!a || !b) vb::Raise(vb::errObjectVariableNotSet, "PlatFrame");
    const QRect ra = RectOf(*a), rb = RectOf(*b);
    // The upright line stands clear of the wider item, and a negative offset counts as 0. Right
    // edges of 120 and 150 with offset 10 put it at 163.
    const double x = std::max(ra.right(), rb.right()) + 3 + std::max(0.0, offset);
    const double ya = ra.center().y(), yb = rb.center().y();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kConnector, 2));
    p.drawLine(QPointF(ra.right() + 3, ya), QPointF(x, ya));
    p.drawLine(QPointF(rb.right() + 3, yb), QPointF(x, yb));
    p.drawLine(QPointF(x, ya), QPointF(x, yb));
    // The bracket points on to what follows it.
    const QPointF mid(x, (ya + yb) / 2);
    // The pointer is as long as the offset but at least 6 pixels, so it still shows when the
    // offset is small or negative.
    p.drawLine(mid, mid + QPointF(std::max(6.0, offset), 0));
    DrawArrowHead(p, mid + QPointF(std::max(6.0, offset), 0), mid);
    p.restore();
}

void FramePanel::DrawText(int32_t hdc, int left, int top, int right, int bottom, const std::string& text,
                          int32_t color, const std::string& fontName, double size, bool bold, bool italic,
                          bool underline) {
    QPainter& p = PainterOf(hdc, this);
    QFont f(Q(fontName));
    // A Qt point size must be above 0, so other values fall back to 9.
    f.setPointSizeF(size > 0 ? size : 9);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    p.save();
    p.setFont(f);
    p.setPen(FromVB(color));
    p.drawText(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               Q(text));
    p.restore();
}

// ---------------------------------------------------------------- the pointer

FramePanel* PlatFrame::PanelAt(int x, int y) const {
    for (const auto& p : panels_) {
        const QRect r(p->geometry_[0], p->geometry_[1], p->geometry_[2], p->geometry_[3]);
        if (r.contains(x, y)) return p.get();
    }
    // Reached for points in the margins between panels and for those outside the frame.
    return nullptr;
}

ViewItem* PlatFrame::ItemAt(FramePanel& panel, int x, int y) const {
    QPoint at(x - panel.geometry_[0], y - panel.geometry_[1]);
    if (at.y() < kTitle) return nullptr;   // the title bar does not scroll
    if (at.x() >= panel.ViewWidth() || at.y() >= panel.ViewHeight()) return nullptr;   // under a scroll bar
    at += QPoint(panel.scrollX_, panel.scroll_);
    const auto& items = panel.View()->Items()->items();
    // Items are searched from the last one back, because later items are painted over earlier
    // ones. An item's children are tried before the item itself.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if ((*it)->Children())
            for (const auto& c : (*it)->Children()->items())
                if (RectOf(*c).contains(at)) return c.get();
        if (RectOf(**it).contains(at)) return it->get();
    }
    return nullptr;
}

void PlatFrame::MouseMove(int x, int y) {
    FramePanel* panel = PanelAt(x, y);
    ViewItem* hit = panel ? ItemAt(*panel, x, y) : nullptr;
    bool changed = false;
    // All panels are visited, not just the one under the pointer, so that an item left behind in
    // another panel loses its hover state. At most one item or child ends up active.
    for (const auto& p : panels_) {
        for (const auto& it : p->View()->Items()->items()) {
            if (it->active_ != (it.get() == hit)) { it->active_ = it.get() == hit; changed = true; }
            if (it->Children())
                for (const auto& c : it->Children()->items())
                    if (c->active_ != (c.get() == hit)) { c->active_ = c.get() == hit; changed = true; }
        }
    }
    if (view_->widget) view_->widget->setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (changed && view_->widget) view_->widget->update();
}

// With the panels placed at 0 or beyond, this point hits none of them, which clears the hover
// state and restores the arrow cursor.
void PlatFrame::MouseLeave() { MouseMove(-1, -1); }

void PlatFrame::MousePress(int x, int y, bool right) {
    FramePanel* panel = PanelAt(x, y);
    if (!panel) return;
    // The host's handlers may remove the panel while an event is running, and this reference keeps
    // it valid until the end.
    FramePanelPtr keep(panel);
    const int px = x - panel->geometry_[0], py = y - panel->geometry_[1];
    // A left click in the title bar goes to a button or to nothing. A right click there carries
    // on, finds no item and can still open the menu.
    if (!right && py < kTitle) {
        int bx = panel->geometry_[2] - 4;
        const auto& buttons = panel->Buttons()->items();
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            bx -= kButtonWidth;
            if (px >= bx && px < bx + kButtonWidth - 4) {
                // Held separately, since the handler may change the button collection that the
                // iterator points into.
                com::Ptr<TitleButton> b = *it;
                ui::small::GuardEvent([&] {
                    RaiseEvent("TitleButtonClick", com::Variant(static_cast<com::Object*>(panel)),
                               com::Variant(static_cast<com::Object*>(b.get())));
                });
                return;
            }
        }
        return;
    }
    ViewItemPtr item(ItemAt(*panel, x, y));
    ViewItems* items = panel->View()->Items();
    if (right) {
        // A right click beside the items passes null, so the host does not find an earlier item as
        // the current one.
        items->CurrentItem(item.get());
        ui::small::GuardEvent([&] { RaiseEvent("ItemRightClick", com::Variant(static_cast<com::Object*>(panel))); });
        std::vector<com::Ptr<PopupCommand>> shown;
        // Collected only after ItemRightClick, so the host can show, hide or change commands for
        // the item in its handler. Hidden commands are left out, and with none left no menu opens.
        for (const auto& c : panel->Commands()->items())
            if (c->visible) shown.push_back(c);
        if (shown.empty() || !view_->widget) return;
        auto* menu = new QMenu(view_->widget);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const auto& c : shown) {
            QAction* a = menu->addAction(Q(c->caption));
            a->setEnabled(c->enabled);
            // Qt ignores setChecked on an action that is not checkable, so this has to come first.
            // Unchecked commands stay plain entries.
            a->setCheckable(c->checked);
            a->setChecked(c->checked);
            // popup() returns at once and the choice comes later, so the handler holds its own
            // references to the panel and the command. The connection ends when the menu is
            // deleted.
            QObject::connect(a, &QAction::triggered, menu, [this, keep, c] {
                ui::small::GuardEvent([&] {
                    RaiseEvent("PopupCommand", com::Variant(static_cast<com::Object*>(keep.get())),
                               com::Variant(static_cast<com::Object*>(c.get())));
                });
            });
        }
        menu->popup(QCursor::pos());
        return;
    }
    if (!item) return;
    items->CurrentItem(item.get());
    // Only the panel's own items become selected. A child belongs to its parent's collection, so
    // it becomes current and is opened without being selected. Both are set before OpenItem, which
    // can then rely on them.
    if (item->Owner() == items) item->Selected(true);
    ui::small::GuardEvent([&] { panel->OpenItem(item.get(), 0); });
}

}  // namespace ui::frame
