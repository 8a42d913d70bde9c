#pragma once

class Form1;
struct Services;

// Connects the window's controls to the commands behind them.
void ConnectHandlers(Form1& form, Services& services);
