/*
 * Builds a mail form wired to its handlers and filled with two files, the recipients, a subject
 * and a body. start() clicks the send button. whenRunning() polls until the run reaches a chosen
 * point and then acts. messages() reduces each stored draft to one line in the form that
 * expected() builds, so tests can compare the two directly.
 */
#include "runningwindow.h"

#include "listview.h"
#include "mailfixture.h"
#include "wiring.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

RunningWindow::RunningWindow()
{
    ConnectHandlers(form, services.services());
    const QString real = qEnvironmentVariable("PARCELWICK_APP_DIR") + "/zip";
    // The packing program is replaced by a script that writes its process ID, waits one second and
    // then runs the real program. The PID file marks when packing starts and leaves a second to
    // act in.
    StandInPath::writeProgram(services.appFolder() + "/zip",
                              "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile()) +
                                  "'\nsleep 1\nexec '" + QFile::encodeName(real) + "' \"$@\"\n");
    QDir().mkpath(services.tempPath("files"));
    for (const QString& name : QStringList{"one.txt", "two.txt"}) {
        const QString path = services.tempPath("files/" + name);
        writeFile(path, name.toUtf8() + " content");
        form.listView1()->append(path);
    }
    for (const QString& address : Recipients)
        form.listView2()->append(address);
    form.text2()->setText("The subject");
    form.text3()->setPlainText("The body");
}

void RunningWindow::start()
{
    form.pushButton(2)->click();
}

void RunningWindow::whenRunning(bool atFirstMessage, std::function<void()> action)
{
    QObject::connect(&m_timer, &QTimer::timeout, [this, atFirstMessage, action] {
        // At the first message the signal is that something was opened on the desktop; otherwise
        // it is that the PID file exists.
        const bool now =
            atFirstMessage ? !services.desktop.opened.isEmpty() : QFile::exists(pidFile());
        if (now) {
            m_timer.stop();
            action();
        }
    });
    // Composing processes events once per message: the check runs at each of them.
    m_timer.start(atFirstMessage ? 0 : 10);
}

QStringList RunningWindow::messages() const
{
    QStringList seen;
    // Each draft becomes "to | subject | body | entries", using the zip entry names of its first
    // attachment joined by '+'.
    for (const QJsonValue& value : readMessages(messageFiles(services.draftsFolder()))) {
        const QJsonObject message = value.toObject();
        QStringList entries;
        for (const QJsonValue& entry :
             message["attachments"].toArray().at(0).toObject()["zipEntries"].toArray())
            entries << entry.toObject()["name"].toString();
        seen << QStringList{message["to"].toString(), message["subject"].toString(),
                            message["body"].toString(), entries.join('+')}
                    .join(" | ");
    }
    return seen;
}

QString RunningWindow::expected(const QString& to)
{
    return to + " | The subject | The body | one.txt+two.txt";
}
