#pragma once

#include "mailcomponent.h"

#include <functional>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

// The archiver the tests run: the one built beside the program, or Debian's classic
// zip (same command line) while the built one is absent. Copied into appFolder as
// `zip`; gives its path, or "" when there is neither.
QString installArchiver(const QString& appFolder);
bool builtArchiverPresent();

// What Python's e-mail and zip packages read from the message files (readmail.py).
QJsonArray readMessages(const QStringList& files);

// The message files in folder, in name order.
QStringList messageFiles(const QString& folder);

void writeFile(const QString& path, const QByteArray& content);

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
