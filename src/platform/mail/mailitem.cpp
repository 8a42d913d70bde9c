/*
 * Checks the arguments for attaching a file and for creating an item, throwing Failure with code 5
 * for an unsupported kind.
 */
#include "mailitem.h"

#include "failure.h"
#include "heldcopy.h"

#include <QFileInfo>

void MailAttachments::Add(const QString& source, int type)
{
    if (type != ByValue)
        throw Failure(QStringLiteral("Invalid procedure call or argument"), 5);
    const QFileInfo info(source);
    // Only an existing regular file can be attached; a folder or a missing path throws
    // FileNotFound.
    if (!info.isFile())
        throw Failure(QStringLiteral("Cannot attach %1: file not found").arg(source),
                      Failure::FileNotFound);
    // The copy is taken here, before Add returns. Its path and its held handle go into the
    // attachment together with the source's file name.
    HeldCopy::Copy copy = HeldCopy::take(source);
    m_files.push_back({info.fileName(), copy.path, std::move(copy.held)});
}

void MailApplication::requireMailItem(int itemType)
{
    if (itemType != MailItemType)
        throw Failure(QStringLiteral("Invalid procedure call or argument"), 5);
}
