/*
 * Checks whether the mail program's application object can be created and, when it cannot, shows
 * numbered advice and ends the program. OutlookAvailable turns any failure into false, and
 * CheckOutlookInstance reaches the dialog and lifetime services through the Services it is given.
 */
#include "outlook.h"

#include "dialogs.h"
#include "mailcomponent.h"
#include "outlookcheck.h"
#include "product.h"
#include "programlifetime.h"
#include "services.h"

#include <QStringList>

bool OutlookAvailable(MailComponent* mail)
{
    if (!mail)
        return false;
    // An exception of any type from creating the object counts as the program being unavailable;
    // none reaches the caller.
    try {
        return mail->createApplication() != nullptr;
    } catch (...) {
        return false;
    }
}

namespace {
QString adviceText()
{
    const QString paragraphBreak = QStringLiteral("\r\n\r\n");
    // The five paragraphs are joined with a blank line between each, written as CR LF pairs.
    return QStringList{
        QStringLiteral("Error 6631. A normal instance of Outlook could not be created."),
        QStringLiteral("1. Please make sure Outlook is installed on this computer."),
        QStringLiteral("2. Please make sure that you have properly configured Outlook such "
                       "that the 'Getting Started' wizard does not show."),
        QStringLiteral("3. Please open Outlook normally and make sure a clean inbox opens "
                       "immediately without any interrupting window (popups, messages)."),
        QStringLiteral("Please email a screenshot of this message to ") + Product::SupportAddress +
            QStringLiteral(" if you have done all of above and are still having problems."),
    }
        .join(paragraphBreak);
}
} // namespace

bool CheckOutlookInstance(Services& services)
{
    if (OutlookAvailable(services.mail))
        return false;
    services.dialogs->plainMessage(adviceText());
    services.lifetime->endProgram();
    return false;
}
