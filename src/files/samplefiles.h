#pragma once

struct Services;

// Records the files of the sample folder, scrambled, in the "Snapshot" setting.
void RecordSampleFiles(Services& services);
