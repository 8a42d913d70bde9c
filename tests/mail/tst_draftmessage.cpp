/*
 * Tests of the drafts client, which writes each composed message as a file into a drafts folder
 * and asks the desktop to open it. The helpers messageFiles and readMessages list those files and
 * parse them into JSON objects. Their fields are compared here: subject, to, body, unsent,
 * crlfOnly, headerNames and attachments. Other tests cover how the DraftsFolder setting is
 * expanded, when it is refused with advice text, and how a local path becomes a file URL. Each
 * test builds its own TestServices, so no state carries over between tests.
 */
#include "desktop.h"
#include "drafts/draftsfolderpath.h"
#include "failure.h"
#include "mailadvice.h"
#include "mailfixture.h"
#include "mailprogram.h"
#include "outlook.h"
#include "testservices.h"
#include "tst_mail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {
// Composes one message through the real component into the drafts folder.
void compose(TestServices& services, const QString& subject, const QString& to, const QString& body,
             const QString& attachment)
{
    // The item is created, filled, given its attachment and then displayed. The tests look for the
    // written file only after Display. An empty attachment skips the Add call.
    auto application = services.mail->createApplication();
    auto item = application->CreateItem(MailApplication::MailItemType);
    item->setSubject(subject);
    item->setTo(to);
    item->setBody(body);
    if (!attachment.isEmpty())
        item->Attachments().Add(attachment, MailAttachments::ByValue);
    item->Display();
}
} // namespace

void DraftMessageTest::valuesTravelAsData_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("attachmentName");
    QTest::addColumn<QString>("expectedTo");
    QTest::addColumn<QString>("expectedBody");

    QTest::newRow("plain") << "Files"
                           << "ann@example.org"
                           << "Hello"
                           << "Files.zip"
                           << "ann@example.org"
                           << "Hello";
    // The CR LF and the header-like text must come back as the one subject string, and must not
    // turn into extra headers; the header list check below confirms this.
    QTest::newRow("line breaks in the subject") << "Hi\r\nBcc: evil@example.org\r\n\r\nbody?"
                                                << "ann@example.org"
                                                << "x"
                                                << "Files.zip"
                                                << "ann@example.org"
                                                << "x";
    // In the address, each CR and each LF becomes a space. CR LF gives the two spaces before
    // "Bcc", and the lone LF gives the one space before "X-Evil".
    QTest::newRow("line breaks in the address")
        << "s"
        << "ann@example.org\r\nBcc: evil@example.org\nX-Evil: 1"
        << "x"
        << "Files.zip"
        << "ann@example.org  Bcc: evil@example.org X-Evil: 1"
        << "x";
    QTest::newRow("not an address goes verbatim") << "s"
                                                  << "Ann Smith; see list \"B\""
                                                  << "x"
                                                  << "Files.zip"
                                                  << "Ann Smith; see list \"B\""
                                                  << "x";
    // The display name comes back as an encoded word while the address stays as typed. The body's
    // CR LF comes back as LF, and the long subject must come back whole after folding. The
    // attachment name keeps its comma, quotes and semicolon.
    QTest::newRow("non-ASCII everywhere")
        << "Grüße ✓ 日本語 — a subject long enough to need folding across more than one line of "
           "the header, as long subjects do"
        << "Jörg <jörg@example.org>"
        << "Zeile 1\r\nZeile 2: ü\n\nEnde"
        << "Übersicht, \"Q3\"; x.zip"
        << "=?UTF-8?b?SsO2cmc=?= <jörg@example.org>"
        << "Zeile 1\nZeile 2: ü\n\nEnde";
    // Lines that mbox files, SMTP, MIME boundaries and encoded words each treat specially must
    // come back unchanged in the body.
    QTest::newRow("mbox and SMTP traps in the body")
        << "s"
        << "ann@example.org"
        << "From here\n.\n--boundary\n=?UTF-8?B?eA==?="
        << "Files.zip"
        << "ann@example.org"
        << "From here\n.\n--boundary\n=?UTF-8?B?eA==?=";
    // Empty subject and body must still give one valid file with the same six headers.
    QTest::newRow("empty subject and body") << ""
                                            << "ann@example.org"
                                            << ""
                                            << "Files.zip"
                                            << "ann@example.org"
                                            << "";
}

void DraftMessageTest::valuesTravelAsData()
{
    QFETCH(QString, subject);
    QFETCH(QString, to);
    QFETCH(QString, body);
    QFETCH(QString, attachmentName);
    QFETCH(QString, expectedTo);
    QFETCH(QString, expectedBody);

    TestServices services;
    const QString attachment = services.tempPath(attachmentName);
    // The attachment is a small file whose zipEntries list is expected to be empty below.
    writeFile(attachment, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    compose(services, subject, to, body, attachment);
    QFile::remove(attachment); // the message keeps the copy made by Add

    const QStringList files = messageFiles(services.draftsFolder());
    QCOMPARE(files.size(), 1);
    // The desktop must have been asked to open exactly the one file written, and nothing else.
    QCOMPARE(services.desktop.opened, files);
    const QJsonObject message = readMessages(files).at(0).toObject();
    QCOMPARE(message["subject"].toString(), subject);
    QCOMPARE(message["to"].toString(), expectedTo);
    QCOMPARE(message["body"].toString(), expectedBody);
    QCOMPARE(message["unsent"].toString(), QStringLiteral("1"));
    // crlfOnly requires every line break in the written file to be CR LF, although the body was
    // given with a mix of LF and CR LF.
    QVERIFY(message["crlfOnly"].toBool());
    QStringList headers;
    for (const QJsonValue& name : message["headerNames"].toArray())
        headers << name.toString();
    headers.sort();
    // The sorted header names must be exactly these six. An extra header carried in by the subject
    // or the address would show up here.
    QCOMPARE(headers,
             QStringList({"Content-Type", "Date", "MIME-Version", "Subject", "To", "X-Unsent"}));
    const QJsonObject zip = message["attachments"].toArray().at(0).toObject();
    // Both the filename and name parameters must carry the attachment's name unchanged.
    QCOMPARE(zip["filename"].toString(), attachmentName);
    QCOMPARE(zip["name"].toString(), attachmentName);
    QCOMPARE(zip["zipEntries"].toArray().size(), 0);
}

// Sixty messages composed in quick succession must give sixty files with sixty different
// recipients. This shows that no file name was reused and no message overwrote another.
void DraftMessageTest::manyMessagesNeverCollide()
{
    TestServices services;
    const int count = 60;
    for (int i = 0; i < count; ++i)
        compose(services, QStringLiteral("s"), QStringLiteral("r%1@example.org").arg(i),
                QStringLiteral("b"), QString());
    const QStringList files = messageFiles(services.draftsFolder());
    QCOMPARE(files.size(), count);
    QSet<QString> recipients;
    for (const QJsonValue& message : readMessages(files))
        recipients << message.toObject()["to"].toString();
    QCOMPARE(recipients.size(), count);
}

void DraftMessageTest::unwritableFolderIsUnavailable()
{
    TestServices services;
    // Nobody, root included, can create folders in /proc.
    services.store->write(MailProgram::Section, MailProgram::DraftsFolderKey,
                          QStringLiteral("/proc/parcelwick-drafts"));
    // A folder that cannot be created must make the component report itself unavailable.
    QVERIFY(!OutlookAvailable(services.mail.get()));
}

void DraftMessageTest::draftsFolderSetting_data()
{
    QTest::addColumn<QString>("setting");  // "@abs" stands for a folder outside home
    QTest::addColumn<QString>("expected"); // relative to the home folder, or "@abs…"

    QTest::newRow("tilde") << "~/Mail drafts"
                           << "Mail drafts";
    QTest::newRow("HOME") << "$HOME/Mail drafts"
                          << "Mail drafts";
    QTest::newRow("HOME in braces") << "${HOME}/Mail drafts/ü"
                                    << "Mail drafts/ü";
    QTest::newRow("relative") << "Mail drafts"
                              << "Mail drafts";
    QTest::newRow("home itself") << "~"
                                 << "";
    QTest::newRow("spaces around, dot-dot inside") << "  ~/a/../Mail drafts  "
                                                   << "Mail drafts";
    QTest::newRow("absolute") << "@abs/Drafts #1 %41"
                              << "@abs/Drafts #1 %41";
    QTest::newRow("tilde not first") << "@abs/~/x"
                                     << "@abs/~/x";
}

void DraftMessageTest::draftsFolderSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, expected);

    TestServices services;
    HomeFolder home(services.tempPath(QStringLiteral("home")));
    const QString outside = services.tempPath(QStringLiteral("outside"));
    setting.replace("@abs", outside);
    // expected becomes either the outside path or the home folder joined with the relative part
    // and cleaned. For example, "  ~/a/../Mail drafts  " expects <home>/Mail drafts. "home itself"
    // expects the home folder itself, because cleanPath drops the trailing slash.
    expected = expected.startsWith("@abs") ? expected.replace("@abs", outside)
                                           : QDir::cleanPath(home.path() + "/" + expected);
    services.store->write(MailProgram::Section, MailProgram::DraftsFolderKey, setting);
    // The working folder moves to the temporary root, so a setting taken literally would create
    // "~" or "$HOME" there; the checks below rule that out. It is restored before any QCOMPARE can
    // return.
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(services.tempPath(QString())));

    compose(services, "s", "ann@example.org", "b", QString());

    QDir::setCurrent(workingFolder);
    const QStringList files = messageFiles(expected);
    QCOMPARE(files.size(), 1);
    QCOMPARE(services.desktop.opened, files);
    QVERIFY(!QFileInfo::exists(services.tempPath("~")));
    QVERIFY(!QFileInfo::exists(services.tempPath("$HOME")));
    // The desktop gets a complete file URL that leads back to the file.
    const QByteArray url = localFileUrl(files.first()).toEncoded();
    QVERIFY2(url.startsWith("file:///") && !url.contains(' '), url.constData());
    QCOMPARE(QUrl::fromEncoded(url).toLocalFile(), files.first());
}

void DraftMessageTest::draftsFolderAsWritten_data()
{
    QTest::addColumn<QByteArray>("line"); // in section Mail; "@abs" is a folder outside home
    QTest::addColumn<QString>("reason");  // why it is refused; "" when it is used as written
    QTest::addColumn<QString>("folder");  // the folder used, in "@abs"

    // Each row writes one raw line into the [Mail] section. Rows with an empty reason must write
    // the message into outside/folder; the others must be refused with that reason.
    QTest::newRow("semicolon") << QByteArray("DraftsFolder=@abs/a;b")
                               << "in the settings file a ; ends the value. Put the whole "
                                  "folder in double quotes"
                               << "";
    QTest::newRow("semicolon in quotes") << QByteArray("DraftsFolder=\"@abs/a;b\"") << ""
                                         << "a;b";
    // As the settings file itself writes a name with quotes and a backslash.
    QTest::newRow("quotes escaped by the settings file")
        << QByteArray("DraftsFolder=\"@abs/a, \\\"mine\\\" \\\\ b\"") << ""
        << "a, \"mine\" \\ b";
    QTest::newRow("backslash escape")
        << QByteArray("DraftsFolder=@abs\\backup")
        << "in the settings file a backslash starts an escape. Write the folder with / "
           "between its names"
        << "";
    QTest::newRow("unknown user") << QByteArray("DraftsFolder=~nosuchuser-pw/Drafts")
                                  << "there is no user \"nosuchuser-pw\""
                                  << "";
    QTest::newRow("other variable")
        << QByteArray("DraftsFolder=$XDG_MUSIC_DIR/Drafts")
        << "Parcelwick does not fill in $XDG_MUSIC_DIR; write the folder itself"
        << "";
    // The link used by this row is made in the test body and points at a target that never exists.
    QTest::newRow("dangling link")
        << QByteArray("DraftsFolder=@abs/link") << "it is a link to @abs/gone, which does not exist"
        << "";
}

void DraftMessageTest::draftsFolderAsWritten()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    QFETCH(QString, folder);
    TestServices services;
    HomeFolder home(services.tempPath(QStringLiteral("home")));
    const QString outside = services.tempPath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    // outside/link points at outside/gone, which is never created. For every refused row, this
    // link is the one entry that may remain in outside afterwards.
    QVERIFY(QFile::link(outside + "/gone", outside + "/link"));
    line.replace("@abs", QFile::encodeName(outside));
    // The settings file is written by hand and then reopened, so the value is parsed exactly as
    // written rather than as the store would write it.
    writeFile(services.settingsFile(), "[Mail]\nClient=drafts\n" + line + "\n");
    services.reopenSettings();
    reason.replace("@abs", outside);

    if (reason.isEmpty()) {
        compose(services, "s", "ann@example.org", "b", QString());
        QCOMPARE(messageFiles(outside + "/" + folder).size(), 1);
        return;
    }
    // For a refused setting, the advice text must contain the reason and name the DraftsFolder
    // key.
    const QString text = MailAdvice::notAvailable(services.mail.get());
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY2(text.contains("DraftsFolder"), qPrintable(text));
    // Nothing was made anywhere on the way.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{"link"});
    // The check above passes QDir::System because Qt lists a broken link only with that filter.
    // The home folder must also stay empty.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void DraftMessageTest::draftsFolderNames_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("folder"); // "" when refused

    // resolveDraftsFolder receives the setting, the home "/home/ann", a default "/default" and the
    // documents folder "/home/ann/Dokumente". "~root" expands to that user's home.
    QTest::newRow("another user's home") << "~root/Drafts"
                                         << "/root/Drafts";
    QTest::newRow("documents") << "$XDG_DOCUMENTS_DIR/Drafts"
                               << "/home/ann/Dokumente/Drafts";
    QTest::newRow("documents in braces") << "${XDG_DOCUMENTS_DIR}"
                                         << "/home/ann/Dokumente";
    // A backspace character inside the name must be refused.
    QTest::newRow("control character") << "/home/ann/\bDrafts"
                                       << "";
}

void DraftMessageTest::draftsFolderNames()
{
    QFETCH(QString, setting);
    QFETCH(QString, folder);
    // resolveDraftsFolder throws Failure for a refused name. Rows that give a folder must not
    // throw. The one refused row must give this exact description, with the control character
    // written as \x08.
    try {
        QCOMPARE(resolveDraftsFolder(setting, "/home/ann", "/default", "/home/ann/Dokumente"),
                 folder);
    } catch (const Failure& failure) {
        QVERIFY2(folder.isEmpty(), qPrintable(failure.description()));
        QCOMPARE(failure.description(), "The drafts folder \"/home/ann/\\x08Drafts\" cannot be "
                                        "used: it holds a control character");
    }
}

void DraftMessageTest::fileUrlIsAbsoluteAndEncoded_data()
{
    QTest::addColumn<QString>("path"); // "@cwd" is the working folder
    QTest::addColumn<QByteArray>("url");

    QTest::newRow("spaces") << "/tmp/Mail drafts/a b.eml"
                            << QByteArray("file:///tmp/Mail%20drafts/a%20b.eml");
    // ü is encoded as its UTF-8 bytes %C3%BC. The space, '#', '?' and '%' itself (%25) are encoded
    // too, while ';' stays as it is.
    QTest::newRow("URL characters")
        << "/tmp/ü #1?%41;x.eml" << QByteArray("file:///tmp/%C3%BC%20%231%3F%2541;x.eml");
    // Relative paths and a leading "~" are resolved against the working folder, not the home
    // folder.
    QTest::newRow("relative") << "Mail drafts/x.eml"
                              << QByteArray("file://@cwd/Mail%20drafts/x.eml");
    QTest::newRow("tilde is no home") << "~/x.eml" << QByteArray("file://@cwd/~/x.eml");
}

void DraftMessageTest::fileUrlIsAbsoluteAndEncoded()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, url);
    url.replace("@cwd", QUrl::fromLocalFile(QDir::currentPath()).toEncoded().mid(7));
    QCOMPARE(localFileUrl(path).toEncoded(), url);
}
