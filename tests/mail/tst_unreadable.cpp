/*
 * Checks that a listed file the user cannot read makes the click fail cleanly: exactly one message
 * starting "Files.zip could not be made: ", no draft, no Files.zip in the app folder, and the
 * mouse pointer back to Default. Root can read a file with no permissions, so a root run does not
 * test here. Instead it starts this test program again under an unprivileged account through
 * runAsNobody, and passes only if that child exits with code 0.
 */
#include "form1.h"
#include "listview.h"
#include "mailfixture.h"
#include "testservices.h"
#include "tst_mail.h"
#include "zipandcompose.h"

#include <grp.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {
constexpr uid_t Nobody = 65534;

// Runs this test program again as "nobody", this class alone, and gives its output.
int runAsNobody(QString* output)
{
    // The temporary home is given to the unprivileged account so that the child can write the
    // settings, runtime and cache paths pointed into it below. If chown fails, the function
    // returns -1 and the caller's check fails, with the output still empty.
    QTemporaryDir home;
    home.setAutoRemove(true);
    if (::chown(QFile::encodeName(home.path()).constData(), Nobody, Nobody) != 0)
        return -1;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(UnreadableFileTest::OnlyVariable, "1");
    environment.insert("HOME", home.path());
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_CACHE_HOME", home.path() + "/cache");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The modifier runs in the child after fork and before exec. Groups and gid are dropped before
    // setuid, because once the uid is unprivileged the process can no longer change them. Any
    // failure exits with 126, so the child never runs with partial privileges, and the parent sees
    // a nonzero code.
    child.setChildProcessModifier([] {
        // In the child, between fork and exec: drop every privilege for good.
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(126);
    });
    child.start(QCoreApplication::applicationFilePath(), {});
    // Output of both channels is merged, so whatever the child printed ends up in the failure text
    // of the caller's QVERIFY2.
    child.waitForFinished(120000);
    *output = QString::fromLocal8Bit(child.readAll());
    // A crashed child gives -1 rather than its exit code, so only a normal exit with code 0
    // passes.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}
} // namespace

void UnreadableFileTest::unreadableListedFile()
{
    // As root, the real checks run only inside the child. Its output is shown if it fails.
    if (::geteuid() == 0) {
        QString output;
        const int exitCode = runAsNobody(&output);
        QVERIFY2(exitCode == 0, qPrintable(output));
        return;
    }
    TestServices services;
    QVERIFY(!installArchiver(services.appFolder()).isEmpty());
    Form1 form;
    const QString secret = services.tempPath("secret.txt");
    writeFile(secret, "not for the archiver");
    // An empty permission set leaves the file unreadable for the non-root user running this
    // branch, so the archiver cannot pack it.
    QVERIFY(QFile::setPermissions(secret, QFileDevice::Permissions()));
    form.listView1()->append(secret);
    form.listView2()->append(QStringLiteral("ann@example.org"));
    // An empty expected text accepts any message; its start is checked after the click.
    services.dialogs.expectMessage(QString()); // any text; checked below

    PushButton2_Click(form, services.services());

    QVERIFY2(services.dialogs.allShown(), qPrintable(services.dialogs.pendingDescription()));
    QCOMPARE(services.dialogs.shown().size(), 1);
    const QString shown = services.dialogs.shown().at(0).text;
    QVERIFY2(shown.startsWith("Files.zip could not be made: "), qPrintable(shown));
    QVERIFY(messageFiles(services.draftsFolder()).isEmpty());
    QVERIFY(!QFileInfo::exists(services.appFolder() + "/Files.zip"));
    QCOMPARE(form.mousePointer(), int(Form1::Default));
}
