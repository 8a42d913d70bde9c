/*
 * Turns paths handed in from outside the window into list entries. Command-line arguments become
 * file URLs. The sort step splits URLs into present paths, missing ones and refused links. The add
 * step appends the present paths and passes the rest to a LeftOutNotice, whose text comes from
 * leftOutMessage.
 */
#include "handedoverfiles.h"

#include "filelistgestures.h"
#include "fileroutines.h"
#include "form1.h"
#include "leftoutnotice.h"
#include "systemnames.h"

#include <QDir>
#include <QFileInfo>

namespace HandedOverFiles {

QString absolutePath(const QString& path, const QString& workingFolder)
{
    if (!QDir::isRelativePath(path))
        return path;
    const QString joined = QDir(workingFolder).filePath(path);
    const QString cleaned = QDir::cleanPath(joined);
    // canonicalFilePath follows links and is empty for a missing path, so a missing path takes the
    // cleaned form. Example: with /a/link linked to /b/c, "../x" joins to /a/link/../x, which
    // resolves to /b/x. The cleaned /a/x differs from that, so the joined form is kept.
    if (QFileInfo(cleaned).canonicalFilePath() != QFileInfo(joined).canonicalFilePath())
        return joined;
    return cleaned;
}

QList<QUrl> urlsOfArguments(const QStringList& paths, const QString& workingFolder)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.isEmpty() ? QUrl() : SystemNames::fileUrl(absolutePath(path, workingFolder)));
    return urls;
}

Sorted sort(const QList<QUrl>& urls)
{
    Sorted sorted;
    for (const QUrl& url : urls) {
        const std::optional<QString> path = FileListGestures::droppedPath(url);
        // An empty URL, which comes from an empty argument, is reported as an empty name rather
        // than as a refused link.
        if (url.isEmpty())
            sorted.leftOut << QString();
        else if (!path)
            sorted.refused << QStringLiteral("%1 (%2)").arg(url.toString(),
                                                            SystemNames::whyNotLocal(url));
        else if (Main::FileIsPresent(*path))
            sorted.present << *path;
        else
            sorted.leftOut << *path;
    }
    return sorted;
}

namespace {
QString named(const QStringList& names)
{
    QStringList lines = names.mid(0, MessageNames);
    for (QString& line : lines) {
        if (line.isEmpty())
            line = QStringLiteral("(an empty name)");
    }
    if (names.size() > MessageNames)
        lines << QStringLiteral("… and %1 more.").arg(names.size() - MessageNames);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString leftOutMessage(const QStringList& leftOut, const QStringList& refused)
{
    QStringList paragraphs;
    // The not-found paragraph is dropped only when there are refused links and nothing missing.
    if (!leftOut.isEmpty() || refused.isEmpty())
        paragraphs << QStringLiteral("These were not found and were not added to the list:\n\n") +
                          named(leftOut);
    if (!refused.isEmpty())
        paragraphs << QStringLiteral("These links were refused and were not added to the "
                                     "list:\n\n") +
                          named(refused);
    return paragraphs.join(QStringLiteral("\n\n"));
}

void add(Form1& form, const QList<QUrl>& urls, LeftOutNotice& notice)
{
    const Sorted sorted = sort(urls);
    FileListGestures::appendDropped(*form.listView1(), sorted.present);
    notice.gather(sorted.leftOut, sorted.refused);
}

} // namespace HandedOverFiles
