#include "failure.h"
#include "heldcopy.h"

#include <QFile>

// The copy is the source held open: its data stay whole when the source is deleted or
// renamed (the archiver replaces files, never rewrites them in place), no bytes are
// copied, and nothing is left on disk however the program ends.
namespace HeldCopy {

Copy take(const QString& source)
{
    auto held = std::make_shared<QFile>(source);
    if (!held->open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot attach %1: %2").arg(source, held->errorString()));
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(held->handle());
    return {std::move(held), path};
}

} // namespace HeldCopy
