#include "mailitem.h"

#include "failure.h"

#include <QFile>
#include <QFileInfo>

void MailAttachments::Add(const QString& source, int type)
{
    if (type != ByValue)
        throw Failure(QStringLiteral("Invalid procedure call or argument"), 5);
    const QFileInfo info(source);
    if (!info.isFile())
        throw Failure(QStringLiteral("Cannot attach %1: file not found").arg(source),
                      Failure::FileNotFound);
    auto held = std::make_shared<QFile>(source);
    if (!held->open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot attach %1: %2").arg(source, held->errorString()));
    const QString copy = QStringLiteral("/proc/self/fd/%1").arg(held->handle());
    m_files.push_back({info.fileName(), copy, std::move(held)});
}

void MailApplication::requireMailItem(int itemType)
{
    if (itemType != MailItemType)
        throw Failure(QStringLiteral("Invalid procedure call or argument"), 5);
}
