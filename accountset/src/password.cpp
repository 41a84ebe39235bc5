// Users' passwords: salted PBKDF2-HMAC-SHA256 hashes in t_User.FPwdHash.
// The text is "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#include <sqlite3.h>

#include <QByteArray>
#include <QList>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include "accountset/accountset.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"

namespace accountset {

namespace {

constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;
constexpr const char* kScheme = "pbkdf2-sha256";

QByteArray Pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    // One block of PBKDF2 suffices: SHA-256 gives the 32 bytes we keep.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < out.size(); ++k) out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The stored hash of a user, or nothing when there is no such user; rc is
// SQLite's answer to the read.
bool ReadUser(sqlite3* db, std::string_view userName, std::string& hash, bool& forbidden, int& rc) {
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT FPwdHash, FForbidden FROM t_User WHERE FName = ?1 COLLATE NOCASE";
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return false;
    sqlite3_bind_text(st, 1, userName.data(), int(userName.size()), SQLITE_TRANSIENT);
    bool found = false;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        found = true;
        const unsigned char* h = sqlite3_column_text(st, 0);
        hash = h ? reinterpret_cast<const char*>(h) : "";
        forbidden = sqlite3_column_int(st, 1) != 0;
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return found;
}

// Spends the time of a real check, so that the answer does not tell an
// unknown user from a wrong password.
void DecoyCheck(std::string_view password) {
    VerifyPasswordHash("pbkdf2-sha256$20000$00000000000000000000000000000000$"
                       "0000000000000000000000000000000000000000000000000000000000000000",
                       password);
}

}  // namespace

std::string MakePasswordHash(std::string_view password) {
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    QByteArray hash = Pbkdf2(QByteArray(password.data(), qsizetype(password.size())), salt, kIterations);
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + salt.toHex().toStdString() + "$" +
           hash.toHex().toStdString();
}

bool VerifyPasswordHash(std::string_view stored, std::string_view password) {
    // A user without a stored hash has the empty password.
    if (stored.empty()) return password.empty();
    QList<QByteArray> parts = QByteArray(stored.data(), qsizetype(stored.size())).split('$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10000000) return false;
    QByteArray salt = QByteArray::fromHex(parts[2]);
    QByteArray expected = QByteArray::fromHex(parts[3]);
    if (salt.isEmpty() || expected.size() != 32) return false;
    QByteArray actual = Pbkdf2(QByteArray(password.data(), qsizetype(password.size())), salt, iterations);
    return SameBytes(actual, expected);
}

bool SetPassword(sqlite3* db, int userId, std::string_view password) {
    std::string hash = MakePasswordHash(password);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "UPDATE t_User SET FPwdHash = ?1, FSID = '' WHERE FUserID = ?2", -1, &st, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, userId);
    bool ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) > 0;
    sqlite3_finalize(st);
    return ok;
}

bool VerifyPassword(sqlite3* db, std::string_view userName, std::string_view password) {
    std::string hash;
    bool forbidden = false;
    int rc = SQLITE_OK;
    if (!ReadUser(db, userName, hash, forbidden, rc)) {
        DecoyCheck(password);
        return false;
    }
    return VerifyPasswordHash(hash, password) && !forbidden;
}

bool VerifyPassword(const std::string& file, std::string_view userName, std::string_view password,
                    std::string& fileProblem, int waitSeconds) {
    sqlite3* db = nullptr;
    fileProblem = OpenAccountSetFile(file, db, waitSeconds);
    if (!fileProblem.empty()) return false;
    std::string hash;
    bool forbidden = false;
    int rc = SQLITE_OK;
    const bool found = ReadUser(db, userName, hash, forbidden, rc);
    if (rc != SQLITE_OK) {
        // Not the password's fault: the users could not be read.
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
            fileProblem = InUseText(file, waitSeconds);
        else if ((rc & 0xFF) == SQLITE_CORRUPT)
            fileProblem = "账套文件已损坏（可能不完整或被截断）：" + file;
        else
            fileProblem = "读取账套的用户失败：" + file + "（" + sqlite3_errmsg(db) + "）";
        sqlite3_close(db);
        return false;
    }
    sqlite3_close(db);
    if (!found) {
        DecoyCheck(password);
        return false;
    }
    return VerifyPasswordHash(hash, password) && !forbidden;
}

bool VerifyPassword(const std::string& file, std::string_view userName, std::string_view password) {
    std::string fileProblem;
    return VerifyPassword(file, userName, password, fileProblem);
}

bool VerifyPassword(ado::Connection& connection, std::string_view userName, std::string_view password) {
    // The account set's text rule compares the name, as on a file.
    auto rs = ado::Query(connection, "SELECT FPwdHash, FForbidden FROM t_User WHERE FName = ?",
                         {vb::Variant(std::string(userName))});
    if (rs->Eof()) {
        DecoyCheck(password);
        return false;
    }
    const vb::Variant& hash = rs->Value(0);
    const vb::Variant& forbidden = rs->Value(1);
    const bool barred = !forbidden.IsNull() && forbidden.ToLong() != 0;
    return VerifyPasswordHash(hash.IsNull() ? std::string() : hash.ToString(), password) && !barred;
}

}  // namespace accountset
