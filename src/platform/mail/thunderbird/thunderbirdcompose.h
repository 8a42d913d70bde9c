#pragma once

#include "commandlineclient.h"

// thunderbird -compose "to=…,subject=…,body=…,format=text,attachment=…": one
// argument, every value percent-encoded and unquoted (the quoted forms trip over
// commas, apostrophes and '='), attachments as encoded file:// URLs. With a body
// file, message=PATH takes the place of body= (Thunderbird reads it as UTF-8 and,
// with format=text, as plain text).
QStringList ThunderbirdComposeArguments(const MailItem& item, const QStringList& attachmentPaths,
                                        const QString& bodyFile);

inline const CommandLineClient Thunderbird{
    QStringLiteral("thunderbird"), QStringLiteral("Thunderbird"), ThunderbirdComposeArguments, true,
    QStringLiteral("org.mozilla.thunderbird.")};
