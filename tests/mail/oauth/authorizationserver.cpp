/*
 * Starts the Python authorization server as a child process, with a temporary folder as its last
 * argument, and reads its port from the first line it prints. Tests steer the server by replacing
 * config.json in that folder, read back what it did from log.jsonl and tokens.txt there, and reach
 * it over HTTP through url(). stop(), which the destructor also runs, ends the process.
 */
#include "authorizationserver.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

QString systemPython()
{
    // Uses /usr/bin/python3 when it exists, and otherwise leaves python3 to be found on PATH.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

AuthorizationServer::AuthorizationServer()
{
    // Standard error is kept apart from standard output, so its text can be quoted in m_error
    // while standard output carries only the port line.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.start(systemPython(), {qEnvironmentVariable("PARCELWICK_SOURCE_DIR") +
                                         QStringLiteral("/tests/mail/oauth/authserver.py"),
                                     m_folder.path()});
    if (!m_process.waitForStarted(30000)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return;
    }
    // canReadLine still accepts a port line that was already buffered when the wait ended without
    // new data.
    if (!m_process.waitForReadyRead(30000) && !m_process.canReadLine()) {
        m_error = QStringLiteral("the authorization server did not start: ") +
                  QString::fromUtf8(m_process.readAllStandardError());
        return;
    }
    // A line that is not a number gives 0 from toUInt and so counts as no port; isRunning() tests
    // m_port != 0.
    m_port = quint16(m_process.readLine().trimmed().toUInt());
    if (m_port == 0)
        m_error = QStringLiteral("the authorization server named no port: ") +
                  QString::fromUtf8(m_process.readAllStandardError());
}

AuthorizationServer::~AuthorizationServer()
{
    stop();
}

void AuthorizationServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end first and waits 10 s; it is killed only if it is still running after
    // that.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString AuthorizationServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void AuthorizationServer::configure(const QJsonObject& config)
{
    // Written whole and renamed, so the server never reads half of it.
    QFile file(m_folder.filePath(QStringLiteral("config.json.new")));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(config).toJson());
    file.close();
    // QFile::rename does not replace an existing file, so the old config.json has to be removed
    // first.
    QFile::remove(m_folder.filePath(QStringLiteral("config.json")));
    file.rename(m_folder.filePath(QStringLiteral("config.json")));
}

QList<QJsonObject> AuthorizationServer::events(const QString& kind) const
{
    QList<QJsonObject> found;
    QFile file(m_folder.filePath(QStringLiteral("log.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return found;
    // Each line is one JSON object. An empty line or a line that does not parse gives an empty
    // object, whose event is "" and so matches no non-empty kind.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")).toString() == kind)
            found << event;
    }
    return found;
}

QStringList AuthorizationServer::tokens() const
{
    QFile file(m_folder.filePath(QStringLiteral("tokens.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One token per line; SkipEmptyParts drops the empty entry after the trailing newline.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool AuthorizationServer::revoke(const QString& token) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(url(QStringLiteral("/revoke"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = network.post(request, "token=" + QUrl::toPercentEncoding(token) +
                                                     "&client_id=" + ClientId.toUtf8());
    // The local event loop makes the POST synchronous. If the 30 s timer ends the loop first,
    // isFinished() is false and the revoke counts as failed.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool done = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    delete reply;
    return done;
}
