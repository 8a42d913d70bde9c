#pragma once

#include <QString>

// Whether Evolution can fill in the sender of a message: it needs an enabled mail
// account whose identity has an address. Evolution keeps each account and identity as
// a key file ("source") in <config>/evolution/sources/; without one it opens its
// first-start assistant and composes with an empty From.
namespace EvolutionAccount {

// <config>/evolution/sources, the folder the check reads.
QString sourcesFolder(const QString& home);
bool hasMailIdentity(const QString& home);

} // namespace EvolutionAccount
