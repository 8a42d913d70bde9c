#pragma once

#include "commondialog.h"
#include "desktop.h"
#include "filechooser.h"
#include "folderbrowser.h"
#include "mailprogram.h"
#include "pendingsaves.h"
#include "programlifetime.h"
#include "scripteddialogs.h"
#include "services.h"
#include "settings.h"
#include "settingsstore.h"

#include <functional>
#include <memory>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>

// The open-file dialog's answers, in order; records how it was asked.
class ScriptedFileChooser : public FileChooser
{
public:
    QList<QStringList> answers;
    QStringList titles;
    QStringList filters;
    QList<bool> multiple;
    QStringList chooseFiles(const QString& title, const QString& nameFilter, bool multi) override;
};

class ScriptedFolderBrowser : public FolderBrowser
{
public:
    QStringList answers;
    QStringList prompts;
    QStringList startFolders;
    QString browseForFolder(const QString& prompt, const QString& startFolder) override;
};

class RecordingDesktop : public Desktop
{
public:
    QStringList opened;
    QPoint cursor;
    // The program that opens files, followed by the file; none when empty.
    QStringList opener = {QStringLiteral("/bin/true")};
    bool open(const QString& path) override;
    QStringList openCommand(const QString& path) override;
    QPoint cursorPos() override { return cursor; }
    // Web addresses opened, handed on to urlOpener when there is one.
    QList<QUrl> openedUrls;
    std::function<bool(const QUrl&)> urlOpener;
    bool openUrl(const QUrl& url) override;
};

class RecordingLifetime : public ProgramLifetime
{
public:
    int endCalls = 0;
    void endProgram() override { ++endCalls; }
    bool endRequested() const override { return endCalls > 0; }
};

// Everything a handler needs, for one test: scripted people, a real settings file
// and a real application folder, both in a temporary folder.
class TestServices
{
public:
    enum AppFolderContents
    {
        EmptyAppFolder,
        ShippedAppFolder
    };

    explicit TestServices(AppFolderContents contents = EmptyAppFolder);
    ~TestServices();

    Services& services() { return m_services; }
    QString appFolder() const { return m_root.filePath(QStringLiteral("app")); }
    QString settingsFile() const { return m_root.filePath(QStringLiteral("Quorvane.conf")); }
    QString tempPath(const QString& name) const { return m_root.filePath(name); }
    // Opens the settings file anew, as the next start of the program would; changes
    // still waiting to be saved are dropped, as a kill would drop them.
    void reopenSettings();

    ScriptedDialogs dialogs;
    ScriptedFileChooser fileChooser;
    CommonDialog commonDialog{fileChooser};
    ScriptedFolderBrowser folderBrowser;
    RecordingDesktop desktop;
    RecordingLifetime lifetime;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<PendingSaves> pendingSaves;
    // The real mail program, writing drafts into draftsFolder() unless the settings
    // file's section "Mail" says otherwise.
    std::unique_ptr<MailProgram> mail;
    QString draftsFolder() const { return m_root.filePath(QStringLiteral("Drafts")); }

private:
    QTemporaryDir m_root;
    Services m_services;
};

// Copies the folder tree at source to target (both must be folders).
bool copyTree(const QString& source, const QString& target);
