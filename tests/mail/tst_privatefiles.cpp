// Files that hold the user's files or texts are the owner's alone, and a folder that
// cannot be made names the real reason.
#include "appfolder.h"
#include "failure.h"
#include "mailfixture.h"
#include "mailprogram.h"
#include "outgoingfolder.h"
#include "runfolder.h"
#include "standinclient.h"
#include "testservices.h"
#include "tst_mail.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int modeOf(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

// Every folder from below down to the deepest ones is 0700, every file 0600.
void verifyPrivateTree(const QString& below)
{
    QCOMPARE(QString::number(modeOf(below), 8), QString("700"));
    QDirIterator it(below, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString expected = it.fileInfo().isDir() ? "700" : "600";
        QVERIFY2(QString::number(modeOf(path), 8) == expected,
                 qPrintable(path + " has mode " + QString::number(modeOf(path), 8)));
    }
}

// The umask most desktops start programs with: new files readable by everyone.
struct OpenUmask
{
    OpenUmask() : old(::umask(022)) {}
    ~OpenUmask() { ::umask(old); }
    mode_t old;
};

// Root passes every permission check: file-system calls of this process are made as
// the unprivileged user "nobody" while the object lives.
struct AsNobody
{
    AsNobody() : active(::geteuid() == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0) {}
    ~AsNobody()
    {
        if (active && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot become root again");
    }
    bool active;
};
} // namespace

void PrivateFilesTest::stagedCopiesAndBodyFiles_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("bodyLength");
    QTest::newRow("Thunderbird, staged copy") << "thunderbird" << 10;
    QTest::newRow("KMail, body through a file") << "kmail" << 200000;
}

void PrivateFilesTest::stagedCopiesAndBodyFiles()
{
    QFETCH(QString, client);
    QFETCH(int, bodyLength);
    const OpenUmask umask;
    ClientFixture f(client);
    const Received received =
        receivedBy(client, composeThrough(f.services, f.path, "s", "ann@example.org",
                                          QString(bodyLength, QLatin1Char('b'))));
    QCOMPARE(received.bodyFromFile, bodyLength > 100000);
    QVERIFY(!received.attachment.isEmpty());
    // From the first folder Parcelwick made in the user's data folder down.
    const QString root = OutgoingFolder::root();
    QVERIFY2(root.startsWith(f.dataHome.folder + "/"), qPrintable(root));
    verifyPrivateTree(f.dataHome.folder + "/" +
                      root.mid(f.dataHome.folder.size() + 1).section('/', 0, 0));
}

void PrivateFilesTest::drafts_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("folder made by the program") << false;
    QTest::newRow("folder of the user's choice") << true;
}

void PrivateFilesTest::drafts()
{
    QFETCH(bool, folderExists);
    const OpenUmask umask;
    TestServices services;
    const QString folder = services.draftsFolder();
    if (folderExists)
        QVERIFY(QDir().mkdir(folder)); // 0755 under this umask
    auto item = services.mail->createApplication()->CreateItem(MailApplication::MailItemType);
    item->setSubject("s");
    item->setTo("ann@example.org");
    item->Display();
    const QStringList files = messageFiles(folder);
    QCOMPARE(files.size(), 1);
    QCOMPARE(QString::number(modeOf(files.first()), 8), QString("600"));
    // A folder the user chose keeps its rights.
    QCOMPARE(QString::number(modeOf(folder), 8), QString(folderExists ? "755" : "700"));
}

void PrivateFilesTest::runFolderOfAnInstalledCopy()
{
    const OpenUmask umask;
    TestServices services;
    // The layout of a package: <prefix>/lib/parcelwick beside <prefix>/bin/parcelwick,
    // writable here as it is for root.
    const QString prefix = services.tempPath("usr");
    const QString installed = prefix + "/lib/parcelwick";
    QVERIFY(QDir().mkpath(installed) && QDir().mkpath(prefix + "/bin"));
    writeFile(prefix + "/bin/parcelwick", "#!/bin/sh\n");
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const QString cache = services.tempPath("cache");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    AppFolder::setOverride(installed);
    const QString place = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QVERIFY2(place.startsWith(cache + "/"), qPrintable(place));
    {
        RunFolder run;
        QVERIFY2(run.path().startsWith(place + "/"), qPrintable(run.path()));
        // From the first folder made below the cache folder.
        verifyPrivateTree(cache + "/" + place.mid(cache.size() + 1).section('/', 0, 0));
    }
    QCOMPARE(QDir(installed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    AppFolder::setOverride(services.appFolder());
    qputenv("XDG_CACHE_HOME", oldCache);
}

void PrivateFilesTest::runFolderNamesTheRealReason()
{
    TestServices services;
    // Neither the application folder nor the place of the cache folder may be written.
    const QString locked = services.tempPath("locked");
    QVERIFY(QDir().mkpath(locked + "/app"));
    for (const QString& folder : {services.tempPath(QString()), locked, locked + "/app"})
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(locked + "/cache"));
    const QString place = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    AppFolder::setOverride(locked + "/app");
    QString description;
    {
        const AsNobody nobody;
        if (!nobody.active)
            QSKIP("needs root to act as another user");
        try {
            RunFolder run;
        } catch (const Failure& failure) {
            description = failure.description();
        }
    }
    AppFolder::setOverride(services.appFolder());
    qputenv("XDG_CACHE_HOME", oldCache);
    QCOMPARE(description, "No folder for the archive could be made in " + locked +
                              "/app (Permission denied) or " + place + " (Permission denied)");
}
