#include "failure.h"
#include "longpath_win.h"
#include "shelldraftopener.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <windows.h>

// After windows.h, which they need.
#include <shellapi.h>
#include <shlwapi.h>

namespace {
const QString NoProgram = QStringLiteral("no program is set up to open .eml files");

// The program a process runs, as people know it: its file name.
QString programOf(HANDLE process)
{
    wchar_t image[32768];
    DWORD size = DWORD(std::size(image));
    if (!::QueryFullProcessImageNameW(process, 0, image, &size))
        return QStringLiteral("The program that opens .eml files");
    return QFileInfo(QString::fromWCharArray(image, int(size))).fileName();
}

// The path as the shell hands it to a program: a classic path, since the shell cannot
// start a program with one past MAX_PATH. A longer path goes as its short (8.3) form,
// where the volume keeps short names; otherwise Failure says why.
std::wstring shellPath(const QString& path)
{
    const std::wstring full =
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    if (full.size() < MAX_PATH)
        return full;
    wchar_t shortPath[MAX_PATH];
    const DWORD size =
        ::GetShortPathNameW(LongPath::native(path).c_str(), shortPath, DWORD(std::size(shortPath)));
    std::wstring result(shortPath, size < MAX_PATH ? size : 0);
    if (result.starts_with(L"\\\\?\\"))
        result.erase(0, 4);
    if (result.empty() || result.size() >= MAX_PATH)
        throw Failure(QStringLiteral("its path is %1 characters long, too long for Windows to "
                                     "hand it to a program; choose a drafts folder with a "
                                     "shorter path")
                          .arg(full.size()));
    return result;
}

struct ProcessHandle
{
    HANDLE handle;
    ~ProcessHandle() { ::CloseHandle(handle); }
};
} // namespace

bool ShellDraftOpener::emlHandled()
{
    wchar_t command[4096];
    DWORD size = DWORD(std::size(command));
    return ::AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_COMMAND, L".eml", L"open",
                               command, &size) == S_OK &&
           size > 1;
}

void ShellDraftOpener::open(const QString& path)
{
    const std::wstring file = shellPath(path);
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    execute.lpVerb = L"open";
    execute.lpFile = file.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&execute)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_NO_ASSOCIATION ||
            reinterpret_cast<INT_PTR>(execute.hInstApp) == SE_ERR_NOASSOC)
            throw Failure(NoProgram);
        throw Failure(
            QStringLiteral("Windows could not open it: %1").arg(qt_error_string(int(error))));
    }
    // No process: the message went to a program that was running already.
    if (!execute.hProcess)
        return;
    const ProcessHandle process{execute.hProcess};
    const QString program = programOf(process.handle);
    const QDeadlineTimer showing(m_limits.showing);
    for (;;) {
        const DWORD pass = DWORD(
            std::max<qint64>(0, std::min<qint64>(m_limits.pass.count(), showing.remainingTime())));
        if (::WaitForSingleObject(process.handle, pass) == WAIT_OBJECT_0) {
            DWORD exitCode = 0;
            ::GetExitCodeProcess(process.handle, &exitCode);
            if (exitCode == 0)
                return;
            throw Failure(QStringLiteral("%1 did not take the message: it ended with exit code %2")
                              .arg(program)
                              .arg(exitCode));
        }
        // Still running when the limit is reached: it is the program showing the message.
        if (showing.hasExpired())
            return;
        QCoreApplication::processEvents();
        if (m_stop && m_stop())
            throw Failure(
                QStringLiteral("The run was stopped before %1 took the message").arg(program));
    }
}
