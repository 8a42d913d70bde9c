/*
 * Supplies an OAuth access token for one account's IMAP login during a run. A token is reused
 * while fresh; otherwise it is renewed with the refresh token from the keyring, which is read
 * once, and as a last resort by one browser sign-in for the life of this object. A new refresh
 * token is written back to the keyring, and a failed write is reported to the user at most once.
 * Callers ask forLogin before a login and afterRefusal when the server rejected the token. Every
 * failure is thrown as an ImapFailure whose text names the account and says that nothing was
 * stored.
 */
#include "accounttokens.h"

#include "dialogs.h"
#include "imap/accounttexts.h"
#include "imap/imapfailure.h"
#include "imap/keyring.h"

#include <algorithm>

namespace {
using Outcome = BrowserSignIn::Result::Outcome;
using Kind = ImapFailure::Kind;

QString duration(std::chrono::milliseconds limit)
{
    // Whole minutes are spoken as minutes, anything else as seconds: 120000 ms gives "2 minutes",
    // 90000 ms "90 seconds", 60000 ms "a minute", and under a second truncates to "0 seconds".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    if (seconds >= 60 && seconds % 60 == 0)
        return seconds == 60 ? QStringLiteral("a minute")
                             : QStringLiteral("%1 minutes").arg(seconds / 60);
    return seconds == 1 ? QStringLiteral("a second") : QStringLiteral("%1 seconds").arg(seconds);
}
} // namespace

AccountTokens::AccountTokens(OAuthProvider provider, BrowserSignIn::Limits limits, Account account,
                             Keyring& keyring, Dialogs* dialogs,
                             BrowserSignIn::OpenBrowser openBrowser)
    : m_provider(provider), m_signIn(std::move(provider), limits), m_account(std::move(account)),
      m_keyring(keyring), m_dialogs(dialogs), m_openBrowser(std::move(openBrowser)),
      m_limits(limits)
{
}

QString AccountTokens::forLogin()
{
    if (!m_accessToken.isEmpty() && fresh())
        return m_accessToken;
    if (const auto token = renewed())
        return *token;
    // Reached only when renewal gave nothing, that is, when the browser was already used this run;
    // fail always throws.
    fail(BrowserSignIn::Result::ended(Outcome::Refused,
                                      QStringLiteral("it no longer takes this run's sign-in")));
}

std::optional<QString> AccountTokens::afterRefusal()
{
    // The refused access token is dropped, and renewal then forgets the refresh token too unless
    // refreshing grants a new one.
    m_accessToken.clear();
    return renewed(true);
}

void AccountTokens::forgetRefused()
{
    m_accessToken.clear();
    m_refreshToken.clear();
    if (m_keyringAvailable)
        m_keyring.remove(m_account.keyringKey);
}

bool AccountTokens::fresh() const
{
    // With no known expiry, a token counts as fresh for as long as it is held.
    if (!m_expiresAt.isValid())
        return true;
    // Enough time left for a login; a token that lives only seconds counts half its life.
    const qint64 lifetime = m_obtainedAt.msecsTo(m_expiresAt);
    // For a one-hour token the margin is 10000 ms, so it is fresh while more than 10 s remain; for
    // an 8000 ms token it is 4000 ms.
    const qint64 margin = std::min<qint64>(10000, lifetime / 2);
    return QDateTime::currentDateTimeUtc().msecsTo(m_expiresAt) > margin;
}

void AccountTokens::readKeyring()
{
    if (m_keyringRead)
        return;
    // Marked before reading, so even a failed or timed-out read is never repeated.
    m_keyringRead = true;
    const auto found = m_keyring.read(m_account.keyringKey);
    // A stop during the wait throws; a timeout keeps the keyring's explanation for the browser
    // box.
    if (found.wait == Keyring::Wait::Stopped)
        stopped();
    if (found.wait == Keyring::Wait::TimedOut)
        m_keyringSilence = m_keyring.silence();
    m_keyringAvailable = found.available;
    if (found.password)
        m_refreshToken = *found.password;
}

std::optional<QString> AccountTokens::renewed(bool afterRefusal)
{
    readKeyring();
    if (!m_refreshToken.isEmpty()) {
        const BrowserSignIn::Result result = m_signIn.refresh(m_refreshToken);
        if (result.granted()) {
            take(result);
            return m_accessToken;
        }
        // Revoked or expired: forgotten, so that the browser gives a new one. So is one
        // whose last access token the mail server refused, when no new one came.
        if (result.outcome == Outcome::Refused || afterRefusal)
            forgetRefused();
        // Failures other than a refusal throw here; a refusal falls through to the browser.
        if (result.outcome != Outcome::Refused)
            fail(result);
    }
    // At most one browser sign-in per object; a second need gets nothing.
    if (m_browserUsed)
        return std::nullopt;
    return throughBrowser();
}

QString AccountTokens::throughBrowser()
{
    if (stopping())
        stopped();
    // Set before the checks below, so an attempt that cannot start still uses up the one browser
    // sign-in.
    m_browserUsed = true;
    if (!m_dialogs)
        fail(BrowserSignIn::Result::ended(Outcome::NoBrowser,
                                          QStringLiteral("nothing here can wait for it")));
    QString boxText = QStringLiteral("Sign in to %1 in your browser\u2026").arg(m_account.user);
    // When the keyring timed out, the box adds that the sign-in is kept only for this run.
    if (!m_keyringSilence.isEmpty())
        boxText += QStringLiteral("\n\n%1, so this sign-in is kept only until this run ends.")
                       .arg(m_keyringSilence);
    const BrowserSignIn::Result result = m_signIn.signIn(m_openBrowser, *m_dialogs, boxText);
    if (!result.granted())
        fail(result);
    take(result);
    return m_accessToken;
}

void AccountTokens::take(const BrowserSignIn::Result& result)
{
    m_accessToken = result.accessToken;
    m_obtainedAt = QDateTime::currentDateTimeUtc();
    m_expiresAt = result.expiresAt;
    // A result without an account keeps the one signed in as before.
    if (!result.account.isEmpty())
        m_signedInAs = result.account;
    // A missing or unchanged refresh token is not written again.
    if (result.refreshToken.isEmpty() || result.refreshToken == m_refreshToken)
        return;
    m_refreshToken = result.refreshToken;
    QString whyNot;
    // Short-circuits: no keyring or a successful write ends here; a failed write is told only
    // once, only with dialogs and only while the run is not stopping.
    if (!m_keyringAvailable || m_keyring.write(m_account.keyringKey, m_refreshToken, &whyNot) ||
        m_toldNotKept || !m_dialogs || stopping())
        return;
    m_toldNotKept = true;
    m_dialogs->plainMessage(AccountTexts::signInNotRemembered(m_account.description, whyNot));
}

void AccountTokens::stopped() const
{
    throw ImapFailure(Kind::Stopped, QStringLiteral("The run was stopped before the sign-in for "
                                                    "%1.")
                                         .arg(m_account.description));
}

void AccountTokens::fail(const BrowserSignIn::Result& result) const
{
    const QString& account = m_account.description;
    // What the browser answered instead of a sign-in, if anything.
    const QString instead = result.words.isEmpty() ? QString() : QLatin1Char(' ') + result.words;
    switch (result.outcome) {
    case Outcome::Cancelled:
        throw ImapFailure(Kind::Rejected,
                          QStringLiteral("The sign-in for %1 was cancelled, so nothing was "
                                         "stored there.")
                                  .arg(account) +
                              instead);
    case Outcome::TimedOut:
        throw ImapFailure(Kind::Rejected,
                          QStringLiteral("No sign-in for %1 came back from the browser within "
                                         "%2, so nothing was stored there.")
                                  .arg(account, duration(m_limits.browser)) +
                              instead);
    case Outcome::Refused:
        throw ImapFailure(Kind::Rejected,
                          QStringLiteral("%1 refused the sign-in for %2, so nothing was stored "
                                         "there. Its words: %3")
                              .arg(m_provider.name, account, result.words));
    case Outcome::NoBrowser:
        throw ImapFailure(Kind::Unreachable,
                          QStringLiteral("The sign-in for %1 could not start (%2), so nothing "
                                         "was stored there.")
                              .arg(account, result.words));
    // Unreachable and, though not expected here, Granted fall through to the token-endpoint text,
    // whose URL drops user info, query and fragment.
    case Outcome::Unreachable:
    case Outcome::Granted:
        break;
    }
    throw ImapFailure(Kind::Unreachable,
                      QStringLiteral("The sign-in service's token endpoint %1 gave no usable "
                                     "answer for %2 (%3), so nothing was stored there.")
                          .arg(m_provider.tokenUrl.toString(
                                   QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment),
                               account, result.words));
}
