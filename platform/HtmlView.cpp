/*
 * Shows an XHTML page in a read-only text browser while keeping it as a DOM that code can search
 * and edit. SetHTML parses the markup into a THtDocument owned by the panel, or records the parse
 * error and clears the view. Render serialises the DOM back into the browser, and
 * THtDocument::Recalc calls it, so edits such as SetNodeContent appear once Recalc runs.
 */
#include "platform/HtmlView.h"

#include <QScrollBar>
#include <QScroller>

QDomElement THtDocument::GetElementbyId(const QString& id) const {
    // Depth-first in document order, without recursion so a deep page cannot
    // exhaust the stack.
    QDomNode n = FDom.documentElement();
    while (!n.isNull()) {
        if (n.isElement()) {
            const QDomElement e = n.toElement();
            if (e.hasAttribute(QStringLiteral("id")) && e.attribute(QStringLiteral("id")) == id)
                return e;
        }
        if (n.hasChildNodes()) {
            n = n.firstChild();
            continue;
        }
        // Climbs to the first ancestor that has a next sibling; passing the root reaches a null
        // parent, which ends the walk.
        while (!n.isNull() && n.nextSibling().isNull())
            n = n.parentNode();
        if (!n.isNull())
            n = n.nextSibling();
    }
    return QDomElement();
}

void THtDocument::Recalc() {
    FPanel->Render();
}

QString NodeContent(const QDomNode& node) {
    if (node.isCharacterData())
        return node.nodeValue();
    if (node.isElement())
        return node.toElement().text();
    return QString();
}

void SetNodeContent(QDomNode node, const QString& text) {
    if (node.isCharacterData()) {
        node.setNodeValue(text);
        return;
    }
    if (!node.isElement())
        return;
    // Every child goes first, so an element ends with one text node and any markup inside it is
    // lost.
    while (node.hasChildNodes())
        node.removeChild(node.firstChild());
    node.appendChild(node.ownerDocument().createTextNode(text));
}

THtPanel::THtPanel(QWidget* parent, const QString& name) : QTextBrowser(parent) {
    setObjectName(name);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // No selection: links stay reachable, text cannot be marked.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // The page scrolls by dragging it.
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
}

void THtPanel::SetHTML(const QString& xhtml) {
    QDomDocument dom;
    QString message;
    int line = 0, column = 0;
    if (!dom.setContent(xhtml, &message, &line, &column)) {
        FDoc.reset();
        FParseError = QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message);
        clear();
        return;
    }
    FParseError.clear();
    FDoc = std::make_unique<THtDocument>(this, std::move(dom));
    Render();
}

void THtPanel::Render() {
    if (!FDoc)
        return;
    // Keep the reader's place when the page is laid out again.
    const int y = verticalScrollBar()->value();
    // An indent of -1 writes the DOM without line breaks or indentation, so no whitespace text is
    // added between elements.
    setHtml(FDoc->Dom().toString(-1));
    verticalScrollBar()->setValue(y);
}

void THtPanel::Repaint() {
    viewport()->update();
}

QVariant THtPanel::loadResource(int type, const QUrl& name) {
    if (name.scheme() == QLatin1String("qrc"))
        return QTextBrowser::loadResource(type, name);
    // Any other scheme yields an empty variant, so outside images and stylesheets are never
    // fetched.
    return QVariant();
}
