#include "limitednetworkaccess.h"

#include "showntext.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {
const char* TooLarge = "parcelwickTooLarge";
}

LimitedNetworkAccess::LimitedNetworkAccess(std::chrono::milliseconds timeout, QObject* parent)
    : QNetworkAccessManager(parent)
{
    setTransferTimeout(int(timeout.count()));
    setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkReply* LimitedNetworkAccess::createRequest(Operation operation,
                                                   const QNetworkRequest& request,
                                                   QIODevice* outgoingData)
{
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > LargestAnswer) {
            reply->setProperty(TooLarge, true);
            reply->abort();
        }
    });
    // Connected before the flow connects, so this sees the answer first, unread.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { look(reply); });
    return reply;
}

void LimitedNetworkAccess::look(QNetworkReply* reply)
{
    if (reply->property(TooLarge).toBool()) {
        Q_EMIT failed(QStringLiteral("its answer was larger than %1 bytes").arg(LargestAnswer));
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(reply->peek(LargestAnswer)).object();
    const QString error = answer.value(QStringLiteral("error")).toString();
    if (!error.isEmpty()) {
        const QString description = answer.value(QStringLiteral("error_description")).toString();
        Q_EMIT refused(ShownText::fromOutside(
            description.isEmpty() ? error : description + " (" + error + ")"));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT failed(ShownText::fromOutside(reply->errorString()));
        return;
    }
    if (answer.value(QStringLiteral("access_token")).toString().isEmpty())
        Q_EMIT failed(QStringLiteral("its answer held no access token"));
}
