/*
 * Turns UTF-8 text into UTF-16, keeps the low byte of each code unit and hashes those bytes:
 * U+4E2D goes in as 2D.
 */
#include "console/md5.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

namespace console::MD5 {

std::string MD5String(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QByteArray message;
    message.reserve(s.size());
    for (QChar c : s) message.append(char(c.unicode() & 0xFF));
    return QCryptographicHash::hash(message, QCryptographicHash::Md5).toHex().toUpper().toStdString();
}

}  // namespace console::MD5
