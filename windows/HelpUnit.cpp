/*
 * Builds the help window: the shared back toolbar on top, the built-in help page in an HTML panel
 * filling the rest, and a creation handler that writes the version line and year into elements of
 * the loaded page. Clicking the back button or the back area closes the window, and the area
 * changes fill while the pointer is over it.
 */
#include "windows/HelpUnit.h"

#include "windows/WindowParts.h"

#include <QFile>

THelpForm* HelpForm = nullptr;

QString HelpPageSource() {
    QFile file(QStringLiteral(":/help/help.xhtml"));
    // An unreadable resource yields an empty page.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The page declares iso-8859-1.
    return QString::fromLatin1(file.readAll());
}

THelpForm::THelpForm() {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Help"));
    SetBorderIcons(this, false);
    resize(628, 480);

    MakeBackToolBar(
        this, 44, QStringLiteral("Help"),
        {ToolBar1, Layout1, Button1, Rectangle1, Label2, Layout2, Label1},
        {"ToolBar1", "Layout1", "Button1", "Rectangle1", "Label2", "Layout2", "Label1"});

    HtPanel1 = new THtPanel(this, QStringLiteral("HtPanel1"));
    SetAlign(HtPanel1, TAlign::Client);
    // The page is parsed with the design, before the creation handler runs.
    HtPanel1->SetHTML(HelpPageSource());

    connect(Button1, &QPushButton::clicked, this, [this] { CloseHelpButtonClick(Button1); });
    Rectangle1->OnClick = [this] { CloseHelpButtonClick(Rectangle1); };
    Rectangle1->OnMouseEnter = [this] { Rectangle1MouseEnter(Rectangle1); };
    Rectangle1->OnMouseLeave = [this] { Rectangle1MouseLeave(Rectangle1); };
    OnCreate = [this] { FormCreate(this); };
}

void THelpForm::FormCreate(QObject*) {
    // mid(1) drops the first character of the build code.
    const QString code = QLatin1String(HelpBuildCode).mid(1);
    set_html_text(QStringLiteral("version"),
                  QStringLiteral("Version: %1  (%2) (%3)")
                      .arg(QLatin1String(HelpVersionNumber), code, QLatin1String(HelpBuildDate)));
    set_html_text(QStringLiteral("year"), QStringLiteral("2019"));
}

void THelpForm::set_html_text(const QString& id, const QString& text) {
    THtDocument* doc = HtPanel1->Doc();
    if (!doc)
        return;
    // Only the first child of the element is rewritten, so the element must hold its text
    // directly.
    const QDomElement element = doc->GetElementbyId(id);
    if (element.isNull())
        return;
    const QDomNode first = element.firstChild();
    if (first.isNull())
        return;
    SetNodeContent(first, text);
    // Layout is recomputed before the repaint, so the new text is drawn at its new width.
    doc->Recalc();
    HtPanel1->Repaint();
}

void THelpForm::CloseHelpButtonClick(QObject*) {
    Close();
}

void THelpForm::Rectangle1MouseEnter(QObject*) {
    Rectangle1->SetFillColor(BackAreaHoverColor());
}

void THelpForm::Rectangle1MouseLeave(QObject*) {
    Rectangle1->SetFillColor(BackAreaColor());
}
