#pragma once

#include <memory>
#include <QByteArrayList>
#include <QObject>
#include <QTemporaryDir>

class AuthorizationServer;
struct TestCertificates;

// The parts of the sign-in that need no server: the settings, the SASL messages, the
// proof key.
class OAuthPartsTest : public QObject
{
    Q_OBJECT
private slots:
    void settingsAreRead_data();
    void settingsAreRead();
    void saslFirstMessages_data();
    void saslFirstMessages();
    void serverRefusalsInWords_data();
    void serverRefusalsInWords();
    void proofKeyIsS256();
    void tokenAnswersRead_data();
    void tokenAnswersRead();
};

// The token endpoint's answers as the sign-in code reads them, in a process of its own
// (parcelwick_test_signin) against the tests' authorization server: what it makes of
// each, that no token of them reaches its standard output or standard error, and what
// its requests carry.
class OAuthTokenAnswerTest : public QObject
{
    Q_OBJECT
public:
    OAuthTokenAnswerTest();
    ~OAuthTokenAnswerTest() override;

private slots:
    void initTestCase();
    void failingAnswersShowNoToken_data();
    void failingAnswersShowNoToken();
    void answersAreReadByTheirBody_data();
    void answersAreReadByTheirBody();
    void refreshSendsOnlyWhatItNeeds_data();
    void refreshSendsOnlyWhatItNeeds();

private:
    std::unique_ptr<AuthorizationServer> m_auth;
};

// Client=imap signing in through the browser: the tests' authorization server, Dovecot
// checking each token with it, a headless Chromium behind a stand-in for the desktop's
// opener, and GNOME Keyring on the test's private session bus.
class OAuthSignInTest : public QObject
{
    Q_OBJECT
public:
    OAuthSignInTest();
    ~OAuthSignInTest() override;

private slots:
    void initTestCase();
    void cleanup();
    void signsInOnceThenWithoutBrowser();
    void revokedRefreshTokenBringsTheBrowserBackOnce();
    void lockedKeyringSaysTheSignInWasNotRemembered();
    void shortLivedTokenIsRenewedBeforeTheNextLogin();
    void listenerAnswersOnlyItsOwnCallbackOnce();
    void strayAnswersDoNotEndTheSignIn_data();
    void strayAnswersDoNotEndTheSignIn();
    void keyringThatDoesNotAnswer_data();
    void keyringThatDoesNotAnswer();
    void runEndsBeforeAnythingIsPacked_data();
    void runEndsBeforeAnythingIsPacked();
    void serverRefusesTheToken_data();
    void serverRefusesTheToken();
    void refusedSignInIsForgotten_data();
    void refusedSignInIsForgotten();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestCertificates> m_certificates;
    QByteArrayList m_output; // everything the code under test logged
};

// Signing in where no keyring answers: the browser every run, no token kept anywhere.
// Runs in a process of its own (PARCELWICK_OAUTH_NO_KEYRING set), as a process keeps the
// session bus it first found.
class OAuthWithoutKeyringTest : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* OnlyVariable = "PARCELWICK_OAUTH_NO_KEYRING";
    OAuthWithoutKeyringTest();
    ~OAuthWithoutKeyringTest() override;

private slots:
    void initTestCase();
    void cleanup();
    void signsInEveryRunAndKeepsNoToken();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestCertificates> m_certificates;
    QByteArrayList m_output;
};
