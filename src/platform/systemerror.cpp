/*
 * Maps an errno value onto a Failure: refusals and missing or unreachable paths get fixed messages
 * and codes, and any other error gets the system's own text.
 */
#include "systemerror.h"

#include "failure.h"

#include <cerrno>
#include <cstring>

void throwSystemError(int error)
{
    if (error == EACCES || error == EPERM)
        throw Failure(QStringLiteral("Permission denied"), Failure::PermissionDenied);
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP)
        throw Failure(QStringLiteral("Path not found"), Failure::PathNotFound);
    throw Failure(QString::fromLocal8Bit(std::strerror(error)));
}
