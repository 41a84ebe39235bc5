#pragma once
// The links of closed connections, kept for the next Open of the same
// connection text by the same user, as the original platform's data layer
// pooled its sessions: a report that opens the login's text is served by
// the link (a server connection, or a file's handle with its text rule)
// that the report before it closed, with what that link learnt of the
// database's statements and tables.
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "platform/tsql/sqlite/dbfile.h"

struct sqlite3;

namespace ado::tsql {
class Target;
// Each target readies its links for the pool: Reset as a new link would be
// (no transaction, no #temporary table, every option as at the open; what
// was learnt of the database's statements and tables stays), false where
// it cannot (the link then goes); Revive when a kept link is taken again,
// false when it no longer serves (a server that went away), what the
// session knows of the tables looked at again where another link or
// program may have changed them.
bool ResetFileLink(Target& session);
bool ReviveFileLink(Target& session);
bool ResetServerLink(Target& session);
bool ReviveServerLink(Target& session);
}  // namespace ado::tsql

namespace ado::detail {

// A link as a closed connection leaves it.
struct Link {
    std::unique_ptr<tsql::Target> session;
    sqlite3* db = nullptr;     // a file's handle; null on a server
    std::string file;          // the file as the connection text names it
    std::string path;          // the file's path as opened
    std::string readOnly;      // why the file could only be read when opened
    FileLook::Part identity;   // the file when the link was kept: the same, unchanged, is wanted again
    std::string server;        // "database @ host" of a server set

    Link() = default;
    Link(Link&& o) noexcept;
    Link& operator=(Link&&) noexcept;
    ~Link();
    // Closes the link (the session before its handle).
    void Close();
};

// How long a kept link waits for a connection before it is closed.
inline constexpr int kLinkIdleSeconds = 60;

// The pool's key of a connection text: the text without its secrets, the
// user it connects as, and a digest of its secrets (never the secrets).
std::string LinkKey(const std::string& textWithoutSecrets, const std::string& user, const std::string& secrets);

// Keeps a link that the caller has readied for another connection (no
// transaction, no temporary tables, its options as new).
void KeepLink(const std::string& key, Link link);
// The link kept last under key, if any (the caller checks it before use);
// links idle past kLinkIdleSeconds are closed first.
std::unique_ptr<Link> TakeLink(const std::string& key);
// Closes the kept links whose key begins with the text (every user's).
void CloseLinksOf(const std::string& textWithoutSecrets);
// The number of links kept now (for tests).
size_t KeptLinks();
// How long a link waits before it is closed, kLinkIdleSeconds unless set
// (for tests).
void SetLinkIdle(std::chrono::milliseconds idle);

}  // namespace ado::detail
