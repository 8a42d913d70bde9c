#include "signinaccount.h"

#include "oauth/browsersignin.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace {
DovecotServer::Options checkedBy(const AuthorizationServer& auth, DovecotServer::Options options)
{
    // Only the introspection address is replaced; all other options the caller gave pass through.
    options.oauthIntrospectionUrl = auth.url(QStringLiteral("/introspect"));
    return options;
}

QString browserLog()
{
    return qEnvironmentVariable("PARCELWICK_TEST_BROWSER_LOG");
}

// Set by recordOutput; while it is null, keepOutput only echoes messages to standard error.
QByteArrayList* s_output = nullptr;
void keepOutput(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (s_output)
        s_output->append(text.toUtf8());
    fprintf(stderr, "%s\n", qPrintable(text));
}

int countFiles(const QString& prefix)
{
    return int(QDir(browserLog()).entryList({prefix + QLatin1Char('*')}, QDir::Files).size());
}
} // namespace

// auth is declared before dovecot and window, so it is already constructed when checkedBy reads
// its url() here; reordering those members would break this.
SignInAccount::SignInAccount(const TestCertificates& certificates, const QStringList& recipients,
                             DovecotServer::Options options, const QByteArray& content)
    : dovecot(certificates, checkedBy(auth, options)),
      window(dovecot.tlsPort(), Security::Tls, recipients, content)
{
    window.setMailSetting(QStringLiteral("ImapSignIn"), QStringLiteral("browser"));
    window.setMailSetting(QStringLiteral("ImapOAuthAuthorizeUrl"), auth.url("/authorize"));
    window.setMailSetting(QStringLiteral("ImapOAuthTokenUrl"), auth.url("/token"));
    window.setMailSetting(QStringLiteral("ImapOAuthScope"), QStringLiteral("imap"));
    window.setMailSetting(QStringLiteral("ImapOAuthClientId"), AuthorizationServer::ClientId);
    window.services.desktop.urlOpener = [](const QUrl& url) { return QtDesktop().openUrl(url); };
    // The browser gets 60 s by default; tests change this through allowBrowser.
    allowBrowser(60000);
}

QString SignInAccount::startError() const
{
    if (!auth.isRunning())
        return auth.startError();
    return dovecot.isRunning() ? QString() : dovecot.startError();
}

QString SignInAccount::keyringKey() const
{
    // The port is part of the key, so accounts on different Dovecot ports keep separate entries.
    return QStringLiteral("oauth:imap:%1@localhost:%2").arg(DovecotServer::User).arg(port());
}

QString SignInAccount::boxText()
{
    return QStringLiteral("Sign in to %1 in your browser\u2026").arg(DovecotServer::User);
}

QUrl SignInAccount::lastOpened() const
{
    const QList<QUrl>& opened = window.services.desktop.openedUrls;
    return opened.isEmpty() ? QUrl() : opened.last();
}

int SignInAccount::tokenLogins() const
{
    int logins = 0;
    for (const QString& line : dovecot.log().split(QLatin1Char('\n'))) {
        // Only login lines for the account's user with one of the two token mechanisms are
        // counted, so the reader's password logins are left out.
        if (line.contains(QStringLiteral("imap-login: Info: Login: user=<") +
                          DovecotServer::User) &&
            (line.contains(QStringLiteral("method=OAUTHBEARER")) ||
             line.contains(QStringLiteral("method=XOAUTH2"))))
            ++logins;
    }
    return logins;
}

void SignInAccount::allowBrowser(int browserMs, int requestMs)
{
    BrowserSignIn::Limits limits;
    limits.browser = std::chrono::milliseconds(browserMs);
    limits.request = std::chrono::milliseconds(requestMs);
    window.services.mail->setSignInLimits(limits);
}

namespace BrowserLog {

bool setUp(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    qputenv("PARCELWICK_TEST_BROWSER_LOG", folder.toUtf8());
    qputenv("PATH", (qEnvironmentVariable("PARCELWICK_SOURCE_DIR") +
                     QStringLiteral("/tests/mail/oauth/opener:") + qEnvironmentVariable("PATH"))
                        .toUtf8());
    return true;
}

int started()
{
    return countFiles(QStringLiteral("started-"));
}

bool allEnded()
{
    QElapsedTimer waited;
    waited.start();
    // Polls every 100 ms for up to a minute. started() is read again on each turn because more
    // browsers may start during the wait.
    while (countFiles(QStringLiteral("done-")) < started() && !waited.hasExpired(60000))
        QTest::qWait(100);
    // The counts are checked once more after the loop, so a wait that ran out still passes if they
    // matched just then.
    return countFiles(QStringLiteral("done-")) >= started();
}

QString lastPage()
{
    const QStringList pages =
        QDir(browserLog()).entryList({QStringLiteral("page-*.html")}, QDir::Files, QDir::Name);
    if (pages.isEmpty())
        return {};
    QFile page(browserLog() + QLatin1Char('/') + pages.last());
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

} // namespace BrowserLog

void recordOutput(QByteArrayList* lines)
{
    // The handler applies to the whole process and replaces any earlier one; the caller keeps
    // ownership of lines, which must outlive its use.
    s_output = lines;
    qInstallMessageHandler(keepOutput);
}

std::optional<QByteArray> httpGet(quint16 port, const QByteArray& pathAndQuery)
{
    // The request carries no Connection: close header, so the wait ends when the server closes the
    // connection, or else after 10 s.
    return httpRequest(port, "GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

std::optional<QByteArray> httpRequest(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    QByteArray answer;
    QEventLoop loop;
    // The request is written only once the socket is connected; everything read is gathered until
    // disconnect, error or timeout ends the loop.
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    // Only a refused connection gives no answer; other errors and timeouts return whatever was
    // read, which may be empty.
    if (socket.error() == QAbstractSocket::ConnectionRefusedError)
        return std::nullopt;
    // Adds any bytes still buffered when the loop ended.
    return answer + socket.readAll();
}
