#pragma once
// Loading of shared libraries (component libraries, procedure providers).
#include <string>

namespace com {

// dlopen()s a library after checking that it is a whole ELF file of this
// machine: the loader maps a truncated file and the process dies of SIGBUS
// when it touches the missing part. nullptr, with why naming the file, when
// the file is damaged or cannot be loaded.
void* OpenLibrary(const std::string& path, std::string& why);

// The check alone: "" for a whole library, else what is wrong with it.
std::string LibraryFault(const std::string& path);

}  // namespace com
