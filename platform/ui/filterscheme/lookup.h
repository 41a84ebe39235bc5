#pragma once
// The picker of the filter-scheme control's look-ups: the items of one item
// class, narrowed as the user types (in the list only), one to choose.
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/form.h"

namespace ui::filter {

class frmLookup : public ui::Form {
public:
    frmLookup(std::vector<LookupItem> items, const std::string& find);

    com::Ptr<ui::Label> lblFind;
    com::Ptr<ui::TextBox> txtFind;
    com::Ptr<ui::ListBox> lstItems;
    com::Ptr<ui::CommandButton> cmdOK, cmdCancel;

    // After the form closes: whether an item was chosen, and its number.
    bool Chosen = false;
    std::string Number;

private:
    void Fill();
    void Choose();
    std::vector<LookupItem> items_;
    std::vector<int> shown_;   // positions in items_ of the listed rows
};

}  // namespace ui::filter
