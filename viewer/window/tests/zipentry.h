#pragma once
// One entry of a ZIP file (an exported workbook's sheet) as text; empty when
// the file or the entry is not there.
#include <zip.h>

#include <string>

namespace viewertest {

inline std::string ZipEntry(const std::string& file, const char* entry) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) return {};
    std::string text;
    if (zip_file_t* f = zip_fopen(z, entry, 0)) {
        char buf[65536];
        for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        zip_fclose(f);
    }
    zip_close(z);
    return text;
}

}  // namespace viewertest
