#pragma once

#include "tokenanswer.h"

#include <chrono>
#include <QNetworkAccessManager>

// The requests to an identity service's token endpoint, each limited in time (however it
// trickles) and in the size of its answer, never redirected, and each answer read here,
// by its body, before anything else sees it. What was read is taken out of the reply, so
// the sign-in flow and its reply handler never hold the tokens: Qt Network Authorization
// 6.4 understands an answer only by its Content-Type, prints answers it does not
// understand, and says nothing to its caller about them.
class LimitedNetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT
public:
    static constexpr qint64 LargestAnswer = 1024 * 1024;
    explicit LimitedNetworkAccess(std::chrono::milliseconds timeout, QObject* parent = nullptr);

Q_SIGNALS:
    // A request to the token endpoint has been sent.
    void asking();
    // The service handed out tokens.
    void granted(const TokenAnswer& answer);
    // The service refused (an OAuth error answer, RFC 6749 5.2), with its own words.
    void refused(const QString& words);
    // No usable answer came: unreachable, too slow, too large, redirected, or not
    // understood.
    void failed(const QString& reason);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    void look(QNetworkReply* reply);

    std::chrono::milliseconds m_timeout;
};
