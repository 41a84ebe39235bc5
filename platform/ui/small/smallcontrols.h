#pragma once
// The maker's small controls on the system's forms:
//   IntText3D ("PAZCTL1.IntText3D", "PAZCTL2.IntText3D"): a whole-number box
//     with spin buttons; Value and Text are always the same number, kept
//     within Min and Max.
//   InputTool ("TEVInputToolCtl.InputTool"): a number box with a leading
//     caption and a fixed number of decimals (Value 1 shows "1.00").
//   Chameleon ("PAZ_VELD.Chameleon"): the window-skin control; it shows
//     nothing, accepts the calls its hosts make and never refuses a close.
//     Late-bound: the design settings PaintBar, MdiChildForm, OpenNewAction;
//     StartSkin(flag), SkinMode, ApplyParameters(), LoadFrameBitmap(path),
//     FrameWindow (0: it has no window of its own), QueryClose() (True),
//     ReleaseSkin(), AttachForm(form), Repaint(); and by dispatch id
//     0x60030002 and 0x6003005c the two calls that hand it a hosted
//     control's object.
//   CloudSearch ("TevApCloud.Search") and CloudView ("TevApCloud.CloudView"):
//     the cloud controls of the console page. The search accepts its panel
//     and does nothing more. The view lists the apps of the account set: the
//     function rows of the application module (16) for the application type
//     of the process's environment, read afresh each time it is shown, over
//     the connection named in its bound panel frame's host properties. A
//     click on an app (or Enter) opens it through the bound frame as a click
//     on a function item of the frame's panel for the row's show area, so
//     the host runs it as its own. Without apps it says "尚未安装应用".
//     Late-bound: Search.BoundPanel; CloudView.BoundFrame, Start and
//     ShowCloud(Boolean) (also by dispatch id 0x60030004).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace ui::frame {
class ViewItem;
}

namespace ui::small {

class IntText3D : public ui::Control {
    COM_DECLARE_MEMBERS(IntText3D)
public:
    IntText3D();
    ~IntText3D() override;
    int32_t Value() const { return value_; }
    // A value outside Min..Max is taken to the nearer limit.
    void Value(int32_t v);
    std::string Text() const;
    // The text of a whole number; any other text raises 380.
    void Text(const std::string& v);
    int32_t Min() const { return min_; }
    void Min(int32_t v);
    int32_t Max() const { return max_; }
    void Max(int32_t v);
    // Raised when the number changes, by the user or by code.
    Event<> Change;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void Show();
    int32_t value_ = 0, min_ = 0, max_ = 2147483647;
    struct View;
    std::unique_ptr<View> view_;
};

class InputTool : public ui::Control {
    COM_DECLARE_MEMBERS(InputTool)
public:
    InputTool();
    ~InputTool() override;
    double Value() const { return value_; }
    void Value(double v);
    // The value with its decimals ("1.00").
    std::string Text() const;
    // A number's text; any other text raises 380.
    void Text(const std::string& v);
    // The caption in front of the box.
    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& v);
    int DecimalPlaces() const { return decimals_; }
    void DecimalPlaces(int v);
    Event<> Change;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void Show();
    double value_ = 0;
    int decimals_ = 2;
    std::string caption_;
    struct View;
    std::unique_ptr<View> view_;
};

class Chameleon : public ui::Control {
    COM_DECLARE_MEMBERS(Chameleon)
public:
    // Design settings, kept as given.
    bool PaintBar = false, MdiChildForm = false;
    int OpenNewAction = 0, SkinMode = 0;
    std::string FrameBitmap;
    // The close query: the window may always close.
    bool QueryClose() const { return true; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
};

class CloudSearch : public ui::Control {
    COM_DECLARE_MEMBERS(CloudSearch)
public:
    vb::Variant BoundPanel;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
};

class CloudView : public ui::Control {
    COM_DECLARE_MEMBERS(CloudView)
public:
    CloudView();
    ~CloudView() override;
    vb::Variant BoundFrame;
    bool Started = false;
    bool CloudShown() const { return shown_; }
    // Shows or hides the view's area; showing it reads the apps anew.
    void ShowCloud(bool show);
    // Reads the apps of the bound frame's account set. A failure leaves
    // no app and says why in the view's text.
    void Reload();
    // The apps listed, in the module's order: each an item whose Data is
    // its function row, column by column (a Null as empty text).
    int AppCount() const;
    ui::frame::ViewItem* App(int index) const;   // 0-based
    // The text shown instead of the list (empty while apps are listed).
    const std::string& Text() const { return text_; }
    // Opens an app as a click on it does.
    void OpenApp(int index);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Attached() override;

private:
    void Show();
    void Place();
    bool shown_ = false;
    std::string text_;
    struct Apps;
    std::unique_ptr<Apps> apps_;
};

}  // namespace ui::small
