#pragma once

class Form1;
struct Services;

// Prepares the window before it is first shown; ends the program when no mail
// program can be driven.
void Form_Load(Form1& form, Services& services);
// While a run is working, asks whether to stop it; "No" sets cancel and keeps the window
// and the run. Otherwise saves the recipient list.
void Form_QueryUnload(Form1& form, Services& services, bool& cancel);
// Lets pending events run twice, then ends the program.
void Form_Unload(Services& services);

// Keep the subject and the body saved at every change.
void Text2_Change(Form1& form, Services& services);
void Text3_Change(Form1& form, Services& services);
