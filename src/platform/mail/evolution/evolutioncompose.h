#pragma once

#include "commandlineclient.h"

// evolution --component=mail "mailto:ADDRESS?subject=…&body=…&attach=…", every
// value percent-encoded, attachments as file:// URLs.
QStringList EvolutionComposeArguments(const MailItem& item, const QStringList& attachmentPaths);

inline const CommandLineClient Evolution{QStringLiteral("evolution"), EvolutionComposeArguments};
