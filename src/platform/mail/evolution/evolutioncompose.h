#pragma once

#include "commandlineclient.h"

// evolution --component=mail "mailto:ADDRESSES?subject=…&body=…&attach=…", every
// value percent-encoded, attachments as file:// URLs. Evolution reads its body only
// from the URL, so a body file is never used.
QStringList EvolutionComposeArguments(const MailItem& item, const QStringList& attachmentPaths,
                                      const QString& bodyFile);

inline const CommandLineClient Evolution{QStringLiteral("evolution"), QStringLiteral("Evolution"),
                                         EvolutionComposeArguments, false,
                                         QStringLiteral("org.gnome.Evolution")};
