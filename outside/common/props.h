#pragma once
// The login property string: items of a key, "=", a value and ";"; a value
// in "{" and "}" runs to the first "}" and may hold ";" and "=". The login
// writes it; every stand-in that is handed one reads the account set's
// connection text and the user from it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace outside {

// The product id the console carries.
inline constexpr const char* kProductID = "R7R008R001";

// What a login puts into the property string.
struct LoginProps {
    std::string connection;   // the account set's connection text
    std::string userName;
    int32_t userID = 0;
    std::string acctType;
    std::string setupType;
    std::string subID = "super";
    std::string uuid;
    std::string productID = kProductID;
};

// ConnectString={<connection>};UserName=..;UserID=..;DBMS Name=..;
// AcctType=..;SetupType=..;SubID=..;UUID=..;ProductID=..;
// The user id stands directly before "DBMS Name", which readers of the user
// id rely on. The DBMS Name is the connection's (ado::DbmsName). A value holding ";" is written in braces; a value that cannot
// be written (a "}" in a value that needs braces) raises 5.
std::string BuildPropsString(const LoginProps& p);

// The items in order (braces removed from braced values, keys and plain
// values trimmed of blanks).
std::vector<std::pair<std::string, std::string>> ParseProps(std::string_view props);
// The value of the first item whose key equals key without regard to case;
// "" when there is none.
std::string PropItem(std::string_view props, std::string_view key);
// The text inside the first pair of braces: the connection text.
std::string ConnectionText(std::string_view props);
// The user id of the property string; 0 when missing or not a number.
int32_t PropsUserID(std::string_view props);

// The application context's text: the property string without its product
// items and without a final ";", so that "<text>;ProductID=..." reads well.
std::string ContextText(std::string_view props);

}  // namespace outside
