// The small controls on a form: the whole-number box keeps its value and
// text as one number within its limits, the number input with its caption,
// the skin control that never refuses a close, and the cloud controls.
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/ui/form.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/ui/tests/harness.h"
#include "platform/ui/small/tests/errors.h"
#include "platform/vb/error.h"

using namespace ui;
using ui::small::Chameleon;
using ui::small::CloudView;
using ui::small::InputTool;
using ui::small::IntText3D;

using ui::small::test::ErrorOf;

namespace {

class frmSmall : public Form {
public:
    frmSmall() : Form("frmSmall") {
        ClientSize(6000, 2400);
        intDisLevel = Add<IntText3D>("intDisLevel");
        intDisLevel->Move(200, 200, 1200, 300);
        SaleCount = Add<InputTool>("SaleCount");
        SaleCount->Move(200, 700, 3000, 300);
        cmlVELD = Add<Chameleon>("cmlVELD");
        CloudView1 = Add<CloudView>("CloudView");
        CloudView1->Move(200, 1200, 3000, 900);
    }
    com::Ptr<IntText3D> intDisLevel;
    com::Ptr<InputTool> SaleCount;
    com::Ptr<Chameleon> cmlVELD;
    com::Ptr<CloudView> CloudView1;
};

com::Variant V(com::Object* o) { return com::Variant(o); }

}  // namespace

TEST(IntText3D, ValueAndTextAreOneNumberWithinTheLimits) {
    auto f = com::New<frmSmall>();
    f->Show();
    IntText3D& box = *f->intDisLevel;
    int changes = 0;
    box.Change = [&] { ++changes; };
    com::Variant b = V(&box);
    com::Let(b, "Min", 1);
    com::Let(b, "Max", 5);
    com::Let(b, "Text", "3");
    EXPECT_EQ(com::Get(b, "Value").ToLong(), 3);
    com::Let(b, "Value", 4);
    EXPECT_EQ(com::Get(b, "Text").ToString(), "4");
    // Outside the limits: the nearer limit.
    box.Value(9);
    EXPECT_EQ(box.Text(), "5");
    box.Max(2);
    EXPECT_EQ(box.Value(), 2);
    EXPECT_EQ(ErrorOf([&] { box.Text("2a"); }), 380);
    EXPECT_EQ(box.Value(), 2);
    EXPECT_EQ(changes, 5);
    // The user's spin reaches the value.
    auto* spin = qobject_cast<QSpinBox*>(box.widget());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 2);
    spin->setValue(1);
    EXPECT_EQ(box.Value(), 1);
    EXPECT_EQ(changes, 6);
    // Enabled is the control's own.
    com::Let(b, "Enabled", false);
    EXPECT_FALSE(spin->isEnabled());
    f->Unload();
}

TEST(InputTool, NumberWithItsCaptionAndDecimals) {
    auto f = com::New<frmSmall>();
    f->Show();
    InputTool& in = *f->SaleCount;
    com::Variant i = V(&in);
    com::Let(i, "Caption", "天，销量小于等于");
    com::Let(i, "Value", 1);
    EXPECT_EQ(com::Get(i, "Text").ToString(), "1.00");
    com::Let(i, "Text", "2.5");
    EXPECT_DOUBLE_EQ(com::Get(i, "Value").ToDouble(), 2.5);
    EXPECT_EQ(in.Text(), "2.50");
    EXPECT_EQ(ErrorOf([&] { in.Text("abc"); }), 380);
    auto* edit = in.widget()->findChild<QLineEdit*>();
    auto* label = in.widget()->findChild<QLabel*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString("天，销量小于等于"));
    EXPECT_EQ(edit->text(), QString("2.50"));
    test::Type(in, "{HOME}+{END}7.25{ENTER}");
    EXPECT_DOUBLE_EQ(in.Value(), 7.25);
    f->Unload();
}

TEST(Chameleon, AcceptsItsCallsAndNeverRefusesAClose) {
    auto f = com::New<frmSmall>();
    f->Show();
    com::Variant c = V(f->cmlVELD.get());
    com::Let(c, "PaintBar", true);
    com::Call(c, "StartSkin", true);
    com::Let(c, "SkinMode", 12);
    com::Call(c, "LoadFrameBitmap", "/nowhere/Form.bmp");
    EXPECT_TRUE(com::Call(c, "QueryClose").ToBool());
    com::Args a;
    a.Add(V(f.get()));
    EXPECT_NO_THROW(com::InvokeId(c, 0x60030002, com::Method, a));
    EXPECT_NO_THROW(com::InvokeId(c, 0x6003005c, com::Method, a));
    EXPECT_EQ(ErrorOf([&] { com::Call(c, "NoSuchCall"); }), vb::errNoSuchMember);
    // It shows nothing.
    EXPECT_TRUE(f->cmlVELD->widget()->size().isEmpty());
    f->Unload();
}

TEST(CloudControls, AcceptTheirBindingsAndCalls) {
    auto f = com::New<frmSmall>();
    f->Show();
    CloudView& view = *f->CloudView1;
    EXPECT_FALSE(view.widget()->isVisible());
    com::Variant v = V(&view);
    com::Set(v, "BoundFrame", V(f.get()));
    com::Call(v, "Start");
    com::Args on;
    on.Add(true);
    com::InvokeId(v, 0x60030004, com::Method, on);
    EXPECT_TRUE(view.CloudShown());
    EXPECT_TRUE(view.widget()->isVisible());
    // Bound to no panel frame it has no account set to list apps from.
    EXPECT_EQ(view.AppCount(), 0);
    EXPECT_EQ(view.Text(), "读取应用失败：应用视图没有绑定面板框架");
    // A frame whose host properties name no account set.
    auto frame = com::New<ui::frame::PlatFrame>();
    frame->HostProps("UserID=16394;ProductID=R7R008R001");
    com::Set(v, "BoundFrame", V(frame.get()));
    view.ShowCloud(true);
    EXPECT_EQ(view.Text(), "读取应用失败：面板框架的宿主属性中没有账套连接");
    com::Call(v, "ShowCloud", false);
    EXPECT_FALSE(view.widget()->isVisible());

    com::Ptr<com::Object> search = com::CreateObject("TevApCloud.Search");
    com::Set(V(search.get()), "BoundPanel", V(f.get()));
    EXPECT_EQ(com::Get(V(search.get()), "BoundPanel").ToObject().get(), f.get());
    f->Unload();
}

TEST(SmallControls, EveryProgIDCreatesItsControl) {
    for (const char* progid : {"PAZCTL1.IntText3D", "PAZCTL2.IntText3D", "TEVInputToolCtl.InputTool",
                               "PAZ_VELD.Chameleon", "TevApCloud.Search", "TevApCloud.CloudView",
                               "ActiveBar3LibraryCtl.ActiveBar3", "TEV_QOLF.PlatFrame"}) {
        com::Ptr<com::Object> o;
        EXPECT_NO_THROW(o = com::CreateObject(progid)) << progid;
        EXPECT_NE(dynamic_cast<ui::Control*>(o.get()), nullptr) << progid;
    }
}
