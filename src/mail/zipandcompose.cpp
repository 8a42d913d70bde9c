#include "zipandcompose.h"

#include "archiver.h"
#include "composecheck.h"
#include "dialogs.h"
#include "failure.h"
#include "fileroutines.h"
#include "form1.h"
#include "listview.h"
#include "mailadvice.h"
#include "mailcomponent.h"
#include "outlook.h"
#include "procedure.h"
#include "progressbar.h"
#include "runandwait.h"
#include "services.h"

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
void composeOne(Procedure& p, Form1& form, Services& s, int i, const QString& archivePath,
                std::unique_ptr<MailApplication>& application)
{
    std::unique_ptr<MailItem> item;
    p.run(152, [&] { application = s.mail->createApplication(); });
    p.run(154, [&] { item = object(application).CreateItem(MailApplication::MailItemType); });
    p.run(156, [&] { object(item).setSubject(form.text2()->text()); });
    p.run(158, [&] { object(item).setTo(form.listView2()->text(i)); });
    p.run(160, [&] { object(item).setBody(form.text3()->toPlainText()); });
    p.run(162, [&] { object(item).Attachments().Add(archivePath, MailAttachments::ByValue); });
    p.run(164, [&] { object(item).Display(); });
}
} // namespace

void PushButton2_Click(Form1& form, Services& s)
{
    if (runUnderWay)
        return;
    RunFlag flag;
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton2_Click "));

    if (p.test(100, [&] { return !OutlookAvailable(s.mail); })) {
        p.run(102, [&] { s.dialogs->plainMessage(MailAdvice::notAvailable(s.mail)); });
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
    std::optional<QString> refusal;
    if (p.test(114, [&] { return (refusal = MailProgramRefusal(form, *s.mail)).has_value(); })) {
        if (refusal) // else the check itself failed, and its box has been shown
            p.run(116, [&] { s.dialogs->plainMessage(*refusal); });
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
    const QString program = Archiver::program();
    QStringList arguments;
    p.run(134, [&] { arguments = QStringList{archivePath} + files; });
    ProgramRun run;
    p.run(136, [&] {
        ProgressBar& bar = *form.progressBar1();
        run = RunAndWait(program, arguments, HiddenWindow, &bar, bar.barText(), bar.value(),
                         form.listView1()->count(), s.archiverPassInterval);
    });

    std::optional<QString> failure;
    if (p.test(138, [&] {
            return (failure = Archiver::failureMessage(run, program, archivePath)).has_value();
        })) {
        // Nothing is composed from a missing or partial archive.
        Main::DeleteFileQuietly(archivePath);
        resetBarAndPointer(p, form);
        if (failure)
            p.run(180, [&] { s.dialogs->plainMessage(*failure); });
        return;
    }

    std::unique_ptr<MailApplication> application;
    const int recipients = p.value<int>(140, [&] { return form.listView2()->count(); });
    for (int i = 1; i <= recipients; ++i) {
        const QString recipient = p.value<QString>(142, [&] { return form.listView2()->text(i); });
        p.run(144, [&] {
            form.progressBar1()->setBarValue(
                static_cast<int>(static_cast<long long>(i) * 100 / recipients));
        });
        p.run(146, [&] {
            form.progressBar1()->setBarText(QStringLiteral("Processing: ") +
                                            Main::FileNamePart(recipient));
        });
        p.run(148, [] { QCoreApplication::processEvents(); });
        p.run(150, [&] { form.setMousePointer(Form1::Hourglass); });
        composeOne(p, form, s, i, archivePath, application);
    }
    p.run(168, [&] { Main::DeleteFileQuietly(archivePath); });
    resetBarAndPointer(p, form);
    p.run(180, [&] { s.dialogs->plainMessage(QStringLiteral("Done.")); });
}
