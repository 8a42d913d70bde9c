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
    void longRefusalLeavesThePasswordBoxReadable();
    void serverRefusesSomeMessages_data();
    void serverRefusesSomeMessages();
    void connectionCutDuringUpload();
    void eachBodyCrossesTheNetworkOnce_data();
    void eachBodyCrossesTheNetworkOnce();
    void closeDuringUploadDropsTheMessageNotYetSent();
    void lineDropsBeforeTheServerConfirms_data();
    void lineDropsBeforeTheServerConfirms();
    void stopOnceTheMessageWasSent_data();
    void stopOnceTheMessageWasSent();
    void connectionServesWhileTheProgramEnds();
    void twoHundredRecipientsOneLogin();
    void largeMessageMovesTheBar();
    void passwordIsNowhereButTheKeyring();
    void lockedKeyringSaysThePasswordWasNotRemembered();
    void keyringThatDoesNotAnswer_data();
    void keyringThatDoesNotAnswer();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestCertificates> m_certificates;
    QByteArrayList m_output; // everything the code under test logged
};

// The imap backend where no keyring answers: the password is asked for each run and
// kept nowhere. Runs in a process of its own (PARCELWICK_IMAP_NO_KEYRING set), as a
// process keeps the session bus it first found.
class ImapWithoutKeyringTest : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* OnlyVariable = "PARCELWICK_IMAP_NO_KEYRING";
    ImapWithoutKeyringTest();
    ~ImapWithoutKeyringTest() override;

private slots:
    void initTestCase();
    void cleanup();
    void passwordAskedEachRunAndKeptNowhere();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestCertificates> m_certificates;
};

// The account settings as read from section "Mail", and folder names as IMAP writes them,
// in its commands and in the URLs that name a stored message's body.
class ImapSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void settingsAreRead_data();
    void settingsAreRead();
    void folderNamesInModifiedUtf7_data();
    void folderNamesInModifiedUtf7();
    void storedBodyUrls_data();
    void storedBodyUrls();
};

// Replies read as they arrive, each within its bounds.
class ImapReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void repliesWithinLimits_data();
    void repliesWithinLimits();
    void lineOfTheLimitAcrossReads_data();
    void lineOfTheLimitAcrossReads();
    void greetingOfLiteralsIsRefusedEarly_data();
    void greetingOfLiteralsIsRefusedEarly();
    void eachByteIsLookedAtOnce();
    void eachReplyHasItsOwnBound();
};

// Servers that misbehave on purpose, scripted in this process: the connection ends early,
// saying why, whatever they send and however slowly.
class ImapLimitsTest : public QObject
{
    Q_OBJECT
public:
    ImapLimitsTest();
    ~ImapLimitsTest() override;

private slots:
    void initTestCase();
    void misbehavingServerIsCutShort_data();
    void misbehavingServerIsCutShort();
    void serverTalkingBetweenCommandsIsCutShort();
    void serverWordsAreShownAsTheyStand_data();
    void serverWordsAreShownAsTheyStand();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestCertificates> m_certificates;
};

// Not a test: bench/imap.sh runs it (PARCELWICK_IMAP_BENCH set) to time a run of 30
// messages with a 10 MB archive against curl storing the same messages.
class ImapBench : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* OnlyVariable = "PARCELWICK_IMAP_BENCH";
    ImapBench();
    ~ImapBench() override;
private slots:
    void initTestCase();
    void thirtyMessagesAgainstCurl();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestCertificates> m_certificates;
};
