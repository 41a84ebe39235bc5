#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <zip.h>

#include "platform/win/registry.h"
#include "report_import/pkgunzip.h"
#include "report_import/tests/zipfixture.h"

namespace {

namespace fs = std::filesystem;
using importtest::WriteZip;
using importtest::ZipItem;
using report_import::PackageCaps;
using report_import::UnpackPackage;
using report_import::UnzipResult;

const PackageCaps kRoomy{1 << 20, 4 << 20};

// A sandbox per test: the package lies at its top, the unpack folder two
// levels down, so a file escaping the folder is seen in the sandbox.
class PkgUnzip : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        base_ = fs::temp_directory_path() /
                ("qel-pkgunzip-" + std::to_string(::getpid())) / info->name();
        fs::remove_all(base_);
        fs::create_directories(base_);
    }
    void TearDown() override { fs::remove_all(base_.parent_path()); }

    std::string Zip() const { return (base_ / "pkg.zip").string(); }
    std::string Folder() const { return (base_ / "box" / "unpack").string(); }

    // Every path in the sandbox, relative to it.
    std::set<std::string> Tree() const {
        std::set<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(base_))
            out.insert(fs::relative(e.path(), base_).string());
        return out;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path base_;
};

TEST_F(PkgUnzip, TopLevelFilesInNameOrder) {
    WriteZip(Zip(), {{"b.sql", "select 2"},
                     {"sub/c.sql", "not me"},
                     {"a.SYS", "sys"},
                     {"中文.sql", "select 3"},
                     {"sub\\d.sql", "not me either"},
                     {"Z.sql", "select 1"},
                     {"a.b.sql", "x"}});
    const UnzipResult r = UnpackPackage(Zip(), Folder(), kRoomy);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "");
    const std::string f = Folder() + "/";
    // Byte order of the UTF-8 names: upper case before lower, Chinese last.
    EXPECT_EQ(r.files, (std::vector<std::string>{f + "Z.sql", f + "a.SYS", f + "a.b.sql", f + "b.sql", f + "中文.sql"}));
    EXPECT_EQ(Read(f + "b.sql"), "select 2");
    EXPECT_EQ(Read(f + "中文.sql"), "select 3");
    EXPECT_EQ(Tree(), (std::set<std::string>{"pkg.zip", "box", "box/unpack", "box/unpack/Z.sql", "box/unpack/a.SYS",
                                             "box/unpack/a.b.sql", "box/unpack/b.sql", "box/unpack/中文.sql"}));
}

TEST_F(PkgUnzip, BinaryContentIntactUpToTheCaps) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += char(i);
    std::string big;
    uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        big += char(x >> 24);
    }
    WriteZip(Zip(), {{"all.bin", bytes}, {"big.SYS", big}, {"empty.sql", ""}});
    // Exactly at a cap is still allowed.
    const PackageCaps caps{big.size(), big.size() + bytes.size()};
    const UnzipResult r = UnpackPackage(Zip(), Folder(), caps);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(Read(r.files[0]), bytes);
    EXPECT_EQ(Read(r.files[1]), big);
    EXPECT_EQ(Read(r.files[2]), "");
}

TEST_F(PkgUnzip, WindowsPathOfTheFolderAndCodePage936Names) {
    // "中文.sql" as an older Windows tool wrote it, in code page 936.
    WriteZip(Zip(), {{"\xD6\xD0\xCE\xC4.sql", "go"}});
    std::string windowsWay = Folder();
    for (char& c : windowsWay)
        if (c == '/') c = '\\';
    const UnzipResult r = UnpackPackage(Zip(), windowsWay + "\\", kRoomy);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.files, std::vector<std::string>{Folder() + "/中文.sql"});
    EXPECT_EQ(Read(Folder() + "/中文.sql"), "go");
}

TEST_F(PkgUnzip, EmptyPackageUnpacksNothing) {
    WriteZip(Zip(), {});
    const UnzipResult r = UnpackPackage(Zip(), Folder(), kRoomy);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.files.empty());
    EXPECT_TRUE(fs::is_directory(Folder()));
}

struct Refusal {
    const char* what;
    std::vector<ZipItem> items;
    PackageCaps caps;
    const char* message;
};

TEST_F(PkgUnzip, HostilePackagesAreRefusedWhole) {
    const std::string kb(1024, 'k');
    const Refusal cases[] = {
        {"parent", {{"a.sql", "ok"}, {"../x.sql", "escape"}}, kRoomy,
         "压缩包中的文件[../x.sql]的路径含有“..”，拒绝导入！"},
        {"parent inside", {{"a/../../x.sql", "escape"}}, kRoomy,
         "压缩包中的文件[a/../../x.sql]的路径含有“..”，拒绝导入！"},
        {"parent with backslashes", {{"a\\..\\..\\x.sql", "escape"}}, kRoomy,
         "压缩包中的文件[a\\..\\..\\x.sql]的路径含有“..”，拒绝导入！"},
        {"absolute", {{"/x.sql", "escape"}}, kRoomy,
         "压缩包中的文件[/x.sql]使用了绝对路径，拒绝导入！"},
        {"drive", {{"C:\\x.sql", "escape"}}, kRoomy,
         "压缩包中的文件[C:\\x.sql]使用了绝对路径，拒绝导入！"},
        {"drive with slash", {{"d:/x.sql", "escape"}}, kRoomy,
         "压缩包中的文件[d:/x.sql]使用了绝对路径，拒绝导入！"},
        {"symlink", {{"a.sql", "ok"}, {"link.sql", "/etc/passwd", true}}, kRoomy,
         "压缩包中的文件[link.sql]是符号链接，拒绝导入！"},
        {"symlink in a sub-folder", {{"sub/link", "../../..", true}}, kRoomy,
         "压缩包中的文件[sub/link]是符号链接，拒绝导入！"},
        // The first entry is written before the second is found too big: it goes again.
        {"entry past its cap", {{"a.sql", "ok"}, {"b.sql", kb + "x"}}, {1024, 1 << 20},
         "压缩包中的文件[b.sql]解压后超过单个文件的大小上限（1 KB），拒绝导入！"},
        {"package past its cap", {{"a.sql", kb}, {"b.sql", kb}, {"c.sql", kb}}, {1024, 2500},
         "压缩包解压到文件[c.sql]时超过整个压缩包的大小上限（2500 字节），拒绝导入！"},
        // Counted in the directory, sub-folder entries too, before anything is written.
        {"more entries than the cap", {{"a.sql", ""}, {"b.sql", ""}, {"c/", ""}, {"c/d.sql", ""}},
         {1 << 20, 4 << 20, 3}, "压缩包含有4个文件，超过文件个数的上限（3个），拒绝导入！"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        WriteZip(Zip(), c.items);
        const UnzipResult r = UnpackPackage(Zip(), Folder(), c.caps);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.files.empty());
        // Not even the folders it made are left.
        EXPECT_EQ(Tree(), std::set<std::string>{"pkg.zip"});
        EXPECT_FALSE(fs::exists("/x.sql"));
    }
}

TEST_F(PkgUnzip, RefusalKeepsAFolderThatWasThereAndItsFiles) {
    fs::create_directories(Folder());
    std::ofstream(Folder() + "/mine.txt") << "mine";
    WriteZip(Zip(), {{"a.sql", "ok"}, {"b.sql", std::string(2000, 'b')}});
    const UnzipResult r = UnpackPackage(Zip(), Folder(), {1000, 1 << 20});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Tree(), (std::set<std::string>{"pkg.zip", "box", "box/unpack", "box/unpack/mine.txt"}));
}

TEST_F(PkgUnzip, NotAZip) {
    std::ofstream(Zip()) << "select * from T_RepList\r\ngo\r\n";
    UnzipResult r = UnpackPackage(Zip(), Folder(), kRoomy);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "所选的压缩文件格式不正确！");
    EXPECT_EQ(Tree(), std::set<std::string>{"pkg.zip"});

    std::ofstream(Zip(), std::ios::trunc).flush();   // an empty file
    r = UnpackPackage(Zip(), Folder(), kRoomy);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "所选的压缩文件格式不正确！");

    r = UnpackPackage((base_ / "missing.zip").string(), Folder(), kRoomy);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "所选的压缩文件格式不正确！");
    EXPECT_EQ(Tree(), std::set<std::string>{"pkg.zip"});
}

// The ZIP's bytes, to spoil on purpose.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
void SetLe32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

TEST_F(PkgUnzip, SizesAreCountedNotTakenFromTheHeaders) {
    // 200 KB that the local and central headers both claim to be 10 bytes.
    WriteZip(Zip(), {{"big.sql", std::string(200 * 1024, ' ')}});
    std::string b = Bytes(Zip());
    const size_t local = b.find("PK\x03\x04");
    const size_t central = b.find("PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    SetLe32(b, local + 22, 10);
    SetLe32(b, central + 24, 10);
    Put(Zip(), b);
    const UnzipResult r = UnpackPackage(Zip(), Folder(), {64 * 1024, 1 << 20});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "压缩包中的文件[big.sql]解压后超过单个文件的大小上限（64 KB），拒绝导入！");
    EXPECT_EQ(Tree(), std::set<std::string>{"pkg.zip"});
}

TEST_F(PkgUnzip, DamagedDataIsRefused) {
    WriteZip(Zip(), {{"a.sql", "ok"}, {"b.sql", std::string(5000, 'x') + "tail"}});
    std::string b = Bytes(Zip());
    // The stored CRC of b.sql no longer fits its data.
    const size_t central = b.find("PK\x01\x02", b.find("PK\x01\x02") + 4);
    ASSERT_NE(central, std::string::npos);
    const size_t local = b.find("PK\x03\x04", 4);
    ASSERT_NE(local, std::string::npos);
    b[local + 14] ^= 0x55;
    b[central + 16] ^= 0x55;
    Put(Zip(), b);
    const UnzipResult r = UnpackPackage(Zip(), Folder(), kRoomy);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("读取压缩包中的文件[b.sql]失败：", 0), 0u) << r.message;
    EXPECT_EQ(Tree(), std::set<std::string>{"pkg.zip"});
}

TEST_F(PkgUnzip, EncryptedEntryIsRefused) {
    int err = 0;
    zip_t* za = zip_open(Zip().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    const std::string data = "select 1";
    zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
    const zip_int64_t idx = zip_file_add(za, "a.sql", src, 0);
    ASSERT_GE(idx, 0);
    if (zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, "secret") != 0) {
        zip_discard(za);
        GTEST_SKIP() << "this libzip cannot encrypt";
    }
    ASSERT_EQ(zip_close(za), 0);
    const UnzipResult r = UnpackPackage(Zip(), Folder(), kRoomy);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "压缩包中的文件[a.sql]已加密，无法导入！");
    EXPECT_EQ(Tree(), std::set<std::string>{"pkg.zip"});
}

TEST_F(PkgUnzip, LinksInTheFolderAreNotFollowed) {
    std::ofstream(base_ / "outside.txt") << "keep";
    fs::create_directories(Folder());
    fs::create_symlink(base_ / "outside.txt", Folder() + "/x.sql");
    WriteZip(Zip(), {{"x.sql", "overwrite"}});
    UnzipResult r = UnpackPackage(Zip(), Folder(), kRoomy);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("写入解压文件[x.sql]失败：", 0), 0u) << r.message;
    EXPECT_EQ(Read((base_ / "outside.txt").string()), "keep");
    EXPECT_TRUE(fs::is_symlink(Folder() + "/x.sql"));   // not ours to remove

    // Nor is a folder that is itself a link.
    fs::remove_all(base_ / "box");
    fs::create_directories(base_ / "box" / "elsewhere");
    fs::create_directory_symlink(base_ / "box" / "elsewhere", Folder());
    r = UnpackPackage(Zip(), Folder(), kRoomy);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("创建解压文件夹[" + Folder() + "]失败：", 0), 0u) << r.message;
    EXPECT_TRUE(fs::is_empty(base_ / "box" / "elsewhere"));
}

TEST(PkgCaps, FromTheSettingsOrTheDefaults) {
    using report_import::kPackageCapsKey;
    win::RegDeleteKey(win::Hive::LocalMachine, kPackageCapsKey);
    PackageCaps caps = report_import::PackageCapsFromSettings();
    EXPECT_EQ(caps.maxEntryBytes, 64u << 20);
    EXPECT_EQ(caps.maxPackageBytes, 256u << 20);

    EXPECT_EQ(caps.maxEntries, 1000u);
    EXPECT_EQ(caps.maxDatabaseRows, 100000u);
    EXPECT_EQ(caps.maxDatabaseBytes, 64u << 20);

    win::RegSetValue(win::Hive::LocalMachine, kPackageCapsKey, "MaxEntryBytes", win::RegValue::Dword(1000));
    win::RegSetValue(win::Hive::LocalMachine, kPackageCapsKey, "MaxPackageBytes", win::RegValue::Sz("8589934592"));
    win::RegSetValue(win::Hive::LocalMachine, kPackageCapsKey, "MaxEntries", win::RegValue::Dword(20));
    win::RegSetValue(win::Hive::LocalMachine, kPackageCapsKey, "MaxDatabaseRows", win::RegValue::Sz("500"));
    win::RegSetValue(win::Hive::LocalMachine, kPackageCapsKey, "MaxDatabaseBytes", win::RegValue::Dword(4096));
    caps = report_import::PackageCapsFromSettings();
    EXPECT_EQ(caps.maxEntryBytes, 1000u);
    EXPECT_EQ(caps.maxPackageBytes, uint64_t(8) << 30);
    EXPECT_EQ(caps.maxEntries, 20u);
    EXPECT_EQ(caps.maxDatabaseRows, 500u);
    EXPECT_EQ(caps.maxDatabaseBytes, 4096u);

    // Nothing sensible: the defaults.
    win::RegSetValue(win::Hive::LocalMachine, kPackageCapsKey, "MaxEntryBytes", win::RegValue::Dword(0));
    win::RegSetValue(win::Hive::LocalMachine, kPackageCapsKey, "MaxPackageBytes", win::RegValue::Sz("-5"));
    caps = report_import::PackageCapsFromSettings();
    EXPECT_EQ(caps.maxEntryBytes, 64u << 20);
    EXPECT_EQ(caps.maxPackageBytes, 256u << 20);
    win::RegDeleteKey(win::Hive::LocalMachine, kPackageCapsKey);
}

// ------------------------------------------------------------ unpack folders

TEST_F(PkgUnzip, OnlyUnpackFoldersNoLiveImportHoldsAreRemoved) {
    const std::string base = (base_ / "TevLyrZipFiles").string();
    fs::create_directories(base);
    // Left by a killed import: its folder, its staged copies and its lock file,
    // which nobody holds any more.
    fs::create_directories(base + "/20260101120000/x");
    std::ofstream(base + "/20260101120000/x/a.sql") << "a";
    fs::create_directories(base + "/20260101120000.staged");
    std::ofstream(base + "/.20260101120000.lock");
    // A killed import that had not yet made its folder.
    std::ofstream(base + "/.20260101120001_1.lock");
    // Installed copies, even one whose report is named like a time stamp, and
    // lock-like names that are no unpack folder's.
    fs::create_directories(base + "/门店日报");
    fs::create_directories(base + "/20260101120002");
    std::ofstream(base + "/..lock");
    std::ofstream(base + "/.x.lock");

    {
        // An import at work: its folder stays while it holds the lock.
        report_import::UnpackFolderLock live(base, "20260101130000");
        EXPECT_EQ(live.Folder(), base + "/20260101130000");
        fs::create_directories(live.Folder());
        // A second import in the same second gets a folder of its own.
        report_import::UnpackFolderLock twin(base, "20260101130000");
        EXPECT_EQ(twin.Folder(), base + "/20260101130000_1");

        report_import::RemoveStaleUnpackFolders(base);
        EXPECT_EQ(Tree(), (std::set<std::string>{"TevLyrZipFiles", "TevLyrZipFiles/门店日报",
                                                 "TevLyrZipFiles/20260101120002", "TevLyrZipFiles/..lock",
                                                 "TevLyrZipFiles/.x.lock", "TevLyrZipFiles/20260101130000",
                                                 "TevLyrZipFiles/.20260101130000.lock",
                                                 "TevLyrZipFiles/.20260101130000_1.lock"}));
        fs::create_directories(live.Folder() + ".staged");
    }
    // Released, each takes its folder, its staged copies and its lock along.
    EXPECT_EQ(Tree(), (std::set<std::string>{"TevLyrZipFiles", "TevLyrZipFiles/门店日报",
                                             "TevLyrZipFiles/20260101120002", "TevLyrZipFiles/..lock",
                                             "TevLyrZipFiles/.x.lock"}));
}

}  // namespace
