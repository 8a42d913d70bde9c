/*
 * Holds shared helpers for the mail tests. They locate and read the message files a run writes,
 * write files and scripts, and provide three guards that undo their work when destroyed.
 * TmpfsMount mounts a size-limited tmpfs, which it can remount read-only or fill until a given
 * number of bytes is left. StandInPath and HomeFolder set PATH and HOME for their lifetime and put
 * back the value seen at construction, so nested guards must be destroyed in reverse order.
 * HomeFolder also writes the account files of three mail programs into the private home.
 * ScriptedMailComponent hands out a scripted application whose items can throw a Failure at a
 * chosen call during a chosen creation, and which records what Display shows.
 */
#include "mailfixture.h"

#include "failure.h"
#include "inifile.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <sys/mount.h>
#include <sys/statvfs.h>

// Copies the zip program from the app directory named in the environment into appFolder. It
// returns the copy's path, or an empty string if the source is not executable or the copy fails;
// the old target is removed first because QFile::copy does not overwrite.
QString installArchiver(const QString& appFolder)
{
    const QString source = qEnvironmentVariable("PARCELWICK_APP_DIR") + QStringLiteral("/zip");
    const QString target = appFolder + QStringLiteral("/zip");
    QFile::remove(target);
    if (!QFileInfo(source).isExecutable() || !QFile::copy(source, target))
        return QString();
    return target;
}

// Runs readmail.py from the source tree over the files and parses its standard output as a JSON
// array. A nonzero exit, or a run longer than 60 seconds, gives an empty array and a warning.
QJsonArray readMessages(const QStringList& files)
{
    QProcess python;
    const QString script =
        qEnvironmentVariable("PARCELWICK_SOURCE_DIR") + QStringLiteral("/tests/mail/readmail.py");
    python.start(QStringLiteral("python3"), QStringList{script} + files);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << "readmail.py failed:" << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

QStringList runFolders(const QString& folder)
{
    // Hidden is needed because the names start with a dot, and AllEntries lists files as well as
    // folders.
    return QDir(folder).entryList({QStringLiteral(".parcelwick-run-*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

QStringList messageFiles(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("*.eml")}, QDir::Files);
    // Names end in a counter: "-9" comes before "-10".
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(names.begin(), names.end(), numeric);
    for (const QString& name : names)
        files << dir.filePath(name);
    return files;
}

// QVERIFY returns only from this helper, so a file that cannot be opened marks the test failed
// while the calling test goes on running.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TmpfsMount::TmpfsMount(const QString& folder, const QByteArray& size) : m_folder(folder)
{
    QDir().mkpath(folder);
    // mount needs privilege, and m_mounted records whether it worked so the destructor unmounts
    // only a mount this object made.
    m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                        ("size=" + size).constData()) == 0;
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool TmpfsMount::makeReadOnly()
{
    // A remount in place ignores the null source and type and only changes the flags.
    return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void TmpfsMount::fill(qint64 left)
{
    struct statvfs space = {};
    ::statvfs(QFile::encodeName(m_folder).constData(), &space);
    // Free space is the bytes available to an unprivileged writer. For example, 1,000 free blocks
    // of 4,096 bytes with left at 8,192 gives a filler of 4,087,808 bytes.
    const qint64 free = qint64(space.f_bavail) * qint64(space.f_frsize);
    QFile filler(m_folder + QStringLiteral("/filler"));
    // If free is at most left, the filler file is created empty and nothing is written to it.
    if (filler.open(QIODevice::WriteOnly) && free > left)
        filler.write(QByteArray(free - left, 'x'));
}

StandInPath::StandInPath(const QString& folder) : m_folder(folder), m_oldPath(qgetenv("PATH"))
{
    QDir().mkpath(folder);
    // The folder is placed first in PATH, so scripts added there are found before programs of the
    // same name elsewhere.
    qputenv("PATH", QFile::encodeName(folder) + ':' + m_oldPath);
}

StandInPath::~StandInPath()
{
    qputenv("PATH", m_oldPath);
}

void StandInPath::addScript(const QString& name, const QByteArray& script)
{
    writeProgram(m_folder + QLatin1Char('/') + name, script);
}

void StandInPath::writeProgram(const QString& path, const QByteArray& script)
{
    QFile::remove(path);
    writeFile(path, script);
    // The script is made readable, writable and executable by its owner only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void StandInPath::addRecordingProgram(const QString& name)
{
    // The script writes each argument followed by a NUL into recordFile, replacing whatever the
    // previous call wrote.
    addScript(name,
              "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + QFile::encodeName(recordFile()) + "'\n");
}

QStringList StandInPath::recordedArguments() const
{
    QFile file(recordFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // For example, arguments a and b are recorded as a\0b\0, which splits into a, b and an empty
    // final part that is then dropped.
    QList<QByteArray> parts = file.readAll().split('\0');
    parts.removeLast(); // every argument ends with a NUL
    QStringList arguments;
    for (const QByteArray& part : parts)
        arguments << QString::fromUtf8(part);
    return arguments;
}

HomeFolder::HomeFolder(const QString& folder) : m_folder(folder), m_oldHome(qgetenv("HOME"))
{
    QDir().mkpath(folder);
    qputenv("HOME", QFile::encodeName(folder));
}

HomeFolder::~HomeFolder()
{
    qputenv("HOME", m_oldHome);
}

QString HomeFolder::addThunderbirdProfile(const QByteArray& prefs, const QString& root)
{
    const QString rootFolder = m_folder + QLatin1Char('/') + root;
    // profiles.ini below names this folder, by a relative path, as the single default profile.
    const QString profile = rootFolder + QStringLiteral("/x1y2z3.default-esr");
    QDir().mkpath(profile);
    writeFile(rootFolder + QStringLiteral("/profiles.ini"),
              "[Profile0]\nName=default-esr\nIsRelative=1\nPath=x1y2z3.default-esr\nDefault=1\n\n"
              "[General]\nStartWithLastProfile=1\nVersion=2\n");
    writeFile(profile + QStringLiteral("/prefs.js"), prefs);
    return profile;
}

void HomeFolder::addEvolutionAccount(const QByteArray& address)
{
    // Two linked source files are written: the account names the identity through IdentityUid, and
    // the identity names the account as its Parent.
    const QString sources = IniFile::configHome(m_folder) + QStringLiteral("/evolution/sources");
    QDir().mkpath(sources);
    writeFile(sources + QStringLiteral("/1701.1.account.source"),
              "[Data Source]\nDisplayName=ann@example.org\nEnabled=true\nParent=\n\n"
              "[Mail Account]\nBackendName=imapx\nIdentityUid=1701.2.identity\n"
              "ArchiveFolder=\nNeedsInitialSetup=false\n");
    writeFile(sources + QStringLiteral("/1701.2.identity.source"),
              "[Data Source]\nDisplayName=ann@example.org\nEnabled=true\nParent=1701.1.account\n\n"
              "[Mail Identity]\nAddress=" +
                  address + "\nName=Ann Example\nReplyTo=\n");
}

void HomeFolder::addKMailIdentity(const QByteArray& address, bool withTransport)
{
    const QString config = IniFile::configHome(m_folder);
    QDir().mkpath(config);
    // The identity's Transport and the transport's id are both 5678, so with withTransport false
    // the identity names a transport that has no entry.
    writeFile(config + QStringLiteral("/emailidentities"),
              "[General]\nDefault Identity=1234\n\n[Identity #0]\nEmail Address=" + address +
                  "\nIdentity=Ann\nName=Ann Example\nTransport=5678\nuoid=1234\n");
    if (withTransport)
        writeFile(config + QStringLiteral("/mailtransports"),
                  "[General]\ndefault-transport=5678\n\n[Transport 5678]\nhost=smtp.example.org\n"
                  "id=5678\nname=smtp.example.org\nport=587\n");
}

void HomeFolder::addEveryAccount()
{
    addThunderbirdProfile(PrefsWithIdentity);
    addEvolutionAccount();
    addKMailIdentity();
}

// Two accounts are listed, with account2 as the default; only account2 has an identity, and its
// full name holds escaped quotes.
const QByteArray HomeFolder::PrefsWithIdentity =
    "// Mozilla User Preferences\n"
    "user_pref(\"mail.account.account1.server\", \"server1\");\n"
    "user_pref(\"mail.account.account2.identities\", \"id1\");\n"
    "user_pref(\"mail.account.account2.server\", \"server2\");\n"
    "user_pref(\"mail.accountmanager.accounts\", \"account2,account1\");\n"
    "user_pref(\"mail.accountmanager.defaultaccount\", \"account2\");\n"
    "user_pref(\"mail.identity.id1.fullName\", \"Ann \\\"A\\\" Example\");\n"
    "user_pref(\"mail.identity.id1.useremail\", \"ann@example.org\");\n"
    "user_pref(\"mail.server.server2.type\", \"imap\");\n";

// Only one account is listed, a local-folders server of type none, and there are no identity
// entries.
const QByteArray HomeFolder::PrefsWithoutIdentity =
    "// Mozilla User Preferences\n"
    "user_pref(\"mail.account.account1.server\", \"server1\");\n"
    "user_pref(\"mail.accountmanager.accounts\", \"account1\");\n"
    "user_pref(\"mail.accountmanager.localfoldersserver\", \"server1\");\n"
    "user_pref(\"mail.server.server1.type\", \"none\");\n";

// Each overridden call first lets the component throw at that call's number, then does the base
// class's work.
class ScriptedItem : public MailItem
{
public:
    explicit ScriptedItem(ScriptedMailComponent& component) : m_component(component) {}
    void setSubject(const QString& subject) override
    {
        m_component.failAt(156);
        MailItem::setSubject(subject);
    }
    void setTo(const QString& to) override
    {
        m_component.failAt(158);
        MailItem::setTo(to);
    }
    void setBody(const QString& body) override
    {
        m_component.failAt(160);
        MailItem::setBody(body);
    }
    using MailItem::Attachments;
    MailAttachments& Attachments() override
    {
        m_component.failAt(162);
        return MailItem::Attachments();
    }
    void Display() override
    {
        m_component.failAt(164);
        ScriptedMailComponent::Displayed shown{Subject(), To(), Body(), {}};
        // std::as_const selects the const overload of Attachments, which is not overridden here,
        // so reading the files back cannot trigger an injected failure. An attachment copy that
        // cannot be opened is recorded as "?".
        for (const Attachment& attachment : std::as_const(*this).Attachments().files()) {
            QFile copy(attachment.copyPath);
            shown.attachmentContents << (copy.open(QIODevice::ReadOnly) ? copy.readAll() : "?");
        }
        m_component.displayed << shown;
    }

private:
    ScriptedMailComponent& m_component;
};

class ScriptedApplication : public MailApplication
{
public:
    explicit ScriptedApplication(ScriptedMailComponent& component) : m_component(component) {}
    std::unique_ptr<MailItem> CreateItem(int itemType) override
    {
        requireMailItem(itemType);
        m_component.failAt(154);
        return std::make_unique<ScriptedItem>(m_component);
    }

private:
    ScriptedMailComponent& m_component;
};

// The creation is counted before failAt, so during the first creation m_creations is 1.
std::unique_ptr<MailApplication> ScriptedMailComponent::createApplication()
{
    if (!available)
        throw Failure(QStringLiteral("No mail program"));
    ++m_creations;
    failAt(152);
    return std::make_unique<ScriptedApplication>(*this);
}

// The method throws only when both the call number and the creation match. m_creations is read at
// the time of the call, so it counts the creations made so far; for example, failingLine 158 with
// failingRecipient 1 throws at setTo once the second creation has been made.
void ScriptedMailComponent::failAt(int line) const
{
    // The first creation is the availability test before any recipient.
    if (line == failingLine && m_creations - 1 == failingRecipient)
        throw Failure(QStringLiteral("Injected failure at %1").arg(line));
}
