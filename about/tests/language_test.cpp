// The about box's language module: composed texts, blanks kept around a
// translation, a pending error kept, the form loader's list, and a missing
// language component leaving every text as written.
#include <gtest/gtest.h>

#include <map>

#include "about/mdllanguage.h"
#include "about/tests/formloader.h"

namespace about::test {
namespace {

using console::test::FakeObject;
using console::test::Serve;
using console::test::Uninstall;
using com::Args;
using com::Variant;
namespace L = mdlLanguage;

class AboutLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        FormLoader();
        info_ = Serve("QELLangInfo.LangInfo");
        info_->On("CurrentLanguage", [this](Args&) { return Variant(language_); });
        loader_ = Serve("M8ResLoader.Loader");
        for (const char* setting : {"ResDirectory", "ResFileBaseName", "LanguageID"})
            loader_->On(setting, [this, setting](Args& a) {
                settings_[setting] = a.Value().ToString();
                return Variant();
            });
        loader_->On("LoadString", [this](Args& a) -> Variant {
            keys_.push_back(a[0].ToString());
            auto it = translations_.find(a[0].ToString());
            if (it == translations_.end()) vb::Raise(5, "M8ResLoader.Loader", "no translation");
            return it->second;
        });
        loader_->Returns("Unload", Variant());
    }
    void UseLanguage(const std::string& lang) {
        language_ = lang;
        L::InitResLoader("");
        keys_.clear();
    }

    std::string language_ = "chs";
    std::map<std::string, std::string> settings_;
    std::map<std::string, std::string> translations_ = {
        {"B", "b"}, {"关于", "About"}, {"~$~K", "marked"}, {"应用平台版本：", "Platform version: "}};
    std::vector<std::string> keys_;
    com::Ptr<FakeObject> info_, loader_;
};

TEST_F(AboutLanguage, TheLoaderReadsTheAboutBoxsResourceGroup) {
    UseLanguage("en");
    EXPECT_EQ(settings_["ResFileBaseName"], "M8INDUSTRY");
    EXPECT_EQ(settings_["ResDirectory"], "");
    EXPECT_EQ(settings_["LanguageID"], "en");
    EXPECT_EQ(L::CurrentLanguageID(), 2);
    EXPECT_EQ(L::GetLanguageCode(), "en");
}

TEST_F(AboutLanguage, ComposedTextsExpandOnlyTheirMarkedPieces) {
    UseLanguage("chs");
    // Chinese: the marked key comes out unchanged.
    EXPECT_EQ(L::LoadLangString("A^|^~$~B^|^C"), "ABC");
    EXPECT_TRUE(keys_.empty());
    UseLanguage("en");
    EXPECT_EQ(L::LoadLangString("A^|^~$~B^|^C"), "AbC");
    EXPECT_EQ(keys_, std::vector<std::string>{"B"});
    // Without a separator the marker is part of the key.
    keys_.clear();
    EXPECT_EQ(L::LoadLangString("~$~K"), "marked");
    EXPECT_EQ(keys_, std::vector<std::string>{"~$~K"});
}

TEST_F(AboutLanguage, BlanksAroundATextAreKeptAroundItsTranslation) {
    UseLanguage("en");
    EXPECT_EQ(L::LoadLangString("  关于  "), "  About  ");
    EXPECT_EQ(keys_, std::vector<std::string>{"关于"});
    // No translation, an empty text, only blanks: the text itself.
    EXPECT_EQ(L::LoadLangString(" 没有译文 "), " 没有译文 ");
    EXPECT_EQ(L::LoadLangString(""), "");
    EXPECT_EQ(L::LoadLangString("   "), "   ");
}

TEST_F(AboutLanguage, AnErrorPendingBeforeATranslationIsStillPending) {
    UseLanguage("en");
    vb::ErrState err;
    err.last = vb::Error(53, "caller", "文件未找到");
    EXPECT_EQ(L::LoadLangString("应用平台版本：", &err), "Platform version: ");
    EXPECT_EQ(err.last.Number(), 53);
    EXPECT_EQ(err.last.Description(), "文件未找到");
    EXPECT_EQ(err.last.Source(), "caller");
    // A failed look-up does not disturb it either.
    EXPECT_EQ(L::LoadLangString("没有", &err), "没有");
    EXPECT_EQ(err.last.Number(), 53);
}

TEST_F(AboutLanguage, TheFormLoadersTextsEachEndWithALineBreak) {
    auto frm = FormLoader();
    auto list = com::New<FakeObject>("List");
    list->Returns("LBound", Variant::Long(0)).Returns("UBound", Variant::Long(1));
    list->On("", [](Args& a) -> Variant { return a[0].ToLong() == 0 ? "A" : "B"; });
    std::vector<std::string> args;
    frm->On("LoadFrmResStrings", [&](Args& a) -> Variant {
        for (size_t i = 1; i < 4; ++i) args.push_back(a[i].ToString());
        return Variant(com::Ptr<com::Object>(list));
    });
    UseLanguage("cht");
    EXPECT_EQ(L::LoadFormStrings(Variant::Nothing(), Variant::Nothing()), "A\r\nB\r\n");
    EXPECT_EQ(args, (std::vector<std::string>{"cht", "", "M8INDUSTRY"}));
    // A failing loader gives the error's description instead.
    frm->On("LoadFrmResStrings", [](Args&) -> Variant { vb::Raise(5, "QELFrmRes", "资源文件缺失"); });
    EXPECT_EQ(L::LoadFormStrings(Variant::Nothing(), Variant::Nothing()), "资源文件缺失");
}

TEST_F(AboutLanguage, AMissingLanguageComponentLeavesEveryTextAsWritten) {
    Uninstall("QELLangInfo.LangInfo");
    L::InitResLoader("");
    EXPECT_EQ(L::CurrentLanguageID(), 1);
    EXPECT_EQ(L::LoadLangString("  关于  "), "  关于  ");
    EXPECT_EQ(L::LoadLangString("A^|^~$~B"), "AB");
    EXPECT_TRUE(keys_.empty());
}

}  // namespace
}  // namespace about::test
