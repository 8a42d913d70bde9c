#pragma once

#include <memory>
#include <QObject>
#include <QTemporaryDir>

struct TestCertificates;

// The imap backend against a real Dovecot server and a real GNOME Keyring on the test's
// private session bus.
class ImapTest : public QObject
{
    Q_OBJECT
public:
    ImapTest();
    ~ImapTest() override;

private slots:
    void initTestCase();
    void cleanup();
    void storesEachMessageAsDraft_data();
    void storesEachMessageAsDraft();
    void nothingSentWhenTheAccountCannotBeUsed_data();
    void nothingSentWhenTheAccountCannotBeUsed();
    void wrongPasswordThenRight();
    void quotaRunsOutPartWay();
    void connectionCutDuringUpload();
    void closeDuringUploadStopsAfterTheMessageInFlight();
    void twoHundredRecipientsOneLogin();
    void largeMessageMovesTheBar();
    void passwordIsNowhereButTheKeyring();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestCertificates> m_certificates;
    QByteArrayList m_output; // everything the code under test logged
};
