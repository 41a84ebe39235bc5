#include "platform/com/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace com {

namespace {

#if defined(__LP64__)
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

bool ReadAt(int fd, void* to, size_t size, uint64_t at) {
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        ssize_t n = ::pread(fd, p, size, off_t(at));
        if (n <= 0) return false;
        p += n;
        at += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

}  // namespace

std::string LibraryFault(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return path + " is not a library file";
    const uint64_t size = uint64_t(st.st_size);
    Ehdr eh{};
    if (size < sizeof eh || !ReadAt(fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
        return path + " is not a library (damaged or incomplete file)";
    if (eh.e_ident[EI_CLASS] != kClass || eh.e_type != ET_DYN || eh.e_phentsize != sizeof(Phdr))
        return path + " is not a library for this computer";
    const uint64_t table = uint64_t(eh.e_phnum) * sizeof(Phdr);
    if (eh.e_phoff > size || table > size - eh.e_phoff)
        return path + " is damaged or incomplete (its program headers lie past the end of the file)";
    std::vector<Phdr> ph(eh.e_phnum);
    if (!ph.empty() && !ReadAt(fd, ph.data(), size_t(table), eh.e_phoff))
        return path + " cannot be read";
    bool loadable = false;
    for (const Phdr& p : ph) {
        if (p.p_type != PT_LOAD) continue;
        loadable = true;
        if (p.p_offset > size || p.p_filesz > size - p.p_offset)
            return path + " is damaged or incomplete (a loadable segment lies past the end of the file)";
    }
    if (!loadable) return path + " is not a library (it has nothing to load)";
    return {};
}

void* OpenLibrary(const std::string& path, std::string& why) {
    why = LibraryFault(path);
    if (!why.empty()) return nullptr;
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = ::dlerror();
        why = e ? e : ("cannot load " + path);
    }
    return h;
}

}  // namespace com
