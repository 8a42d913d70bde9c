#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The tests' own OAuth 2.0 authorization server (authserver.py, on python3-oauthlib) on
// 127.0.0.1, its state and log in a temporary folder. What "the person at the browser"
// answers on its sign-in page, and how its endpoints behave, is set with configure().
class AuthorizationServer
{
public:
    static inline const QString ClientId = QStringLiteral("parcelwick-test-client");

    AuthorizationServer();
    ~AuthorizationServer();
    bool isRunning() const { return m_port != 0; }
    QString startError() const { return m_error; }
    // http://127.0.0.1:PORT/path
    QString url(const QString& path) const;
    // Replaces config.json (see authserver.py).
    void configure(const QJsonObject& config);
    void stop();
    // The log's entries of one kind ("authorize", "decision", "token", "introspect",
    // "revoke", "probe"), oldest first.
    QList<QJsonObject> events(const QString& kind) const;
    // Every access and refresh token handed out so far.
    QStringList tokens() const;
    // Revokes token as an administrator or the user's account page would; false when
    // the server did not say it did.
    bool revoke(const QString& token) const;
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// Debian's python3, which has oauthlib, before any other on PATH.
QString systemPython();
