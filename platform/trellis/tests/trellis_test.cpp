// Trellis.Dictionary, Trellis.Vector and the small helpers, through the C++
// API and late-bound through their ProgIDs.
#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/helpers.h"
#include "platform/trellis/vector.h"
#include "platform/vb/error.h"
#include "platform/win/registry.h"

using com::Args;
using com::Variant;
using trellis::Dictionary;

namespace {

std::vector<std::string> KeysOf(const Variant& d) {
    std::vector<std::string> r;
    const int n = com::Get(d, "Count").ToLong();
    for (int i = 1; i <= n; ++i) r.push_back(com::Get(d, "Key", i).ToString());
    return r;
}

TEST(TrellisDictionary, KeysIgnoreCaseAndKeepTheFirstSpelling) {
    Variant d = com::CreateObject("Trellis.Dictionary");
    struct Step { const char* write; const char* read; };
    const Step steps[] = {{"eStock", "EStock"}, {"ECashier", "eCASHIER"}, {"Planlist", "PlanList"}, {"FKeyWord", "FKeyword"}};
    int n = 0;
    for (const auto& s : steps) {
        Args let = Args::Of(s.write, ++n);
        com::Invoke(d, "", com::PropLet, let);   // d(write) = n
        EXPECT_EQ(d(Variant(s.read)).ToLong(), n) << s.read;
        EXPECT_TRUE(com::Call(d, "Exists", s.read).ToBool());
        EXPECT_TRUE(com::Call(d, "LOOKUP", s.read).ToBool());
    }
    // Writing again under another spelling replaces the item, keeps the key.
    Args again = Args::Of("ESTOCK", "new");
    com::Invoke(d, "Item", com::PropLet, again);
    EXPECT_EQ(KeysOf(d), (std::vector<std::string>{"eStock", "ECashier", "Planlist", "FKeyWord"}));
    EXPECT_EQ(com::Get(d, "Item", "estock").ToString(), "new");
}

TEST(TrellisDictionary, PositionsCountFromOne) {
    auto d = Dictionary::New();
    d->Set("BDate", "2024-01-01");
    d->Set("EDate", "2024-01-31");
    d->Set("RptID", 10421);
    Variant v = d;
    EXPECT_EQ(com::Get(v, "Count").ToLong(), 3);
    EXPECT_EQ(v(Variant(1)).ToString(), "2024-01-01");
    EXPECT_EQ(v(Variant::Integer(3)).ToLong(), 10421);
    EXPECT_EQ(com::Get(v, "Key", 2).ToString(), "EDate");
    EXPECT_EQ(ErrorOf([&] { v(Variant(0)); }), vb::errSubscript);
    EXPECT_EQ(ErrorOf([&] { v(Variant(4)); }), vb::errSubscript);
    EXPECT_EQ(ErrorOf([&] { d->Key(4); }), vb::errSubscript);
    // A number written as text is a key, not a position.
    EXPECT_TRUE(v(Variant("1")).IsEmpty());
    // For Each gives the keys in order; Keys and Items count from 0.
    std::vector<std::string> keys;
    for (const auto& k : d->Enumerate()) keys.push_back(k.ToString());
    EXPECT_EQ(keys, (std::vector<std::string>{"BDate", "EDate", "RptID"}));
    Variant items = com::Call(v, "Items");
    ASSERT_TRUE(items.IsArray());
    EXPECT_EQ(items.RawArray().LBound(), 0);
    EXPECT_EQ(items.RawArray()[2].ToLong(), 10421);
    EXPECT_EQ(com::Call(v, "Keys").RawArray()[0].ToString(), "BDate");
}

TEST(TrellisDictionary, ReadingAMissingKeyAddsNothing) {
    auto d = Dictionary::New();
    Variant v = d;
    EXPECT_TRUE(v(Variant("Nothing here")).IsEmpty());
    EXPECT_TRUE(d->Item("nothing HERE").IsEmpty());
    EXPECT_EQ(d->Count(), 0);
    EXPECT_FALSE(com::Call(v, "Exists", "Nothing here").ToBool());
}

TEST(TrellisDictionary, ExistsAndLookupHandBackTheItem) {
    auto d = Dictionary::New();
    d->Set("FBranchShopID", 7);
    Variant v = d, out = "untouched";
    EXPECT_TRUE(com::Call(v, "Exists", "fbranchshopid", com::ByRef(out)).ToBool());
    EXPECT_EQ(out.ToLong(), 7);
    out = "untouched";
    EXPECT_FALSE(com::Call(v, "Lookup", "none", com::ByRef(out)).ToBool());
    EXPECT_EQ(out.ToString(), "untouched");
}

TEST(TrellisDictionary, GetValueConvertsToTheDefaultsType) {
    auto d = Dictionary::New();
    d->Set("LevelBase", "3");
    d->Set("ByLevel", 1.6);
    d->Set("Flag", "True");
    d->Set("BDate", "2024-03-05");
    d->Set("Text", 12);
    d->Set("Null", Variant::Null());
    d->Set("Bad", "abc");
    d->Set("Big", 70000);
    struct Case { const char* key; Variant def; vb::VarType type; std::string text; };
    const Case cases[] = {
        {"LevelBase", Variant::Integer(0), vb::vbInteger, "3"},
        {"levelbase", Variant(0), vb::vbLong, "3"},
        {"ByLevel", Variant::Integer(0), vb::vbInteger, "2"},        // rounds as CInt does
        {"Flag", Variant(false), vb::vbBoolean, "True"},
        {"Text", Variant(""), vb::vbString, "12"},
        {"Text", Variant(0.5), vb::vbDouble, "12"},
        {"Missing", Variant(""), vb::vbString, ""},
        {"Missing", Variant::Integer(0), vb::vbInteger, "0"},
        {"Null", Variant(""), vb::vbString, ""},                    // Null reads as the default
        {"Bad", Variant(0), vb::vbLong, "0"},                        // so does a value that does not convert
        {"Big", Variant::Integer(-1), vb::vbInteger, "-1"},          // or overflows
        {"LevelBase", Variant(), vb::vbString, "3"},                 // no default: the item as it is
    };
    for (const auto& c : cases) {
        Variant r = com::Call(Variant(d), "GetValue", c.key, c.def);
        EXPECT_EQ(r.Type(), c.type) << c.key;
        EXPECT_EQ(r.ToString(), c.text) << c.key;
    }
    EXPECT_TRUE(com::Call(Variant(d), "GetValue", "Missing").IsEmpty());
    EXPECT_EQ(d->GetValue("BDate", Variant(vb::DateTime{0})).Type(), vb::vbDate);
}

TEST(TrellisDictionary, AddRemoveAndRemoveAll) {
    Variant d = com::CreateObject("Trellis.Dictionary");
    com::Call(d, "Add", "UserName", "super");
    EXPECT_EQ(ErrorOf([&] { com::Call(d, "Add", "USERNAME", "x"); }), 457);
    EXPECT_EQ(d(Variant("username")).ToString(), "super");
    com::Call(d, "Add", "AcctID", 3);
    com::Call(d, "Remove", "USERNAME");
    EXPECT_EQ(KeysOf(d), std::vector<std::string>{"AcctID"});
    EXPECT_NE(ErrorOf([&] { com::Call(d, "Remove", "UserName"); }), 0);
    com::Call(d, "RemoveAll");
    EXPECT_EQ(com::Get(d, "Count").ToLong(), 0);
}

TEST(TrellisDictionary, ObjectsAreHeldNotCopied) {
    Variant d = com::CreateObject("Trellis.Dictionary");
    Variant inner = com::CreateObject("Trellis.Vector");
    Args set = Args::Of("VectBat", inner);
    com::Invoke(d, "Item", com::PropSet, set);
    com::Call(d(Variant("vectbat")), "Add", "B001");
    EXPECT_EQ(com::Get(inner, "Count").ToLong(), 1);
}

TEST(TrellisDictionary, LargeDictionariesKeepTheirOrderAndCase) {
    // Alike whether room was reserved for the keys or not.
    for (const size_t reserved : {size_t(0), size_t(8), size_t(400)}) {
        SCOPED_TRACE(reserved);
        auto d = Dictionary::New();
        d->Reserve(reserved);
        for (int i = 0; i < 200; ++i) d->Set("Key" + std::to_string(i), i);
        d->Set("KEY3", "three");
        d->Remove("key7");
        d->Set("KEY200", 200);
        EXPECT_EQ(d->Count(), 200);
        EXPECT_EQ(d->Key(4), "Key3");
        EXPECT_EQ(d->Item("key3").ToString(), "three");
        EXPECT_EQ(d->Key(7), "Key6");
        EXPECT_EQ(d->Key(8), "Key8");
        EXPECT_EQ(d->Item("kEY150").ToLong(), 150);
        EXPECT_EQ(d->Key(200), "KEY200");
        EXPECT_FALSE(d->Exists("Key7"));
        d->Set("key199", "x");
        EXPECT_EQ(d->Key(199), "Key199");
        EXPECT_EQ(d->Item("KEY199").ToString(), "x");
    }
}

TEST(TrellisVector, PositionsCountFromOne) {
    Variant v = com::CreateObject("Trellis.Vector");
    for (const char* s : {"a", "b", "c"}) com::Call(v, "Add", s);
    EXPECT_EQ(com::Get(v, "Count").ToLong(), 3);
    struct Case { int index; const char* value; int error; };
    const Case cases[] = {{1, "a", 0}, {3, "c", 0}, {0, "", vb::errSubscript}, {4, "", vb::errSubscript}};
    for (const auto& c : cases) {
        Variant got;
        EXPECT_EQ(ErrorOf([&] { got = v(Variant(c.index)); }), c.error) << c.index;
        if (!c.error) {
            EXPECT_EQ(got.ToString(), c.value);
        }
    }
    Args let = Args::Of(2, "B");
    com::Invoke(v, "", com::PropLet, let);
    com::Call(v, "Remove", 1);
    std::vector<std::string> seen;
    for (const auto& x : v.RawObject()->Enumerate()) seen.push_back(x.ToString());
    EXPECT_EQ(seen, (std::vector<std::string>{"B", "c"}));
    com::Call(v, "Clear");
    EXPECT_EQ(com::Get(v, "Count").ToLong(), 0);
}

TEST(TrellisHelpers, TemplateFormatter) {
    struct Case { const char* tpl; std::vector<Variant> values; const char* out; };
    const Case cases[] = {
        {"%1年第%2期", {2024, 3}, "2024年第3期"},
        {"%2-%1", {"a", "b"}, "b-a"},
        {"%3 stays", {"a"}, "%3 stays"},
        {"%12", {"x", "y", "z"}, "x2"},
        {"100%", {1}, "100%"},
        {"", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trellis::FormatTemplate(c.tpl, c.values), c.out) << c.tpl;
}

TEST(TrellisHelpers, ValueOrDefault) {
    EXPECT_EQ(trellis::ValueOrDefault(Variant::Null(), 0).ToLong(), 0);
    EXPECT_EQ(trellis::ValueOrDefault(Variant(), "d").ToString(), "d");
    EXPECT_EQ(trellis::ValueOrDefault(Variant::Missing(), "d").ToString(), "d");
    EXPECT_EQ(trellis::ValueOrDefault(Variant(""), "d").ToString(), "");
    EXPECT_EQ(trellis::ValueOrDefault(Variant(5), 0).ToLong(), 5);
}

TEST(TrellisHelpers, RegistryHelper) {
    // QEL_CONFIG_DIR is this test's own folder.
    const char* key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC";
    trellis::RegWriteValue(key, "STRCMD", "12");
    trellis::RegWriteValue(key, "Setup", Variant(0));
    EXPECT_EQ(trellis::RegReadValue(key, "strcmd").ToString(), "12");
    EXPECT_EQ(trellis::RegReadValue(key, "Setup").Type(), vb::vbLong);
    EXPECT_EQ(win::RegQueryValue(win::Hive::LocalMachine, "software\\orvane\\uda\\zqesc", "STRCMD"),
              win::RegValue::Sz("12"));
    EXPECT_EQ(trellis::RegReadValue(key, "none", "d").ToString(), "d");
    EXPECT_EQ(ErrorOf([] { trellis::RegWriteValue("SOFTWARE\\x", "a", 1); }), vb::errInvalidProcedureCall);

    trellis::SaveSetting("UDA", "QELLogin", "RegVoke", "1");
    trellis::SaveSetting("UDA", "ToolBar", "ViewFlag", Variant(1));
    EXPECT_EQ(trellis::GetSetting("uda", "qellogin", "regvoke"), "1");
    EXPECT_EQ(trellis::GetSetting("UDA", "ToolBar", "ViewFlag"), "1");
    EXPECT_EQ(trellis::GetSetting("UDA", "ToolBar", "Other", "none"), "none");
}

}  // namespace
