/*
 * Builds a private IMAP setup for tests. TestCertificates runs openssl to make an authority, two
 * certificates it signs and a self-signed one. DovecotServer writes a users file and dovecot.conf
 * from its Options into a temporary folder, starts dovecot in the foreground and waits until the
 * plain port answers. Certificates must exist before a server is built, because the configuration
 * names their files. Free functions read messages back through a Python script, trust the test
 * authority process-wide, make repeatable incompressible bytes and move HOME and the XDG folders.
 */
#include "dovecotserver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

namespace {
// Success needs the program to finish within two minutes, exit normally and return code 0; a
// timeout counts as failure.
bool run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The file stem for each kind; certificate() and key() append .crt and .key to it.
QString baseName(TestCertificates::Kind kind)
{
    switch (kind) {
    case TestCertificates::Kind::Trusted:
        return QStringLiteral("localhost");
    case TestCertificates::Kind::OtherName:
        return QStringLiteral("other");
    case TestCertificates::Kind::SelfSigned:
        return QStringLiteral("selfsigned");
    }
    return {};
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}
} // namespace

TestCertificates::TestCertificates(const QString& where) : folder(where)
{
    const QString openssl = QStringLiteral("openssl");
    // Each signed certificate takes three steps: write the subjectAltName extension file, make a
    // key and request, then sign the request with ca.key. && stops at the first step that fails.
    auto signedFor = [&](const QString& name, const QString& altNames) {
        return writeText(folder + QLatin1Char('/') + name + QStringLiteral(".ext"),
                         "subjectAltName=" + altNames.toLatin1() + "\n") &&
               run(openssl,
                   {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                    name + ".csr", "-subj", "/CN=" + name},
                   folder) &&
               run(openssl,
                   {"x509", "-req", "-in", name + ".csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", name + ".crt", "-days", "2", "-extfile",
                    name + ".ext"},
                   folder);
    };
    // The authority comes first because signedFor needs ca.crt and ca.key. made is true only if
    // all four openssl steps succeed, and every certificate lasts two days.
    made = run(openssl,
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                "ca.crt", "-days", "2", "-subj", "/CN=Parcelwick Test Authority"},
               folder) &&
           signedFor("localhost", "DNS:localhost,IP:127.0.0.1") &&
           signedFor("other", "DNS:other.example") &&
           run(openssl,
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "selfsigned.key",
                "-out", "selfsigned.crt", "-days", "2", "-subj", "/CN=localhost", "-addext",
                "subjectAltName=DNS:localhost,IP:127.0.0.1"},
               folder);
}

QString TestCertificates::certificate(Kind kind) const
{
    return folder + QLatin1Char('/') + baseName(kind) + QStringLiteral(".crt");
}

QString TestCertificates::key(Kind kind) const
{
    return folder + QLatin1Char('/') + baseName(kind) + QStringLiteral(".key");
}

// Keeps the text after the first '=' of openssl's fingerprint line and prefixes "SHA256:". If
// openssl prints nothing, the result is just "SHA256:".
QString TestCertificates::fingerprint(Kind kind) const
{
    QProcess process;
    process.start(QStringLiteral("openssl"),
                  {"x509", "-noout", "-fingerprint", "-sha256", "-in", certificate(kind)});
    process.waitForFinished(60000);
    const QString out = QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    return QStringLiteral("SHA256:") + out.section(QLatin1Char('='), 1);
}

// Port 0 lets the system pick a free port, which is released again when probe goes out of scope.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

DovecotServer::DovecotServer(const TestCertificates& certificates, const Options& options)
{
    const QString root = m_folder.path();
    // The mail belongs to an unprivileged user, who must reach it.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup);
    QDir(root).mkpath(QStringLiteral("mail"));
    QDir(root).mkpath(QStringLiteral("run"));
    QDir(root).mkpath(QStringLiteral("state"));
    // When running as root, the mail belongs to uid and gid 65534; otherwise it belongs to the
    // current user.
    const bool root_user = geteuid() == 0;
    const uint uid = root_user ? 65534 : getuid();
    const uint gid = root_user ? 65534 : getgid();
    // On failure m_error is set and m_running stays false, so isRunning() reports it.
    if (chown(QFile::encodeName(root + QStringLiteral("/mail")).constData(), uid, gid) != 0) {
        m_error = QStringLiteral("cannot hand the mail folder to the mail user");
        return;
    }
    // Both ports are picked even without TLS; the imaps listener is then written with port 0.
    m_tlsPort = freePort();
    m_plainPort = freePort();
    // A non-empty refusal adds extra passwd-file fields that refuse the login with that reason and
    // no delay.
    const QString refused = options.refusal.isEmpty()
                                ? QString()
                                : QStringLiteral("::nologin nodelay reason=") + options.refusal;
    // One passwd-file line: user, {PLAIN} password, uid, gid, empty gecos, home root/mail/ann,
    // then empty shell and the optional refusal fields.
    writeText(root + QStringLiteral("/users"),
              QStringLiteral("%1:{PLAIN}%2:%3:%4::%5/mail/ann%6\n")
                  .arg(DovecotServer::User, DovecotServer::Password)
                  .arg(uid)
                  .arg(gid)
                  .arg(root, refused)
                  .toUtf8());
    QByteArray config;
    config += "protocols = imap\nlisten = 127.0.0.1\n";
    config += "base_dir = " + root.toUtf8() + "/run\nstate_dir = " + root.toUtf8() + "/state\n";
    config += "log_path = " + root.toUtf8() + "/dovecot.log\nauth_verbose = yes\n";
    config += "mail_location = maildir:~/Maildir\nfirst_valid_uid = 1\n";
    // Without root, dovecot's login and internal processes run as the current user, or as nobody
    // when USER is empty.
    if (!root_user) {
        const QByteArray me = qgetenv("USER").isEmpty() ? QByteArray("nobody") : qgetenv("USER");
        config += "default_login_user = " + me + "\ndefault_internal_user = " + me + "\n";
    }
    // The '<' before a path makes dovecot read the certificate and key from those files.
    if (options.tls) {
        config += "ssl = required\nssl_cert = <" +
                  certificates.certificate(options.certificate).toUtf8() + "\nssl_key = <" +
                  certificates.key(options.certificate).toUtf8() + "\n";
    } else {
        // Allows password logins on the unencrypted port, which dovecot otherwise refuses.
        config += "ssl = no\ndisable_plaintext_auth = no\n";
    }
    // Stays empty without OAuth, so the password passdb then has no mechanisms line.
    QByteArray passwordMechanisms;
    if (!options.oauthIntrospectionUrl.isEmpty()) {
        writeText(root + QStringLiteral("/oauth2.conf.ext"),
                  "introspection_mode = post\nintrospection_url = " +
                      options.oauthIntrospectionUrl.toUtf8() +
                      "\nusername_attribute = username\nactive_attribute = active\n"
                      "active_value = true\nscope = " +
                      options.oauthScope.toUtf8() + "\n");
        // The same mechanism names go into auth_mechanisms and the oauth2 passdb, so tokens are
        // checked by introspection only.
        const QByteArray mechanisms = options.oauthMechanisms.toUtf8();
        // A refused token is answered at once, not after the usual pause. The password
        // still serves the tests' reader.
        config += "auth_mechanisms = plain login " + mechanisms + "\nauth_failure_delay = 0\n";
        config += "passdb {\n  driver = oauth2\n  mechanisms = " + mechanisms +
                  "\n  args = " + root.toUtf8() + "/oauth2.conf.ext\n}\n";
        // With OAuth, the password passdb is limited to plain and login, which the tests' reader
        // uses.
        passwordMechanisms = "  mechanisms = plain login\n";
    }
    config += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " +
              root.toUtf8() + "/users\n" + passwordMechanisms + "}\n";
    config += "userdb {\n  driver = passwd-file\n  args = username_format=%u " + root.toUtf8() +
              "/users\n}\n";
    // Drafts and Sent are created on demand with their special-use flags; otherFolder is quoted so
    // names with spaces work.
    config += "namespace inbox {\n  inbox = yes\n";
    if (options.draftsFolder)
        config += "  mailbox Drafts {\n    auto = create\n    special_use = \\Drafts\n  }\n";
    if (!options.otherFolder.isEmpty())
        config += "  mailbox \"" + options.otherFolder.toUtf8() + "\" {\n    auto = create\n  }\n";
    config += "  mailbox Sent {\n    auto = create\n    special_use = \\Sent\n  }\n}\n";
    config += "service imap-login {\n  inet_listener imap {\n    port = " +
              QByteArray::number(m_plainPort) + "\n  }\n  inet_listener imaps {\n    port = " +
              QByteArray::number(options.tls ? m_tlsPort : 0) + "\n    ssl = yes\n  }\n}\n";
    if (!options.catenate) {
        // What this Dovecot offers once logged in, but CATENATE.
        config += "imap_capability = IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT "
                  "SORT=DISPLAY THREAD=REFERENCES THREAD=REFS THREAD=ORDEREDSUBJECT MULTIAPPEND "
                  "URL-PARTIAL UNSELECT CHILDREN NAMESPACE UIDPLUS LIST-EXTENDED I18NLEVEL=1 "
                  "CONDSTORE QRESYNC ESEARCH ESORT SEARCHRES WITHIN CONTEXT=SEARCH LIST-STATUS "
                  "BINARY MOVE SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW STATUS=SIZE SAVEDATE LITERAL+ "
                  "NOTIFY SPECIAL-USE\n";
    }
    // The quota applies only when quotaKilobytes > 0, and largestKilobytes only inside it.
    if (options.quotaKilobytes > 0) {
        config += "mail_plugins = $mail_plugins quota\nplugin {\n  quota = maildir:User quota\n"
                  "  quota_rule = *:storage=" +
                  QByteArray::number(options.quotaKilobytes) + "K\n";
        if (options.largestKilobytes > 0)
            config +=
                "  quota_max_mail_size = " + QByteArray::number(options.largestKilobytes) + "K\n";
        config += "}\n";
    }
    writeText(root + QStringLiteral("/dovecot.conf"), config);

    // -F keeps dovecot in the foreground as m_process's own child, and its output goes to the
    // test's channels.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral("dovecot"), {QStringLiteral("-F"), QStringLiteral("-c"),
                                                root + QStringLiteral("/dovecot.conf")});
    if (!m_process.waitForStarted(30000)) {
        m_error = QStringLiteral("dovecot did not start: ") + m_process.errorString();
        return;
    }
    // Ready once it accepts connections.
    for (int attempt = 0; attempt < 300 && m_process.state() == QProcess::Running; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_plainPort);
        // A try succeeds when a connection is made within 1 s and the greeting arrives within 5 s.
        // The loop allows up to 300 tries, 100 ms apart, while dovecot runs.
        if (probe.waitForConnected(1000) && probe.waitForReadyRead(5000)) {
            m_running = true;
            return;
        }
        QThread::msleep(100);
    }
    // Reached when dovecot exited or never answered; the log usually says why.
    m_error = QStringLiteral("dovecot did not answer: ") + log();
}

DovecotServer::~DovecotServer()
{
    // Asks dovecot to stop first and kills it only if it is still running after 20 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(20000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool DovecotServer::emptyDrafts() const
{
    // Passing the same configuration file makes doveadm act on this server's mail.
    return QProcess::execute(QStringLiteral("doveadm"),
                             {QStringLiteral("-c"), folder() + QStringLiteral("/dovecot.conf"),
                              QStringLiteral("expunge"), QStringLiteral("-u"), User,
                              QStringLiteral("mailbox"), QStringLiteral("Drafts"),
                              QStringLiteral("all")}) == 0;
}

QString DovecotServer::log() const
{
    QFile file(m_folder.filePath(QStringLiteral("dovecot.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Counts the log lines of successful logins for User.
int DovecotServer::logins() const
{
    return int(log().count(QStringLiteral("imap-login: Info: Login: user=<") + User));
}

// The script gets the TLS port, the authority file, the user and the folder as arguments. Its
// standard output is returned and its errors are forwarded.
QByteArray readDrafts(const DovecotServer& server, const TestCertificates& certificates,
                      const QString& folder)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("python3"),
                 {qEnvironmentVariable("PARCELWICK_SOURCE_DIR") +
                      QStringLiteral("/tests/mail/imap/readdrafts.py"),
                  QString::number(server.tlsPort()), certificates.authority(), DovecotServer::User,
                  folder});
    // The password goes on standard input, never on a command line.
    python.write(DovecotServer::Password.toUtf8() + '\n');
    // Closing the channel ends the script's input after the single password line.
    python.closeWriteChannel();
    python.waitForFinished(300000);
    return python.readAllStandardOutput();
}

// Shift-and-xor steps from a fixed seed give the same bytes in every run, irregular enough not to
// compress.
QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state);
    }
    return bytes;
}

bool trustAuthority(const TestCertificates& certificates)
{
    // Adds the authority to a copy of the default configuration and installs the copy, so later
    // TLS sockets in this process trust it. Returns false when no certificate could be read from
    // the file.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!tls.addCaCertificates(certificates.authority()))
        return false;
    QSslConfiguration::setDefaultConfiguration(tls);
    return true;
}

std::unique_ptr<TestCertificates> trustedCertificates(const QString& folder)
{
    const QString where = folder + QStringLiteral("/certificates");
    QDir().mkpath(where);
    auto certificates = std::make_unique<TestCertificates>(where);
    // Returns nothing when openssl failed or the authority could not be added.
    if (!certificates->made || !trustAuthority(*certificates))
        return nullptr;
    return certificates;
}

// The XDG variables are set too, so they do not keep pointing into the real home.
void useOwnHome(const QString& home)
{
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
}
