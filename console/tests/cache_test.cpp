// The client cache wrapper: process-scoped categories, plain values kept in
// the process, objects and versioned values in the cache service, and the
// wholesale removals of a wrapper of call level 1 only.
#include <gtest/gtest.h>

#include <map>

#include "console/cachewrapper.h"
#include "console/tests/fakes.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/win/process.h"

namespace console::test {
namespace {

// Stands a small working cache behind the service's ProgID: what the wrapper adds lands in items_
// and can be fetched again. Tests look at the recorded calls to tell whether a value went to the
// service or stayed in the process.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        service_ = Serve("ClientCacheService.CacheFacade");
        // The arguments are category, key, value and version. The version is not stored, so a test
        // that cares about it reads the recorded call.
        service_->On("Add", [this](Args& a) {
                    items_[Key(a)] = a[2];
                    return Variant();
                })
            .On("Remove", [this](Args& a) { return Variant(items_.erase(Key(a)) > 0); })
            .On("GetItem", [this](Args& a) {
                // On a miss the third argument, the caller's default, is handed back as it came,
                // even when it is a missing argument.
                auto it = items_.find(Key(a));
                return it != items_.end() ? it->second : a[2];
            });
        // Plain values outlive the wrapper that added them, so what an earlier test left is
        // removed here, which takes a wrapper of level 1. The records are cleared afterwards
        // because this removal may itself call the service.
        NewCacheWrapper(1)->RemoveAll();
        service_->Clear();
        items_.clear();
    }
    // Folding both names makes the fake ignore letter case, as the wrapper does.
    static std::pair<std::string, std::string> Key(const Args& a) {
        return {com::FoldName(a[0].ToString()), com::FoldName(a[1].ToString())};
    }
    static std::string Pid() { return std::to_string(win::GetCurrentProcessId()); }

    com::Ptr<FakeObject> service_;
    std::map<std::pair<std::string, std::string>, Variant> items_;
};

TEST_F(CacheTest, APlainValueStaysInTheProcess) {
    auto cache = NewCacheWrapper(0);
    cache->Add("Sys_SubSysList", "lsbhtzd", "x", "");
    EXPECT_EQ(cache->GetItem("Sys_SubSysList", "lsbhtzd").ToString(), "x");
    // Neither the Add nor the GetItem above may have reached the service.
    EXPECT_TRUE(service_->Calls().empty());
    // Another wrapper of the process sees it; names ignore letter case.
    EXPECT_EQ(NewCacheWrapper(0)->GetItem("SYS_SUBSYSLIST", "LSBHTZD").ToString(), "x");
    // A default converts the kept value to its type.
    cache->Add("Sys_SubSysList", "super", true, "");
    EXPECT_TRUE(cache->GetItem("Sys_SubSysList", "super", Variant(false)).ToBool());
}

// The same absent key gives the default when there is one and raises error 5 when there is none.
TEST_F(CacheTest, AMissingPlainItem) {
    auto cache = NewCacheWrapper(0);
    EXPECT_FALSE(cache->GetItem("Sys_SubSysList", "nokey", Variant(false)).ToBool());
    const Raised r = RaisedBy([&] { cache->GetItem("Sys_SubSysList", "nokey"); });
    EXPECT_EQ(r.number, 5);
    EXPECT_EQ(r.source, "ZqMain.CacheWrapper");
    EXPECT_EQ(r.description, "Could not find cached item \"nokey\"!");
    // Late-bound, without the default argument.
    EXPECT_EQ(RaisedBy([&] { com::Call(Variant(cache), "GetItem", "Sys_SubSysList", "nokey"); }).number, 5);
}

// Either reason is enough to use the service: the object has an empty version, and the text is a
// plain value with version "v1". In process 1234 the category "Period" becomes "1234_Period".
TEST_F(CacheTest, ObjectsAndVersionedValuesGoToTheServiceUnderTheProcessCategory) {
    auto cache = NewCacheWrapper(0);
    auto obj = trellis::Dictionary::New();
    cache->Add("Period", "gl", Variant(obj), "");
    cache->Add("Period", "cg", "2024年第3期", "v1");
    auto adds = service_->CallsOf("Add");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].args[0].ToString(), Pid() + "_Period");
    EXPECT_EQ(CacheWrapper::ProcessCategory("Period"), Pid() + "_Period");
    EXPECT_EQ(adds[1].args[3].ToString(), "v1");

    EXPECT_EQ(cache->GetItem("Period", "gl").RawObject().get(), obj.get());
    EXPECT_EQ(cache->GetItem("Period", "cg", std::nullopt, "v1").ToString(), "2024年第3期");
    auto gets = service_->CallsOf("GetItem");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].args[0].ToString(), Pid() + "_Period");
    // Without a default the service is passed a missing argument, not an Empty value.
    EXPECT_TRUE(gets[0].args[2].IsMissing());
    // An unknown key with an object default is asked of the service.
    auto def = trellis::Dictionary::New();
    // The fake returns the default it was given, so the same pointer coming back shows that the
    // object was passed through; the count below shows that the service was asked.
    EXPECT_EQ(cache->GetItem("Period", "other", Variant(def)).RawObject().get(), def.get());
    EXPECT_EQ(service_->CallsOf("GetItem").size(), 3u);
}

// One item of each kind is added: a plain value kept in the process, and an object and a versioned
// value in the service.
TEST_F(CacheTest, OnlyCallLevelOneRemovesWholesale) {
    auto level0 = NewCacheWrapper(0);
    level0->Add("A", "plain", 1, "");
    level0->Add("A", "obj", Variant(trellis::Dictionary::New()), "");
    level0->Add("B", "versioned", 2, "v");
    level0->RemoveAll();
    level0->RemoveCategory("A");
    // Both removals of the level 0 wrapper did nothing, and neither raised.
    EXPECT_TRUE(service_->CallsOf("Remove").empty());
    EXPECT_EQ(level0->GetItem("A", "plain").ToLong(), 1);

    auto level1 = NewCacheWrapper(1);
    // The lower-case name must still match category "A".
    level1->RemoveCategory("a");
    auto removed = service_->CallsOf("Remove");
    ASSERT_EQ(removed.size(), 1u);   // the object only: the plain value was never there
    EXPECT_EQ(removed[0].args[1].ToString(), "obj");
    EXPECT_EQ(RaisedBy([&] { level0->GetItem("A", "plain"); }).number, 5);
    EXPECT_EQ(items_.size(), 1u);   // B's item is still in the service

    level1->RemoveAll();
    // The record runs on from the removal above, so entry 0 is the old call and entry 1 the one
    // RemoveAll made for B.
    removed = service_->CallsOf("Remove");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1].args[0].ToString(), Pid() + "_B");
    EXPECT_TRUE(items_.empty());
    EXPECT_NO_THROW(com::Let(Variant(level1), "CallLevel", 0));
}

// An unknown key causes no service call. A known one does, even for a plain value, unlike
// RemoveCategory, which sends the service only its own items.
TEST_F(CacheTest, RemoveForgetsTheItem) {
    auto cache = NewCacheWrapper(0);
    cache->Remove("A", "none");
    EXPECT_TRUE(service_->Calls().empty());
    cache->Add("A", "k", "v", "");
    cache->Remove("A", "K");
    EXPECT_EQ(service_->CallsOf("Remove").size(), 1u);
    EXPECT_FALSE(cache->GetItem("A", "k", Variant(false)).ToBool());
}

TEST_F(CacheTest, AMissingCacheServiceIsNamed) {
    Uninstall("ClientCacheService.CacheFacade");
    // The value is an object because a plain one would stay in the process and never need the
    // service.
    const Raised r = RaisedBy([] { NewCacheWrapper(0)->Add("A", "o", Variant(trellis::Dictionary::New()), ""); });
    EXPECT_EQ(r.number, vb::errCantCreateObject);
    EXPECT_TRUE(r.description.ends_with(" - ClientCacheService.CacheFacade")) << r.description;
}

}  // namespace
}  // namespace console::test
