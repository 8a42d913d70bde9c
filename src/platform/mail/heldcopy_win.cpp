#include "failure.h"
#include "fileidentity.h"
#include "heldcopy.h"

#include <map>
#include <QDir>
#include <QTemporaryFile>

// A file open here cannot be read by name once deleted, so the copy is a private file of
// its own in the temporary folder, removed when the last message that carries it is
// done. The same unchanged source attached to many messages is copied once.
namespace HeldCopy {
namespace {
std::map<FileIdentity, std::weak_ptr<QFile>> copies;
const QString CopyPrefix = QStringLiteral("parcelwick-attached-");

// Removes the copies that ended processes left behind. A copy still in use stays: its
// process holds it open without sharing deletion, so Windows refuses to remove it.
void removeAbandoned()
{
    const QDir temporary(QDir::tempPath());
    for (const QString& name : temporary.entryList({CopyPrefix + QLatin1Char('*')}, QDir::Files))
        QFile::remove(temporary.filePath(name));
}

[[noreturn]] void cannotAttach(const QString& source, const QString& reason)
{
    throw Failure(
        QStringLiteral("Cannot attach %1: %2").arg(QDir::toNativeSeparators(source), reason));
}

std::shared_ptr<QFile> copyOf(QFile& source)
{
    auto copy = std::make_shared<QTemporaryFile>(QDir::tempPath() + QLatin1Char('/') + CopyPrefix +
                                                 QStringLiteral("XXXXXX"));
    if (!copy->open())
        cannotAttach(source.fileName(), copy->errorString());
    constexpr qint64 Chunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray bytes = source.read(Chunk);
        if (bytes.isEmpty() && source.error() != QFile::NoError)
            cannotAttach(source.fileName(), source.errorString());
        if (copy->write(bytes) != bytes.size())
            cannotAttach(source.fileName(), copy->errorString());
    }
    if (!copy->flush() || !copy->seek(0))
        cannotAttach(source.fileName(), copy->errorString());
    return copy;
}
} // namespace

Copy take(const QString& source)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        cannotAttach(source, file.errorString());
    QString whyNot;
    const auto identity = FileIdentity::of(file, &whyNot);
    if (!identity)
        cannotAttach(source, whyNot);
    std::erase_if(copies, [](const auto& entry) { return entry.second.expired(); });
    if (copies.empty())
        removeAbandoned();
    std::weak_ptr<QFile>& known = copies[*identity];
    std::shared_ptr<QFile> held = known.lock();
    if (!held) {
        held = copyOf(file);
        known = held;
    }
    return {held, held->fileName()};
}

} // namespace HeldCopy
