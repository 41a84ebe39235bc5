#pragma once
// Opening a database file for the data layer and for the tools that read
// account sets without it: written where the file, its folder and its
// medium allow, otherwise read, and said so.
#include <string>

struct sqlite3;

namespace ado {

struct DbFile {
    sqlite3* db = nullptr;   // open and read once; null on a failure
    int rc = 0;              // SQLite's extended result code of the failure
    // Why the file can only be read, in the user's words; empty when it may
    // be written.
    std::string readOnly;
};

// Opens `path` and reads its schema once, waiting up to waitSeconds for
// another program's write. readOnlyWanted: opened for reading whatever the
// file allows. A file in write-ahead-log mode whose side files cannot be
// made (a read-only folder or medium, a full disk), and that no program is
// writing, is read as it stands. defensive: a foreign file whose schema is
// not trusted (no functions with side effects, no extensions).
DbFile OpenDbFile(const std::string& path, bool readOnlyWanted, int waitSeconds, bool defensive);

}  // namespace ado
