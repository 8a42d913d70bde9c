#include "draftsbackend.h"

#include "desktop.h"
#include "draftfile.h"
#include "draftmessage.h"
#include "failure.h"
#include "handover.h"
#include "privatefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {
// Proves the folder writable by creating a file in it and removing it again. The first
// time in a process, also removes what ended processes left half-written there.
void requireWritableFolder(const QString& folder)
{
    const QFileInfo place(folder);
    if (place.isSymLink() && !place.exists())
        throw Failure(QStringLiteral("Cannot use the drafts folder %1: it is a link to %2, which "
                                     "does not exist")
                          .arg(folder, place.symLinkTarget()));
    // A folder made here holds nothing but the user's messages: the owner's alone.
    if (const int error = PrivateFiles::makeFolder(folder); error != 0)
        throw Failure(QStringLiteral("Cannot create the drafts folder %1: %2")
                          .arg(folder, PrivateFiles::reason(error)));
    static QSet<QString> cleared;
    if (!cleared.contains(folder)) {
        cleared.insert(folder);
        DraftFile::removeAbandoned(folder);
    }
    DraftFile probe(folder);
}
} // namespace

DraftsApplication::DraftsApplication(const QString& folder, Desktop& desktop, HandOver& handOver,
                                     const QString& openerBusName)
    : m_folder(folder), m_desktop(desktop), m_handOver(handOver), m_openerBusName(openerBusName)
{
    requireWritableFolder(m_folder);
}

std::unique_ptr<MailItem> DraftsApplication::CreateItem(int itemType)
{
    requireMailItem(itemType);
    return std::make_unique<DraftsItem>(m_folder, m_desktop, m_handOver, m_openerBusName);
}

void DraftsItem::Display()
{
    DraftFile file(m_folder);
    WriteDraftMessage(*this, file.fd());
    const QString path = file.complete();
    const QStringList opener = m_desktop.openCommand(path);
    if (opener.isEmpty()) {
        keptButNotShown(path, QStringLiteral("no program to open it was found (xdg-open is "
                                             "not installed)"));
        return;
    }
    try {
        m_handOver.run(QFileInfo(opener.first()).fileName(), opener.first(), opener.mid(1),
                       m_openerBusName);
    } catch (const Failure& failure) {
        keptButNotShown(path, failure.description());
    }
}
