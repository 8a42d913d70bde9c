#include "outlook.h"

#include "dialogs.h"
#include "mailadvice.h"
#include "mailcomponent.h"
#include "outlookcheck.h"
#include "programlifetime.h"
#include "services.h"

#include <QStringList>

bool OutlookAvailable(MailComponent* mail)
{
    if (!mail)
        return false;
    try {
        return mail->createApplication() != nullptr;
    } catch (...) {
        return false;
    }
}

bool CheckOutlookInstance(Services& services)
{
    if (OutlookAvailable(services.mail))
        return false;
    services.dialogs->plainMessage(MailAdvice::startupAdvice(services.mail));
    services.lifetime->endProgram();
    return false;
}
