#include "zipandcompose.h"

#include "archiver.h"
#include "currentrun.h"
#include "dialogs.h"
#include "failure.h"
#include "fileroutines.h"
#include "form1.h"
#include "mailadvice.h"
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

// The steps of one recipient's message: a failure names the recipient, and the first
// failure is the reason the closing message gives.
class RecipientSteps
{
public:
    RecipientSteps(Procedure& p, const QString& recipient) : m_p(p), m_recipient(recipient) {}

    template <class Step> void run(int line, Step&& step)
    {
        // The window closed during a box of this message: nothing more is composed.
        if (CurrentRun::stopRequested())
            return;
        const int failuresBefore = m_p.failures();
        m_p.run(line, [&] {
            try {
                step();
            } catch (const Failure& failure) {
                throw Failure(QStringLiteral("For %1: %2").arg(m_recipient, failure.description()),
                              failure.number());
            }
        });
        if (m_firstFailure.isEmpty() && m_p.failures() > failuresBefore)
            m_firstFailure = m_p.lastFailure();
    }
    const QString& firstFailure() const { return m_firstFailure; }

private:
    Procedure& m_p;
    const QString& m_recipient;
    QString m_firstFailure;
};

// One message. The application object stays from the previous recipient when its
// creation fails; the item never does, so a failed CreateItem cannot change the
// message of the previous recipient. A message whose archive could not be attached is
// not displayed.
void composeOne(Procedure& p, Services& s, const RunSnapshot& snapshot, const QString& recipient,
                const QString& archivePath, std::unique_ptr<MailApplication>& application,
                RunReport& report)
{
    RecipientSteps steps(p, recipient);
    std::unique_ptr<MailItem> item;
    bool attached = false;
    bool displayed = false;
    steps.run(152, [&] { application = s.mail->createApplication(); });
    steps.run(154, [&] { item = object(application).CreateItem(MailApplication::MailItemType); });
    steps.run(156, [&] { object(item).setSubject(snapshot.subject); });
    steps.run(158, [&] { object(item).setTo(recipient); });
    steps.run(160, [&] { object(item).setBody(snapshot.body); });
    steps.run(162, [&] {
        object(item).Attachments().Add(archivePath, MailAttachments::ByValue);
        attached = true;
    });
    if (attached) {
        steps.run(164, [&] {
            object(item).Display();
            displayed = true;
        });
    }
    if (displayed)
        report.made(recipient, steps.firstFailure());
    else
        report.notMade(recipient, steps.firstFailure());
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
        p.run(102, [&] { s.dialogs->plainMessage(MailAdvice::notAvailable(s.mail)); });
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
    std::optional<QString> refusal;
    if (p.test(114, [&] {
            return (refusal = s.mail->refusal(snapshot.subject, snapshot.recipients, snapshot.body))
                .has_value();
        })) {
        if (refusal) // else the check itself failed, and its box has been shown
            p.run(116, [&] { s.dialogs->plainMessage(*refusal); });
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
