#include "keyring.h"

#include "imapwait.h"
#include "settingswording.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <qt6keychain/keychain.h>
#include <QTimer>

namespace {
const QString Service = QStringLiteral("Parcelwick");
// How often a waiting request looks whether the run is stopping.
constexpr int StopCheckMs = 50;

QString silentFor(std::chrono::milliseconds limit)
{
    return QStringLiteral("did not answer within %1").arg(ImapWait::spokenTime(int(limit.count())));
}

bool keyringMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError || error == QKeychain::AccessDenied ||
           error == QKeychain::AccessDeniedByUser;
}
} // namespace

struct Keyring::Answer
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

QString Keyring::name()
{
    return SettingsWording::native().secretStore;
}

QString Keyring::silence() const
{
    QString keyring = name();
    keyring[0] = keyring[0].toUpper();
    return keyring + QLatin1Char(' ') + silentFor(m_limit);
}

// Runs job until it finishes, the limit passes or the run stops. A job left waiting is
// not destroyed: the keyring may still answer it (the person unlocks it later), and
// QtKeychain hands that answer to the job, which then deletes itself.
Keyring::Wait Keyring::finish(QKeychain::Job* job, Answer& answer) const
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    if (stopping()) {
        delete job;
        return Wait::Stopped;
    }
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        answer.error = done->error();
        answer.errorText = done->errorString();
        if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            answer.text = read->textData();
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        if (stopping())
            loop.quit();
    });
    limit.start(m_limit);
    stopCheck.start(StopCheckMs);
    job->start();
    loop.exec();
    if (finished)
        return Wait::Answered;
    // A loop that ended before its limit, without a stop, was ended by the program's end.
    return stopping() || limit.isActive() ? Wait::Stopped : Wait::TimedOut;
}

Keyring::Found Keyring::read(const QString& key)
{
    auto* job = new QKeychain::ReadPasswordJob(Service, QCoreApplication::instance());
    job->setKey(key);
    Answer answer;
    const Wait wait = finish(job, answer);
    if (wait != Wait::Answered)
        return {std::nullopt, false, wait};
    if (answer.error == QKeychain::NoError)
        return {answer.text, true, wait};
    return {std::nullopt, !keyringMissing(answer.error), wait};
}

bool Keyring::write(const QString& key, const QString& password, QString* whyNot)
{
    auto* job = new QKeychain::WritePasswordJob(Service, QCoreApplication::instance());
    job->setKey(key);
    job->setTextData(password);
    Answer answer;
    const Wait wait = finish(job, answer);
    if (wait == Wait::Answered && answer.error == QKeychain::NoError)
        return true;
    if (whyNot) {
        if (wait == Wait::TimedOut)
            *whyNot = QStringLiteral("it ") + silentFor(m_limit);
        else if (wait == Wait::Stopped)
            *whyNot = QStringLiteral("the run was stopped");
        else
            *whyNot = answer.errorText;
    }
    return false;
}

void Keyring::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(Service, QCoreApplication::instance());
    job->setKey(key);
    Answer answer;
    finish(job, answer);
}
