#include "processsignals.h"

// Windows has no file-size signal.
void IgnoreFileSizeSignal() {}
