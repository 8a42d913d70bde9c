/*
 * Gives the Windows name of the password store for messages, as a fixed phrase.
 */
#include "keyring.h"

QString Keyring::name()
{
    return QStringLiteral("the Credential Manager");
}
