#pragma once

// A file-size limit (ulimit -f) smaller than a file we write would end the program with
// SIGXFSZ; with the signal ignored, the write fails with "File too large" instead and is
// reported like any other failed write.
void IgnoreFileSizeSignal();
