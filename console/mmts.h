#pragma once
// The console's login session: the login through the outside login
// component, the publication of the login values as the process's shared
// properties, and the readers of those values and of single keys of a login
// property string.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/object.h"

namespace trellis { class Dictionary; }

namespace console::MMTS {

// Logs in: False for bLogin False; True at once once the console has
// started, unless bForce. Straight into the account set whose number the
// command line gives (once per process), else through the login dialog.
bool Login(bool bLogin, bool bForce);

// Publishes a successful login object's values as shared properties.
void PublishLogin(const com::Variant& login);
// Builds the login dictionary from a property string and the given values
// and publishes it with PublishPropsDict.
void PublishProps(const std::string& propsString, int32_t acctID, int32_t logStatus, const std::string& acctName,
                  int32_t acctClosed);
// Publishes a login dictionary's values; each failing step is passed over.
void PublishPropsDict(const com::Ptr<trellis::Dictionary>& dict);

// The shared property of this process (the object itself for an object value).
com::Variant GetShareProperty(std::string_view name);
std::string PropsString();
std::string UserName();
std::string AcctName();
std::string AcctID();
std::string AcctClosed();
bool IsLogStatus2();

// The value of key in a property string: the text after the first "key="
// (letter case ignored; the match may end a longer key, as "ID=" ends
// "UserID=") up to the next separator. "" when absent or on bad input.
std::string GetPropValue(std::string_view props, std::string_view key, std::string_view separator);

// The login helper of the process (ZQLoginHelper), made on first use.
com::Ptr<com::Object> GetLoginHelper();

// Whether the straight login with the command line has been attempted.
bool StraightLoginDone();
// The account-set id of the session.
int32_t SessionAcctID();
void SessionAcctID(int32_t id);

// Forgets the session's process-wide state, as a process that has not logged
// in yet; for a new start in the same process.
void ResetSession();

}  // namespace console::MMTS
