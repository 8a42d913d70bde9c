#include "simplemapi.h"

#include "failure.h"

#include <string>
#include <windows.h>

// After windows.h, whose types it uses.
#include <mapi.h>

namespace {
// The wide forms of the MAPI structures, laid out as the Windows SDK declares them
// (MinGW's mapi.h has only the ANSI ones).
struct MapiRecipDescW
{
    ULONG ulReserved;
    ULONG ulRecipClass;
    PWSTR lpszName;
    PWSTR lpszAddress;
    ULONG ulEIDSize;
    LPVOID lpEntryID;
};

struct MapiFileDescW
{
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    PWSTR lpszPathName;
    PWSTR lpszFileName;
    LPVOID lpFileType;
};

struct MapiMessageW
{
    ULONG ulReserved;
    PWSTR lpszSubject;
    PWSTR lpszNoteText;
    PWSTR lpszMessageType;
    PWSTR lpszDateReceived;
    PWSTR lpszConversationID;
    FLAGS flFlags;
    MapiRecipDescW* lpOriginator;
    ULONG nRecipCount;
    MapiRecipDescW* lpRecips;
    ULONG nFileCount;
    MapiFileDescW* lpFiles;
};

using SendMailW = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, MapiMessageW*, FLAGS, ULONG);

// A position of -1: the attachment goes where the mail program puts attachments.
constexpr ULONG AnyPosition = ULONG(-1);

SendMailW sendMailW()
{
    // Loaded once and kept: mail programs may keep state in it between calls.
    static const HMODULE library = ::LoadLibraryW(L"MAPI32.DLL");
    if (!library)
        throw Failure(QStringLiteral("Simple MAPI is not available on this computer "
                                     "(MAPI32.DLL could not be loaded)."));
    const auto entry = reinterpret_cast<SendMailW>(
        reinterpret_cast<void (*)()>(::GetProcAddress(library, "MAPISendMailW")));
    // The ANSI MAPISendMail could carry only the system code page's characters; stubs
    // that old predate every mail program that could be driven here.
    if (!entry)
        throw Failure(QStringLiteral("The Simple MAPI library on this computer is too old: it "
                                     "has no MAPISendMailW for text in every language."));
    return entry;
}

struct ErrorWords
{
    unsigned long code;
    const char* name;
    const char* words;
};

const ErrorWords Errors[] = {
    {MAPI_E_USER_ABORT, "MAPI_E_USER_ABORT", "The message was closed without being sent"},
    {MAPI_E_FAILURE, "MAPI_E_FAILURE", "The mail program could not open the message"},
    {MAPI_E_LOGIN_FAILURE, "MAPI_E_LOGIN_FAILURE",
     "The mail program could not log on to its mail account"},
    {MAPI_E_DISK_FULL, "MAPI_E_DISK_FULL", "The disk is full"},
    {MAPI_E_INSUFFICIENT_MEMORY, "MAPI_E_INSUFFICIENT_MEMORY",
     "The mail program ran out of memory"},
    {MAPI_E_ACCESS_DENIED, "MAPI_E_ACCESS_DENIED", "The mail program refused access"},
    {MAPI_E_TOO_MANY_SESSIONS, "MAPI_E_TOO_MANY_SESSIONS",
     "The mail program has too many sessions open"},
    {MAPI_E_TOO_MANY_FILES, "MAPI_E_TOO_MANY_FILES", "Too many attachments for the mail program"},
    {MAPI_E_TOO_MANY_RECIPIENTS, "MAPI_E_TOO_MANY_RECIPIENTS",
     "Too many recipients for the mail program"},
    {MAPI_E_ATTACHMENT_NOT_FOUND, "MAPI_E_ATTACHMENT_NOT_FOUND",
     "The mail program did not find the attachment"},
    {MAPI_E_ATTACHMENT_OPEN_FAILURE, "MAPI_E_ATTACHMENT_OPEN_FAILURE",
     "The mail program could not open the attachment"},
    {MAPI_E_ATTACHMENT_WRITE_FAILURE, "MAPI_E_ATTACHMENT_WRITE_FAILURE",
     "The mail program could not write the attachment"},
    {MAPI_E_UNKNOWN_RECIPIENT, "MAPI_E_UNKNOWN_RECIPIENT",
     "The mail program does not know the recipient"},
    {MAPI_E_BAD_RECIPTYPE, "MAPI_E_BAD_RECIPTYPE", "The mail program refused the recipient type"},
    {MAPI_E_INVALID_MESSAGE, "MAPI_E_INVALID_MESSAGE", "The mail program refused the message"},
    {MAPI_E_TEXT_TOO_LARGE, "MAPI_E_TEXT_TOO_LARGE", "The text is too large for the mail program"},
    {MAPI_E_INVALID_SESSION, "MAPI_E_INVALID_SESSION", "The mail program's session is not valid"},
    {MAPI_E_AMBIGUOUS_RECIPIENT, "MAPI_E_AMBIGUOUS_RECIPIENT",
     "The recipient matches more than one entry in the mail program's address book"},
    {MAPI_E_NETWORK_FAILURE, "MAPI_E_NETWORK_FAILURE", "The mail program lost its network"},
    {MAPI_E_INVALID_RECIPS, "MAPI_E_INVALID_RECIPS", "The mail program refused the recipient"},
    {MAPI_E_NOT_SUPPORTED, "MAPI_E_NOT_SUPPORTED",
     "The default mail program does not support Simple MAPI"},
};
} // namespace

namespace SimpleMapi {

void requireSendMail()
{
    sendMailW();
}

QString errorText(unsigned long code)
{
    if (code == SUCCESS_SUCCESS)
        return QString();
    for (const ErrorWords& error : Errors) {
        if (error.code == code)
            return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(error.words),
                                                 QString::fromUtf8(error.name));
    }
    return QStringLiteral("The mail program failed with Simple MAPI error %1").arg(code);
}

void showMessage(const MapiMessageText& message)
{
    const SendMailW sendMail = sendMailW();
    // The text the structures point to, held for the length of the call; every string
    // is given, an empty one as "", never as a null pointer.
    std::wstring subject = message.subject.toStdWString();
    std::wstring body = message.body.toStdWString();
    std::vector<std::wstring> names, addresses, paths, fileNames;
    for (const MapiMessageText::Recipient& recipient : message.recipients) {
        names.push_back(recipient.name.toStdWString());
        addresses.push_back(recipient.address.isEmpty()
                                ? std::wstring()
                                : L"SMTP:" + recipient.address.toStdWString());
    }
    for (const MapiMessageText::File& file : message.files) {
        paths.push_back(file.path.toStdWString());
        fileNames.push_back(file.name.toStdWString());
    }
    std::vector<MapiRecipDescW> recipients;
    for (size_t i = 0; i < names.size(); ++i)
        recipients.push_back({0, MAPI_TO, names[i].data(),
                              addresses[i].empty() ? nullptr : addresses[i].data(), 0, nullptr});
    std::vector<MapiFileDescW> files;
    for (size_t i = 0; i < paths.size(); ++i)
        files.push_back({0, 0, AnyPosition, paths[i].data(), fileNames[i].data(), nullptr});

    MapiMessageW mapiMessage{};
    mapiMessage.lpszSubject = subject.data();
    mapiMessage.lpszNoteText = body.data();
    mapiMessage.nRecipCount = ULONG(recipients.size());
    mapiMessage.lpRecips = recipients.empty() ? nullptr : recipients.data();
    mapiMessage.nFileCount = ULONG(files.size());
    mapiMessage.lpFiles = files.empty() ? nullptr : files.data();

    // The mail program's window, owned by ours, shows the message unsent; the mail
    // program may ask the user to log on. Nothing is ever sent without the user.
    const ULONG result =
        sendMail(0, ULONG_PTR(::GetActiveWindow()), &mapiMessage, MAPI_DIALOG | MAPI_LOGON_UI, 0);
    if (result != SUCCESS_SUCCESS)
        throw Failure(errorText(result), int(result));
}

} // namespace SimpleMapi
