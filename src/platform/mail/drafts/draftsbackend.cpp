#include "draftsbackend.h"

#include "draftfile.h"
#include "draftmessage.h"
#include "draftopener.h"
#include "failure.h"
#include "privatefiles.h"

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

DraftsApplication::DraftsApplication(const QString& folder, DraftOpener& opener)
    : m_folder(folder), m_opener(opener)
{
    requireWritableFolder(m_folder);
}

std::unique_ptr<MailItem> DraftsApplication::CreateItem(int itemType)
{
    requireMailItem(itemType);
    return std::make_unique<DraftsItem>(m_folder, m_opener);
}

void DraftsItem::Display()
{
    DraftFile file(m_folder);
    WriteDraftMessage(*this, file.fd());
    const QString path = file.complete();
    try {
        m_opener.open(path);
    } catch (const Failure& failure) {
        keptButNotShown(path, failure.description());
    }
}
