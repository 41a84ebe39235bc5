// The find dialog against a demo account set: the item look-up (full or
// short number), the goods list on F8, the OK button and the Enter key.
#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "viewer/dialogs/frmfind.h"
#include "viewer/dialogs/tests/dialogsfixture.h"

namespace viewer::test {
namespace {

class FindDialog : public DialogTest {
protected:
    // Shows a new dialog and runs action on it; returns the dialog after it closed.
    com::Ptr<frmFind> Run(bool longNumber, std::function<void(frmFind&)> action) {
        auto f = com::New<frmFind>();
        f->gbLongNumber = longNumber;
        ui::script::OnModalAs<frmFind>("frmFind", std::move(action));
        f->Show(ui::vbModal);
        return f;
    }
};

TEST_F(FindDialog, LookUpFillsTheShortOrTheFullNumber) {
    for (bool longNumber : {false, true}) {
        auto f = Run(longNumber, [&](frmFind& d) {
            ui::script::OnModal("frmDataList", [](ui::Form& list) {
                EXPECT_EQ(list.Caption(), "商品");
                PickRow(list, "0302901");
            });
            ui::test::Click(*d.cmdItem);
            EXPECT_EQ(d.txtItem->Text(), longNumber ? "0302901" : "LLJ01");
            EXPECT_TRUE(d.cmdOK->Enabled());
            ui::test::Click(*d.cmdOK);
        });
        EXPECT_TRUE(f->OK);
        EXPECT_EQ(f->ItemNumber, longNumber ? "0302901" : "LLJ01");
    }
}

TEST_F(FindDialog, F8OpensTheGoodsListWithTheTypedKeywordAndF7TheLookUp) {
    auto f = Run(true, [&](frmFind& d) {
        ui::test::Type(*d.txtItem, "料理");
        ui::script::OnModal("frmDataList", [](ui::Form& list) {
            EXPECT_EQ(list.Caption(), "商品（关键字：料理）");
            EXPECT_EQ(Find<ui::ListView>(list, "lvwRows").ItemCount(), 1);
            PickRow(list, "0302901");
        });
        ui::SendKeys("{F8}", true);
        EXPECT_EQ(d.txtItem->Text(), "0302901");
        // After F8 the button is the item look-up again; a cancelled look-up keeps the text.
        ui::script::OnModal("frmDataList", [](ui::Form& list) {
            EXPECT_EQ(list.Caption(), "商品");
            ui::test::Click(Find<ui::CommandButton>(list, "cmdCancel"));
        });
        ui::test::Click(*d.cmdItem);
        EXPECT_EQ(d.txtItem->Text(), "0302901");
        ui::script::OnModal("frmDataList", [](ui::Form& list) {
            EXPECT_EQ(list.Caption(), "商品");
            PickRow(list, "0302902");
        });
        d.txtItem->SetFocus();
        ui::SendKeys("{F7}", true);
        EXPECT_EQ(d.txtItem->Text(), "0302902");
        ui::test::Click(*d.cmdCancel);
    });
    EXPECT_FALSE(f->OK);
}

TEST_F(FindDialog, OKNeedsACodeAndEnterMovesOn) {
    auto f = Run(false, [&](frmFind& d) {
        EXPECT_EQ(d.Caption(), "查找");
        EXPECT_EQ(d.Label4->Caption(), "物料代码:");
        EXPECT_FALSE(d.cmdOK->Enabled());
        ui::test::Type(*d.txtItem, "   ");
        EXPECT_FALSE(d.cmdOK->Enabled());
        // Without a code Enter moves on; the default button takes it once there is one.
        ui::SendKeys("{ENTER}", true);
        ui::test::Process();
        EXPECT_TRUE(d.IsLoaded());
        EXPECT_NE(d.ActiveControl(), d.txtItem.get());
        d.txtItem->Text("");
        ui::test::Type(*d.txtItem, "0101001 ");
        EXPECT_TRUE(d.cmdOK->Enabled());
        ui::test::Screenshot(d, "frmFind");
        ui::SendKeys("{ENTER}", true);
    });
    EXPECT_TRUE(f->OK);
    EXPECT_EQ(f->ItemNumber, "0101001");
}

TEST_F(FindDialog, AFailingLookUpIsShownAndTheDialogStays) {
    outside::test::NoContext();
    auto f = Run(false, [&](frmFind& d) {
        ui::script::OnMsgBox("尚未登录账套", ui::vbOK);
        ui::test::Click(*d.cmdItem);
        EXPECT_TRUE(d.IsLoaded());
        EXPECT_EQ(d.txtItem->Text(), "");
        ui::test::Click(*d.cmdCancel);
    });
    EXPECT_EQ(Prompts().size(), 1u);
    EXPECT_FALSE(f->OK);
}

}  // namespace
}  // namespace viewer::test
