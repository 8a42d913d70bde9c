#pragma once

#include <QString>
#include <stdexcept>

// A failure that a handler's error exit reports: a description and, where the
// program knows one, the classic run-time error number.
class Failure : public std::runtime_error
{
public:
    enum Number
    {
        Unspecified = 0,
        Overflow = 6,
        InvalidPropertyValue = 380,
        PermissionDenied = 70,
        FileNotFound = 53,
        PathNotFound = 76,
        DialogBufferTooSmall = 20476,
    };

    explicit Failure(const QString& description, int number = Unspecified)
        : std::runtime_error(description.toStdString()), m_number(number)
    {
    }

    int number() const { return m_number; }
    QString description() const { return QString::fromStdString(what()); }

private:
    int m_number;
};
