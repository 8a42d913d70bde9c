#pragma once

#include <chrono>
#include <QNetworkAccessManager>

// The requests to an identity service's token endpoint, each limited in time and in the
// size of its answer, and each answer looked at before the sign-in flow reads it: Qt
// Network Authorization 6.4 only warns of a refusal or a failed request, so a sign-in
// would wait for an answer that came long ago.
class LimitedNetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT
public:
    static constexpr qint64 LargestAnswer = 1024 * 1024;
    explicit LimitedNetworkAccess(std::chrono::milliseconds timeout, QObject* parent = nullptr);

Q_SIGNALS:
    // The service refused (an OAuth error answer, RFC 6749 5.2), with its own words.
    void refused(const QString& words);
    // No usable answer came: unreachable, too slow, too large, or not understood.
    void failed(const QString& reason);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    void look(QNetworkReply* reply);
};
