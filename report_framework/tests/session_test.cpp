// The readers through which a report component reaches the console's
// environment dictionary and the login property string.
#include <gtest/gtest.h>

#include "platform/com/tests/raised.h"
#include "platform/trellis/vector.h"
#include "report_framework/session.h"
#include "report_framework/tests/fixtures.h"

namespace {

using com::Variant;
using rfwtest::PublishedEnvironment;
using rfwtest::SharedProps;

// Checks the two sources a report component reads its session from. The environment readers use a
// dictionary that is published only while a PublishedEnvironment object lives, so its scope
// decides between values and errors. Login properties are read either by searching the shared
// property string directly or from the collection that ParseProps filled last. That collection
// outlasts a single test, so a test that reads it parses a text of its own first.
TEST(EnvironmentReaders, DefaultsWhileTheConsoleHasNotWrittenTheKeys) {
    PublishedEnvironment env;
    EXPECT_EQ(rpt::AppType(), 2);
    EXPECT_FALSE(rpt::ISBranch());
    EXPECT_EQ(rpt::BranchNum(), "");
    EXPECT_EQ(rpt::BranchID(), "");
    EXPECT_TRUE(rpt::GetShareValue("Nothing here").IsEmpty());
    EXPECT_EQ(rpt::GetShareValue("Nothing here", 7).ToLong(), 7);
}

TEST(EnvironmentReaders, ValuesAreConvertedToTheirTypes) {
    PublishedEnvironment env;
    env->Set("apptype", "4");          // keys ignore case; text converts
    env->Set("ISBranch", 1);
    env->Set("BranchNum", 3);
    env->Set("BranchID", "1023");
    EXPECT_EQ(rpt::AppType(), 4);
    EXPECT_TRUE(rpt::ISBranch());
    EXPECT_EQ(rpt::BranchNum(), "3");
    EXPECT_EQ(rpt::BranchID(), "1023");
    // A present key gives its item even when a default is offered.
    EXPECT_EQ(rpt::GetShareValue("BRANCHNUM", "x").ToLong(), 3);
}

TEST(EnvironmentReaders, NoPublishedDictionaryIsTheObjectError) {
    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // hold different types and auto could not be deduced.
    for (auto reader : {+[] { rpt::AppType(); }, +[] { rpt::ISBranch(); }, +[] { rpt::BranchNum(); },
                        +[] { rpt::BranchID(); }, +[] { rpt::GetShareValue("AppType", 1); }})
        EXPECT_EQ(ErrorOf(reader), vb::errObjectVariableNotSet);
}

TEST(EnvironmentReaders, SetShareValueWritesTheConsolesDictionary) {
    {
        PublishedEnvironment env;
        rpt::SetShareValue("NeedAuthrize", true);
        env->Set("BranchNum", "05");
        rpt::SetShareValue("BRANCHNUM", "07");   // an existing key keeps its first spelling
        auto list = trellis::Vector::New();
        rpt::SetShareValue("List", Variant(list));   // an object stays the same object
        EXPECT_TRUE(env->Item("NeedAuthrize").ToBool());
        EXPECT_EQ(rpt::BranchNum(), "07");
        // Writing through "BRANCHNUM" replaced the value in place, from "05" to "07", and added no
        // second entry.
        EXPECT_EQ(env->Key(2), "BranchNum");
        EXPECT_EQ(env->Item("List").RawObject().get(), list.get());
        EXPECT_TRUE(rpt::GetShareValue("NeedAuthrize").ToBool());
    }
    // The block above has ended and taken the published dictionary with it, so writing now fails
    // just as reading does.
    EXPECT_EQ(ErrorOf([] { rpt::SetShareValue("NeedAuthrize", true); }), vb::errObjectVariableNotSet);
}

TEST(EnvironmentReaders, EditionMask) {
    PublishedEnvironment env;
    struct Case { int appType, mask; bool admits; };
    // The mask is a set of bits, one for each AppType value. Mask 6 is 2 + 4, so it admits 2 and 4
    // but not 1; mask 3 is 1 + 2, so it refuses 4.
    for (const Case& c : {Case{1, 7, true}, Case{2, 7, true}, Case{4, 7, true}, Case{1, 6, false},
                          Case{2, 6, true}, Case{4, 6, true}, Case{4, 3, false}}) {
        env->Set("AppType", c.appType);
        EXPECT_EQ(rpt::EditionAdmits(c.mask), c.admits) << c.appType << " " << c.mask;
    }
}

class PropsStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Served anew before each test, because one test below registers a failing class under the
        // property manager's name. The values are shared too and have to be emptied.
        SharedProps::Serve();
        SharedProps::Values().clear();
    }
};

TEST_F(PropsStringTest, ReadFromTheSharedPropertiesOfTheProcess) {
    SharedProps::Values()["PropsString"] = "{Provider=SQLite;Data Source=a.db};UserName=Li;UserID=5;";
    EXPECT_EQ(rpt::PropsString(), "{Provider=SQLite;Data Source=a.db};UserName=Li;UserID=5;");
    auto dict = trellis::Dictionary::New();
    SharedProps::Values()["QELLogin"] = Variant(dict);
    // An object stored as a property comes back as the same object, not as a copy of it.
    EXPECT_TRUE(vb::Same(rpt::GetShareProperty("QELLogin"), Variant(dict)));
    SharedProps::Values().clear();
    // A missing property string reads as empty text and raises nothing.
    EXPECT_EQ(rpt::PropsString(), "");
}

TEST_F(PropsStringTest, SingleKeysStraightFromThePropertyString) {
    SharedProps::Values()["PropsString"] = "{Provider=SQLite;Data Source=a.db};UserName=Li;UserID=5";
    // The string has no closing ";" here; the last value then runs to the end of the text.
    EXPECT_EQ(rpt::GetPropsStringValue("userid"), "5");
    EXPECT_EQ(rpt::GetPropsStringValue("ID"), "5");        // the first "ID=" ends "UserID="
    // This reader knows nothing of braces: it takes what stands between "Data Source=" and the
    // next ";", and so the closing brace stays on the value.
    EXPECT_EQ(rpt::GetPropsStringValue("Data Source"), "a.db}");
    EXPECT_EQ(rpt::GetPropsStringValue("SubID"), "");
    // The language is answered without the string having such a key, and further down even while
    // the property manager cannot be created.
    for (const char* key : {"LANGUAGE", "language", "Language"}) EXPECT_EQ(rpt::GetPropsStringValue(key), "chs");
    // Errors give an empty text: here the property manager cannot be created.
    com::RegisterClass("QELPropsMgr.ShareProps", [] () -> com::Ptr<com::Object> { vb::Raise(429); });
    EXPECT_EQ(rpt::GetPropsStringValue("UserID"), "");
    EXPECT_EQ(rpt::GetPropsStringValue("language"), "chs");
    // PropsString itself lets the error through; only the single-key reader turns it into empty
    // text.
    EXPECT_EQ(ErrorOf([] { rpt::PropsString(); }), 429);
}

TEST_F(PropsStringTest, FormsKeepTheirBuiltInCaptions) {
    // The session's language is Chinese, the forms' own: the resource loader is never asked.
    SharedProps::Values()["PropsString"] = "{x};UserID=5;Language=en;";
    // Counts how often a loader is created. Being static, it needs no capture and remains valid
    // for as long as the class stays registered.
    static int loaders = 0;
    com::RegisterClass("QELFrmRes.FrmResLoader", [] {
        ++loaders;
        return com::Ptr<com::Object>(trellis::Dictionary::New());
    });
    Variant options = Variant::Nothing();
    rpt::LoadFormRes(Variant(trellis::Dictionary::New()), options, "M8INDUSTRY");
    EXPECT_EQ(loaders, 0);
    EXPECT_TRUE(options.IsNothing());
}

TEST(PropertyParser, SplitFirst) {
    // SplitFirst returns the part before the separator and leaves the part after it in rest, so
    // "a=b;c" cut at "=" gives "a" and leaves "b;c". Without a separator the whole text is
    // returned and rest becomes empty. The separator itself is found in either case, as "and" in
    // "xANDy".
    struct Case { std::string rest, sep, first, after; };
    for (const Case& c : {Case{"a=b;c", "=", "a", "b;c"}, Case{"abc", ";", "abc", ""}, Case{"", ";", "", ""},
                          Case{"xANDy", "and", "x", "y"}, Case{"=b", "=", "", "b"}}) {
        std::string rest = c.rest;
        EXPECT_EQ(rpt::SplitFirst(rest, c.sep), c.first) << c.rest;
        EXPECT_EQ(rest, c.after) << c.rest;
    }
}

TEST(PropertyParser, BracedValuesAndAMissingLastSeparator) {
    // Blanks around keys and values are dropped, and the braces keep the ";" and "=" inside them
    // from splitting the value. The braces themselves are not part of the result.
    ASSERT_TRUE(rpt::ParseProps(" ConnectString = {Provider=SQLite;Data Source=x.db} ; UserName=Li;userid=12"));
    EXPECT_EQ(rpt::GetPropValue("ConnectString"), "Provider=SQLite;Data Source=x.db");
    EXPECT_EQ(rpt::GetPropValue("username"), "Li");
    EXPECT_EQ(rpt::GetPropValue("UserID"), "12");
    EXPECT_EQ(rpt::GetUserID(), 12);
}

TEST(PropertyParser, StopsAtTheFirstItemWithoutAKey) {
    // The item "=2" has an empty key and ends the parse: A, read before it, is kept, while B
    // behind it is never stored.
    rpt::ParseProps("A=1;=2;B=3;");
    EXPECT_EQ(rpt::GetPropValue("A"), "1");
    EXPECT_EQ(ErrorOf([] { rpt::GetPropValue("B"); }), vb::errInvalidProcedureCall);
}

TEST(PropertyParser, EachParseReplacesTheCollection) {
    rpt::ParseProps("A=1;");
    rpt::ParseProps("B=2;");
    EXPECT_EQ(ErrorOf([] { rpt::GetPropValue("A"); }), vb::errInvalidProcedureCall);
    EXPECT_EQ(rpt::GetPropValue("b"), "2");
}

TEST(PropertyParser, Failures) {
    // The two keys differ only in case and therefore collide; 457 is the Visual Basic error for a
    // key that is already in a collection.
    EXPECT_EQ(ErrorOf([] { rpt::ParseProps("UserID=1;userid=2;"); }), 457);
    // One more than 32767, the largest 16-bit Integer, so the user id overflows instead of
    // wrapping round.
    rpt::ParseProps("UserID=32768;");
    EXPECT_EQ(ErrorOf([] { rpt::GetUserID(); }), vb::errOverflow);
    rpt::ParseProps("UserID=abc;");
    EXPECT_EQ(ErrorOf([] { rpt::GetUserID(); }), vb::errTypeMismatch);
    // A missing UserID raises the error of the failed lookup; it does not read as 0.
    rpt::ParseProps("UserName=Li;");
    EXPECT_EQ(ErrorOf([] { rpt::GetUserID(); }), vb::errInvalidProcedureCall);
}

}  // namespace
