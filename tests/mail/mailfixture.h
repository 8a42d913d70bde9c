#pragma once

#include "mailcomponent.h"

#include <functional>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

// Copies the archiver built beside the program into appFolder as `zip`; gives its
// path, or "" when it cannot.
QString installArchiver(const QString& appFolder);

// What Python's e-mail and zip packages read from the message files (readmail.py).
QJsonArray readMessages(const QStringList& files);

// The run folders in folder (where a run made its archive).
QStringList runFolders(const QString& folder);

// The message files in folder, in name order.
QStringList messageFiles(const QString& folder);

void writeFile(const QString& path, const QByteArray& content);

// A small tmpfs mounted at a new folder for the lifetime of the object (the tests run
// as root); isMounted() is false where the system does not allow it.
class TmpfsMount
{
public:
    TmpfsMount(const QString& folder, const QByteArray& size);
    ~TmpfsMount();
    bool isMounted() const { return m_mounted; }
    bool makeReadOnly();
    // Fills the file system but for about `left` bytes.
    void fill(qint64 left = 0);

private:
    QString m_folder;
    bool m_mounted = false;
};

// A folder put first on PATH for the lifetime of the object; stand-in programs placed
// in it record the arguments they receive, one per file, NUL-separated.
class StandInPath
{
public:
    explicit StandInPath(const QString& folder);
    ~StandInPath();
    // A script named name that records its arguments to recordFile().
    void addRecordingProgram(const QString& name);
    void addScript(const QString& name, const QByteArray& script);
    // Writes an executable script at path.
    static void writeProgram(const QString& path, const QByteArray& script);
    QString recordFile() const { return m_folder + QStringLiteral("/arguments"); }
    // The arguments the last recording program received.
    QStringList recordedArguments() const;

private:
    QString m_folder;
    QByteArray m_oldPath;
};

// HOME pointed at a folder of the test for the lifetime of the object.
class HomeFolder
{
public:
    explicit HomeFolder(const QString& folder);
    ~HomeFolder();
    QString path() const { return m_folder; }
    // A Thunderbird profile under root (relative to home) named by profiles.ini, with
    // prefs.js holding the given text; gives the profile's folder.
    QString addThunderbirdProfile(const QByteArray& prefs,
                                  const QString& root = QStringLiteral(".thunderbird"));

    // Evolution's sources of one IMAP account and its identity, each a key file; with
    // address "" the identity has none.
    void addEvolutionAccount(const QByteArray& address = "ann@example.org");
    // KMail's identity with an address, and an SMTP transport unless withTransport is false.
    void addKMailIdentity(const QByteArray& address = "ann@example.org", bool withTransport = true);
    // Accounts for every mail program: a Thunderbird profile, Evolution and KMail.
    void addEveryAccount();

    // prefs.js of a profile with one IMAP account and its identity, beside Local Folders.
    static const QByteArray PrefsWithIdentity;
    // prefs.js of a fresh profile whose account wizard was closed: Local Folders only.
    static const QByteArray PrefsWithoutIdentity;

private:
    QString m_folder;
    QByteArray m_oldHome;
};

// A mail program whose seven calls are recorded and of which one can be made to fail
// for one recipient, or which cannot be created at all.
class ScriptedMailComponent : public MailComponent
{
public:
    struct Displayed
    {
        QString subject, to, body;
        QStringList attachmentContents;
    };

    bool available = true;
    bool waitsForUser = false; // each Display returns once the user is done with it
    int failingLine = 0;       // 152 … 164: the call that fails
    int failingRecipient = 0;  // counted from 1
    QList<Displayed> displayed;

    std::unique_ptr<MailApplication> createApplication() override;
    bool composeWaitsForUser() override { return waitsForUser; }

private:
    friend class ScriptedApplication;
    friend class ScriptedItem;
    void failAt(int line) const;
    int m_creations = 0;
};
