#pragma once

#include "commandlineclient.h"

// kmail --composer --subject=… --body=… --attach=URL -- ADDRESS. The values are
// attached to their options and "--" ends the options, so a value that starts with
// a dash stays a value.
QStringList KMailComposeArguments(const MailItem& item, const QStringList& attachmentPaths);

inline const CommandLineClient KMail{QStringLiteral("kmail"), KMailComposeArguments};
