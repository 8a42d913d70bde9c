#include "fileroutines.h"

#include "failure.h"
#include "systemnames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Main {

QString separator()
{
    return QString(QDir::separator());
}

namespace {
// Windows paths that start with two separators name a network share, so a leading
// run keeps two; on POSIX any leading run means the root, the same as one.
#ifdef Q_OS_WIN
constexpr qsizetype LeadingSeparators = 2;
#else
constexpr qsizetype LeadingSeparators = 1;
#endif

QString collapseDoubledSeparators(const QString& text, QChar sep)
{
    const QChar doubled[] = {sep, sep};
    if (!text.contains(QStringView(doubled, 2)))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result += text.at(i);
        if (text.at(i) == sep && i + 1 < text.size() && text.at(i + 1) == sep)
            ++i; // the pair counts once; a third separator starts a new pair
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
    return QString(LeadingSeparators, sep) + collapseDoubledSeparators(path.mid(rest), sep);
}

QString FileNamePart(const QString& path)
{
    const qsizetype last = path.lastIndexOf(QDir::separator());
    return last < 0 ? path : path.mid(last + 1);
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
