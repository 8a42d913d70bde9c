#include "listfileloader.h"

#include "dialogs.h"
#include "failure.h"
#include "fileroutines.h"
#include "listfiletext.h"
#include "listview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 PieceSize = 64 * 1024;

QString tooLarge()
{
    return QStringLiteral("The list file is larger than %1 MB, too large for a list of "
                          "addresses.")
        .arg(ListFileLimitBytes / (1024 * 1024));
}

// Feeds the whole device to reader; false as soon as reader says the bytes are not
// what it took them for. Throws Failure when reading fails.
bool readThrough(QIODevice& file, ListFileReader& reader)
{
    QByteArray piece(PieceSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0)
            throw Failure(file.errorString());
        // A file may report a size it does not have (the system's own files do).
        if ((total += got) > ListFileLimitBytes)
            throw Failure(tooLarge());
        if (got == 0)
            return reader.finish();
        if (!reader.feed(QByteArrayView(piece.constData(), got)))
            return false;
    }
}

void appendAll(ListView& list, const QStringList& entries)
{
    for (const QString& entry : entries)
        list.append(entry);
}
} // namespace

void AppendListEntries(ListView& list, QIODevice& file)
{
    // Nothing reaches the list before the encoding is settled, which may take the
    // whole file; a failure part-way still hands over the lines read before it.
    ListFileReader reader;
    try {
        if (!readThrough(file, reader)) {
            if (!file.seek(0))
                throw Failure(QStringLiteral("The list file cannot be read again from its start"));
            reader = ListFileReader(ListFileReader::Encoding::Windows1252);
            (void)readThrough(file, reader);
        }
    } catch (...) {
        appendAll(list, reader.entries());
        throw;
    }
    appendAll(list, reader.entries());
}

void LoadListFile(ListView& list, const QString& path, Dialogs& dialogs)
{
    if (!Main::FileIsPresent(path)) {
        dialogs.plainMessage(QStringLiteral("File not found"));
        return;
    }
    // Opening a pipe waits for a writer, and a device may never end: neither is read.
    const QFileInfo info(path);
    if (!info.isFile() && !info.isDir())
        throw Failure(QStringLiteral("%1 is not an ordinary file; only text files can be "
                                     "loaded as lists.")
                          .arg(QDir::toNativeSeparators(path)));
    if (info.size() > ListFileLimitBytes)
        throw Failure(tooLarge());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString());
    AppendListEntries(list, file);
}
