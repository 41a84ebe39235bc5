// The customer-BOM filter against the demo account set's configured goods,
// bills of materials and batch trace rows.
#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "viewer/dialogs/frmfilterwithbom.h"
#include "viewer/dialogs/tests/dialogsfixture.h"

namespace viewer::test {
namespace {

class BomFilter : public DialogTest {
protected:
    // The preset runs before the dialog is shown, as a caller would fill the members; the action
    // runs while it is open. The dialog is returned so that its results can be read after it has
    // closed.
    com::Ptr<frmFilterWithBOM> Run(std::function<void(frmFilterWithBOM&)> action,
                                   std::function<void(frmFilterWithBOM&)> preset = {}) {
        auto f = com::New<frmFilterWithBOM>();
        if (preset) preset(*f);
        ui::script::OnModalAs<frmFilterWithBOM>("frmFilterWithBOM", std::move(action));
        f->Show(ui::vbModal);
        return f;
    }
    // Puts the focus on a button, so that texts set by code are not checked on leaving.
    static void Away(frmFilterWithBOM& d) {
        d.cmdCancel->SetFocus();
        ui::test::Process();
    }
    // Presses OK as the default button does, without moving the focus.
    static void Confirm(frmFilterWithBOM& d) { d.cmdOK->Value(true); }
    // Reads VectBatch as plain strings; the dialog has to be finished first, since the batches are
    // the result of confirming.
    static std::vector<std::string> Batches(frmFilterWithBOM& d) {
        std::vector<std::string> r;
        for (const auto& b : d.VectBatch->items()) r.push_back(b.ToString());
        return r;
    }
};

// LLJ01 is a short number, and the dialog must resolve it to item 2901. The OK button needs both
// texts, so it is still disabled after the first one.
TEST_F(BomFilter, ShortNumberAndCustomerBOMGiveTheItemsBatches) {
    auto f = Run([&](frmFilterWithBOM& d) {
        EXPECT_EQ(d.Caption(), "按客户BOM过滤");
        EXPECT_FALSE(d.cmdOK->Enabled());
        ui::test::Type(*d.txtItem, "LLJ01");
        EXPECT_FALSE(d.cmdOK->Enabled());
        ui::test::Type(*d.txtBOM, "KHBOM-001");   // leaving txtItem checks the item
        EXPECT_TRUE(d.ISPZL);
        EXPECT_EQ(d.ItemID, 2901);
        EXPECT_TRUE(d.cmdOK->Enabled());
        ui::test::Screenshot(d, "frmFilterWithBOM");
        // The focus is still in the BOM box here, so its check on leaving has not run; confirming
        // has to check the BOM itself.
        Confirm(d);
    });
    EXPECT_TRUE(f->OK);
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_EQ(f->ItemID, 2901);
    EXPECT_EQ(Batches(*f), (std::vector<std::string>{"PH20240301", "PH20240315"}));
    // A clean pass shows no message at all.
    EXPECT_TRUE(Prompts().empty());
}

// The two texts entered, and the single message that confirming them must give.
struct RefusedCase {
    std::string item, bom, message;
};

TEST_F(BomFilter, ConfirmRefusesWhatTheAccountSetDoesNotHold) {
    // Each case is wrong in one respect only, so the message expected does not depend on the order
    // in which the dialog checks its boxes.
    for (const RefusedCase& c : {
             RefusedCase{"LLJ01", "", "请输入客户BOM号"},
             RefusedCase{"LLJ01", "KHBOM-999", "当前BOM不存在，请重新选择！"},
             RefusedCase{"LLJ01", "BZBOM-001", "当前BOM不是客户BOM，请重新选择！"},
             RefusedCase{"", "KHBOM-001", "请输入物料代码"},
             RefusedCase{"0101001", "KHBOM-001", "当前物料不是配置类物料"},   // a goods of another class
             // Pasted apostrophes stay part of the text.
             RefusedCase{"LLJ01", "KHBOM-001' OR '1'='1", "当前BOM不存在，请重新选择！"},
             RefusedCase{"x' OR FErpClsID=7 OR 'a'='b", "KHBOM-001", "当前物料不是配置类物料"},
         }) {
        // Every case gets its own script, so that Prompts() below holds this case's message and
        // none from the cases before.
        ui::test::Script each;
        auto f = Run([&](frmFilterWithBOM& d) {
            Away(d);
            d.txtItem->Text(c.item);
            d.txtBOM->Text(c.bom);
            ui::script::OnMsgBox(c.message, ui::vbOK);
            Confirm(d);
            EXPECT_TRUE(d.IsLoaded()) << c.message;
            // A refusal leaves the dialog open. Without the cancel here the modal Show would not
            // return.
            d.cmdCancel->Value(true);
        });
        EXPECT_EQ(Prompts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(f->OK);
    }
}

// The item and the BOM are each accepted, but no batch row links them. Unlike the refusals above,
// this closes the dialog: no cancel is needed, and OK stays False.
TEST_F(BomFilter, NoBatchRecordsEndTheDialogWithoutOK) {
    auto f = Run([&](frmFilterWithBOM& d) {
        Away(d);
        d.txtItem->Text("0302901");
        d.txtBOM->Text("KHBOM-002");
        ui::script::OnMsgBox("当前物料在客户BOM批次对应表中不存在相关记录", ui::vbOK);
        Confirm(d);
    });
    EXPECT_FALSE(f->OK);
    EXPECT_FALSE(f->IsLoaded());
    // The vector exists even though nothing was found, so a caller can count it without testing
    // for null first.
    EXPECT_EQ(f->VectBatch->Count(), 0);
}

TEST_F(BomFilter, LeavingABoxChecksItAndMovesTheFocusToItsLookUp) {
    Run([&](frmFilterWithBOM& d) {
        ui::test::Type(*d.txtItem, "0101001");
        ui::script::OnMsgBox("当前物料不是配置类物料", ui::vbOK);
        // Moving the focus away is what starts the check. The events are then processed, so that
        // the message and the dialog's own move of the focus have happened before the expectations
        // run.
        d.txtBOM->SetFocus();
        ui::test::Process();
        EXPECT_FALSE(d.ISPZL);
        // After a refusal the focus goes to the look-up button beside the box, not to the box the
        // user was heading for.
        EXPECT_EQ(d.ActiveControl(), d.cmdItem.get());
        // Emptying the item leaves the BOM as the only text to be refused in the second half.
        d.txtItem->Text("");
        ui::test::Type(*d.txtBOM, "BZBOM-001");
        ui::script::OnMsgBox("当前BOM不是客户BOM，请重新选择！", ui::vbOK);
        d.txtItem->SetFocus();
        ui::test::Process();
        EXPECT_EQ(d.ActiveControl(), d.cmdBOM.get());
        d.cmdCancel->Value(true);
    });
}

TEST_F(BomFilter, BOMLookUpWaitsForAConfiguredItem) {
    // Only the number is preset, without ItemID or ISPZL. The text is shown, but the item counts
    // as unconfirmed until the look-up has run.
    auto f = Run(
        [&](frmFilterWithBOM& d) {
            EXPECT_EQ(d.txtItem->Text(), "0302901");
            EXPECT_FALSE(d.cmdOK->Enabled());   // a preset item still needs a BOM
            // Not confirmed yet: the BOM button does nothing (no list is shown).
            d.cmdBOM->Value(true);
            EXPECT_EQ(d.txtBOM->Text(), "");
            // The item look-up offers configured goods only and confirms the item.
            ui::script::OnModal("frmDataList", [](ui::Form& list) {
                // The demo set holds two configured goods, 0302901 and 0302902; other goods such
                // as 0101001 must not be listed.
                EXPECT_EQ(Find<ui::ListView>(list, "lvwRows").ItemCount(), 2);
                PickRow(list, "0302902");
            });
            ui::test::Click(*d.cmdItem);
            EXPECT_EQ(d.txtItem->Text(), "0302902");
            EXPECT_EQ(d.ItemNumber, "0302902");
            EXPECT_EQ(d.ItemID, 2902);
            EXPECT_TRUE(d.ISPZL);
            ui::script::OnModal("frmDataList", [](ui::Form& list) {
                // The list is limited to the BOMs of the confirmed item: one for 0302902, against
                // three for 0302901 in the next test.
                EXPECT_EQ(Find<ui::ListView>(list, "lvwRows").ItemCount(), 1);
                PickRow(list, "KHBOM-101");
            });
            ui::test::Click(*d.cmdBOM);
            EXPECT_EQ(d.txtBOM->Text(), "KHBOM-101");
            EXPECT_TRUE(d.cmdOK->Enabled());
            // Both boxes are filled and OK is enabled, yet cancelling must still report False.
            d.cmdCancel->Value(true);
        },
        [](frmFilterWithBOM& d) { d.ItemNumber = "0302901"; });
    EXPECT_FALSE(f->OK);
}

// With the number, the ID and ISPZL all preset the item counts as confirmed, so the BOM look-up
// opens at once, without a visit to the item box.
TEST_F(BomFilter, PresetItemGivesTheBOMListAndBatchesAsAVector) {
    auto f = Run(
        [&](frmFilterWithBOM& d) {
            ui::script::OnModal("frmDataList", [](ui::Form& list) {
                EXPECT_EQ(Find<ui::ListView>(list, "lvwRows").ItemCount(), 3);
                PickRow(list, "KHBOM-001");
            });
            ui::test::Click(*d.cmdBOM);
            EXPECT_EQ(d.txtBOM->Text(), "KHBOM-001");
            Confirm(d);
        },
        [](frmFilterWithBOM& d) {
            d.ItemNumber = "0302901";
            d.ItemID = 2901;
            d.ISPZL = true;
        });
    EXPECT_TRUE(f->OK);
    EXPECT_EQ(Batches(*f), (std::vector<std::string>{"PH20240301", "PH20240315"}));
}

TEST_F(BomFilter, ApostrophesAndQuotesCannotBeTypedAndEnterMovesOn) {
    Run([&](frmFilterWithBOM& d) {
        // Only the apostrophe and the double quote are dropped while typing; the hyphen and the
        // letters around them stay, giving KHBOM-1.
        ui::test::Type(*d.txtBOM, "KH'BOM\"-1");
        EXPECT_EQ(d.txtBOM->Text(), "KHBOM-1");
        d.txtBOM->Text("");
        // Typing an empty text puts the focus in the item box and leaves it empty. OK is then not
        // available, so Enter moves to another control instead of confirming.
        ui::test::Type(*d.txtItem, "");
        ui::SendKeys("{ENTER}", true);
        ui::test::Process();
        EXPECT_TRUE(d.IsLoaded());
        EXPECT_NE(d.ActiveControl(), d.txtItem.get());
        d.cmdCancel->Value(true);
    });
}

TEST_F(BomFilter, AFailingLookUpIsShownAndTheDialogStays) {
    // SetUp has logged in, so the context is removed again before the dialog opens. The look-up
    // then fails, and its error must appear as a message rather than end the dialog.
    outside::test::NoContext();
    auto f = Run([&](frmFilterWithBOM& d) {
        ui::script::OnMsgBox("尚未登录账套", ui::vbOK);
        ui::test::Click(*d.cmdItem);
        EXPECT_TRUE(d.IsLoaded());
        d.cmdCancel->Value(true);
    });
    EXPECT_EQ(Prompts().size(), 1u);
    EXPECT_FALSE(f->OK);
}

}  // namespace
}  // namespace viewer::test
