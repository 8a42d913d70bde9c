/*
 * Test helpers for the form's zip-and-send button. ComposeWindow builds test services, optionally
 * installs an archiver, fills the list with written files, clicks, checks that the bar and pointer
 * are back at rest, and collects what a run left. BarRecorder samples a progress bar from a
 * zero-interval timer while events are processed, keeping each change of value and caption.
 */
#include "composewindow.h"

#include "listview.h"
#include "mailfixture.h"
#include "mailprogram.h"
#include "progressbar.h"
#include "settingsstore.h"
#include "zipandcompose.h"

#include <QDir>
#include <QTest>

ComposeWindow::ComposeWindow(bool withArchiver)
{
    // The files folder is made even without an archiver, so addFile can always write there.
    if (withArchiver)
        archiver = installArchiver(services.appFolder());
    QDir().mkpath(filesFolder());
}

QString ComposeWindow::addFile(const QString& name, const QByteArray& content)
{
    const QString path = filesFolder() + QLatin1Char('/') + name;
    writeFile(path, content);
    form.listView1()->append(path);
    return path;
}

void ComposeWindow::setMailSetting(const QString& key, const QString& value)
{
    services.store->write(MailProgram::Section, key, value);
}

void ComposeWindow::click()
{
    PushButton2_Click(form, services.services());
}

void ComposeWindow::verifyReset() const
{
    QCOMPARE(form.progressBar1()->value(), 0);
    QCOMPARE(form.progressBar1()->barText(), ProgressBar::RestingText);
    QCOMPARE(form.mousePointer(), int(Form1::Default));
}

// Zip files directly in the application folder plus run folders; an empty list means the run left
// nothing.
QStringList ComposeWindow::leftBehind() const
{
    return QDir(services.appFolder()).entryList({QStringLiteral("*.zip")}, QDir::Files) +
           runFolders(services.appFolder());
}

BarRecorder::BarRecorder(ProgressBar& bar) : m_bar(bar)
{
    // A zero-interval timer fires on each pass of the event loop, so samples are taken only while
    // events are processed.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start(0);
}

void BarRecorder::look()
{
    const QString now = QStringLiteral("%1 %2").arg(m_bar.value()).arg(m_bar.barText());
    // Consecutive identical samples collapse into one entry, so seen holds each change once.
    if (seen.isEmpty() || seen.last() != now)
        seen << now;
}
