#pragma once
// An HTML view in the shape the help window needs: the page is parsed into a
// DOM that the program can change, and the view renders that DOM. Nothing is
// fetched from the network and links are never followed by the view itself.
#include <QDomDocument>
#include <QTextBrowser>
#include <memory>

class THtPanel;

// The parsed page of a panel.
class THtDocument {
public:
    THtDocument(THtPanel* panel, QDomDocument dom) : FPanel(panel), FDom(std::move(dom)) {}
    // The first element in document order whose "id" attribute equals id, or a null element.
    QDomElement GetElementbyId(const QString& id) const;
    // Renders the document again after a change of the DOM.
    void Recalc();
    QDomDocument& Dom() { return FDom; }

private:
    THtPanel* FPanel;
    QDomDocument FDom;
};

// A node's content: the text of a text node; for an element, its text.
QString NodeContent(const QDomNode& node);
// Sets a text node's text; an element's children are replaced by one text node.
void SetNodeContent(QDomNode node, const QString& text);

class THtPanel : public QTextBrowser {
    Q_OBJECT
public:
    explicit THtPanel(QWidget* parent = nullptr, const QString& name = QString());

    // Parses and shows an XHTML page. A page that does not parse leaves the
    // panel without a document and empty; the parse error is kept.
    void SetHTML(const QString& xhtml);
    THtDocument* Doc() const { return FDoc.get(); }
    QString ParseError() const { return FParseError; }
    void Repaint();
    // Only resources built into the program are loaded.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    friend class THtDocument;
    void Render();
    std::unique_ptr<THtDocument> FDoc;
    QString FParseError;
};
