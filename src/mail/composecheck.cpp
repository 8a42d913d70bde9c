/*
 * Gathers recipients 1 to count of listView2 with subject text2 and body text3, and asks the mail
 * component for its refusal.
 */
#include "composecheck.h"

#include "form1.h"
#include "listview.h"
#include "mailcomponent.h"

#include <QLineEdit>
#include <QPlainTextEdit>

std::optional<QString> MailProgramRefusal(const Form1& form, MailComponent& mail)
{
    QStringList recipients;
    for (int i = 1; i <= form.listView2()->count(); ++i)
        recipients << form.listView2()->text(i);
    return mail.refusal(form.text2()->text(), recipients, form.text3()->toPlainText());
}
