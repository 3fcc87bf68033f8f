#pragma once
#include "platform/Forms.h"

// The help window.
class THelpForm : public TForm {
    Q_OBJECT
public:
    THelpForm();
    void FormCreate(QObject* Sender);
};

extern THelpForm* HelpForm;
