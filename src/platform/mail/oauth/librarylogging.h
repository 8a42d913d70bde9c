#pragma once

// Qt's network and sign-in libraries log what they received when they do not understand
// it, a token endpoint's whole answer with its tokens among it, and the desktop keeps
// standard error in its journal. keepQuiet() turns their logging categories (qt.network*,
// qt.networkauth*) off for the whole process, whatever QT_LOGGING_RULES or a qtlogging.ini
// turn on; every other category is left as the rules say. Calling it again does nothing.
namespace LibraryLogging {
void keepQuiet();
bool isQuieted(const char* categoryName);
} // namespace LibraryLogging
