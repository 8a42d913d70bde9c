#include "failure.h"
#include "settings.h"
#include "settingsstore.h"
#include "tst_app.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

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
    QTemporaryDir dir;
    auto store = SettingsStore::atFile(dir.filePath("Quorvane.conf"));
    Settings settings(*store);
    const QString value = settings.read(key);
    QCOMPARE(value, expected);
    QVERIFY(!value.isNull() || expected.isEmpty());
}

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
        auto store = SettingsStore::atFile(file);
        Settings(*store).write(Settings::Body, value);
    }
    // A new store reads the file from disk, as the next start of the program does.
    auto store = SettingsStore::atFile(file);
    QCOMPARE(Settings(*store).read(Settings::Body), value);
}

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

void SettingsTest::sectionsAreSeparate()
{
    QTemporaryDir dir;
    auto store = SettingsStore::atFile(dir.filePath("Quorvane.conf"));
    Settings settings(*store);
    store->write("Mail", "Client", "drafts");
    QCOMPARE(settings.readSection("Mail", "Client", "auto"), QString("drafts"));
    QCOMPARE(settings.read("Client", "none"), QString("none"));
}

void SettingsTest::failedWriteRaisesFailure()
{
    QTemporaryDir dir;
    // A folder where the settings file should be: the store cannot be written.
    const QString blocked = dir.filePath("Quorvane.conf");
    QVERIFY(QDir().mkpath(blocked));
    auto store = SettingsStore::atFile(blocked);
    Settings settings(*store);
    try {
        settings.write(Settings::Emails, "a@b.c|MySeparator|");
        QFAIL("a failed write went unnoticed");
    } catch (const Failure& failure) {
        QVERIFY2(failure.description().contains("Emails"), qPrintable(failure.description()));
    }
}
