#include "zipandcompose.h"

#include "archiveparts.h"
#include "archiver.h"
#include "currentrun.h"
#include "dialogs.h"
#include "failure.h"
#include "fileroutines.h"
#include "form1.h"
#include "mailadvice.h"
#include "mailcomponent.h"
#include "mailrun.h"
#include "mailsettings.h"
#include "messagefailures.h"
#include "outlook.h"
#include "packedonce.h"
#include "preparepictures.h"
#include "procedure.h"
#include "progressbar.h"
#include "runandwait.h"
#include "runfolder.h"
#include "runquestions.h"
#include "runreport.h"
#include "runsnapshot.h"
#include "services.h"
#include "settings.h"
#include "sizecheck.h"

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

// The steps of one recipient's message: a failure names the recipient, its box goes
// through the run's MessageFailures, and the first failure is the reason the closing
// message gives.
class RecipientSteps
{
public:
    RecipientSteps(MessageFailures& failures, const QString& recipient)
        : m_failures(failures), m_recipient(recipient)
    {
    }

    template <class Step> void run(int line, Step&& step)
    {
        try {
            step();
        } catch (const Failure& failure) {
            failed(line, failure.description());
        } catch (const std::exception& error) {
            failed(line, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            failed(line, QStringLiteral("Unexpected error"));
        }
    }
    const QString& firstFailure() const { return m_firstFailure; }
    const QString& firstReason() const { return m_firstReason; }

private:
    void failed(int line, const QString& reason)
    {
        const QString description = QStringLiteral("For %1: %2").arg(m_recipient, reason);
        if (m_firstFailure.isEmpty()) {
            m_firstFailure = description;
            m_firstReason = reason;
        }
        // Later steps of a message fail in the wake of its first failure: the message's
        // reason is the first.
        m_failures.failed(line, description, m_firstReason);
    }

    MessageFailures& m_failures;
    const QString& m_recipient;
    QString m_firstFailure;
    QString m_firstReason;
};

// One message, named by label in failures. The application object stays from the
// previous message when its creation fails; the item never does, so a failed
// CreateItem cannot change the previous message. A message whose archive could not be
// attached is not displayed.
void composeOne(MessageFailures& failures, Services& s, const RunSnapshot& snapshot,
                const QString& recipient, const ArchiveParts& parts, int part,
                std::unique_ptr<MailApplication>& application, RunReport& report)
{
    const QString label = recipient + parts.partSuffix(part);
    // Not tried, and without a box of its own: the closing message names it.
    if (const auto givenUp = s.mail->givenUp()) {
        report.notMade(label, QStringLiteral("For %1: %2").arg(label, *givenUp), *givenUp);
        return;
    }
    RecipientSteps steps(failures, label);
    std::unique_ptr<MailItem> item;
    bool attached = false;
    bool displayed = false;
    steps.run(152, [&] { application = s.mail->createApplication(); });
    steps.run(154, [&] { item = object(application).CreateItem(MailApplication::MailItemType); });
    steps.run(156, [&] { object(item).setSubject(snapshot.subject + parts.partSuffix(part)); });
    steps.run(158, [&] { object(item).setTo(recipient); });
    steps.run(160, [&] { object(item).setBody(snapshot.body); });
    steps.run(162, [&] {
        object(item).Attachments().Add(parts.path(part), MailAttachments::ByValue);
        attached = true;
    });
    if (attached) {
        steps.run(164, [&] {
            object(item).Display();
            displayed = true;
        });
    }
    if (!displayed) {
        report.notMade(label, steps.firstFailure(), steps.firstReason());
        return;
    }
    failures.messageMade();
    if (!item->notShownReason().isEmpty())
        report.savedNotShown(label, item->savedAs(), item->notShownReason());
    else
        report.made(label, steps.firstFailure());
}

// A run that ends before composing: its folder goes with everything in it, the bar
// and pointer are reset.
void endWithoutComposing(Procedure& p, Form1& form, std::optional<RunFolder>& runFolder,
                         CurrentRun& current)
{
    runFolder.reset();
    current.workDone();
    resetBarAndPointer(p, form);
}

// Runs the archiver over files (lines 134 to 138) and gives the archives it made in
// parts. False when it made none, the run then ended and the reason shown, or when
// the run is stopping.
bool packFiles(Procedure& p, Form1& form, Services& s, const QString& archivePath,
               const QStringList& files, qint64 largestArchive, ArchiveParts& parts,
               std::optional<RunFolder>& runFolder, CurrentRun& current)
{
    const QString program = Archiver::program();
    QStringList arguments;
    QByteArray fileList;
    p.run(134, [&] {
        arguments = Archiver::arguments(archivePath, largestArchive);
        fileList = Archiver::fileList(files);
    });
    ProgramRun run;
    p.run(136, [&] {
        ProgressBar& bar = *form.progressBar1();
        run = RunAndWait(program, arguments, HiddenWindow, &bar, bar.barText(), bar.value(),
                         int(files.size()), s.archiverPassInterval, &CurrentRun::stopRequested,
                         fileList);
    });
    if (CurrentRun::stopRequested())
        return false; // the window is closing; the run folder goes with the run

    std::optional<QString> failure;
    if (p.test(138, [&] {
            parts = ArchiveParts::fromRun(run, archivePath);
            return (failure = Archiver::failureMessage(run, program, archivePath, parts))
                .has_value();
        })) {
        // Nothing is composed from a missing or partial archive.
        endWithoutComposing(p, form, runFolder, current);
        if (failure)
            p.run(180, [&] { s.dialogs->plainMessage(*failure); });
        return false;
    }
    return true;
}

} // namespace

void PushButton2_Click(Form1& form, Services& s)
{
    if (CurrentRun::underWay())
        return;
    CurrentRun current;
    MailRun mailRun(s.mail, *form.progressBar1());
    const RunSnapshot snapshot = RunSnapshot::take(form);
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton2_Click "));

    if (p.test(100, [&] { return !OutlookAvailable(s.mail); })) {
        // Stopped while the mail account was opened: the program is ending, nothing to say.
        if (!CurrentRun::stopRequested())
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
    const PackedOnce packedOnce = PackedOnce::of(files);
    files = packedOnce.files;
    PreparePictures pictures(*s.settings, *s.dialogs, runFolder->path());
    // When the pictures step fails, nothing goes: the originals would carry what the
    // user chose to leave out.
    const auto packed = p.value<std::optional<QStringList>>(
        131, [&] { return pictures.run(files, *form.progressBar1(), &CurrentRun::stopRequested); },
        std::nullopt);
    if (!packed) {
        if (!CurrentRun::stopRequested())
            endWithoutComposing(p, form, runFolder, current);
        return;
    }
    files = *packed;
    SizeCheck sizeCheck;
    p.run(133, [&] {
        sizeCheck =
            SizeCheck::forRun(MailSettings::messageLimitBytes(*s.settings, *s.dialogs), snapshot);
    });
    ArchiveParts parts;
    if (!packFiles(p, form, s, archivePath, files, sizeCheck.largestArchive(), parts, runFolder,
                   current))
        return;
    using RunQuestions::SizeChoice;
    const auto choice = p.value<SizeChoice>(
        139, [&] { return sizeCheck.ask(*s.dialogs, parts); }, SizeChoice::Cancel);
    if (choice == SizeChoice::Cancel) {
        endWithoutComposing(p, form, runFolder, current);
        return;
    }
    if (choice == SizeChoice::Whole && parts.isSplit()) {
        parts.removeAll();
        if (!packFiles(p, form, s, archivePath, files, 0, parts, runFolder, current))
            return;
    }

    std::unique_ptr<MailApplication> application;
    const int recipients = p.value<int>(140, [&] { return int(snapshot.recipients.size()); });
    if (p.test(141, [&] {
            return !RunQuestions::manyMessagesAllowed(
                *s.dialogs, MailSettings::confirmAbove(*s.settings, *s.dialogs), recipients,
                parts.count(), [&] { return s.mail->programName(); });
        })) {
        endWithoutComposing(p, form, runFolder, current);
        return;
    }
    const int messages = recipients * parts.count();
    p.run(141, [&] { RunQuestions::tellOneAfterAnother(*s.dialogs, *s.mail, messages); });
    RunReport report(messages, snapshot.blankRecipients);
    report.listedTwice(packedOnce.leftOut);
    MessageFailures failures(*s.dialogs, p.location());
    if (pictures.leftOut())
        report.addWarning(pictures.summary());
    else
        report.addNote(pictures.summary());
    for (int i = 1; i <= recipients; ++i) {
        const QString recipient =
            p.value<QString>(142, [&] { return snapshot.recipients.at(i - 1); });
        for (int part = 1; part <= parts.count(); ++part) {
            const int message = (i - 1) * parts.count() + part;
            p.run(144, [&] {
                form.progressBar1()->setBarValue(
                    static_cast<int>(static_cast<long long>(message) * 100 / messages));
            });
            p.run(146, [&] {
                form.progressBar1()->setBarText(QStringLiteral("Processing: ") +
                                                Main::FileNamePart(recipient) +
                                                parts.partCaption(part));
            });
            mailRun.messageStarts(message, messages);
            p.run(148, [] { QCoreApplication::processEvents(); });
            // A stop ends the run between recipients: each gets all its parts or none.
            if (part == 1 && CurrentRun::stopRequested())
                return;
            p.run(150, [&] { form.setMousePointer(Form1::Hourglass); });
            composeOne(failures, s, snapshot, recipient, parts, part, application, report);
        }
    }
    if (CurrentRun::stopRequested())
        return; // stopped during the last message: the program is ending, nothing to say
    p.run(168, [&] {
        parts.removeAll();
        runFolder.reset();
    });
    current.workDone();
    resetBarAndPointer(p, form);
    if (p.failures() > 0)
        report.stepFailed();
    p.run(180, [&] { s.dialogs->plainMessage(mailRun.closingMessage(report)); });
}
