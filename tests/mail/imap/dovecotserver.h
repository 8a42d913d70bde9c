#pragma once

#include <memory>
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Certificates made once with openssl in a folder: a throwaway authority, a server
// certificate it signed for localhost and 127.0.0.1, one it signed for another name,
// and a self-signed one for localhost.
struct TestCertificates
{
    enum class Kind
    {
        Trusted,
        OtherName,
        SelfSigned
    };
    explicit TestCertificates(const QString& folder);
    bool made = false;
    QString folder;
    QString authority() const { return folder + QStringLiteral("/ca.crt"); }
    QString certificate(Kind kind) const;
    QString key(Kind kind) const;
    // "SHA256:AB:CD:…" as the settings take it.
    QString fingerprint(Kind kind) const;
};

// A Dovecot IMAP server of its own on 127.0.0.1, with its configuration, mail and log
// in a temporary folder and one user, ann@example.com.
class DovecotServer
{
public:
    static inline const QString User = QStringLiteral("ann@example.com");
    static inline const QString Password = QStringLiteral("Tr0ub4dor&3 \"zebra\"");

    struct Options
    {
        TestCertificates::Kind certificate = TestCertificates::Kind::Trusted;
        bool tls = true;          // false: no TLS at all, STARTTLS is refused
        bool draftsFolder = true; // a folder Drafts marked \Drafts
        int quotaKilobytes = 0;   // 0: none
        int largestKilobytes = 0; // the largest message taken, with a quota; 0: the default
        bool catenate = true;     // false: the server does not offer CATENATE
        QString otherFolder = {}; // a further folder the account has, if any
        // Set: the account takes access tokens instead of its password, each checked by
        // introspection at this URL (passdb oauth2) for the scope oauthScope.
        QString oauthIntrospectionUrl = {};
        QString oauthScope = QStringLiteral("imap");
        QString oauthMechanisms = QStringLiteral("xoauth2 oauthbearer");
        // Set: the user's login is refused with these words, even with the right password.
        QString refusal = {};
    };

    DovecotServer(const TestCertificates& certificates, const Options& options);
    ~DovecotServer();
    bool isRunning() const { return m_running; }
    QString startError() const { return m_error; }
    quint16 tlsPort() const { return m_tlsPort; }
    quint16 plainPort() const { return m_plainPort; }
    QString log() const;
    // Logins the log shows; the log process writes a moment after the login, so tests
    // compare it with QTRY_….
    int logins() const;
    QString folder() const { return m_folder.path(); }
    // Deletes every message in the user's Drafts folder, as doveadm does for an
    // administrator; false when that failed.
    bool emptyDrafts() const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_tlsPort = 0;
    quint16 m_plainPort = 0;
    bool m_running = false;
    QString m_error;
};

// The test authority joins the system's for this process's connections, as an
// organisation's would.
bool trustAuthority(const TestCertificates& certificates);
// Certificates made in folder/certificates, their authority trusted; nothing when openssl
// could not make them.
std::unique_ptr<TestCertificates> trustedCertificates(const QString& folder);

// HOME and the XDG folders made inside home, so that nothing of the user's own is
// read or written.
void useOwnHome(const QString& home);

// A port nothing listens on now.
quint16 freePort();

// The messages in a folder of the test user, read back with Python's imaplib and email
// (readdrafts.py) over TLS: one JSON object per message.
QByteArray readDrafts(const DovecotServer& server, const TestCertificates& certificates,
                      const QString& folder = QStringLiteral("Drafts"));

// size bytes that do not compress, the same in every run.
QByteArray randomBytes(qint64 size);
