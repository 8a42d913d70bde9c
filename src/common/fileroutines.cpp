#include "fileroutines.h"

#include "failure.h"

#include <cerrno>
#include <cstring>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace Main {

QString separator()
{
    return QString(QDir::separator());
}

bool FileIsPresent(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool IsFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode);
}

namespace {
QString collapseDoubledSeparators(const QString& text, QChar sep)
{
    const QString doubled(2, sep);
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text.mid(i, 2) == doubled) {
            result += sep;
            i += 2;
        } else {
            result += text.at(i);
            ++i;
        }
    }
    return result;
}
} // namespace

QString NormalizeBackslashes(const QString& path)
{
    const QChar sep = QDir::separator();
    if (!path.startsWith(sep))
        return collapseDoubledSeparators(path, sep);
    qsizetype rest = 1;
    while (rest < path.size() && path.at(rest) == sep)
        ++rest;
    // A leading "\\" starts a network share on Windows and is kept. Where the separator
    // is "/", a leading separator is the root, and "//" would only be another spelling of it.
    const QString lead = sep == QLatin1Char('\\') ? QString(2, sep) : QString(sep);
    return lead + collapseDoubledSeparators(path.mid(rest), sep);
}

QString FileNamePart(const QString& path)
{
    const qsizetype last = path.lastIndexOf(QDir::separator());
    return last < 0 ? path : path.mid(last + 1);
}

void ForceDeleteFile(const QString& path)
{
    // Read-only files go too: on POSIX a file's own mode never stops its removal,
    // so only a real error (missing file, folder that denies writing) remains.
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        throw Failure(QStringLiteral("File not found"), Failure::FileNotFound);
    if (S_ISDIR(info.st_mode))
        throw Failure(QStringLiteral("File not found"), Failure::FileNotFound);
    if (::unlink(name.constData()) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            throw Failure(QStringLiteral("Permission denied"), Failure::PermissionDenied);
        throw Failure(QString::fromLocal8Bit(std::strerror(error)));
    }
}

void DeleteFileQuietly(const QString& path)
{
    QCoreApplication::processEvents();
    if (QFile::remove(path))
        return;
    try {
        ForceDeleteFile(path);
    } catch (...) {
        // A missing or locked file is no concern of the caller.
    }
}

} // namespace Main
