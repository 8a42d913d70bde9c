#include "mailitem.h"

#include "failure.h"

#include <QDir>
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
    if (!m_folder) {
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                   QStringLiteral("/parcelwick-item-XXXXXX"));
        if (!m_folder->isValid())
            throw Failure(QStringLiteral("Cannot attach %1: no room for a copy").arg(source));
    }
    // Each attachment gets its own subfolder, so equal names never meet.
    const QString folder = m_folder->filePath(QString::number(m_files.size()));
    const QString copy = folder + QLatin1Char('/') + info.fileName();
    if (!QDir().mkpath(folder) || !QFile::copy(source, copy))
        throw Failure(QStringLiteral("Cannot attach %1: the copy failed").arg(source));
    m_files.push_back({info.fileName(), copy});
}

void MailApplication::requireMailItem(int itemType)
{
    if (itemType != MailItemType)
        throw Failure(QStringLiteral("Invalid procedure call or argument"), 5);
}
