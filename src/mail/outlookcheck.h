#pragma once

struct Services;

// At start-up: when no mail program can be driven, shows the advice and ends the
// program. Always gives false, which the caller ignores.
bool CheckOutlookInstance(Services& services);
