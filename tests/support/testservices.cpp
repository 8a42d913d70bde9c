/*
 * Builds the test doubles and the per-test environment. The file and folder choosers hand out
 * queued answers and record every request, and the desktop records what it was asked to open.
 * TestServices wires these, together with real settings, pending saves and a real mail program,
 * into one Services bundle kept in a temporary folder. The constructor sets the application folder
 * override and the destructor clears it, so one instance ending clears the override for any other
 * still alive.
 */
#include "testservices.h"

#include "appfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QStringList ScriptedFileChooser::chooseFiles(const QString& title, const QString& nameFilter,
                                             bool multi)
{
    titles << title;
    filters << nameFilter;
    multiple << multi;
    // With no answers left, an empty list is returned, as if the dialog had been cancelled.
    return answers.isEmpty() ? QStringList() : answers.takeFirst();
}

QString ScriptedFolderBrowser::browseForFolder(const QString& prompt, const QString& startFolder)
{
    prompts << prompt;
    startFolders << startFolder;
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

bool RecordingDesktop::open(const QString& path)
{
    opened << path;
    return true;
}

QStringList RecordingDesktop::openCommand(const QString& path)
{
    opened << path;
    // The path becomes the last argument, for example {"/bin/true", "/tmp/a"}; an empty opener
    // gives an empty command.
    return opener.isEmpty() ? QStringList() : opener + QStringList{path};
}

bool RecordingDesktop::openUrl(const QUrl& url)
{
    openedUrls << url;
    // Without urlOpener, every address counts as opened.
    return urlOpener ? urlOpener(url) : true;
}

bool copyTree(const QString& source, const QString& target)
{
    QDir().mkpath(target);
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = target + QLatin1Char('/') + QDir(source).relativeFilePath(from);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(to))
                return false;
        } else if (!QFile::copy(from, to)) {
            return false;
        }
    }
    return true;
}

TestServices::TestServices(AppFolderContents contents)
{
    QDir().mkpath(appFolder());
    if (contents == ShippedAppFolder)
        copyTree(qEnvironmentVariable("PARCELWICK_APP_DIR"), appFolder());
    // Set before the settings and the mail program are made.
    AppFolder::setOverride(appFolder());
    reopenSettings();
    m_services.dialogs = &dialogs;
    m_services.commonDialog1 = &commonDialog;
    m_services.folderBrowser = &folderBrowser;
    m_services.desktop = &desktop;
    m_services.lifetime = &lifetime;
    mail = std::make_unique<MailProgram>(
        [this](const QString& key, const QString& fallback) {
            // The client key defaults to "drafts" and DraftsFolder to the temporary Drafts folder;
            // every other key keeps the caller's fallback.
            const QString testDefault = key == MailProgram::ClientKey ? QStringLiteral("drafts")
                                        : key == QLatin1String("DraftsFolder") ? draftsFolder()
                                                                               : fallback;
            return settings->readSection(MailProgram::Section, key, testDefault);
        },
        settingsFile(), desktop);
    mail->setDialogs(&dialogs);
    m_services.mail = mail.get();
    m_services.archiverPassInterval = std::chrono::milliseconds(5);
}

TestServices::~TestServices()
{
    AppFolder::setOverride(QString());
}

void TestServices::reopenSettings()
{
    // Pending saves refer to the settings and the settings to the store, so both are destroyed
    // before the store is replaced.
    pendingSaves.reset();
    settings.reset();
    store = SettingsStore::atFile(settingsFile());
    settings = std::make_unique<Settings>(*store, &dialogs);
    pendingSaves = std::make_unique<PendingSaves>(*settings);
    // The bundle's pointers are refreshed because the old objects are gone.
    m_services.settings = settings.get();
    m_services.pendingSaves = pendingSaves.get();
}
