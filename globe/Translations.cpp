/*
 * CannotLoadMessage stays empty until LoadTranslations sets it at program start.
 */
#include "globe/Translations.h"

QString CannotLoadMessage;

void LoadTranslations() { CannotLoadMessage = QStringLiteral("Cannot Load From Internet"); }
