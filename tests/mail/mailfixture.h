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
    int failingLine = 0;      // 152 … 164: the call that fails
    int failingRecipient = 0; // counted from 1
    QList<Displayed> displayed;

    std::unique_ptr<MailApplication> createApplication() override;

private:
    friend class ScriptedApplication;
    friend class ScriptedItem;
    void failAt(int line) const;
    int m_creations = 0;
};
