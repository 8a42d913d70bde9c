#pragma once

#include "commandlineclient.h"

// evolution --component=mail "mailto:ADDRESSES?subject=…&body=…&attach=…", every
// value percent-encoded, attachments as file:// URLs. Evolution reads its body only
// from the URL, so a body file is never used. The running Evolution owns exactly the bus
// name org.gnome.Evolution; its calendar daemon, which outlives it, owns
// org.gnome.Evolution-alarm-notify.
QStringList EvolutionComposeArguments(const MailItem& item, const QStringList& attachmentPaths,
                                      const QString& bodyFile);

inline const CommandLineClient Evolution{QStringLiteral("evolution"), QStringLiteral("Evolution"),
                                         EvolutionComposeArguments, false,
                                         QStringLiteral("org.gnome.Evolution")};
