/*
 * Builds the text of the application error box and shows it through the window's dialogs;
 * Procedure::report counts each failure and keeps its description before showing that box.
 */
#include "procedure.h"

#include "dialogs.h"
#include "product.h"

QString ApplicationErrorText(const QString& description, const QString& location, int line)
{
    // location is joined straight to "at line ", so any blank between the two must come at the end
    // of location.
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + Product::SupportAddress;
}

void ShowApplicationError(Dialogs& dialogs, const QString& location, int line,
                          const QString& description)
{
    dialogs.applicationError(ApplicationErrorText(description, location, line));
}

void Procedure::report(int line, const QString& description)
{
    ++m_failures;
    m_lastFailure = description;
    // Quietly stops a failure of the box itself from leaving guard's catch handler.
    Quietly([&] { ShowApplicationError(m_dialogs, m_location, line, description); });
}
