#pragma once

class MailComponent;

// True when the mail program's application object can be created. Never fails and
// never shows anything; the object is released at once.
bool OutlookAvailable(MailComponent* mail);
