#pragma once

#include <QStringList>

// The program's own arguments, without its name, once the toolkit has taken its options
// out of argc and argv. A file name among them reaches the system again unchanged, also
// when its bytes are not UTF-8 (see SystemNames).
QStringList ProgramArguments(int argc, char* argv[]);
