#pragma once
// The console's facade over the shared client cache. Every item is confined
// to the console process (its category carries the process id); plain values
// without a version stay in the process; a record of what the process put
// into the cache service is kept for all wrappers of the process; only a
// wrapper of call level 1 removes items wholesale.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/object.h"

namespace console {

// The cache interface the wrapper offers, in the order of its slots.
class CacheFacade : public virtual com::Object {
public:
    virtual void Add(const std::string& strCategory, const std::string& strKey, const com::Variant& vValue,
                     const std::string& strVersion) = 0;
    virtual void Remove(const std::string& strCategory, const std::string& strKey) = 0;
    // Without a default, a plain item that is not there raises 5.
    virtual com::Variant GetItem(const std::string& strCategory, const std::string& strKey,
                                 std::optional<com::Variant> vDefault = std::nullopt,
                                 const std::string& strVersion = "") = 0;
    virtual void RemoveCategory(const std::string& strCategory) = 0;
    virtual void RemoveAll() = 0;
};

class CacheWrapper : public CacheFacade {
    COM_DECLARE_MEMBERS(CacheWrapper)
public:
    void CallLevel(int32_t level) { callLevel_ = level; }

    void Add(const std::string& strCategory, const std::string& strKey, const com::Variant& vValue,
             const std::string& strVersion) override;
    void Remove(const std::string& strCategory, const std::string& strKey) override;
    com::Variant GetItem(const std::string& strCategory, const std::string& strKey,
                         std::optional<com::Variant> vDefault = std::nullopt,
                         const std::string& strVersion = "") override;
    void RemoveCategory(const std::string& strCategory) override;
    void RemoveAll() override;

    // The category under which the cache service keeps a category of this
    // process: "<process id>_<category>".
    static std::string ProcessCategory(const std::string& strCategory);

private:
    com::Variant Service();
    int32_t callLevel_ = 0;
    com::Variant service_;
};

com::Ptr<CacheFacade> NewCacheWrapper(int32_t level);

}  // namespace console
