#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// One message as Simple MAPI takes it.
struct MapiMessageText
{
    struct Recipient
    {
        QString name;    // what the mail program shows
        QString address; // the bare address, "" when only the name is known
    };
    struct File
    {
        QString path; // the full path, in the system's form
        QString name; // the name the message shows
    };
    QString subject;
    QString body;
    std::vector<Recipient> recipients;
    std::vector<File> files;
};

// MAPISendMailW of MAPI32.DLL, loaded when first needed: the system's Simple MAPI stub
// hands the call on to the default mail program. The message opens unsent in the mail
// program's own window; for most programs the call returns only when the user has sent
// or closed it.
namespace SimpleMapi {

// The MAPI32.DLL entry point, once the library is loaded. Throws Failure when the
// library or MAPISendMailW is missing.
void requireSendMail();

// Shows the message. Throws Failure with the MAPI error in words and its number.
void showMessage(const MapiMessageText& message);

// "The mail program could not be logged on to (MAPI_E_LOGIN_FAILURE)", for a MAPI
// result code; "" for SUCCESS_SUCCESS.
QString errorText(unsigned long code);

} // namespace SimpleMapi
