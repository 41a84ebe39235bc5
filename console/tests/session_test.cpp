// The login session: reading keys of a property string, publishing the
// login values as shared properties, and the logins themselves, against
// recording stand-ins of the login component and the property manager.
#include <gtest/gtest.h>

#include "console/mmts.h"
#include "console/publics.h"
#include "console/tests/fakes.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/helpers.h"
#include "platform/win/process.h"

namespace console::test {
namespace {

struct PropCase {
    const char* props;
    const char* key;
    const char* separator;
    const char* expected;
};

void PrintTo(const PropCase& c, std::ostream* os) { *os << c.props << " / " << c.key; }

class GetPropValueTest : public ::testing::TestWithParam<PropCase> {};

TEST_P(GetPropValueTest, ReadsTheValueAfterTheFirstMatch) {
    const PropCase& c = GetParam();
    EXPECT_EQ(MMTS::GetPropValue(c.props, c.key, c.separator), c.expected) << c.props << " / " << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetPropValueTest,
    ::testing::Values(
        PropCase{"UserName=Li;UserID=5;", "userid", ";", "5"},
        // "ID=" first occurs at the end of "UserID=".
        PropCase{"UserName=Li;UserID=5;", "ID", ";", "5"},
        PropCase{"UserName=Li;UserID=5", "UserID", ";", "5"},                 // no final separator
        PropCase{"USERNAME=Li;", "UserName", ";", "Li"},
        // A key inside the braced connection text: the value runs to the next ";".
        PropCase{"ConnectString={Provider=SQLite;Data Source=/d/demo.db};UserName=Li;", "Provider", ";", "SQLite"},
        PropCase{"ConnectString={Provider=SQLite;Data Source=/d/demo.db};UserName=Li;", "Data Source", ";",
                 "/d/demo.db}"},
        PropCase{"UserName=李四;SubID=super;", "SubID", ";", "super"},
        PropCase{"UserName=Li;", "UUID", ";", ""},
        PropCase{"", "UserName", ";", ""},
        PropCase{"a=1|b=2", "b", "|", "2"},
        PropCase{"UserName=;UserID=5;", "UserName", ";", ""}));

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_.Reset();
        MMTS::ResetSession();
        Publics::SetCommand("");
    }
    void TearDown() override { Publics::SetCommand(""); }
    SharedStore& store_ = ServeSharedProperties();
};

const std::vector<std::string> kDictOrder = {"UserName", "PropsString", "LogStatus", "AcctName", "QELLogin", "AcctType",
                                             "Setuptype", "AcctID", "SubID", "AcctClosed", "UUID"};

TEST_F(SessionTest, PublishPropsDictWritesElevenNamesInOrderWithTheirDefaults) {
    auto dict = trellis::Dictionary::New();
    dict->Set("UserName", "administrator");
    dict->Set("PropsString", "UserName=administrator;SubID=super;");
    MMTS::PublishPropsDict(dict);

    EXPECT_EQ(store_.added, kDictOrder);
    EXPECT_EQ(store_.Get("LogStatus").ToLong(), 0);
    EXPECT_EQ(store_.Get("AcctID").Type(), vb::vbString);   // a missing id is published as text
    EXPECT_EQ(store_.Get("AcctID").ToString(), "-1");
    EXPECT_EQ(store_.Get("AcctClosed").ToLong(), 0);
    EXPECT_EQ(store_.Get("AcctName").ToString(), "");
    EXPECT_EQ(store_.Get("QELLogin").RawObject().get(), MMTS::GetLoginHelper().get());
    EXPECT_EQ(store_.Get("QELLogin").RawObject()->TypeName(), "ZQLoginHelper");

    // Every call names this process, passed by reference.
    for (const Call& c : store_.fake->CallsOf("addproperty")) {
        EXPECT_EQ(c.args[0].ToLong(), int32_t(win::GetCurrentProcessId()));
        EXPECT_TRUE(c.byRef[0]);
    }
}

TEST_F(SessionTest, PublishPropsTakesTheTextValuesFromThePropertyString) {
    const std::string props =
        "ConnectString={Provider=SQLite;Data Source=/d/a.db};UserName=李四;UserID=16395;DBMS Name=SQLite;"
        "AcctType=1;SetupType=0;SubID=super;UUID=ABC-1;ProductID=R7R008R001;";
    MMTS::PublishProps(props, 3, 1, "演示账套", 1);

    EXPECT_EQ(store_.added, kDictOrder);
    EXPECT_EQ(store_.Get("PropsString").ToString(), props);
    EXPECT_EQ(store_.Get("UserName").ToString(), "李四");
    EXPECT_EQ(store_.Get("AcctType").ToString(), "1");
    EXPECT_EQ(store_.Get("Setuptype").ToString(), "0");
    EXPECT_EQ(store_.Get("SubID").ToString(), "super");
    EXPECT_EQ(store_.Get("UUID").ToString(), "ABC-1");
    EXPECT_EQ(store_.Get("AcctID").ToString(), "3");
    EXPECT_EQ(store_.Get("AcctName").ToString(), "演示账套");
    EXPECT_EQ(store_.Get("LogStatus").ToLong(), 1);
    EXPECT_EQ(MMTS::PropsString(), props);
    EXPECT_EQ(MMTS::UserName(), "李四");
    EXPECT_EQ(MMTS::AcctID(), "3");
    EXPECT_EQ(MMTS::AcctClosed(), "1");
    EXPECT_FALSE(MMTS::IsLogStatus2());
    store_.values["logstatus"] = 2;
    EXPECT_TRUE(MMTS::IsLogStatus2());
}

TEST_F(SessionTest, PublishPropsDictGoesOnPastAFailingStep) {
    store_.failOn = "AcctName";
    auto dict = trellis::Dictionary::New();
    dict->Set("AcctID", 7);
    MMTS::PublishPropsDict(dict);
    std::vector<std::string> expected = kDictOrder;
    expected.erase(expected.begin() + 3);   // AcctName
    EXPECT_EQ(store_.added, expected);
    EXPECT_EQ(store_.Get("AcctID").ToString(), "7");
}

com::Ptr<FakeObject> LoginObject(int32_t acctID, bool withStationFacts) {
    auto login = com::New<FakeObject>("clsLogin");
    login->Returns("UserName", "administrator")
        .Returns("PropsString", "UserName=administrator;UserID=16394;SubID=super;")
        .Returns("LogStatus", 1)
        .Returns("AcctName", "演示账套")
        .Returns("AcctType", "1")
        .Returns("SetupType", "0")
        .Returns("AcctID", acctID);
    if (withStationFacts) login->Returns("UUID", "U-1").Returns("IP", "10.0.0.2").Returns("MachineName", "POS1");
    return login;
}

TEST_F(SessionTest, PublishLoginWritesInOrderAndSkipsWhatTheLoginDoesNotTell) {
    MMTS::PublishLogin(Variant(LoginObject(12, false)));
    const std::vector<std::string> expected = {"UserName", "PropsString", "LogStatus", "AcctName",
                                               "QELLogin", "AcctType",    "Setuptype", "AcctID"};
    EXPECT_EQ(store_.added, expected);
    EXPECT_EQ(MMTS::SessionAcctID(), 12);

    store_.Reset();
    MMTS::PublishLogin(Variant(LoginObject(13, true)));
    EXPECT_EQ(store_.added.size(), 11u);
    EXPECT_EQ(store_.added.back(), "MachineName");
    EXPECT_EQ(store_.Get("IP").ToString(), "10.0.0.2");
    EXPECT_EQ(MMTS::SessionAcctID(), 13);
}

// The login component and the context holder as the login uses them.
struct LoginRig {
    com::Ptr<FakeObject> login = Serve("QELLogin.clsLogin");
    com::Ptr<FakeObject> holder = Serve("QELAppContext.Holder");
    Variant straightResult = true;
    Variant dialogResult = -1;
    LoginRig() {
        auto facts = LoginObject(5, true);
        for (const char* name : {"UserName", "PropsString", "LogStatus", "AcctName", "AcctType", "SetupType", "AcctID",
                                 "UUID", "IP", "MachineName"})
            login->On(name, [facts, name](Args&) { return com::Get(Variant(facts), name); });
        login->On("LoginStraight", [this](Args&) { return straightResult; });
        login->On("Login", [this](Args&) { return dialogResult; });
        holder->OnId(3, [](Args&) { return Variant(); });
    }
};

Variant ZqescValue(const char* name) {
    return trellis::RegReadValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC", name);
}

TEST_F(SessionTest, StraightLoginOnceThenTheDialog) {
    LoginRig rig;
    Publics::SetCommand("  7 ");
    ASSERT_TRUE(MMTS::Login(true, false));
    auto straight = rig.login->CallsOf("LoginStraight");
    ASSERT_EQ(straight.size(), 1u);
    EXPECT_EQ(straight[0].args[0].ToString(), "super");
    EXPECT_EQ(straight[0].args[1].ToString(), "主控台");
    EXPECT_EQ(straight[0].args[2].ToLong(), 7);
    EXPECT_TRUE(straight[0].byRef[2]);
    EXPECT_EQ(ZqescValue("STRCMD").ToString(), "7");
    EXPECT_TRUE(MMTS::StraightLoginDone());
    EXPECT_EQ(store_.Get("UserName").ToString(), "administrator");
    // The context holder hears of the login before it starts.
    ASSERT_FALSE(rig.holder->Calls().empty());
    EXPECT_EQ(rig.holder->Calls()[0].member, "#3");

    // The next login, forced, goes through the dialog.
    rig.login->Clear();
    ASSERT_TRUE(MMTS::Login(true, true));
    EXPECT_TRUE(rig.login->CallsOf("LoginStraight").empty());
    auto dialog = rig.login->CallsOf("Login");
    ASSERT_EQ(dialog.size(), 1u);
    EXPECT_TRUE(dialog[0].args[2].ToBool());
    EXPECT_TRUE(dialog[0].byRef[2]);
    EXPECT_EQ(rig.holder->Calls().size(), 2u);
}

TEST_F(SessionTest, RefusedLoginsPublishNothing) {
    LoginRig rig;
    rig.dialogResult = 0;
    EXPECT_FALSE(MMTS::Login(true, false));
    EXPECT_TRUE(store_.added.empty());

    Publics::SetCommand("3");
    rig.straightResult = false;
    EXPECT_FALSE(MMTS::Login(true, false));
    EXPECT_TRUE(MMTS::StraightLoginDone());
    EXPECT_TRUE(store_.added.empty());
}

TEST_F(SessionTest, ACommandLineThatIsNoNumberRaisesAfterStoringIt) {
    LoginRig rig;
    Publics::SetCommand("abc");
    EXPECT_EQ(RaisedBy([] { MMTS::Login(true, false); }).number, vb::errTypeMismatch);
    EXPECT_EQ(ZqescValue("STRCMD").ToString(), "abc");
    EXPECT_FALSE(MMTS::StraightLoginDone());
    EXPECT_TRUE(rig.login->CallsOf("LoginStraight").empty());
}

TEST_F(SessionTest, LogOutAndAMissingLoginComponent) {
    LoginRig rig;
    EXPECT_FALSE(MMTS::Login(false, true));
    EXPECT_TRUE(rig.login->Calls().empty());
    EXPECT_TRUE(rig.holder->Calls().empty());

    Uninstall("QELLogin.clsLogin");
    const Raised r = RaisedBy([] { MMTS::Login(true, false); });
    EXPECT_EQ(r.number, vb::errCantCreateObject);
    EXPECT_TRUE(r.description.ends_with(" - QELLogin.clsLogin")) << r.description;
    EXPECT_TRUE(store_.added.empty());
}

TEST_F(SessionTest, GetSharePropertyGivesObjectsAsThemselves) {
    auto obj = com::New<FakeObject>("Thing");
    store_.values["zqmainapp"] = Variant(obj);
    EXPECT_EQ(MMTS::GetShareProperty("ZQMainApp").RawObject().get(), obj.get());
    EXPECT_TRUE(MMTS::GetShareProperty("Nothing here").IsEmpty());
    EXPECT_EQ(MMTS::AcctName(), "");
}

}  // namespace
}  // namespace console::test
