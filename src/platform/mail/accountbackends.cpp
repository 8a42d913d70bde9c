/*
 * Holds the settings reader, settings file and desktop that the drafts and mail-account backends
 * share. The drafts folder is resolved afresh from the setting on each call. The mail account is
 * built only when first asked for and then receives the sign-in and keyring limits stored so far;
 * limits set later go to it directly.
 */
#include "accountbackends.h"

#include "desktop.h"
#include "drafts/draftsbackend.h"
#include "drafts/draftsfolderpath.h"
#include "drafts/draftsfolderplatform.h"
#include "imap/imapbackend.h"

#include <QDir>
#include <QStandardPaths>

AccountBackends::AccountBackends(SettingReader readSetting, const QString& settingsFile,
                                 Desktop& desktop)
    : m_readSetting(std::move(readSetting)), m_settingsFile(settingsFile), m_desktop(desktop)
{
}

AccountBackends::~AccountBackends() = default;

void AccountBackends::setSignInLimits(const BrowserSignIn::Limits& limits)
{
    m_signInLimits = limits;
    // Before the account exists, the limits are only stored; imapAccount hands them on when it
    // builds one.
    if (m_imap)
        m_imap->setBrowserSignIn([this](const QUrl& url) { return m_desktop.openUrl(url); },
                                 limits);
}

QString AccountBackends::defaultDraftsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Parcelwick Drafts");
}

QString AccountBackends::draftsFolder() const
{
    // Besides the value read, hands over the home and documents folders, the default and the
    // setting's line as it stands in the file.
    return resolveDraftsFolder(
        m_readSetting(DraftsFolderKey, QString()), QDir::homePath(), defaultDraftsFolder(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        DraftsFolderPlatform::rawSettingLine(m_settingsFile, Section, DraftsFolderKey));
}

QString AccountBackends::draftsPlace() const
{
    return QStringLiteral("the drafts folder \"%1\"").arg(QDir::toNativeSeparators(draftsFolder()));
}

std::unique_ptr<MailApplication> AccountBackends::createDrafts(DraftOpener& opener)
{
    return std::make_unique<DraftsApplication>(draftsFolder(), opener);
}

void AccountBackends::setKeyringLimit(std::chrono::milliseconds limit)
{
    m_keyringLimit = limit;
    if (m_imap)
        m_imap->setKeyringLimit(limit);
}

ImapAccount& AccountBackends::imapAccount()
{
    if (!m_imap) {
        m_imap = std::make_unique<ImapAccount>(m_readSetting, m_settingsFile, m_dialogs);
        setSignInLimits(m_signInLimits);
        setKeyringLimit(m_keyringLimit);
    }
    return *m_imap;
}

void AccountBackends::beginImapRun(std::function<void(double)> progress, std::function<bool()> stop)
{
    imapAccount().beginRun(std::move(progress), std::move(stop));
}

void AccountBackends::endRun()
{
    // With no account built, there is no run to end.
    if (m_imap)
        m_imap->endRun();
}
