/*
 * Writes a message body as UTF-8 to Message.txt in a fresh body-XXXXXX folder under the outgoing
 * root, readable and writable by the owner only, and keeps that folder afterwards.
 */
#include "bodyfile.h"

#include "failure.h"
#include "outgoingfolder.h"
#include "privatefiles.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

namespace BodyFile {

QString write(const QString& body)
{
    const QString root = OutgoingFolder::root();
    PrivateFiles::makeFolder(root);
    QTemporaryDir folder(root + QStringLiteral("/body-XXXXXX"));
    if (!folder.isValid())
        throw Failure(QStringLiteral("Cannot create a folder for the message body in %1: %2")
                          .arg(root, folder.errorString()));
    const QString path = folder.filePath(QStringLiteral("Message.txt"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(body.toUtf8()) < 0 || !file.commit())
        throw Failure(QStringLiteral("Cannot write the message body to %1: %2")
                          .arg(path, file.errorString()));
    // Without this, the temporary folder and the body would be deleted on return, before the
    // program reads the file.
    folder.setAutoRemove(false);
    return path;
}

} // namespace BodyFile
