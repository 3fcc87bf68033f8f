#pragma once
// The help window: the help page in an HTML view, with the version line and
// the year written into the page when the window is created.
#include "platform/Forms.h"
#include "platform/HtmlView.h"
#include "platform/Layouts.h"

// The version line's parts, fixed texts of the help windows. The code is held
// with a leading "$" that the line leaves out.
constexpr const char* HelpVersionNumber = "1.0.2.0";
constexpr const char* HelpBuildCode = "$9001B90F";
constexpr const char* HelpBuildDate = "11/2/2019";

// The help page built into the program.
QString HelpPageSource();

class THelpForm : public TForm {
    Q_OBJECT
public:
    THelpForm();

    THtPanel* HtPanel1;
    TRectangle* ToolBar1;
    TLayout* Layout1;
    TButton* Button1;
    TRectangle* Rectangle1;
    TLabel* Label2;
    TLayout* Layout2;
    TLabel* Label1;

    void FormCreate(QObject* Sender);
    // Replaces the text of the first element with this id, then lays the page
    // out again; a missing document, element or text leaves the page alone.
    void set_html_text(const QString& id, const QString& text);
    void CloseHelpButtonClick(QObject* Sender);
    void Rectangle1MouseEnter(QObject* Sender);
    void Rectangle1MouseLeave(QObject* Sender);
};

extern THelpForm* HelpForm;
