#pragma once

#include <QString>

// What the user reads about where a mail account's password, sign-in and trusted
// certificate are kept, in the words of the system the program runs on.
namespace AccountTexts {

// Added to the password prompt where nothing can keep the password; silence says how
// the keyring failed to answer, when it was waited for in vain.
QString passwordKeptForThisRun(const QString& silence = {});
// A password the server took, that the keyring (Credential Manager) did not.
QString passwordNotRemembered(const QString& account, const QString& whyNot);
// The same for the sign-in through the browser.
QString signInNotRemembered(const QString& account, const QString& whyNot);
// A server whose certificate is not trusted: how to trust this one certificate.
QString untrustedCertificate(const QString& server, const QString& problem,
                             const QString& fingerprint, const QString& settingsFile);

} // namespace AccountTexts
