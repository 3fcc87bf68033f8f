#pragma once
// The help text as plain labels between lines, with no HTML view; the text
// labels follow the window's width.
#include "platform/Forms.h"
#include "platform/Layouts.h"
#include "windows/ArrangeTextUnit.h"

#include <QScrollArea>

// A horizontal line along the top edge of its strip.
class TLine : public QWidget {
    Q_OBJECT
public:
    explicit TLine(QWidget* parent = nullptr, const QString& name = QString());
    QColor StrokeColor = Qt::white;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The help page's text section by section: the title, then each paragraph as
// plain text (a line break inside a paragraph kept as a new line).
struct THelpSection {
    QString Title;
    QStringList Paragraphs;
};
struct THelpText {
    THelpSection Intro;                 // the page heading and the introduction
    std::vector<THelpSection> Sections; // one per titled section, in page order
    QStringList Closing;                // the closing block's paragraphs
};
THelpText ExtractHelpText(const QString& xhtml);

class THelpLinux : public TForm {
    Q_OBJECT
public:
    THelpLinux();

    TRectangle* ToolBar1;
    TLayout* Layout1;
    TButton* Button1;
    TRectangle* Rectangle1;
    TLabel* Label2;
    TLayout* Layout2;
    TLabel* Label1;
    QScrollArea* VertScrollBox1;
    TLayout* Content;
    TLabel *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11;
    TLabel *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label19;
    TLabel* Label20;
    TLine *Line1, *Line2, *Line3, *Line4, *Line5, *Line6, *Line7, *Line8, *Line9;

    // How arrainge_text measures; replaceable so a test can see the widths asked for.
    TMeasureText Measure = MeasureText;

    void FormCreate(QObject* Sender);
    void FormResize(QObject* Sender);
    void arrainge_text();
    void Button1Click(QObject* Sender);
    void Rectangle1MouseEnter(QObject* Sender);
    void Rectangle1MouseLeave(QObject* Sender);

    // The ten labels that are fitted, in fitting order.
    std::vector<TLabel*> TextLabels() const;

private:
    void UpdateContentHeight();
};
