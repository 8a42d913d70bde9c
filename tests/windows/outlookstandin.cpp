// A stand-in for Outlook's automation object, registered under "Outlook.Application" in
// the test prefix. It records every call with its arguments (one UTF-8 line each in
// %PARCELWICK_STANDIN_DIR%\calls.txt), keeps its own copy of each attached file there,
// and fails a chosen call on request: PARCELWICK_STANDIN_FAIL=<call>:<number>:<text>,
// where <call> is Create, CreateItem, Subject, To, Body, Attachments, Add or Display.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>
#include <windows.h>

namespace {
// {B16DA4B1-AF19-49AD-9A92-7F2ACFB6658D}
const CLSID StandInClsid = {
    0xb16da4b1, 0xaf19, 0x49ad, {0x9a, 0x92, 0x7f, 0x2a, 0xcf, 0xb6, 0x65, 0x8d}};
// Each Dispatch constructor adds one and each destructor takes one away; DllCanUnloadNow and
// StandInObjectsAlive read it, so a reference never released shows as a nonzero count.
std::atomic<long> objectsAlive{0};
// Numbers copies across all Attachments objects, so two Adds of files with the same name get
// different copy names.
int attachmentsCopied = 0;

std::wstring environment(const wchar_t* name)
{
    wchar_t value[4096];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 4096);
    // A length of 0 (unset) or one that does not fit the buffer both give an empty string.
    return length && length < 4096 ? std::wstring(value, length) : std::wstring();
}

std::string utf8(const std::wstring& text)
{
    // The first call only measures the UTF-8 size and the second fills the string; empty input
    // gives size 0 and an empty result.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string result(size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr,
                          nullptr);
    return result;
}

// One value on one line: line breaks are written as \r and \n.
std::wstring oneLine(const std::wstring& value)
{
    std::wstring line;
    for (wchar_t c : value) {
        if (c == L'\r')
            line += L"\\r";
        else if (c == L'\n')
            line += L"\\n";
        else
            line += c;
    }
    return line;
}

void record(const std::wstring& line)
{
    const std::wstring path = environment(L"PARCELWICK_STANDIN_DIR") + L"\\calls.txt";
    // The log is opened for each line in append mode; if it cannot be opened, the line is dropped
    // without a report.
    if (FILE* log = ::_wfopen(path.c_str(), L"ab")) {
        const std::string text = utf8(line) + "\n";
        std::fwrite(text.data(), 1, text.size(), log);
        std::fclose(log);
    }
}

// The failure asked for this call: its number, and its text in description.
HRESULT failureFor(const std::wstring& call, std::wstring* description)
{
    // The variable is read again on every call, so a test can change it between calls. Example
    // "Display:5:Busy": first 7, second 9, call "Display", number 5, description "Busy". A number
    // of 0 means no failure.
    const std::wstring wanted = environment(L"PARCELWICK_STANDIN_FAIL");
    const size_t first = wanted.find(L':');
    const size_t second = wanted.find(L':', first + 1);
    if (first == std::wstring::npos || second == std::wstring::npos ||
        wanted.substr(0, first) != call)
        return S_OK;
    *description = wanted.substr(second + 1);
    return HRESULT(std::wcstol(wanted.substr(first + 1, second - first - 1).c_str(), nullptr, 0));
}

std::wstring text(const VARIANT& value)
{
    VARIANT converted;
    ::VariantInit(&converted);
    std::wstring result;
    // Converting into a separate VARIANT leaves the argument unchanged; an argument that cannot
    // become text gives "".
    if (SUCCEEDED(::VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_BSTR)))
        result.assign(converted.bstrVal, ::SysStringLen(converted.bstrVal));
    ::VariantClear(&converted);
    return result;
}

// An automation object whose members are named in a table; Invoke passes the member's
// index and the arguments in the written order.
class Dispatch : public IDispatch
{
public:
    explicit Dispatch(std::vector<std::wstring> members) : m_members(std::move(members))
    {
        // A new object holds one reference, which belongs to its creator.
        ++objectsAlive;
    }
    virtual ~Dispatch() { --objectsAlive; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            // The caller now holds the returned pointer, so it gets its own reference.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++m_references); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // When the count reaches 0 the object deletes itself, so nothing may touch it after that
        // Release.
        const long left = --m_references;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override
    {
        // Ids are table positions counted from 1 and matched without regard to case; in MailItem,
        // "to" gives 2.
        if (count != 1)
            return DISP_E_UNKNOWNNAME;
        for (size_t i = 0; i < m_members.size(); ++i) {
            if (::_wcsicmp(m_members[i].c_str(), names[0]) == 0) {
                ids[0] = DISPID(i + 1);
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* info, UINT*) override
    {
        // Only ids that GetIDsOfNames can hand out are taken.
        if (id < 1 || size_t(id) > m_members.size())
            return DISP_E_MEMBERNOTFOUND;
        std::vector<VARIANT> arguments;
        // DISPPARAMS holds the arguments last first; Add(path, type) arrives as rgvarg[0] = type,
        // rgvarg[1] = path. The loop restores the written order and copies only the VARIANT
        // structs, which stay the caller's.
        for (UINT i = parameters->cArgs; i > 0; --i)
            arguments.push_back(parameters->rgvarg[i - 1]);
        const std::wstring& member = m_members[size_t(id) - 1];
        std::wstring description;
        // The check comes before the member's own work, so a failed Add copies nothing and records
        // only "failed Add".
        if (const HRESULT failure = failureFor(member, &description); failure != S_OK) {
            record(L"failed " + member);
            if (info) {
                *info = EXCEPINFO{};
                info->bstrSource = ::SysAllocString(L"Outlook stand-in");
                info->bstrDescription = ::SysAllocString(description.c_str());
                info->scode = failure;
            }
            // A caller gets the requested code and text only through EXCEPINFO; without it, only
            // DISP_E_EXCEPTION remains.
            return DISP_E_EXCEPTION;
        }
        return invoke(member, flags, arguments, result);
    }

protected:
    virtual HRESULT invoke(const std::wstring& member, WORD flags,
                           const std::vector<VARIANT>& arguments, VARIANT* result) = 0;

    // Hands over the new object's single reference: to the result, or released at once when no
    // result is wanted.
    static HRESULT giveObject(IDispatch* object, VARIANT* result)
    {
        if (!result) {
            object->Release();
            return S_OK;
        }
        ::VariantInit(result);
        result->vt = VT_DISPATCH;
        result->pdispVal = object;
        return S_OK;
    }

private:
    std::atomic<long> m_references{1};
    std::vector<std::wstring> m_members;
};

class Attachments : public Dispatch
{
public:
    Attachments() : Dispatch({L"Add"}) {}

protected:
    HRESULT invoke(const std::wstring&, WORD, const std::vector<VARIANT>& arguments,
                   VARIANT*) override
    {
        if (arguments.size() != 2)
            return DISP_E_BADPARAMCOUNT;
        const std::wstring source = text(arguments[0]);
        const std::wstring type = text(arguments[1]);
        // Outlook reads the file before Add returns; so does the stand-in.
        const size_t slash = source.find_last_of(L"\\/");
        // The copy keeps only the file name: C:\w\Files.zip becomes copy1-Files.zip, the pattern
        // checkCopiesOutliveTheArchive counts.
        const std::wstring copy = environment(L"PARCELWICK_STANDIN_DIR") + L"\\copy" +
                                  std::to_wstring(++attachmentsCopied) + L"-" +
                                  source.substr(slash == std::wstring::npos ? 0 : slash + 1);
        // With TRUE, CopyFileW will not overwrite; a failed copy returns the Win32 error as an
        // HRESULT and records nothing.
        if (!::CopyFileW(source.c_str(), copy.c_str(), TRUE))
            return HRESULT_FROM_WIN32(::GetLastError());
        record(L"Add " + source + L" " + type);
        return S_OK;
    }
};

class MailItem : public Dispatch
{
public:
    MailItem() : Dispatch({L"Subject", L"To", L"Body", L"Attachments", L"Display"}) {}

protected:
    HRESULT invoke(const std::wstring& member, WORD flags, const std::vector<VARIANT>& arguments,
                   VARIANT* result) override
    {
        if (member == L"Attachments") {
            record(L"Attachments");
            // Each access to Attachments makes a new object.
            return giveObject(new Attachments, result);
        }
        if (member == L"Display") {
            record(L"Display");
            return S_OK;
        }
        // Any other member takes only a property put of one value, so reading Subject gives
        // DISP_E_BADPARAMCOUNT.
        if (!(flags & DISPATCH_PROPERTYPUT) || arguments.size() != 1)
            return DISP_E_BADPARAMCOUNT;
        record(member + L"=" + oneLine(text(arguments[0])));
        return S_OK;
    }
};

class Application : public Dispatch
{
public:
    Application() : Dispatch({L"CreateItem"}) {}

protected:
    HRESULT invoke(const std::wstring&, WORD, const std::vector<VARIANT>& arguments,
                   VARIANT* result) override
    {
        if (arguments.size() != 1)
            return DISP_E_BADPARAMCOUNT;
        // The item type is recorded as text, e.g. "CreateItem 0".
        record(L"CreateItem " + text(arguments[0]));
        return giveObject(new MailItem, result);
    }
};

class Factory : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is one static object, so its counts are fixed and it is never deleted.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        std::wstring description;
        // A Create failure is returned as the HRESULT itself, with no description.
        if (const HRESULT failure = failureFor(L"Create", &description); failure != S_OK) {
            record(L"failed Create");
            return failure;
        }
        record(L"Create");
        Application* application = new Application;
        // QueryInterface adds the caller's reference and Release drops the constructor's, leaving
        // only the caller's; an unsupported iid drops the count to 0 and deletes the object.
        const HRESULT result = application->QueryInterface(iid, object);
        application->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
Factory factory;
} // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (clsid != StandInClsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // The factory is not counted, so S_OK means every Dispatch object has been released.
    return objectsAlive == 0 ? S_OK : S_FALSE;
}

// How many of the stand-in's objects are alive: every reference released gives 0.
extern "C" __declspec(dllexport) long StandInObjectsAlive()
{
    return objectsAlive;
}
