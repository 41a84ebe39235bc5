#pragma once
// The main window's calls into the console's function runner, shell actions,
// service object, client cache and timer service, in one place.
#include <string>

#include "platform/com/object.h"

namespace trellis { class Dictionary; }

namespace console::links {

// The service object of the process, made and published on first use.
com::Variant GetMainService();
// Runs a function from its call dictionary.
void LoadAppFunc(const com::Ptr<trellis::Dictionary>& params);
// Runs a built-in function by its code.
void RunBuiltinFunc(const std::string& code);
// Whether a call dictionary names a built-in function.
bool IsBuiltin(const trellis::Dictionary& params);
// A help, about or link action; context is a Trellis.Dictionary or Nothing.
void DoShellAction(const std::string& action, const com::Variant& context);
// Adds a value of this process to the client cache (version "").
void AddCacheItem(const std::string& category, const std::string& key, const com::Variant& value);
// Removes every item this process put into the client cache.
void ClearProcessCache();
// Stops the console's timer and releases the timer service object.
void StopTimerService();

}  // namespace console::links
