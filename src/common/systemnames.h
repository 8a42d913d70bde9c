#pragma once

#include <optional>
#include <QByteArray>
#include <QString>
#include <QUrl>

// File names as the system holds them: bytes, usually but not always UTF-8. A name
// whose bytes are not valid UTF-8 still has to reach the system unchanged, so each
// byte that is not part of a valid sequence travels in the text as the lone surrogate
// U+DC80..U+DCFF and becomes that byte again on the way back. Valid UTF-8 reads as
// the same text as QFile::decodeName gives.
namespace SystemNames {

QString decode(const QByteArray& name);
QByteArray encode(const QString& name);

// The file: URL of an absolute path, with every byte of the name kept.
QUrl fileUrl(const QString& path);

// The local path a file: URL names, or nothing when it names no local file: another
// scheme, a host other than this machine ("localhost" is this machine), no path, or a
// path holding a NUL, which the system would read as the end of the name.
std::optional<QString> localPath(const QUrl& url);
// Why url names no local file, in words for the user ("it names a file on another
// computer"); empty when it names one.
QString whyNotLocal(const QUrl& url);

} // namespace SystemNames
