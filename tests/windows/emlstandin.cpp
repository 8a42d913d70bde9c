// A stand-in for the program Windows opens .eml files with. The drafts test registers it
// for .eml; it copies each file it is given into PARCELWICK_EML_OUTPUT (n.eml, with the
// path it got as given in n.path, UTF-8), then ends as PARCELWICK_EML_STANDIN says:
// "take" (exit 0), "fail" (exit 3) or "hang" (runs on for 20 seconds, like a program that
// shows the message).
#include <string>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

namespace {
std::wstring environment(const wchar_t* name)
{
    wchar_t value[32768];
    const DWORD size = ::GetEnvironmentVariableW(name, value, DWORD(std::size(value)));
    return size > 0 && size < std::size(value) ? std::wstring(value, size) : std::wstring();
}

bool writeUtf8(const std::wstring& file, const std::wstring& text)
{
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string utf8(size_t(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), bytes, nullptr,
                          nullptr);
    const HANDLE out = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(out, utf8.data(), DWORD(utf8.size()), &written, nullptr) &&
                    written == utf8.size();
    ::CloseHandle(out);
    return ok;
}
} // namespace

int main()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const std::wstring output = environment(L"PARCELWICK_EML_OUTPUT");
    const std::wstring mode = environment(L"PARCELWICK_EML_STANDIN");
    if (count < 2 || output.empty())
        return 2;
    const std::wstring given = arguments[1];
    // The next free number names the copy.
    for (int n = 1; n < 1000; ++n) {
        const std::wstring base = output + L"\\" + std::to_wstring(n);
        if (::GetFileAttributesW((base + L".path").c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        std::wstring source = given;
        if (source.size() >= 248 && source.rfind(L"\\\\", 0) != 0)
            source = L"\\\\?\\" + source;
        if (!::CopyFileW(source.c_str(), (base + L".eml").c_str(), TRUE))
            return 4;
        if (!writeUtf8(base + L".path", given))
            return 4;
        break;
    }
    if (mode == L"fail")
        return 3;
    if (mode == L"hang")
        ::Sleep(20000);
    return 0;
}
