#pragma once
// Small helpers shared by the main window's source files.
#include <string>
#include <string_view>

#include <QWidget>

#include "console/publics.h"
#include "platform/com/names.h"
#include "platform/ui/form.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace console::mainwin {

// Whether text holds part, letter case ignored.
inline bool Contains(std::string_view text, std::string_view part) {
    return vb::InStr(1, text, part, vb::vbTextCompare) > 0;
}

// A path of the program folder as this system's file functions take it.
inline std::string LocalPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Whether the form is a sub-application window.
inline bool IsSub(const ui::Form* f) { return f && com::SameName(f->Name(), "frmSub"); }

// Holds the painting of a window while the main window rebuilds itself, and
// lets it paint again however the work ends.
class FreezePainting {
public:
    explicit FreezePainting(QWidget* w) : w_(w) {
        if (w_) w_->setUpdatesEnabled(false);
    }
    ~FreezePainting() {
        if (w_) w_->setUpdatesEnabled(true);
    }
    FreezePainting(const FreezePainting&) = delete;
    FreezePainting& operator=(const FreezePainting&) = delete;

private:
    QWidget* w_;
};

}  // namespace console::mainwin
