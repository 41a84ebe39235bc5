#pragma once
// The business-flow arrows of the module diagrams. They are no data of the
// account set: each module has its fixed rows, which name their items by
// key and take the positions from the items, so the arrows follow the items
// wherever the function tables place them.
#include <cstdint>

#include "platform/vb/variant.h"

namespace ui::frame {
class FramePanel;
class ViewItem;
class ViewItems;
}  // namespace ui::frame

namespace console::page {

// Where the connectors of a diagram go.
class ConnectorSink {
public:
    virtual ~ConnectorSink() = default;
    // From -> To; measure is the gap between their facing edges less 6
    // pixels, times 0.6 (passed as computed, also when <= 0).
    virtual void Arrow(double measure, ui::frame::ViewItem& from, ui::frame::ViewItem& to) = 0;
    // The flow from source to each of a and b.
    virtual void Fork(ui::frame::ViewItem& source, ui::frame::ViewItem& a, ui::frame::ViewItem& b) = 0;
    // Two items joined, bent out by offset pixels.
    virtual void Bracket(ui::frame::ViewItem& a, ui::frame::ViewItem& b, double offset) = 0;
};

// The connectors drawn on a panel during its paint event.
class PanelConnectors : public ConnectorSink {
public:
    PanelConnectors(ui::frame::FramePanel& panel, int32_t hdc) : panel_(panel), hdc_(hdc) {}
    void Arrow(double measure, ui::frame::ViewItem& from, ui::frame::ViewItem& to) override;
    void Fork(ui::frame::ViewItem& source, ui::frame::ViewItem& a, ui::frame::ViewItem& b) override;
    void Bracket(ui::frame::ViewItem& a, ui::frame::ViewItem& b, double offset) override;
private:
    ui::frame::FramePanel& panel_;
    int32_t hdc_;
};

// Draws the rows of the module (the module list's "FID"; Empty counts as 0)
// over the diagram's items, in the table's order. A row whose items are not
// all on the diagram, or whose numbers overflow, is skipped; the member
// module reads ISBranch and SVCardShareType of the environment.
void DrawModuleConnectors(const ui::frame::ViewItems& items, const vb::Variant& moduleId, ConnectorSink& sink);

}  // namespace console::page
