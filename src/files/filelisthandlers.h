#pragma once

class Form1;
struct Services;

// "Add File(s)"
void PushButton4_Click(Form1& form, Services& services);
// "Add All Files In Folder"
void PushButton1_Click(Form1& form, Services& services);
// "Clear List" under the file list
void PushButton10_Click(Form1& form, Services& services);
// "Load Sample/Example Files"
void PushButton11_Click(Form1& form, Services& services);
