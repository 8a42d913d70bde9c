#include "librarylogging.h"

#include <mutex>
#include <QLoggingCategory>

namespace LibraryLogging {
namespace {
QLoggingCategory::CategoryFilter s_rules = nullptr;

// Applies the rules first (the filter that was there before: none while this one is being
// installed, when every category keeps the state the rules gave it), then turns the
// libraries' categories off.
void filter(QLoggingCategory* category)
{
    if (s_rules)
        s_rules(category);
    if (!isQuieted(category->categoryName()))
        return;
    for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
        category->setEnabled(type, false);
}
} // namespace

bool isQuieted(const char* categoryName)
{
    // qt.network.ssl, qt.network.http2, qt.networkauth.replyhandler, …
    return QLatin1String(categoryName).startsWith(QLatin1String("qt.network"));
}

void keepQuiet()
{
    static std::once_flag installed;
    std::call_once(installed, [] { s_rules = QLoggingCategory::installFilter(filter); });
}

} // namespace LibraryLogging
