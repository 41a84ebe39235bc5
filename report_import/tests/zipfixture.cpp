/*
 * Writes a list of entries to disk as a ZIP through libzip. Entries are queued one by one and
 * written when the archive is closed; a failure on the way discards the archive and throws.
 */
#include "report_import/tests/zipfixture.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include <zip.h>

namespace importtest {

void WriteZip(const std::string& path, const std::vector<ZipItem>& items) {
    if (items.empty()) {
        // libzip writes no file for an empty archive: the end record alone is one.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write("PK\x05\x06", 4);
        // Four bytes of signature and 18 zeros make the 22-byte end record: no entries, no
        // comment.
        out.write(std::string(18, '\0').data(), 18);
        if (!out.flush()) throw std::runtime_error("WriteZip: cannot write " + path);
        return;
    }
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const std::string text = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw std::runtime_error("WriteZip: cannot create " + path + ": " + text);
    }
    auto fail = [&](const std::string& what) {
        // The text is read first, because zip_discard frees za.
        const std::string text = what + ": " + zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("WriteZip " + path + ": " + text);
    };
    for (const ZipItem& item : items) {
        // The buffers live in items until zip_close below has written them.
        zip_source_t* src = zip_source_buffer(za, item.data.data(), item.data.size(), 0);
        if (!src) fail("source of " + item.name);
        const zip_int64_t idx = zip_file_add(za, item.name.c_str(), src, ZIP_FL_ENC_GUESS);
        if (idx < 0) {
            // libzip takes over the source when zip_file_add succeeds; after a failure it is still
            // ours to free.
            zip_source_free(src);
            fail("entry " + item.name);
        }
        if (zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 0) != 0)
            fail("compression of " + item.name);
        // The unix mode belongs in the upper 16 bits of the attributes: a plain file's 0x81A4
        // becomes 0x81A40000.
        const zip_uint32_t mode = item.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        if (zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, mode << 16) != 0)
            fail("attributes of " + item.name);
    }
    if (zip_close(za) != 0) fail("close");
}

}  // namespace importtest
