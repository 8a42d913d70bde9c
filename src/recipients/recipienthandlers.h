#pragma once

class Form1;
struct Services;

// "Add One Email Address"
void PushButton6_Click(Form1& form, Services& services);
// "Clear List" of the recipient list
void PushButton3_Click(Form1& form, Services& services);
// "Load Sample/Example Emails"
void PushButton7_Click(Form1& form, Services& services);
// "Load Addresses From File"
void PushButton5_Click(Form1& form, Services& services);
