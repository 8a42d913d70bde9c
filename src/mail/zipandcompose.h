#pragma once

class Form1;
struct Services;

// "Start Zipping and Compose Email"
void PushButton2_Click(Form1& form, Services& services);
