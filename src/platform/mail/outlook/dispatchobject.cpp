/*
 * Holds one IDispatch reference for late-bound Automation. create enters a single-threaded COM
 * apartment on the calling thread and starts the server by its ProgID. invoke looks up a member by
 * name and calls it with arguments converted to VARIANTs; call, object and setProperty use it for
 * methods, object-valued members and property puts. Failures are thrown as Failure with a message
 * and a number, either the HRESULT or the error number the object gave. The reference is released
 * on destruction and handed on by a move.
 */
#include "dispatchobject.h"

#include "failure.h"

#include <objbase.h>
#include <oleauto.h>
#include <utility>
#include <vector>

namespace {
QString systemText(HRESULT result)
{
    wchar_t* text = nullptr;
    // ALLOCATE_BUFFER has the system allocate text, which LocalFree frees below. IGNORE_INSERTS
    // leaves placeholders unfilled, as no arguments are given. The length is zero when the system
    // has no message for the code.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, length).trimmed()
                             : QStringLiteral("Automation error");
    ::LocalFree(text);
    return message;
}

[[noreturn]] void throwFor(HRESULT result, const QString& what)
{
    throw Failure(QStringLiteral("%1: %2").arg(what, systemText(result)), int(result));
}

// The object's own account of a failed call: its description and number, as the
// classic error object shows them (wCode when set, else scode).
[[noreturn]] void throwFor(EXCEPINFO& info, const QString& what)
{
    // An object may leave the error details to be filled in only when asked, so the callback runs
    // before any field is read.
    if (info.pfnDeferredFillIn)
        info.pfnDeferredFillIn(&info);
    // A non-zero wCode is the object's own error number; for example, wCode 1000 gives 1000, and
    // wCode 0 gives scode.
    const int number = info.wCode ? int(info.wCode) : int(info.scode);
    QString description = info.bstrDescription
                              ? QString::fromWCharArray(info.bstrDescription,
                                                        int(::SysStringLen(info.bstrDescription)))
                              : QString();
    ::SysFreeString(info.bstrDescription);
    ::SysFreeString(info.bstrSource);
    ::SysFreeString(info.bstrHelpFile);
    // Without a description, the system's text is used: for scode, or for DISP_E_EXCEPTION when
    // scode is zero.
    if (description.isEmpty())
        description = systemText(info.scode ? info.scode : DISP_E_EXCEPTION);
    throw Failure(QStringLiteral("%1: %2").arg(what, description), number);
}

// One argument for the call, holding its own string.
VARIANT toVariant(const QVariant& value)
{
    VARIANT v;
    ::VariantInit(&v);
    // Only an Int is passed as VT_I4; any other value, such as a bool or a double, is passed as
    // its toString text.
    if (value.typeId() == QMetaType::Int) {
        v.vt = VT_I4;
        v.lVal = value.toInt();
    } else {
        const std::wstring text = value.toString().toStdWString();
        v.vt = VT_BSTR;
        // The VARIANT owns this BSTR, and invoke frees it with VariantClear after the call.
        v.bstrVal = ::SysAllocStringLen(text.data(), UINT(text.size()));
    }
    return v;
}

QVariant fromVariant(VARIANT& v)
{
    QVariant value;
    // Only strings and 32-bit integers are read, and any other type gives a null QVariant.
    // VariantClear frees the result's string or reference in every case.
    if (v.vt == VT_BSTR && v.bstrVal)
        value = QString::fromWCharArray(v.bstrVal, int(::SysStringLen(v.bstrVal)));
    else if (v.vt == VT_I4)
        value = int(v.lVal);
    ::VariantClear(&v);
    return value;
}
} // namespace

DispatchObject::~DispatchObject()
{
    if (m_dispatch)
        m_dispatch->Release();
}

// The moved-from object is left holding null, so its destructor releases nothing.
DispatchObject::DispatchObject(DispatchObject&& other) noexcept
    : m_dispatch(std::exchange(other.m_dispatch, nullptr))
{
}

DispatchObject& DispatchObject::operator=(DispatchObject&& other) noexcept
{
    // Without this check a self-move would release the reference and then keep the released
    // pointer.
    if (this != &other) {
        if (m_dispatch)
            m_dispatch->Release();
        m_dispatch = std::exchange(other.m_dispatch, nullptr);
    }
    return *this;
}

DispatchObject DispatchObject::create(const QString& progId)
{
    // The apartment has to be entered on this thread before any COM call.
    ComApartment::enter();
    CLSID clsid;
    const std::wstring name = progId.toStdWString();
    HRESULT result = ::CLSIDFromProgID(name.c_str(), &clsid);
    if (FAILED(result))
        throwFor(result, progId);
    IDispatch* dispatch = nullptr;
    // CLSCTX_SERVER accepts an in-process, local or remote server.
    result = ::CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&dispatch));
    // A success that returns no pointer is reported as E_NOINTERFACE, so a DispatchObject never
    // starts empty from create.
    if (FAILED(result) || !dispatch)
        throwFor(FAILED(result) ? result : E_NOINTERFACE, progId);
    return DispatchObject(dispatch);
}

void DispatchObject::invoke(const QString& name, unsigned short flags,
                            const QVariantList& arguments, void* result)
{
    // An empty or moved-from object fails here instead of calling through null.
    if (!m_dispatch)
        throw Failure(QStringLiteral("Object variable not set"), 91);
    std::wstring member = name.toStdWString();
    // GetIDsOfNames takes a non-const name array, so member's own buffer, alive through the call,
    // is passed.
    LPOLESTR names[] = {member.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT outcome = m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(outcome))
        throwFor(outcome, name);

    // Automation takes the arguments last first.
    std::vector<VARIANT> values;
    values.reserve(size_t(arguments.size()));
    // For example, the arguments (a, b, c) are stored as c, b, a.
    for (auto argument = arguments.crbegin(); argument != arguments.crend(); ++argument)
        values.push_back(toVariant(*argument));
    DISPID namedPut = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{values.data(), nullptr, UINT(values.size()), 0};
    // Automation needs the value of a property put named DISPID_PROPERTYPUT; without it servers
    // refuse the put.
    if (flags == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &namedPut;
        parameters.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    UINT wrongArgument = 0;
    outcome = m_dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                 static_cast<VARIANT*>(result), &info, &wrongArgument);
    // The argument strings are freed whether Invoke succeeded or not, before anything is thrown.
    for (VARIANT& value : values)
        ::VariantClear(&value);
    // DISP_E_EXCEPTION means info holds the object's own error, so it is checked before the
    // general failure.
    if (outcome == DISP_E_EXCEPTION)
        throwFor(info, name);
    if (FAILED(outcome))
        throwFor(outcome, name);
}

QVariant DispatchObject::call(const QString& name, const QVariantList& arguments)
{
    VARIANT result;
    ::VariantInit(&result);
    invoke(name, DISPATCH_METHOD, arguments, &result);
    return fromVariant(result);
}

DispatchObject DispatchObject::object(const QString& name, const QVariantList& arguments)
{
    VARIANT result;
    ::VariantInit(&result);
    // Asking with both flags lets the name be either a method or a property getter.
    invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments, &result);
    if (result.vt != VT_DISPATCH || !result.pdispVal) {
        ::VariantClear(&result);
        throw Failure(QStringLiteral("%1: Object required").arg(name), 424);
    }
    // The reference in the result becomes this object's own.
    return DispatchObject(result.pdispVal);
}

void DispatchObject::setProperty(const QString& name, const QVariant& value)
{
    // A null result pointer asks for no return value.
    invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr);
}

namespace ComApartment {
void enter()
{
    // Once per thread; the GUI's own OleInitialize (the windows platform) counts too.
    thread_local bool entered = false;
    if (entered)
        return;
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE means the thread is already in an apartment of the other kind; COM can
    // still be used there, so this is not treated as an error.
    if (FAILED(result) && result != RPC_E_CHANGED_MODE)
        throwFor(result, QStringLiteral("COM"));
    // This flag is set only after success, so a failed attempt is tried again on the next call.
    entered = true;
}
} // namespace ComApartment
