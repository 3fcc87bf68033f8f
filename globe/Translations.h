#pragma once
#include <QString>

extern QString CannotLoadMessage;
// Sets the message texts; runs once at program start, before any window exists.
void LoadTranslations();
