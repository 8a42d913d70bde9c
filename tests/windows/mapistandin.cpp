// A stand-in mail program for Simple MAPI, registered as the default mail program of
// the test prefix (Software\Clients\Mail, DLLPath), so that MAPI32.DLL hands it the
// calls. It records every MAPISendMailW call with its arguments (UTF-8 lines in
// %PARCELWICK_MAPI_STANDIN_DIR%\calls.txt), copies each attachment there as the call is
// made, and fails on request with the MAPI result in PARCELWICK_MAPI_STANDIN_FAIL.
#include <cstdio>
#include <cwchar>
#include <string>
#include <windows.h>

namespace {
struct RecipientW
{
    ULONG ulReserved;
    ULONG ulRecipClass;
    PWSTR lpszName;
    PWSTR lpszAddress;
    ULONG ulEIDSize;
    LPVOID lpEntryID;
};

struct FileW
{
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    PWSTR lpszPathName;
    PWSTR lpszFileName;
    LPVOID lpFileType;
};

struct MessageW
{
    ULONG ulReserved;
    PWSTR lpszSubject;
    PWSTR lpszNoteText;
    PWSTR lpszMessageType;
    PWSTR lpszDateReceived;
    PWSTR lpszConversationID;
    ULONG flFlags;
    RecipientW* lpOriginator;
    ULONG nRecipCount;
    RecipientW* lpRecips;
    ULONG nFileCount;
    FileW* lpFiles;
};

int copiesMade = 0;

std::wstring environment(const wchar_t* name)
{
    wchar_t value[4096];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 4096);
    return length && length < 4096 ? std::wstring(value, length) : std::wstring();
}

std::wstring folder()
{
    return environment(L"PARCELWICK_MAPI_STANDIN_DIR");
}

// A string argument as written, line breaks as \r and \n; (null) for a null pointer.
std::wstring shown(const wchar_t* value)
{
    if (!value)
        return L"(null)";
    std::wstring line;
    for (; *value; ++value) {
        if (*value == L'\r')
            line += L"\\r";
        else if (*value == L'\n')
            line += L"\\n";
        else
            line += *value;
    }
    return line;
}

void record(const std::wstring& line)
{
    const std::wstring path = folder() + L"\\calls.txt";
    if (FILE* log = ::_wfopen(path.c_str(), L"ab")) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr,
                                               0, nullptr, nullptr);
        std::string text(size_t(size), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), text.data(), size, nullptr,
                              nullptr);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), log);
        std::fclose(log);
    }
}

wchar_t hex(ULONG value)
{
    return L"0123456789abcdef"[value & 15];
}
} // namespace

extern "C" __declspec(dllexport) ULONG WINAPI
    MAPISendMailW(ULONG_PTR session, ULONG_PTR, MessageW* message, ULONG flags, ULONG)
{
    std::wstring call = L"MAPISendMailW session=" + std::to_wstring(session) + L" flags=0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        call += hex(flags >> shift);
    record(call);
    if (!message) {
        record(L"failed no message");
        return 17; // MAPI_E_INVALID_MESSAGE
    }
    record(L"Subject=" + shown(message->lpszSubject));
    record(L"Body=" + shown(message->lpszNoteText));
    record(L"Originator=" + std::wstring(message->lpOriginator ? L"given" : L"none"));
    for (ULONG i = 0; i < message->nRecipCount; ++i) {
        const RecipientW& recipient = message->lpRecips[i];
        record(L"To=" + std::to_wstring(recipient.ulRecipClass) + L"|" + shown(recipient.lpszName) +
               L"|" + shown(recipient.lpszAddress));
    }
    for (ULONG i = 0; i < message->nFileCount; ++i) {
        const FileW& file = message->lpFiles[i];
        record(L"File=" + shown(file.lpszPathName) + L"|" + shown(file.lpszFileName));
    }
    const std::wstring failure = environment(L"PARCELWICK_MAPI_STANDIN_FAIL");
    if (!failure.empty()) {
        record(L"failed " + failure);
        return ULONG(std::wcstoul(failure.c_str(), nullptr, 0));
    }
    // The attachments are read now, as a mail program that shows the message reads them.
    for (ULONG i = 0; i < message->nFileCount; ++i) {
        const FileW& file = message->lpFiles[i];
        const std::wstring copy =
            folder() + L"\\copy" + std::to_wstring(++copiesMade) + L"-" + file.lpszFileName;
        if (!::CopyFileW(file.lpszPathName, copy.c_str(), TRUE)) {
            record(L"failed attachment " + shown(file.lpszPathName));
            return 11; // MAPI_E_ATTACHMENT_NOT_FOUND
        }
    }
    record(L"shown");
    return 0;
}
