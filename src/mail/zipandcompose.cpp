#include "zipandcompose.h"

#include "archiver.h"
#include "currentrun.h"
#include "dialogs.h"
#include "failure.h"
#include "fileroutines.h"
#include "form1.h"
#include "mailcomponent.h"
#include "outlook.h"
#include "procedure.h"
#include "progressbar.h"
#include "runandwait.h"
#include "runfolder.h"
#include "runreport.h"
#include "runsnapshot.h"
#include "services.h"

#include <optional>
#include <QCoreApplication>
#include <QThread>

namespace {
constexpr int HiddenWindow = 0;

void resetBarAndPointer(Procedure& p, Form1& form)
{
    p.run(170, [&] { form.setMousePointer(Form1::Default); });
    p.run(172, [&] { form.progressBar1()->setBarValue(0); });
    p.run(174, [&] { form.progressBar1()->setBarText(ProgressBar::RestingText); });
}

// The classic runtime's failure for a call on an object that was never created.
template <class T> T& object(const std::unique_ptr<T>& pointer)
{
    if (!pointer)
        throw Failure(QStringLiteral("Object variable or With block variable not set"), 91);
    return *pointer;
}

// A step of one recipient's message: its failure names the recipient.
template <class Step> auto forRecipient(const QString& recipient, Step&& step)
{
    return [&recipient, &step] {
        try {
            step();
        } catch (const Failure& failure) {
            throw Failure(QStringLiteral("For %1: %2").arg(recipient, failure.description()),
                          failure.number());
        }
    };
}

// One message. The application object stays from the previous recipient when its
// creation fails; the item never does, so a failed CreateItem cannot change the
// message of the previous recipient. A message whose archive could not be attached is
// not displayed.
void composeOne(Procedure& p, Services& s, const RunSnapshot& snapshot, const QString& recipient,
                const QString& archivePath, std::unique_ptr<MailApplication>& application,
                RunReport& report)
{
    const int failuresBefore = p.failures();
    std::unique_ptr<MailItem> item;
    bool attached = false;
    bool displayed = false;
    p.run(152, forRecipient(recipient, [&] { application = s.mail->createApplication(); }));
    p.run(154, forRecipient(recipient, [&] {
              item = object(application).CreateItem(MailApplication::MailItemType);
          }));
    p.run(156, forRecipient(recipient, [&] { object(item).setSubject(snapshot.subject); }));
    p.run(158, forRecipient(recipient, [&] { object(item).setTo(recipient); }));
    p.run(160, forRecipient(recipient, [&] { object(item).setBody(snapshot.body); }));
    p.run(162, forRecipient(recipient, [&] {
              object(item).Attachments().Add(archivePath, MailAttachments::ByValue);
              attached = true;
          }));
    if (attached) {
        p.run(164, forRecipient(recipient, [&] {
                  object(item).Display();
                  displayed = true;
              }));
    }
    const QString failure = p.failures() > failuresBefore ? p.lastFailure() : QString();
    if (displayed)
        report.made(recipient, failure);
    else
        report.notMade(recipient, failure);
}
} // namespace

void PushButton2_Click(Form1& form, Services& s)
{
    if (CurrentRun::underWay())
        return;
    CurrentRun current;
    const RunSnapshot snapshot = RunSnapshot::take(form);
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton2_Click "));

    if (p.test(100, [&] { return !OutlookAvailable(s.mail); })) {
        p.run(102, [&] {
            s.dialogs->plainMessage(
                QStringLiteral("MS Outlook does not appear to be installed on this computer."));
        });
        return;
    }
    p.run(104, [] { QThread::msleep(100); });
    if (p.test(106, [&] { return snapshot.files.isEmpty(); })) {
        p.run(182, [&] { s.dialogs->plainMessage(QStringLiteral("No files added.")); });
        return;
    }
    if (p.test(108, [&] { return snapshot.recipients.isEmpty(); })) {
        p.run(110, [&] { form.setMousePointer(Form1::Default); });
        p.run(112, [&] {
            s.dialogs->plainMessage(QStringLiteral("You forgot to input email address(es)."));
        });
        return;
    }

    const int fileCount = p.value<int>(120, [&] { return int(snapshot.files.size()); });
    std::optional<RunFolder> runFolder;
    QString archivePath;
    p.run(122, [&] {
        runFolder.emplace();
        archivePath = runFolder->filePath(Archiver::ArchiveName);
        Main::DeleteFileQuietly(archivePath);
    });
    if (!runFolder) {
        // Its box has said why; without a folder there is nowhere to make the archive.
        resetBarAndPointer(p, form);
        return;
    }
    QStringList files;
    for (int i = 1; i <= fileCount; ++i) {
        const QString entry = p.value<QString>(128, [&] { return snapshot.files.at(i - 1); });
        p.run(130, [&] { files << entry; });
    }
    const QString program = Archiver::program();
    QStringList arguments;
    p.run(134, [&] { arguments = QStringList{archivePath} + files; });
    ProgramRun run;
    p.run(136, [&] {
        ProgressBar& bar = *form.progressBar1();
        run = RunAndWait(program, arguments, HiddenWindow, &bar, bar.barText(), bar.value(),
                         fileCount, s.archiverPassInterval, &CurrentRun::stopRequested);
    });
    if (CurrentRun::stopRequested())
        return; // the window is closing; the run folder goes with runFolder

    std::optional<QString> failure;
    if (p.test(138, [&] {
            return (failure = Archiver::failureMessage(run, program, archivePath)).has_value();
        })) {
        // Nothing is composed from a missing or partial archive.
        runFolder.reset();
        current.workDone();
        resetBarAndPointer(p, form);
        if (failure)
            p.run(180, [&] { s.dialogs->plainMessage(*failure); });
        return;
    }

    RunReport report(int(snapshot.recipients.size()), snapshot.blankRecipients);
    std::unique_ptr<MailApplication> application;
    const int recipients = p.value<int>(140, [&] { return int(snapshot.recipients.size()); });
    for (int i = 1; i <= recipients; ++i) {
        const QString recipient =
            p.value<QString>(142, [&] { return snapshot.recipients.at(i - 1); });
        p.run(144, [&] {
            form.progressBar1()->setBarValue(
                static_cast<int>(static_cast<long long>(i) * 100 / recipients));
        });
        p.run(146, [&] {
            form.progressBar1()->setBarText(QStringLiteral("Processing: ") +
                                            Main::FileNamePart(recipient));
        });
        p.run(148, [] { QCoreApplication::processEvents(); });
        if (CurrentRun::stopRequested())
            return;
        p.run(150, [&] { form.setMousePointer(Form1::Hourglass); });
        composeOne(p, s, snapshot, recipient, archivePath, application, report);
    }
    p.run(168, [&] {
        Main::DeleteFileQuietly(archivePath);
        runFolder.reset();
    });
    current.workDone();
    resetBarAndPointer(p, form);
    if (p.failures() > 0)
        report.stepFailed();
    p.run(180, [&] { s.dialogs->plainMessage(report.closingMessage()); });
}
