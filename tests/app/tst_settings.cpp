/*
 * Tests the settings layer against a real INI-style file in a temporary folder, where Settings
 * reads and writes named keys through a SettingsStore opened with SettingsStore::atFile on a path.
 * Most tests write through one store and then open a second store on the same path, which proves
 * the value reached disk and did not stay in memory. Other tests cover the defaults of a fresh
 * file, write failures that surface as a thrown Failure or a false return, and owner-only file
 * modes on systems that have them. The rest cover a file that cannot be read cleanly, which is
 * copied aside under a new name before its values are reset or carried over.
 */
#include "failure.h"
#include "settings.h"
#include "settingsstore.h"
#include "testplatform.h"
#include "tst_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
// A well-formed file with a main section holding recipients, subject and body, and a [Mail]
// section; the damaged-file rows cut it short or re-encode it, so each row's expected subject and
// recipients can be traced back to these lines.
const QByteArray GoodFile = "[Parcelwick]\nEmails=ann@x.example|MySeparator|\nSubject=Figures\n"
                            "Body=Dear all\n[Mail]\nClient=drafts\n";

// Returns size bytes, each from 0 to 255 inclusive, since bounded excludes its upper limit.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed, not the global generator, makes the junk identical on every run, so a failure
    // on the binary-junk row can be repeated.
    QRandomGenerator random(20211231);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Succeeds only when the file opened and every byte was written; a short write counts as failure,
// so QVERIFY catches a partial fixture.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns a marker instead of an empty array when the file cannot be opened, so a missing copy
// never compares equal to expected contents.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}
} // namespace

// Each row pairs a key with what a store over a file that does not exist yet must return: empty
// for Emails, Snapshot and LastFolder, placeholder texts for Subject and Body, and * for
// Extension.
void SettingsTest::freshStoreGivesDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Emails") << Settings::Emails << "";
    QTest::newRow("Subject") << Settings::Subject << "My Subject";
    QTest::newRow("Body") << Settings::Body << "My Message Body";
    QTest::newRow("Snapshot") << Settings::Snapshot << "";
    QTest::newRow("Extension") << Settings::Extension << "*";
    QTest::newRow("LastFolder") << Settings::LastFolder << "";
}

void SettingsTest::freshStoreGivesDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // A new QTemporaryDir is empty, so the path names a file that does not exist yet.
    QTemporaryDir dir;
    auto store = SettingsStore::atFile(dir.filePath("Quorvane.conf"));
    Settings settings(*store);
    const QString value = settings.read(key);
    QCOMPARE(value, expected);
    QVERIFY(!value.isNull() || expected.isEmpty());
}

// Values whose characters an INI file gives a meaning: a leading @ (the QSettings marker for
// variant values), backslashes and line breaks that need escaping, the comment characters ; and #,
// an = sign, blanks at either end, words that look like booleans or numbers, a section header
// inside a value, the recipient separator, and characters outside ASCII.
void SettingsTest::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString("");
    QTest::newRow("commas") << QString("a@x.org,b@y.org, c");
    QTest::newRow("quotes") << QString("say \"hi\" and 'bye'");
    QTest::newRow("leading at") << QString("@Variant(junk)");
    QTest::newRow("at only") << QString("@");
    QTest::newRow("backslashes") << QString("C:\\dir\\\\share\\");
    QTest::newRow("CR LF lines") << QString("line one\r\nline two\r\n\r\n");
    QTest::newRow("lone CR and LF") << QString("a\rb\nc");
    QTest::newRow("true") << QString("true");
    QTest::newRow("false") << QString("false");
    QTest::newRow("number") << QString("0012");
    QTest::newRow("blanks") << QString("  padded \t ");
    QTest::newRow("semicolon and hash") << QString("a;b #c =d");
    QTest::newRow("non-ASCII") << QString::fromUtf8("Grüße, Łódź — 東京 🙂");
    QTest::newRow("separator") << QString("a|MySeparator|b|MySeparator|");
    QTest::newRow("brackets") << QString("[Parcelwick]\nKey=value");
    QTest::newRow("Latin-1 record") << QString::fromLatin1("\x01\xff\x80|\x7f");
}

void SettingsTest::roundTrip()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString file = dir.filePath("Quorvane.conf");
    {
        // The writing store lives only in this block and is destroyed before the reading store
        // opens the file.
        auto store = SettingsStore::atFile(file);
        Settings(*store).write(Settings::Body, value);
    }
    // A new store reads the file from disk, as the next start of the program does.
    auto store = SettingsStore::atFile(file);
    QCOMPARE(Settings(*store).read(Settings::Body), value);
}

// Unlike roundTrip, the writer stays alive while the reader opens the file, so the value must be
// on disk when write returns, not when the store is destroyed.
void SettingsTest::writeIsOnDiskAtOnce()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Quorvane.conf");
    auto writer = SettingsStore::atFile(file);
    Settings(*writer).write(Settings::Subject, "Quarterly figures");
    auto reader = SettingsStore::atFile(file);
    QCOMPARE(Settings(*reader).read(Settings::Subject), QString("Quarterly figures"));
    QVERIFY(QFile(file).size() > 0);
}

// Settings::read looks only in the program's own section: a key written to [Mail] through the
// store is found by readSection with that section name, while read of the same key name gives its
// fallback.
void SettingsTest::sectionsAreSeparate()
{
    QTemporaryDir dir;
    auto store = SettingsStore::atFile(dir.filePath("Quorvane.conf"));
    Settings settings(*store);
    store->write("Mail", "Client", "drafts");
    QCOMPARE(settings.readSection("Mail", "Client", "auto"), QString("drafts"));
    QCOMPARE(settings.read("Client", "none"), QString("none"));
}

// A write that cannot reach disk is reported two ways: SettingsStore::write throws a Failure whose
// description names the key, and Settings::write returns false.
void SettingsTest::failedWriteRaisesFailure()
{
    QTemporaryDir dir;
    // A folder where the settings file should be: the store cannot be written.
    const QString blocked = dir.filePath("Quorvane.conf");
    // A folder made at the file's path makes opening the file for writing fail with the system's
    // directory error.
    QVERIFY(QDir().mkpath(blocked));
    auto store = SettingsStore::atFile(blocked);
    Settings settings(*store);
    try {
        store->write(Settings::Section, Settings::Emails, "a@b.c|MySeparator|");
        QFAIL("a failed write went unnoticed");
    } catch (const Failure& failure) {
        QVERIFY2(failure.description().contains("Emails"), qPrintable(failure.description()));
    }
    // writeProblem holds the system's error text from the failed write, here the one for opening a
    // directory as a file.
    QCOMPARE(store->writeProblem(), QString("Is a directory"));
    // The same failure through Settings comes back as false, not as an exception.
    QVERIFY(!settings.write(Settings::Emails, "a@b.c|MySeparator|"));
    // The failure does not stick: once the way is clear, the next write succeeds.
    QVERIFY(QDir().rmdir(blocked));
    // With the folder removed, a write of another key on the same store must succeed.
    QVERIFY(settings.write(Settings::Subject, "Later"));
    // A fresh store proves that Later reached the file now standing at the path.
    auto reader = SettingsStore::atFile(blocked);
    QCOMPARE(Settings(*reader).read(Settings::Subject), QString("Later"));
}

void SettingsTest::newFileIsTheOwnersAlone()
{
    // The file holds the recipients, subject and body; the usual umask would let every
    // local user read it.
    if (!TestPlatform::hasOwnerModes())
        QSKIP("This system keeps other users out through the profile's access list.");
    // A umask of 022 would leave new files 0644 and folders 0755; setting it explicitly shows the
    // store narrows modes whatever the umask, and the old mask is restored afterwards.
    const mode_t oldMask = ::umask(022);
    QTemporaryDir dir;
    // Two folders deep and not yet existing: the store must create config and config/Quorvane
    // itself, and both are checked for 0700.
    const QString file = dir.filePath("config/Quorvane/Quorvane.conf");
    {
        auto store = SettingsStore::atFile(file);
        // Two writes, so the mode is checked after an existing file is rewritten as well as after
        // it is created.
        QVERIFY(Settings(*store).write(Settings::Body, "private"));
        QVERIFY(Settings(*store).write(Settings::Subject, "again"));
    }
    ::umask(oldMask);
    const auto mode = [](const QString& path) {
        struct stat status = {};
        ::stat(QFile::encodeName(path).constData(), &status);
        // Keeps the permission bits together with setuid, setgid and sticky, printed in octal, so
        // mode 0600 becomes "600".
        return QString::number(status.st_mode & 07777, 8);
    };
    QCOMPARE(mode(file), QString("600"));
    QCOMPARE(mode(dir.filePath("config")), QString("700"));
    QCOMPARE(mode(dir.filePath("config/Quorvane")), QString("700"));
}

// A file that already exists with mode 0644 must be narrowed to 0600 by the first write, and its
// existing [Mail] value must survive that write.
void SettingsTest::handWrittenFileIsNarrowedWhenWritten()
{
    // The README invites people to write the file by hand; an editor leaves it 0644.
    if (!TestPlatform::hasOwnerModes())
        QSKIP("This system keeps other users out through the profile's access list.");
    QTemporaryDir dir;
    const QString file = dir.filePath("Quorvane.conf");
    {
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write("[Mail]\nClient=drafts\n");
    }
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    auto store = SettingsStore::atFile(file);
    // Read before any write, so the comparison after the write shows the file's other contents
    // were kept.
    QCOMPARE(store->read("Mail", "Client", {}), QString("drafts"));
    QVERIFY(Settings(*store).write(Settings::Body, "private"));
    struct stat status = {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &status) == 0);
    QCOMPARE(QString::number(status.st_mode & 07777, 8), QString("600"));
    QCOMPARE(store->read("Mail", "Client", {}), QString("drafts"));
}

// Each row says whether the file counts as damaged and what subject and recipients the store holds
// once opened: a damaged file gets a copy beside it and a reset notice, yet whatever values could
// still be read are carried over.
void SettingsTest::unreadableFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("damaged");
    // What the store holds after opening.
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("emails");
    const QString ann = "ann@x.example|MySeparator|";
    // UTF-16 with a byte order mark does not read as an INI file, so nothing is carried over and
    // the defaults apply.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("binary junk") << randomBytes(4096) << true << "My Subject"
                                 << "";
    QTest::newRow("UTF-16") << QByteArray(utf16.encode(QString::fromUtf8(GoodFile))) << true
                            << "My Subject"
                            << "";
    // The cut falls four characters into Subject and leaves the key without =; the Emails line
    // before it still reads, so ann is carried over while the subject falls back to its default.
    QTest::newRow("cut short in a key")
        << GoodFile.left(GoodFile.indexOf("Subject") + 4) << true << "My Subject" << ann;
    // Five bytes leave only an unclosed section header, so nothing is read.
    QTest::newRow("cut short in a section name") << GoodFile.left(5) << true << "My Subject"
                                                 << "";
    // QSettings reads these whole but reports a format error: the copy is kept all the
    // same, and every value goes on.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + GoodFile << true << "Figures"
                                << ann;
    QTest::newRow("a stray line") << QByteArray("stray\n") + GoodFile << true << "Figures" << ann;
    // Files that read as they are stay where they are.
    QTest::newRow("empty") << QByteArray() << false << "My Subject"
                           << "";
    // Three characters into Figures gives Subject=Fig; a last value without a newline reads as it
    // stands, so the file is not treated as damaged.
    QTest::newRow("cut short in a value")
        << GoodFile.left(GoodFile.indexOf("Figures") + 3) << false << "Fig" << ann;
    // QSettings drops the byte that is not UTF-8.
    QTest::newRow("Latin-1 byte in a value")
        << QByteArray("[Parcelwick]\nSubject=caf\xE9\n") << false << "caf"
        << "";
}

void SettingsTest::unreadableFileIsSetAside()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, damaged);
    QFETCH(QString, subject);
    QFETCH(QString, emails);
    QTemporaryDir dir;
    const QString file = dir.filePath("Quorvane.conf");
    QVERIFY(writeFile(file, contents));
    {
        // Opening the store decides whether the file is damaged; damagedCopy and resetNotice then
        // give the copy's path and the text for the user, and both are empty for a file that read
        // cleanly.
        auto store = SettingsStore::atFile(file);
        Settings settings(*store);
        const QString copy = store->damagedCopy();
        const QString notice = settings.resetNotice();
        if (damaged) {
            // Kept beside it under a dated name, byte for byte.
            QCOMPARE(QFileInfo(copy).dir(), QDir(dir.path()));
            QVERIFY2(QFileInfo(copy).fileName().startsWith("Quorvane.damaged-"), qPrintable(copy));
            QVERIFY(copy.endsWith(".conf"));
            QCOMPARE(readFile(copy), contents);
            // The notice names both paths in the system's separators and says the settings were
            // reset.
            QVERIFY2(notice.contains(QDir::toNativeSeparators(file)) &&
                         notice.contains(QDir::toNativeSeparators(copy)) &&
                         notice.contains("reset"),
                     qPrintable(notice));
        } else {
            QCOMPARE(copy, QString());
            QCOMPARE(notice, QString());
        }
        QCOMPARE(settings.read(Settings::Subject), subject);
        QCOMPARE(settings.read(Settings::Emails), emails);
        // Writes succeed: no false failure.
        settings.write(Settings::Subject, "After the damage");
        // The list form of write stores several keys in one call; Body is checked after reopening.
        settings.write({{Settings::Body, "one"}, {Settings::LastFolder, "/home/ann"}});
    }
    // The next start is clean and finds what was written and what was carried over.
    auto store = SettingsStore::atFile(file);
    Settings settings(*store);
    QCOMPARE(store->damagedCopy(), QString());
    QCOMPARE(settings.resetNotice(), QString());
    QCOMPARE(settings.read(Settings::Subject), QString("After the damage"));
    QCOMPARE(settings.read(Settings::Body), QString("one"));
    QCOMPARE(settings.read(Settings::Emails), emails);
    // The folder holds the settings file plus, for a damaged one, exactly one copy, so reopening
    // the repaired file made no second copy.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), damaged ? 2 : 1);
}

// Copy names carry the time, so copies made back to back could repeat a name; three damaged files
// opened in quick succession must still give three distinct copies, each holding the bytes it came
// from.
void SettingsTest::copiesOfOneSecondDoNotClash()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Quorvane.conf");
    QStringList copies;
    for (int i = 0; i < 3; ++i) {
        // The damaged bytes are written afresh each pass, so every opening finds a damaged file.
        QVERIFY(writeFile(file, "[broken"));
        copies << SettingsStore::atFile(file)->damagedCopy();
    }
    copies.removeDuplicates();
    // Three entries remain only if all three paths differ.
    QCOMPARE(copies.size(), 3);
    for (const QString& copy : copies)
        QCOMPARE(readFile(copy), QByteArray("[broken"));
}
