/*
 * Times the program's IMAP client against curl and prints the averages and peak memory. The client
 * stores one 10 MB file as a draft for each of 30 recipients, and curl uploads the same 30
 * messages in one process. A third run goes to a server without CATENATE. initTestCase must run
 * first: it makes the certificates, adds their authority to the default TLS configuration, gives
 * the process a home of its own and starts an unlocked keyring. The drafts backend writes the
 * messages that curl uploads, so both sides send alike messages.
 */
#include "composewindow.h"
#include "dovecotserver.h"
#include "listview.h"
#include "tst_imap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSslConfiguration>
#include <QTest>

namespace {
constexpr int Recipients = 30;

// The highest resident memory of this process since the last reset, in MB.
long peakMegabytes()
{
    // VmHWM is given in kB, so a line "VmHWM:   204800 kB" gives 204800 / 1024 = 200 MB. The
    // result is -1 when the file cannot be read or has no such line.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

void resetPeak()
{
    // Starts the peak over from the present level. When the file cannot be opened nothing changes,
    // and the next reading may still hold an earlier, higher peak.
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void fill(ComposeWindow& w, const QByteArray& content, int recipients = Recipients)
{
    w.setMailSetting("ConfirmAbove", "0");
    w.setMailSetting("MessageLimitMB", "0");
    w.addFile("data.bin", content);
    for (int i = 1; i <= recipients; ++i)
        w.form.listView2()->append(QStringLiteral("person%1@example.org").arg(i));
    w.form.text2()->setText("Measurements");
}

} // namespace

ImapBench::ImapBench() = default;
ImapBench::~ImapBench() = default;

void ImapBench::initTestCase()
{
    // Appends /usr/sbin so that programs installed only there, as the IMAP server may be, are
    // found too.
    qputenv("PATH", qgetenv("PATH") + ":/usr/sbin");
    QDir(m_folder.path()).mkpath("certificates");
    m_certificates = std::make_unique<TestCertificates>(m_folder.filePath("certificates"));
    QVERIFY(m_certificates->made);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QVERIFY(tls.addCaCertificates(m_certificates->authority()));
    QSslConfiguration::setDefaultConfiguration(tls);
    const QString home = m_folder.filePath("home");
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    QProcess keyring;
    // The daemon reads its unlock phrase from standard input. Closing the channel ends that input,
    // so the daemon can finish and waitForFinished can see it end.
    keyring.start("gnome-keyring-daemon", {"--unlock", "--components=secrets"});
    QVERIFY(keyring.waitForStarted(30000));
    keyring.write("bench");
    keyring.closeWriteChannel();
    QVERIFY(keyring.waitForFinished(60000));
}

void ImapBench::thirtyMessagesAgainstCurl()
{
    // The number of rounds comes from the environment; when it is unset, zero or negative, 3
    // rounds are run.
    const int rounds = qEnvironmentVariableIntValue("PARCELWICK_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("PARCELWICK_BENCH_ROUNDS")
                           : 3;
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    const QByteArray content = randomBytes(10000000);

    // The same 30 messages as files, for curl: the drafts backend builds them alike.
    ComposeWindow files;
    fill(files, content);
    // Here the messages go to .eml files in a folder instead of to a server. The count check makes
    // sure all 30 were written before curl is given them.
    files.setMailSetting("Client", "drafts");
    files.setMailSetting("DraftsFolder", files.services.tempPath("eml"));
    files.services.dialogs.expectMessage("Done.");
    files.click();
    const QStringList messages = QDir(files.services.tempPath("eml")).entryList({"*.eml"});
    QCOMPARE(messages.size(), Recipients);
    const QString netrc = m_folder.filePath("netrc");
    QFile netrcFile(netrc);
    QVERIFY(netrcFile.open(QIODevice::WriteOnly));
    QByteArray quotedPassword = DovecotServer::Password.toUtf8();
    // Backslashes are escaped before quotes; the other way round, the backslashes added before
    // quotes would be doubled. For example, a"b\c becomes a\"b\\c.
    quotedPassword.replace('\\', "\\\\").replace('"', "\\\"");
    netrcFile.write("machine localhost login " + DovecotServer::User.toUtf8() + " password \"" +
                    quotedPassword + "\"\n");
    netrcFile.close();
    const QString url = QStringLiteral("imaps://localhost:%1/Drafts").arg(server.tlsPort());
    QStringList curlArguments{"-s",           "-S", "--cacert", m_certificates->authority(),
                              "--netrc-file", netrc};
    // A single curl process gets one --url and --upload-file pair per file, so its start-up is
    // counted once, not 30 times.
    for (const QString& message : messages)
        curlArguments << "--url" << url << "--upload-file"
                      << files.services.tempPath("eml") + "/" + message;

    const auto imapWindow = [&](ComposeWindow& w, const DovecotServer& to) {
        w.setMailSetting("Client", "imap");
        w.setMailSetting("ImapServer", QStringLiteral("localhost:%1").arg(to.tlsPort()));
        w.setMailSetting("ImapUser", DovecotServer::User);
    };
    ComposeWindow ours;
    fill(ours, content);
    imapWindow(ours, server);
    ours.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    // The same run to a server that cannot put messages together, where every message
    // carries its archive over the network.
    DovecotServer::Options withoutCatenate;
    withoutCatenate.catenate = false;
    DovecotServer plainServer(*m_certificates, withoutCatenate);
    QVERIFY2(plainServer.isRunning(), qPrintable(plainServer.startError()));
    ComposeWindow whole;
    fill(whole, content);
    imapWindow(whole, plainServer);
    whole.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);

    double oursSeconds = 0, curlSeconds = 0, wholeSeconds = 0;
    long peak = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each side starts from an empty folder, so no round's drafts add to the next.
        server.emptyDrafts();
        // The closing box is expected with no fixed text; the start of its text is checked below.
        ours.services.dialogs.expectMessage({});
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        ours.click();
        oursSeconds += timer.elapsed() / 1000.0;
        // Memory is measured only for the program's own runs, and the highest round is kept.
        peak = std::max(peak, peakMegabytes());
        QVERIFY2(ours.services.dialogs.shown().last().text.startsWith("30 messages are in"),
                 qPrintable(ours.services.dialogs.shown().last().text));

        server.emptyDrafts();
        timer.restart();
        // curl must exit with 0, so a failed upload cannot be timed as a fast one.
        QCOMPARE(QProcess::execute("curl", curlArguments), 0);
        curlSeconds += timer.elapsed() / 1000.0;

        plainServer.emptyDrafts();
        whole.services.dialogs.expectMessage({});
        timer.restart();
        whole.click();
        wholeSeconds += timer.elapsed() / 1000.0;
        QVERIFY2(whole.services.dialogs.shown().last().text.startsWith("30 messages are in"),
                 qPrintable(whole.services.dialogs.shown().last().text));
    }
    // Memory must not grow with the number of recipients: three times as many messages
    // peak where thirty did.
    server.emptyDrafts();
    ComposeWindow more;
    // Same 10 MB file, 90 recipients. Both peaks are printed side by side for comparison.
    fill(more, content, 3 * Recipients);
    imapWindow(more, server);
    more.services.dialogs.expectMessage({});
    resetPeak();
    more.click();
    const long morePeak = peakMegabytes();
    QVERIFY2(more.services.dialogs.shown().last().text.startsWith("90 messages are in"),
             qPrintable(more.services.dialogs.shown().last().text));
    printf("imap-memory: peak_mb_%d=%ld peak_mb_%d=%ld\n", Recipients, peak, 3 * Recipients,
           morePeak);

    // The sums become averages per round; a ratio above 1 means slower than curl.
    oursSeconds /= rounds;
    curlSeconds /= rounds;
    wholeSeconds /= rounds;
    printf("imap-without-catenate: ours_s=%.2f curl_s=%.2f ratio=%.2f\n", wholeSeconds, curlSeconds,
           wholeSeconds / curlSeconds);
    printf("imap: ours_s=%.2f curl_s=%.2f ratio=%.2f peak_mb=%ld\n", oursSeconds, curlSeconds,
           oursSeconds / curlSeconds, peak);
    fflush(stdout);
}
