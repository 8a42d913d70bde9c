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
struct Key
{
    FileIdentity identity;
    bool operator<(const Key& other) const
    {
        const auto& a = identity;
        const auto& b = other.identity;
        return std::tie(a.volume, a.index, a.size, a.modified) <
               std::tie(b.volume, b.index, b.size, b.modified);
    }
};
std::map<Key, std::weak_ptr<QFile>> copies;

[[noreturn]] void cannotAttach(const QString& source, const QString& reason)
{
    throw Failure(
        QStringLiteral("Cannot attach %1: %2").arg(QDir::toNativeSeparators(source), reason));
}

std::shared_ptr<QFile> copyOf(QFile& source)
{
    auto copy = std::make_shared<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/parcelwick-attached-XXXXXX"));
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
    std::shared_ptr<QFile> held = copies[Key{*identity}].lock();
    if (!held) {
        held = copyOf(file);
        copies[Key{*identity}] = held;
    }
    std::erase_if(copies, [](const auto& entry) { return entry.second.expired(); });
    return {held, held->fileName()};
}

QByteArray glibName(const QString& path)
{
    return path.toUtf8();
}

} // namespace HeldCopy
