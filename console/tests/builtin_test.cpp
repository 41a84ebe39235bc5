// The built-in functions: each code reaches its component and member behind
// its rights check, with the look-up options in their order.
#include <gtest/gtest.h>

#include <optional>

#include "console/callfunc.h"
#include "console/tests/fakes.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

namespace console::test {
namespace {

// A right as the rights component receives it: the three numbers are compared with arguments 1, 2
// and 3 of AccessCheck.
struct Right {
    int type, id, mask;
};

// One code and what running it must cause. A null member means that no component may be called at
// all, and an empty option list means that the option dictionary is not looked at.
struct BuiltinCase {
    const char* code;
    // Left empty, the code must run without asking AccessCheck even once.
    std::optional<Right> right;
    const char* component;               // ProgID of the component called
    const char* member;
    // Only a prefix is compared, so arguments the component receives beyond these go unnoticed
    // unless options are given.
    std::vector<Variant> args = {};      // the leading arguments
    std::vector<std::pair<const char*, Variant>> options = {};   // the option dictionary, in order
};

// GoogleTest finds this by its name and parameter type, and a failing case then shows its code
// instead of the raw bytes of the struct.
void PrintTo(const BuiltinCase& c, std::ostream* os) { *os << "code \"" << c.code << "\""; }

const char* kView = "QELJOCGLView.GLView";
// AllCalls sees only the components listed here, so a case that names another component needs its
// ProgID added.
const std::vector<const char*> kComponents = {kView,
                                              "QELSysMaintain.SysFace",
                                              "QELVchExp.ExpView",
                                              "QELGLVchTemplate.VchView",
                                              "QELExImItem.clsExInItem",
                                              "QELWizardExpAndImp.clsForm",
                                              "QELLSBaseData.BaseDataManage"};

// The test compares types as well as values, so a 16-bit Integer has to be written as I(4); the
// largest code passed through it, 3500, fits.
Variant I(int v) { return Variant::Integer(int16_t(v)); }

// Puts a recording fake behind each ProgID that the cases use, and another behind the rights
// component. A test then runs a code and reads from the records who was called, with what.
class Builtins : public ::testing::TestWithParam<BuiltinCase> {
protected:
    void SetUp() override {
        // The store is one object for the whole program, so values and calls from an earlier test
        // would otherwise still be there.
        ServeSharedProperties().Reset();
        // Written straight into the map, past addproperty, so the key must already be in its
        // folded form. The same text is expected later as the first argument of AccessCheck.
        ServeSharedProperties().values["propsstring"] = "UserName=administrator;UserID=16394;";
        for (const char* progid : kComponents) {
            // Registering again for each test gives empty call records and also undoes an
            // Uninstall made by the test before.
            auto fake = Serve(progid);
            // Every fake answers every member, so a call that reaches the wrong component is
            // recorded and fails the comparison, instead of raising 438 in the code under test.
            for (const char* m : {"UnitShowList", "SettTypeShowList", "AccountShowList", "VoucherGroupShowList",
                                  "CurrencyShowList", "ShowLyrBill", "itemlookup", "Sublookup", "SubMesShowList",
                                  "HelpCodeUpdate", "Show", "ViewVchExp", "LoadTemp", "ShowForm", "ShowBaseData"})
                fake->Returns(m, Variant());
            fakes_[progid] = fake;
        }
        security_ = Serve("QELJOSBase.SecurityInfo");
        // The handler reads allowed_ when it is called, so a test can change the answer between
        // two runs without registering anything anew.
        security_->On("AccessCheck", [this](Args&) { return Variant(allowed_); });
    }

    // Every call on the components, as "ProgID.member".
    std::vector<std::pair<std::string, Call>> AllCalls() const {
        // The calls come grouped by ProgID in map order, not in the order they were made. That is
        // enough here, since no case expects more than one.
        std::vector<std::pair<std::string, Call>> r;
        for (const auto& [progid, fake] : fakes_)
            for (const Call& c : fake->Calls()) r.push_back({progid, c});
        return r;
    }

    std::map<std::string, com::Ptr<FakeObject>> fakes_;
    com::Ptr<FakeObject> security_;
    bool allowed_ = true;
};

// A code with a right runs twice, first refused and then allowed; a code without one runs once.
// The records left by the last run are then compared with the case.
TEST_P(Builtins, RunTheirMemberBehindTheRightsCheck) {
    const BuiltinCase& c = GetParam();
    if (c.right) {
        // Refused: the rights component has told the user; nothing runs.
        allowed_ = false;
        CallFunc::RunBuiltinFunc(c.code);
        EXPECT_TRUE(AllCalls().empty());
        // Drops the check made by the refused run, so that the count below covers the allowed run
        // alone.
        security_->Clear();
        allowed_ = true;
    }
    CallFunc::RunBuiltinFunc(c.code);

    auto checks = security_->CallsOf("AccessCheck");
    // An assertion that ends the test, because checks[0] is read next. It also catches a code that
    // asks for its right twice, or asks when it has none.
    ASSERT_EQ(checks.size(), c.right ? 1u : 0u);
    if (c.right) {
        EXPECT_EQ(checks[0].args[1].ToLong(), c.right->type);
        EXPECT_EQ(checks[0].args[2].ToLong(), c.right->id);
        EXPECT_EQ(checks[0].args[3].ToLong(), c.right->mask);
        EXPECT_EQ(checks[0].args[5].ToString(), "QELMain.MDIMain");
        EXPECT_EQ(checks[0].args[0].ToString(), "UserName=administrator;UserID=16394;");
    }

    auto calls = AllCalls();
    // Code "0" comes here: its right is checked, and granted, yet no component is called.
    if (!c.member) {
        EXPECT_TRUE(calls.empty());
        return;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, c.component);
    const Call& call = calls[0].second;
    EXPECT_EQ(call.member, c.member);
    // Guards the indexing in the loop, and allows for more arguments than the case lists.
    ASSERT_GE(call.args.size(), c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i) {
        // The type has its own check, so that 7.0 and an Integer 7 cannot pass for each other.
        EXPECT_EQ(call.args[i].Type(), c.args[i].Type()) << "argument " << i;
        EXPECT_EQ(vb::Compare(call.args[i], c.args[i]), 0) << "argument " << i;
    }
    // With options the call has a fixed shape: the look-up type, two omitted arguments, then the
    // dictionary by reference.
    if (!c.options.empty()) {
        ASSERT_EQ(call.args.size(), 4u);
        EXPECT_TRUE(call.args[1].IsMissing());
        EXPECT_TRUE(call.args[2].IsMissing());
        EXPECT_TRUE(call.byRef[3]);
        auto options = com::QueryInterface<trellis::Dictionary>(call.args[3]);
        ASSERT_TRUE(options);
        // The loop looks up only the expected keys, so the list gathered here is needed to find an
        // extra option or a different order.
        std::vector<std::string> keys;
        for (const auto& [k, v] : c.options) {
            keys.push_back(k);
            EXPECT_EQ(options->Item(k).Type(), v.Type()) << k;
            EXPECT_EQ(vb::Compare(options->Item(k), v), 0) << k;
        }
        EXPECT_EQ(options->Keys(), keys);
    }
}

// For "4#1" the part before "#" becomes the Integer argument 4 and the part after it the Double
// option ItemTypeID 1.0. "13#2" is no look-up and becomes the single number 132.0. Codes 31 and
// 501 look up types 4 and 1 and carry their own number in TypeID. Option order is part of each
// case: GetFormType comes before AdminFace for 5 but after it for 502.
INSTANTIATE_TEST_SUITE_P(
    Codes, Builtins,
    ::testing::Values(
        BuiltinCase{"15", {}, "QELSysMaintain.SysFace", "Show", {0}},
        BuiltinCase{"16", {}, "QELVchExp.ExpView", "ViewVchExp"},
        BuiltinCase{"7", Right{40, 1200, 1}, kView, "UnitShowList", {7.0}},   // before the look-up range
        BuiltinCase{"34", Right{40, 2100, 1}, kView, "SettTypeShowList"},
        BuiltinCase{" 40 ", Right{40, 1600, 1}, kView, "AccountShowList"},
        BuiltinCase{"41", Right{40, 1500, 1}, kView, "VoucherGroupShowList"},
        BuiltinCase{"42", Right{40, 2100, 1}, kView, "CurrencyShowList"},
        BuiltinCase{"43", Right{40, 1700, 1}, "QELGLVchTemplate.VchView", "LoadTemp"},
        BuiltinCase{"1080003", {}, kView, "ShowLyrBill", {"1080003", 1}},
        BuiltinCase{"4#1", Right{40, 1900, 1}, kView, "itemlookup", {I(4)},
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}, {"ItemTypeID", 1.0}}},
        BuiltinCase{"4#2", Right{80, 1300, 32}, kView, "itemlookup", {I(4)},
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}, {"ItemTypeID", 2.0}}},
        BuiltinCase{"1", {}, kView, "itemlookup", {I(1)}, {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}}},
        BuiltinCase{"44", {}, kView, "itemlookup", {I(9)}, {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}}},
        BuiltinCase{"3500", {}, kView, "itemlookup", {I(3500)},
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}}},
        BuiltinCase{"5", {}, kView, "itemlookup", {I(5)},
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"GetFormType", I(1)}, {"AdminFace", I(1)}}},
        BuiltinCase{"1122", {}, kView, "itemlookup", {I(1122)},
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}, {"MergeShow", I(1)}}},
        BuiltinCase{"4#3", {}, kView, "itemlookup", {I(4)},
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}, {"ItemTypeID", 3.0}}},
        BuiltinCase{"3001#2", {}, kView, "itemlookup", {I(3001)},
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}, {"ItemTypeID", 2.0}}},
        BuiltinCase{"502", {}, kView, "Sublookup", {I(502)},
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}, {"GetFormType", I(1)}}},
        BuiltinCase{"503", {}, kView, "Sublookup", {I(503)}, {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}}},
        BuiltinCase{"520", {}, kView, "Sublookup", {I(520)},
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}, {"tvRootName", "商品组织表"}}},
        BuiltinCase{"46", {}, "QELLSBaseData.BaseDataManage", "ShowBaseData", {46.0}},
        BuiltinCase{"49", {}, "QELLSBaseData.BaseDataManage", "ShowBaseData", {49.0}},
        BuiltinCase{"623", {}, "QELLSBaseData.BaseDataManage", "ShowBaseData", {623.0}},
        BuiltinCase{"627", Right{80, 1100, 32}, "QELExImItem.clsExInItem", "Show", {627.0}},
        BuiltinCase{"630", Right{80, 1200, 32}, kView, "HelpCodeUpdate"},
        BuiltinCase{"631", Right{80, 1600, 32}, "QELWizardExpAndImp.clsForm", "ShowForm", {1}},
        BuiltinCase{"27", Right{40, 250, 1}, kView, "SubMesShowList", {27}},
        BuiltinCase{"31", {}, kView, "itemlookup", {I(4)},
                    {{"BeShortNumber", false}, {"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)},
                     {"GetDataType", I(2)}, {"GetFormType", I(1)}, {"TypeID", 31.0}, {"m_NodesSlt", I(1)}}},
        BuiltinCase{"501", {}, kView, "itemlookup", {I(1)},
                    {{"BeShortNumber", false}, {"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)},
                     {"GetDataType", I(2)}, {"GetFormType", I(1)}, {"TypeID", 501.0}, {"m_NodesSlt", I(1)}}},
        BuiltinCase{"13", Right{40, 2100, 1}, kView, "SubMesShowList", {13.0}},   // no case: the rest
        BuiltinCase{"7#1", {}, kView, "itemlookup", {I(7)},   // a look-up type with its item type
                    {{"ShowMode", I(1)}, {"MultiSlt", I(0)}, {"AdminFace", I(1)}, {"ItemTypeID", 1.0}}},
        BuiltinCase{"13#2", Right{40, 2100, 1}, kView, "SubMesShowList", {132.0}},   // "#" removed
        BuiltinCase{"0", Right{40, 2100, 1}, nullptr, nullptr}));

// The fixture takes a parameter, but a TEST_F has none, so GetParam must not be called here.
TEST_F(Builtins, ACodeThatIsNoNumberRaisesAfterTheRightsCheck) {
    EXPECT_EQ(RaisedBy([] { CallFunc::RunBuiltinFunc("abc"); }).number, vb::errTypeMismatch);
    // allowed_ is true by default, so the check passes and the conversion fails after it; the one
    // recorded check proves that order.
    EXPECT_EQ(security_->CallsOf("AccessCheck").size(), 1u);
    EXPECT_TRUE(AllCalls().empty());
}

// Covers a code without a right, 15, and one with a right, 42, whose error must also come through
// once the check has been granted.
TEST_F(Builtins, AMissingComponentRaisesToTheCaller) {
    Uninstall("QELSysMaintain.SysFace");
    const Raised r = RaisedBy([] { CallFunc::RunBuiltinFunc("15"); });
    EXPECT_EQ(r.number, vb::errCantCreateObject);
    Uninstall(kView);
    EXPECT_EQ(RaisedBy([] { CallFunc::RunBuiltinFunc("42"); }).number, vb::errCantCreateObject);
}

}  // namespace
}  // namespace console::test
