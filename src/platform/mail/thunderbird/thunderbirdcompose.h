#pragma once

#include "commandlineclient.h"

// thunderbird -compose "to=…,subject=…,body=…,format=text,attachment=…": one
// argument, every value percent-encoded and unquoted (the quoted forms trip over
// commas, apostrophes and '='), attachments as encoded file:// URLs.
QStringList ThunderbirdComposeArguments(const MailItem& item, const QStringList& attachmentPaths);

inline const CommandLineClient Thunderbird{QStringLiteral("thunderbird"),
                                           ThunderbirdComposeArguments};
