// The language resources: the current language from the language component,
// translation through the string-resource loader with the blanks around a
// literal kept, and the template formatter.
#include <gtest/gtest.h>

#include <map>

#include "console/mdllanguage.h"
#include "console/tests/fakes.h"

namespace console::test {
namespace {

namespace L = mdlLanguage;

// Each test runs against two fakes: one reports the current language, the other plays the resource
// loader, with `translations_` as its whole vocabulary. The handlers read the fixture's members
// when called, so a test changes language or inspects settings without serving the components
// again.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        info_ = Serve("QELLangInfo.LangInfo");
        info_->On("CurrentLanguage", [this](Args&) { return Variant(language_); });
        loader_ = Serve("M8ResLoader.Loader");
        // `setting` is captured by value because the handlers run after this loop has ended; each
        // files its value under its own property name.
        for (const char* setting : {"ResDirectory", "ResFileBaseName", "LanguageID"})
            loader_->On(setting, [this, setting](Args& a) {
                settings_[setting] = a.Value().ToString();
                return Variant();
            });
        // A text missing from the map raises error 5 instead of returning empty, so the tests also
        // cover how the module recovers from a failing loader.
        auto translate = [this](Args& a) -> Variant {
            auto it = translations_.find(a[0].ToString());
            if (it == translations_.end()) vb::Raise(5, "M8ResLoader.Loader", "no translation");
            return it->second;
        };
        loader_->On("LoadString", translate).On("LoadString2", translate).Returns("Unload", Variant());
    }
    // The order matters: an empty argument makes `InitResLoader` take the language from the
    // component, so `language_` is set first. Clearing afterwards drops the setup calls, and later
    // call counts start from zero.
    void UseLanguage(const std::string& lang) {
        language_ = lang;
        L::InitResLoader("");
        loader_->Clear();
    }

    std::string language_ = "chs";
    std::map<std::string, std::string> settings_;
    std::map<std::string, std::string> translations_ = {{"保存", "Save"}, {"退出", "Exit"}};
    com::Ptr<FakeObject> info_, loader_;
};

TEST_F(LanguageTest, LanguageIdsFromTheLanguageComponent) {
    // Codes match case-sensitively: "EN" is as unknown as "jp" or the empty string, and all three
    // fall back to 1.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"chs", 1}, {"en", 2}, {"cht", 3}, {"EN", 1}, {"jp", 1}, {"", 1}};
    for (const auto& [lang, id] : cases) {
        language_ = lang;
        EXPECT_EQ(L::GetLanguageID(), id) << lang;
    }
    // With the component gone, the lookup still yields 1 instead of raising an error.
    Uninstall("QELLangInfo.LangInfo");
    EXPECT_EQ(L::GetLanguageID(), 1);
}

TEST_F(LanguageTest, TheLoaderIsSetUpForTheCurrentLanguage) {
    language_ = "cht";
    L::InitResLoader("");
    EXPECT_EQ(settings_["ResDirectory"], "");
    EXPECT_EQ(settings_["ResFileBaseName"], "M8Base");
    EXPECT_EQ(settings_["LanguageID"], "cht");
    EXPECT_EQ(L::CurrentLanguageID(), 3);
    EXPECT_EQ(L::GetLanguageCode(), "cht");

    // A new loader replaces the old one, which is unloaded first.
    loader_->Clear();
    // An explicit code wins over the component, which still reports "cht" here.
    L::InitResLoader("en");
    ASSERT_FALSE(loader_->Calls().empty());
    EXPECT_EQ(loader_->Calls()[0].member, "Unload");
    EXPECT_EQ(settings_["LanguageID"], "en");
    EXPECT_EQ(L::CurrentLanguageID(), 2);
    L::InitResLoader("xx");
    EXPECT_EQ(L::CurrentLanguageID(), 1);
}

TEST_F(LanguageTest, EnglishKeepsTheBlanksAroundTheTranslation) {
    UseLanguage("en");
    // Only the inner text is looked up: two blanks, "保存", one blank becomes two blanks, "Save",
    // one blank.
    EXPECT_EQ(L::LoadLangString("  保存 "), "  Save ");
    EXPECT_EQ(L::LoadLangString("退出"), "Exit");
    ASSERT_EQ(loader_->CallsOf("LoadString").size(), 2u);
    EXPECT_EQ(loader_->CallsOf("LoadString")[0].args[0].ToString(), "保存");   // asked without the blanks

    // The Ex variant goes through `LoadString2`, so its calls are counted apart from those of
    // `LoadString`.
    EXPECT_EQ(L::LoadLangStringEx(" 保存", 1, ""), " Save");
    EXPECT_EQ(loader_->CallsOf("LoadString2").size(), 1u);
}

TEST_F(LanguageTest, TextsWithoutTranslationComeBackUnchanged) {
    UseLanguage("en");
    // The loader's error is absorbed and the original text returned, outer blanks included.
    EXPECT_EQ(L::LoadLangString(" 没有译文 "), " 没有译文 ");
    EXPECT_EQ(L::LoadLangString(""), "");
    EXPECT_EQ(L::LoadLangString("   "), "   ");
    EXPECT_EQ(loader_->CallsOf("LoadString").size(), 1u);   // blanks are not asked for
}

TEST_F(LanguageTest, ChineseAsksNoLoader) {
    // "jp" is unknown, so it is treated like "chs" and the text stays as it is.
    for (const char* lang : {"chs", "jp"}) {
        UseLanguage(lang);
        EXPECT_EQ(L::LoadLangString("  保存 "), "  保存 ");
        EXPECT_TRUE(loader_->CallsOf("LoadString").empty()) << lang;
    }
    UseLanguage("en");
    EXPECT_EQ(L::LoadLangStringEx("保存", 0, "chs"), "保存");
    EXPECT_TRUE(loader_->CallsOf("LoadString").empty());
    // A code of its own overrides the current language.
    UseLanguage("chs");
    EXPECT_EQ(L::LoadLangStringEx("保存", 0, "en"), "Save");
}

TEST(FormatMsg, FillsNumberedPlaces) {
    EXPECT_EQ(mdlLanguage::FormatMsg("%1年第%2期", 2024, 3), "2024年第3期");
    // Places are filled by number, not by position: `%2` comes first and takes "b".
    EXPECT_EQ(mdlLanguage::FormatMsg("%2-%1", "a", "b"), "b-a");
}

}  // namespace
}  // namespace console::test
