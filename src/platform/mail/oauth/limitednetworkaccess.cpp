#include "limitednetworkaccess.h"

#include "showntext.h"

#include <QNetworkReply>
#include <QTimer>

namespace {
const char* TooLarge = "parcelwickTooLarge";
const char* TooSlow = "parcelwickTooSlow";
} // namespace

LimitedNetworkAccess::LimitedNetworkAccess(std::chrono::milliseconds timeout, QObject* parent)
    : QNetworkAccessManager(parent), m_timeout(timeout)
{
    // The request carries the code, its proof key or the refresh token: they go to the
    // token endpoint the settings name, and nowhere a redirect would lead.
    setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QNetworkReply* LimitedNetworkAccess::createRequest(Operation operation,
                                                   const QNetworkRequest& request,
                                                   QIODevice* outgoingData)
{
    // JSON is the only answer read.
    QNetworkRequest forJson(request);
    forJson.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, forJson, outgoingData);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > LargestAnswer) {
            reply->setProperty(TooLarge, true);
            reply->abort();
        }
    });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty(TooSlow, true);
        reply->abort();
    });
    deadline->start(m_timeout);
    // Connected before the flow connects, so this sees the answer first, unread.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { look(reply); });
    Q_EMIT asking();
    return reply;
}

void LimitedNetworkAccess::look(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    if (reply->property(TooLarge).toBool()) {
        Q_EMIT failed(QStringLiteral("its answer was larger than %1 MB").arg(LargestAnswer >> 20));
        return;
    }
    if (reply->property(TooSlow).toBool()) {
        Q_EMIT failed(QStringLiteral("it had not answered in full after %1 seconds")
                          .arg(double(m_timeout.count()) / 1000.0));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status <= 399) {
        const QString target =
            ShownText::fromOutside(QString::fromUtf8(reply->rawHeader("Location")), 200);
        Q_EMIT failed(QStringLiteral("it answered with HTTP status %1, a redirect to %2, and the "
                                     "sign-in goes to no address but the token endpoint itself")
                          .arg(status)
                          .arg(target.isEmpty() ? QStringLiteral("nowhere") : target));
        return;
    }
    // Below 200 the connection failed (refused, lost, no secure connection); above, the
    // errors are HTTP statuses, whose answer says more.
    if (status == 0 || (reply->error() != QNetworkReply::NoError &&
                        reply->error() < QNetworkReply::ContentAccessDenied)) {
        Q_EMIT failed(ShownText::fromOutside(reply->errorString()));
        return;
    }
    const TokenAnswer answer = TokenAnswer::read(
        status, reply->header(QNetworkRequest::ContentTypeHeader).toString(), body);
    switch (answer.kind) {
    case TokenAnswer::Kind::Granted:
        Q_EMIT granted(answer);
        break;
    case TokenAnswer::Kind::Refused:
        Q_EMIT refused(answer.words);
        break;
    case TokenAnswer::Kind::NotUnderstood:
        Q_EMIT failed(answer.words);
        break;
    }
}
