#pragma once

#include "commandlineclient.h"

// kmail --composer --subject=… --body=… --attach=URL -- ADDRESS…. The values are
// attached to their options and "--" ends the options, so a value that starts with
// a dash stays a value. Each mailbox is its own argument in RFC 5322 form, which
// KMail cannot take for a URL to attach; text that is no address goes as one quoted
// string for the same reason. With a body file, --msg=PATH takes the place of --body.
QStringList KMailComposeArguments(const MailItem& item, const QStringList& attachmentPaths,
                                  const QString& bodyFile);

inline const CommandLineClient KMail{QStringLiteral("kmail"), QStringLiteral("KMail"),
                                     KMailComposeArguments, true, QStringLiteral("org.kde.kmail")};
