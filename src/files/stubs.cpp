#include "filelisthandlers.h"
#include "samplefiles.h"

// Filled in with the file list's commands.
void PushButton4_Click(Form1&, Services&) {}
void PushButton1_Click(Form1&, Services&) {}
void PushButton10_Click(Form1&, Services&) {}
void PushButton11_Click(Form1&, Services&) {}
void RecordSampleFiles(Services&) {}
