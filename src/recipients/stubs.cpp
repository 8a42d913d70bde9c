#include "recipienthandlers.h"

// Filled in with the recipient list's commands.
void PushButton6_Click(Form1&, Services&) {}
void PushButton3_Click(Form1&, Services&) {}
void PushButton7_Click(Form1&, Services&) {}
void PushButton5_Click(Form1&, Services&) {}
