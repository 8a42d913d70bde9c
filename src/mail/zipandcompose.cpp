#include "zipandcompose.h"

#include "archiveparts.h"
#include "archiver.h"
#include "dialogs.h"
#include "failure.h"
#include "fileroutines.h"
#include "form1.h"
#include "listview.h"
#include "mailcomponent.h"
#include "mailsettings.h"
#include "outlook.h"
#include "procedure.h"
#include "progressbar.h"
#include "runandwait.h"
#include "runquestions.h"
#include "services.h"
#include "settings.h"
#include "sizecheck.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>

namespace {
constexpr int HiddenWindow = 0;

// The window keeps processing events during a run, so a second click can arrive
// while the first is still under way; it is ignored.
bool runUnderWay = false;

struct RunFlag
{
    RunFlag() { runUnderWay = true; }
    ~RunFlag() { runUnderWay = false; }
};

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

// One message. The application object stays from the previous recipient when its
// creation fails; the item never does, so a failed CreateItem cannot change the
// message of the previous recipient.
void composeOne(Procedure& p, Form1& form, Services& s, int i, const ArchiveParts& parts, int part,
                std::unique_ptr<MailApplication>& application)
{
    std::unique_ptr<MailItem> item;
    p.run(152, [&] { application = s.mail->createApplication(); });
    p.run(154, [&] { item = object(application).CreateItem(MailApplication::MailItemType); });
    p.run(156, [&] { object(item).setSubject(form.text2()->text() + parts.partSuffix(part)); });
    p.run(158, [&] { object(item).setTo(form.listView2()->text(i)); });
    p.run(160, [&] { object(item).setBody(form.text3()->toPlainText()); });
    p.run(162, [&] { object(item).Attachments().Add(parts.path(part), MailAttachments::ByValue); });
    p.run(164, [&] { object(item).Display(); });
}
// Runs the archiver over files (lines 134 to 138) and gives the archives it made.
// When it made none, removes what it left, resets the bar and pointer, says why and
// gives false.
bool packFiles(Procedure& p, Form1& form, Services& s, const QString& archivePath,
               const QStringList& files, qint64 largestArchive, ArchiveParts& parts)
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
                         form.listView1()->count(), s.archiverPassInterval, fileList);
    });

    std::optional<QString> failure;
    if (p.test(138, [&] {
            parts = ArchiveParts::fromRun(run, archivePath);
            return (failure = Archiver::failureMessage(run, program, archivePath, parts))
                .has_value();
        })) {
        // Nothing is composed from a missing or partial archive.
        parts.removeAll();
        Main::DeleteFileQuietly(archivePath);
        resetBarAndPointer(p, form);
        if (failure)
            p.run(180, [&] { s.dialogs->plainMessage(*failure); });
        return false;
    }
    return true;
}

// A run the user called off: its archives go, nothing is composed, no "Done.".
void endWithoutComposing(Procedure& p, Form1& form, ArchiveParts& parts)
{
    parts.removeAll();
    resetBarAndPointer(p, form);
}

MessageSize::Texts messageTexts(Form1& form)
{
    MessageSize::Texts texts{form.text2()->text(), form.text3()->toPlainText(), {}, {}};
    for (int i = 1; i <= form.listView2()->count(); ++i) {
        const QString recipient = form.listView2()->text(i);
        if (recipient.size() > texts.longestRecipient.size())
            texts.longestRecipient = recipient;
    }
    const QString name = Archiver::ArchiveName;
    texts.attachmentName = name.chopped(4) + QStringLiteral(" (part 999 of 999)") + name.right(4);
    return texts;
}

int addressedRecipients(Form1& form)
{
    int count = 0;
    for (int i = 1; i <= form.listView2()->count(); ++i)
        count += form.listView2()->text(i).trimmed().isEmpty() ? 0 : 1;
    return count;
}
} // namespace

void PushButton2_Click(Form1& form, Services& s)
{
    if (runUnderWay)
        return;
    RunFlag flag;
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton2_Click "));

    if (p.test(100, [&] { return !OutlookAvailable(s.mail); })) {
        p.run(102, [&] {
            s.dialogs->plainMessage(
                QStringLiteral("MS Outlook does not appear to be installed on this computer."));
        });
        return;
    }
    p.run(104, [] { QThread::msleep(100); });
    if (p.test(106, [&] { return form.listView1()->count() == 0; })) {
        p.run(182, [&] { s.dialogs->plainMessage(QStringLiteral("No files added.")); });
        return;
    }
    if (p.test(108, [&] { return form.listView2()->count() == 0; })) {
        p.run(110, [&] { form.setMousePointer(Form1::Default); });
        p.run(112, [&] {
            s.dialogs->plainMessage(QStringLiteral("You forgot to input email address(es)."));
        });
        return;
    }

    const int fileCount = p.value<int>(120, [&] { return form.listView1()->count(); });
    QString archivePath;
    p.run(122, [&] {
        archivePath = Archiver::archiveFolder() + Main::separator() + Archiver::ArchiveName;
        Main::DeleteFileQuietly(archivePath);
    });
    QStringList files;
    for (int i = 1; i <= fileCount; ++i) {
        const QString entry = p.value<QString>(128, [&] { return form.listView1()->text(i); });
        p.run(130, [&] { files << entry; });
    }
    SizeCheck sizeCheck;
    p.run(133, [&] {
        sizeCheck = SizeCheck(MailSettings::messageLimitBytes(*s.settings), messageTexts(form));
    });
    ArchiveParts parts;
    if (!packFiles(p, form, s, archivePath, files, sizeCheck.largestArchive(), parts))
        return;
    using RunQuestions::SizeChoice;
    const auto choice = p.value<SizeChoice>(
        139,
        [&] {
            if (!sizeCheck.needsQuestion(parts))
                return SizeChoice::Split;
            return RunQuestions::askAboutSize(*s.dialogs, sizeCheck.facts(parts));
        },
        SizeChoice::Cancel);
    if (choice == SizeChoice::Cancel) {
        endWithoutComposing(p, form, parts);
        return;
    }
    if (choice == SizeChoice::Whole && parts.isSplit()) {
        parts.removeAll();
        if (!packFiles(p, form, s, archivePath, files, 0, parts))
            return;
    }

    std::unique_ptr<MailApplication> application;
    const int recipients = p.value<int>(140, [&] { return form.listView2()->count(); });
    if (p.test(141, [&] {
            return !RunQuestions::manyMessagesAllowed(
                *s.dialogs, MailSettings::confirmAbove(*s.settings), addressedRecipients(form),
                parts.count(), [&] { return s.mail->programName(); });
        })) {
        endWithoutComposing(p, form, parts);
        return;
    }
    const long long messages = static_cast<long long>(recipients) * parts.count();
    for (int i = 1; i <= recipients; ++i) {
        const QString recipient = p.value<QString>(142, [&] { return form.listView2()->text(i); });
        for (int part = 1; part <= parts.count(); ++part) {
            const long long message = static_cast<long long>(i - 1) * parts.count() + part;
            p.run(144, [&] {
                form.progressBar1()->setBarValue(static_cast<int>(message * 100 / messages));
            });
            p.run(146, [&] {
                const QString partName =
                    parts.isSplit() ? QStringLiteral(", part %1 of %2").arg(part).arg(parts.count())
                                    : QString();
                form.progressBar1()->setBarText(QStringLiteral("Processing: ") +
                                                Main::FileNamePart(recipient) + partName);
            });
            p.run(148, [] { QCoreApplication::processEvents(); });
            p.run(150, [&] { form.setMousePointer(Form1::Hourglass); });
            composeOne(p, form, s, i, parts, part, application);
        }
    }
    p.run(168, [&] { parts.removeAll(); });
    resetBarAndPointer(p, form);
    p.run(180, [&] { s.dialogs->plainMessage(QStringLiteral("Done.")); });
}
