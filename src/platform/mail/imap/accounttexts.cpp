/*
 * Builds the sentences the user reads about kept passwords, browser sign-ins and certificate
 * trust. The secret store is named in the words SettingsWording::native() gives for this system.
 */
#include "accounttexts.h"

#include "accountbackends.h"
#include "imapsettings.h"
#include "settingswording.h"

namespace AccountTexts {
namespace {
QString secretStore()
{
    return SettingsWording::native().secretStore;
}
} // namespace

// The store's name starts the stock sentence, so its first letter is made upper case; this
// requires the name to be non-empty. A non-empty silence replaces the stock reason entirely.
QString passwordKeptForThisRun(const QString& silence)
{
    QString store = secretStore();
    store[0] = store[0].toUpper();
    const QString why = silence.isEmpty()
                            ? QStringLiteral("%1 does not answer on this desktop").arg(store)
                            : silence;
    return QStringLiteral("%1, so the password is kept only until this run ends.").arg(why);
}

// The account, the store's name and the store's own reason fill the three places in order.
QString passwordNotRemembered(const QString& account, const QString& whyNot)
{
    return QStringLiteral("The password for %1 was not remembered: %2 did not take it (%3). "
                          "Parcelwick keeps it until this run ends and asks for it again next "
                          "time.")
        .arg(account, secretStore(), whyNot);
}

QString signInNotRemembered(const QString& account, const QString& whyNot)
{
    return QStringLiteral("The sign-in for %1 was not remembered: %2 did not take it (%3). "
                          "Parcelwick keeps it until this run ends and opens the browser again "
                          "next time.")
        .arg(account, secretStore(), whyNot);
}

// The fingerprint fills %3 twice: once as shown, and once after SHA256: in the setting line the
// user would add under ImapSettings::TrustedCertificateKey. SettingsWording::place says where in
// settingsFile that line goes.
QString untrustedCertificate(const QString& server, const QString& problem,
                             const QString& fingerprint, const QString& settingsFile)
{
    return QStringLiteral("Parcelwick did not log in to %1: its certificate could not be trusted "
                          "(%2). Nothing was sent.\n\nThe certificate's SHA-256 fingerprint is "
                          "%3.\n\nIf this is your organisation's own server and its "
                          "administrator confirms this fingerprint, set %4=SHA256:%3 %5.")
        .arg(server, problem, fingerprint, ImapSettings::TrustedCertificateKey,
             SettingsWording::native().place(AccountBackends::Section, settingsFile));
}

} // namespace AccountTexts
