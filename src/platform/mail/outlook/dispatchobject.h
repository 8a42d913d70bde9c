#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct IDispatch;

// One reference to an automation object, called by name (late binding). The reference
// is released when the object goes, on every path. Every failure is a Failure with the
// object's own description and number (from its EXCEPINFO), or the system's text for
// the HRESULT.
class DispatchObject
{
public:
    DispatchObject() = default;
    // Takes over one reference the caller holds.
    explicit DispatchObject(IDispatch* dispatch) : m_dispatch(dispatch) {}
    ~DispatchObject();
    DispatchObject(DispatchObject&& other) noexcept;
    DispatchObject& operator=(DispatchObject&& other) noexcept;
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    // The object registered under progId (CreateObject). Throws Failure.
    static DispatchObject create(const QString& progId);

    // A method call; strings and integers as arguments, in the written order.
    QVariant call(const QString& name, const QVariantList& arguments = {});
    // A method or property that gives an object.
    DispatchObject object(const QString& name, const QVariantList& arguments = {});
    void setProperty(const QString& name, const QVariant& value);

    bool isNull() const { return m_dispatch == nullptr; }

private:
    // flags: DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT.
    void invoke(const QString& name, unsigned short flags, const QVariantList& arguments,
                void* result);

    IDispatch* m_dispatch = nullptr;
};

// COM for the calling (GUI) thread, single-threaded apartment, for the program's lifetime.
namespace ComApartment {
// Throws Failure when COM cannot be initialised on this thread.
void enter();
} // namespace ComApartment
