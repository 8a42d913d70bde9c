#include "mailadvice.h"

#include "failure.h"
#include "mailcomponent.h"
#include "mailprogram.h"
#include "product.h"
#include "settingswording.h"

#include <QStringList>

namespace MailAdvice {
namespace {
const QString ParagraphBreak = QStringLiteral("\r\n\r\n");

// People who mail in a browser or in the new Outlook have no program to drive, but they
// have a mail account.
QString accountAdvice(MailComponent* mail)
{
    const QString location = mail ? mail->settingsPlace() : QString();
    return QStringLiteral("If you write your e-mail in a web browser or in the new Outlook, "
                          "set %1 to imap: each message is then put in the Drafts folder of "
                          "your mail account, to be sent from there.")
        .arg(SettingsWording::native().values({MailProgram::ClientKey}, MailProgram::Section,
                                              location));
}

QString outlookAdvice(MailComponent* mail)
{
    return QStringList{
        QStringLiteral("Error 6631. A normal instance of Outlook could not be created."),
        // The new Outlook for Windows has no automation object, so the classic one is named.
        QStringLiteral("1. Please make sure Outlook is installed on this computer. The new "
                       "Outlook for Windows cannot be driven by other programs: the classic "
                       "Outlook is needed."),
        QStringLiteral("2. Please make sure that you have properly configured Outlook such "
                       "that the 'Getting Started' wizard does not show."),
        QStringLiteral("3. Please open Outlook normally and make sure a clean inbox opens "
                       "immediately without any interrupting window (popups, messages)."),
        QStringLiteral("Please email a screenshot of this message to ") + Product::SupportAddress +
            QStringLiteral(" if you have done all of above and are still having problems."),
        accountAdvice(mail),
    }
        .join(ParagraphBreak);
}

// The component's own words for why it cannot be driven.
QString reason(MailComponent* mail)
{
    if (!mail)
        return QStringLiteral("No mail program is set up for this program.");
    try {
        mail->createApplication();
    } catch (const Failure& failure) {
        return failure.description();
    } catch (...) {
    }
    return QStringLiteral("The mail program could not be started.");
}

// The classic Outlook texts stand unless the component has words of its own for the
// program it chose.
bool classicOutlook(MailComponent* mail, Wording wording)
{
    return wording == Wording::Outlook && !(mail && mail->explainsOwnFailures());
}
} // namespace

QString notAvailable(MailComponent* mail, Wording wording)
{
    if (classicOutlook(mail, wording))
        return QStringLiteral("MS Outlook does not appear to be installed on this computer.");
    return reason(mail);
}

QString startupAdvice(MailComponent* mail, Wording wording)
{
    if (classicOutlook(mail, wording))
        return outlookAdvice(mail);
    return reason(mail) + ParagraphBreak +
           QStringLiteral("Parcelwick closes now; start it again once this is set right.");
}

} // namespace MailAdvice
