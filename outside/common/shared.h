#pragma once
// Process-wide state of the outside components, kept in the one shared
// library they all link, so every component loaded into a process sees the
// same copy: the shared properties (per process id) and the application
// context holder.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/object.h"

namespace outside {

// The shared properties: named values kept per process id; names match
// without regard to case; object values are kept by reference.
namespace SharedProperties {
// The value, or Empty when the name was never added.
vb::Variant Get(int64_t pid, std::string_view name);
// Adds the name or replaces its value.
void Add(int64_t pid, std::string_view name, const vb::Variant& value);
// Removes the name; its value goes to removed. False when it was not there.
bool Remove(int64_t pid, std::string_view name, vb::Variant* removed = nullptr);
}  // namespace SharedProperties

}  // namespace outside
