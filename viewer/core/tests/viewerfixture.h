#pragma once
// Fixtures of the viewer core's tests: a small account set (the schema
// scripts only) with the viewer property string of a user on it, column and
// row records, and an offscreen report grid wired to an ICList the way the
// report window wires it.
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/grid/gridmere.h"
#include "viewer/core/iclist.h"

namespace viewertest {

using com::Variant;

// A new account-set file with the schema of every table, made once per
// test program; its connection text.
const std::string& AccountSetFile();
std::string ConnectionText();
// The viewer property string of a user on that account set.
std::string Props(int userID, const std::string& productID = "R7R008R001");
// A connection of the test's own.
com::Ptr<ado::Connection> Db();

// A column record: caption, second caption, type, name, visible.
com::Ptr<trellis::Dictionary> Column(const std::string& caption, const std::string& second, int type,
                                     const std::string& name, int visible = 1);
// A row record from key and value pairs.
com::Ptr<trellis::Dictionary> Row(std::initializer_list<std::pair<const char*, Variant>> values);
com::Ptr<trellis::Vector> VectorOf(std::initializer_list<com::Ptr<trellis::Dictionary>> items);

// A grid with two fixed rows whose row requests the list answers, as the
// report window answers them.
struct ListGrid {
    com::Ptr<ui::Gridmere> grid = com::New<ui::Gridmere>();
    com::Ptr<viewer::ICList> list = com::New<viewer::ICList>();
    ListGrid();
    // Builds the list on the columns and rows, then sizes the grid.
    void Show(const com::Ptr<trellis::Vector>& header, const Variant& rows, bool restore = true);
    // The cells of a grid row as the grid shows them.
    std::vector<std::string> Cells(int row);
    int32_t Color(int row);
};

}  // namespace viewertest
