#include "standinclient.h"

#include "mailprogram.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

// m_old captures XDG_DATA_HOME in the initializer list, before the constructor body overwrites it,
// so the destructor can put the earlier value back.
DataHome::DataHome(const QString& root)
    : folder(root + QStringLiteral("/data, 'q'=\"x\" ü")), m_old(qgetenv("XDG_DATA_HOME"))
{
    QDir().mkpath(folder);
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
}

DataHome::~DataHome()
{
    qputenv("XDG_DATA_HOME", m_old);
}

namespace {
// Takes the first field that starts with key followed by '=' and percent-decodes the rest. The '='
// keeps "attach" from matching an "attachment=" field. A missing key gives a "<missing key>"
// marker rather than an empty string; callers test for it (bodyFromFile), or it shows up in a
// failed comparison.
QString fieldValue(const QStringList& fields, const QString& key)
{
    for (const QString& field : fields) {
        if (field.startsWith(key + QLatin1Char('=')))
            return QUrl::fromPercentEncoding(field.mid(key.size() + 1).toLatin1());
    }
    return QStringLiteral("<missing %1>").arg(key);
}

// A file that cannot be read gives a marker naming its path, so a failed comparison shows which
// file was missing.
QString fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("<unreadable %1>").arg(path);
}
} // namespace

// QUrl::toLocalFile gives an empty path for a URL that is not a local file, so the open fails and
// the marker comes back.
QByteArray contentAtUrl(const QString& url)
{
    QFile file(QUrl(url).toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

Received receivedBy(const QString& client, const QStringList& arguments)
{
    Received r;
    if (client == "thunderbird") {
        // QCOMPARE and QVERIFY return from the enclosing function on failure. Running them in
        // lambdas that are called at once makes them return only from the lambda, because
        // receivedBy returns a Received and not void; parsing then goes on with whatever can be
        // read.
        [&] {
            QCOMPARE(arguments.size(), 2);
            QCOMPARE(arguments.at(0), QStringLiteral("-compose"));
        }();
        // Everything sits in one argument of comma-separated key=value fields. A value holding a
        // raw comma would split into extra fields and fail the count of five below.
        const QStringList fields = arguments.value(1).split(QLatin1Char(','));
        r.subject = fieldValue(fields, "subject");
        // The body comes from the file named by message= when that field exists, and otherwise
        // from body=.
        r.bodyFromFile = !fieldValue(fields, "message").startsWith("<missing");
        r.body = r.bodyFromFile ? fileContent(fieldValue(fields, "message"))
                                : fieldValue(fields, "body");
        r.to = {fieldValue(fields, "to")};
        r.attachment = fieldValue(fields, "attachment");
        [&] {
            // The five fields are to, subject, format, attachment, and one of message or body.
            QCOMPARE(fields.size(), 5);
            QCOMPARE(fieldValue(fields, "format"), QStringLiteral("text"));
        }();
    } else if (client == "evolution") {
        [&] {
            QCOMPARE(arguments.size(), 2);
            QCOMPARE(arguments.at(0), QStringLiteral("--component=mail"));
            QVERIFY(arguments.at(1).startsWith("mailto:"));
        }();
        const QString mailto = arguments.value(1);
        const qsizetype query = mailto.indexOf(QLatin1Char('?'));
        // mid(7) skips "mailto:" (seven characters), and the address runs up to the '?'. With no
        // '?', query is -1, the length is negative and mid takes the rest; query + 1 is then 0, so
        // the whole URL is split as fields.
        r.to = {QUrl::fromPercentEncoding(mailto.mid(7, query - 7).toLatin1())};
        // The query is split on '&', so an '&' inside a value must arrive percent-encoded. Exactly
        // subject, body and attach are expected.
        const QStringList fields = mailto.mid(query + 1).split(QLatin1Char('&'));
        r.subject = fieldValue(fields, "subject");
        r.body = fieldValue(fields, "body");
        r.attachment = fieldValue(fields, "attach");
        [&] { QCOMPARE(fields.size(), 3); }();
    } else {
        // For any other client name, "--composer" comes first, then the options, then "--" and the
        // recipients as separate arguments. For example, ["--composer", "--subject=s", "--", "a"]
        // gives end 2, so mid(1, 1) holds only the subject option.
        const qsizetype end = arguments.indexOf(QStringLiteral("--"));
        [&] {
            QVERIFY(end >= 0);
            QCOMPARE(arguments.at(0), QStringLiteral("--composer"));
        }();
        for (const QString& argument : arguments.mid(1, end - 1)) {
            if (argument.startsWith("--subject="))
                r.subject = argument.mid(10);
            else if (argument.startsWith("--body="))
                r.body = argument.mid(7);
            else if (argument.startsWith("--msg=") && (r.bodyFromFile = true))
                r.body = fileContent(argument.mid(6));
            else if (argument.startsWith("--attach="))
                r.attachment = argument.mid(9);
            else
                QTest::qFail(qPrintable("unexpected argument " + argument), __FILE__, __LINE__);
        }
        // Every argument after "--" is a recipient. If "--" is absent, end is -1 and mid(0) takes
        // all the arguments, but the test has already failed.
        r.to = arguments.mid(end + 1);
    }
    return r;
}

QStringList composeThrough(TestServices& services, StandInPath& path, const QString& subject,
                           const QString& to, const QString& body, bool programRecords)
{
    const QString archive = services.tempPath(QStringLiteral("Files.zip"));
    writeFile(archive, ArchiveContent);
    auto item = services.mail->createApplication()->CreateItem(MailApplication::MailItemType);
    item->setSubject(subject);
    item->setTo(to);
    item->setBody(body);
    item->Attachments().Add(archive, MailAttachments::ByValue);
    // The original archive is removed right after Add. Any content the client later reads can
    // therefore only come from a copy made by Add.
    QFile::remove(archive);
    item->Display();
    QStringList arguments;
    const bool recorded =
        !programRecords ||
        QTest::qWaitFor([&] { return !(arguments = path.recordedArguments()).isEmpty(); }, 10000);
    // A timeout only warns. The empty list then makes receivedBy's shape checks fail.
    if (!recorded)
        qWarning("the stand-in recorded no arguments");
    return arguments;
}

// services is declared first, so it is fully built before the initializer list calls
// services.tempPath for the other members.
ClientFixture::ClientFixture(const QString& client)
    : dataHome(services.tempPath(QStringLiteral("data"))),
      home(services.tempPath(QStringLiteral("home"))),
      path(services.tempPath(QStringLiteral("bin")))
{
    path.addRecordingProgram(client);
    home.addEveryAccount();
    services.store->write(MailProgram::Section, MailProgram::ClientKey, client);
}
