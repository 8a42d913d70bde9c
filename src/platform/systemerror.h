#pragma once

// Throws the Failure that matches a system error number (errno): 70 for a refusal,
// 76 for a path that does not exist, the system's own words otherwise.
[[noreturn]] void throwSystemError(int error);
