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
    // Read as the file stood when opened, its log not read (no program had
    // pages in it, and its side files cannot be made here): another
    // program's later commits are not seen until it is opened again.
    bool asItStood = false;
    // Why the file was refused before SQLite saw it (a fifo, a device), in
    // the user's words; empty otherwise.
    std::string refused;
};

// What tells whether another program changed a file or its log between two
// looks: the file, its -wal and its -shm (inode, size and times; zero for
// one that is not there).
struct FileLook {
    struct Part {
        unsigned long long dev = 0, ino = 0;
        long long size = 0, mtime = 0, ctime = 0;   // times in nanoseconds
        bool operator==(const Part&) const = default;
    };
    Part file, wal, shm;
    bool operator==(const FileLook&) const = default;
    // The same files, whatever was written in them.
    bool SameFiles(const FileLook& o) const {
        return file.ino == o.file.ino && file.dev == o.file.dev && wal.ino == o.wal.ino && shm.ino == o.shm.ino;
    }
};
FileLook LookAt(const std::string& path);

// Why this user cannot write the file in place, in the user's words; empty
// when they can (or the file is not there).
std::string WhyNotWritable(const std::string& path);

// Opens `path` and reads its schema once, waiting up to waitSeconds for
// another program's write. readOnlyWanted: opened for reading whatever the
// file allows. A file in write-ahead-log mode whose side files cannot be
// made (a read-only folder or medium, a full disk), and that no program is
// writing, is read as it stands (asItStood), as is a file no one may write
// whose log is not there (so that reading it leaves no side files).
// A fifo, a device or a socket is refused at once. defensive: a foreign file whose schema is
// not trusted (no functions with side effects, no extensions).
DbFile OpenDbFile(const std::string& path, bool readOnlyWanted, int waitSeconds, bool defensive);

}  // namespace ado
