#include "keyring.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {
const QString Service = QStringLiteral("Parcelwick");

// Runs a job to its end in a local event loop.
void finish(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

bool keyringMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError || error == QKeychain::AccessDenied ||
           error == QKeychain::AccessDeniedByUser;
}
} // namespace

Keyring::Found Keyring::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(key);
    finish(job);
    if (job.error() == QKeychain::NoError)
        return {job.textData(), true};
    return {std::nullopt, !keyringMissing(job.error())};
}

bool Keyring::write(const QString& key, const QString& password, QString* whyNot)
{
    QKeychain::WritePasswordJob job(Service);
    job.setKey(key);
    job.setTextData(password);
    finish(job);
    if (job.error() == QKeychain::NoError)
        return true;
    if (whyNot)
        *whyNot = job.errorString();
    return false;
}

void Keyring::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(key);
    finish(job);
}
