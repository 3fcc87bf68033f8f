#include "windows/HelpUnit.h"

THelpForm* HelpForm = nullptr;

THelpForm::THelpForm() {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Help"));
    resize(628, 480);
    OnCreate = [this] { FormCreate(this); };
}

void THelpForm::FormCreate(QObject*) {}
