/*
 * Builds a help window out of plain labels instead of an HTML view. The help page is parsed as XML
 * and split into a titled intro, titled sections and closing paragraphs. Each part becomes a red
 * heading, a word-wrapped text strip and a thin rule, stacked top-aligned inside a vertically
 * scrolling layout, and the version strip is filled in when the window is created. On each resize
 * the text strips are measured again at the new width, and the layout's minimum height is set to
 * the sum of its strips.
 */
#include "windows/HelpUnitLinux.h"

#include "windows/HelpUnit.h"
#include "windows/WindowParts.h"

#include <QDomDocument>
#include <QPainter>

namespace {
constexpr int HeadingHeight = 38;
constexpr int LineHeight = 15;
constexpr float HeadingFontSize = 24;
constexpr float TextFontSize = 14;
// The 8-pixel left margin is also what arrainge_text takes off the width it wraps at.
const QMargins TextMargins(8, 0, 5, 0);

// Plain text of a node: whitespace runs become one blank, <br/> a new line.
void AppendPlainText(const QDomNode& node, QString& out) {
    // Character data is appended with line ends turned to blanks; br adds a line end and any other
    // element is descended into, so nested markup keeps its text.
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isCharacterData())
            // Line ends in the source are blanks; only <br/> breaks a line.
            out += QString(n.nodeValue()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        else if (n.isElement() && n.toElement().tagName() == QLatin1String("br"))
            out += QLatin1Char('\n');
        else if (n.isElement())
            AppendPlainText(n, out);
    }
}

QString PlainText(const QDomNode& node) {
    QString raw;
    AppendPlainText(node, raw);
    // Each line is then simplified: "  Hello\n  world<br/> x " becomes "Hello world\nx".
    QStringList lines = raw.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.simplified();
    return lines.join(QLatin1Char('\n'));
}

// Paragraphs go one per line by default; the fourth section's strip puts a blank line between
// them.
QString Joined(const THelpSection& s, const QString& between = QStringLiteral("\n")) {
    return s.Paragraphs.join(between);
}
} // namespace

TLine::TLine(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
}

void TLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(StrokeColor, 1));
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

THelpText ExtractHelpText(const QString& xhtml) {
    THelpText text;
    QDomDocument dom;
    // Text that is not well-formed XML gives an empty result.
    if (!dom.setContent(xhtml))
        return text;
    // The content is the first cell of the page's table.
    const QDomElement cell = dom.documentElement()
                                 .firstChildElement(QStringLiteral("body"))
                                 .firstChildElement(QStringLiteral("table"))
                                 .firstChildElement(QStringLiteral("tr"))
                                 .firstChildElement(QStringLiteral("td"));
    // Paragraphs before the first h2 belong to the intro; each h2 opens a new section that takes
    // the paragraphs after it. A second h1 would replace the intro's title.
    THelpSection* current = &text.Intro;
    for (QDomElement e = cell.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("h1")) {
            text.Intro.Title = PlainText(e);
        } else if (tag == QLatin1String("h2")) {
            text.Sections.push_back({PlainText(e), {}});
            // current is reset right after each push_back, so a reallocation of Sections never
            // leaves it pointing at a moved element.
            current = &text.Sections.back();
        } else if (tag == QLatin1String("p")) {
            current->Paragraphs << PlainText(e);
        } else if (tag == QLatin1String("font") &&
                   e.attribute(QStringLiteral("id")) == QLatin1String("whitetext")) {
            // Only p elements directly inside the white-text font block become closing paragraphs.
            for (QDomElement p = e.firstChildElement(QStringLiteral("p")); !p.isNull();
                 p = p.nextSiblingElement(QStringLiteral("p")))
                text.Closing << PlainText(p);
        }
    }
    return text;
}

THelpLinux::THelpLinux() {
    setObjectName(QStringLiteral("HelpLinux"));
    setWindowTitle(QStringLiteral("Orbiview Help"));
    // The platform's default border icons: system menu, minimise and maximise.
    SetBorderIcons(this, true);
    resize(640, 480);

    MakeBackToolBar(
        this, 44, QStringLiteral("Help"),
        {ToolBar1, Layout1, Button1, Rectangle1, Label2, Layout2, Label1},
        {"ToolBar1", "Layout1", "Button1", "Rectangle1", "Label2", "Layout2", "Label1"});

    Content = new TLayout(nullptr, QStringLiteral("Content"));
    // 436 is the window's 480 less the 44-high toolbar.
    Content->resize(640, 436);
    VertScrollBox1 = MakeVertScrollBox(this, Content);

    // The same text as the HTML help page, section by section.
    const THelpText help = ExtractHelpText(HelpPageSource());
    // A page with fewer sections than the seven the strips ask for yields empty headings and texts
    // rather than failing.
    auto section = [&help](size_t i) {
        return i < help.Sections.size() ? help.Sections[i] : THelpSection();
    };
    auto heading = [this](const char* name, const QString& text) {
        auto* label = new TLabel(Content, QLatin1String(name));
        label->SetFontSize(HeadingFontSize);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        label->SetFontColor(QColor::fromRgba(0xFFFF0000));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->setText(text);
        label->resize(640, HeadingHeight);
        SetAlign(label, TAlign::Top);
        return label;
    };
    // A fontSize of 0 keeps the label's own size, as for the closing and version strips; the
    // heights given here hold only until the first resize measures the texts.
    auto text = [this](const char* name, const QString& text, int height, float fontSize = 0) {
        auto* label = new TLabel(Content, QLatin1String(name));
        if (fontSize > 0)
            label->SetFontSize(fontSize);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setText(text);
        label->resize(640, height);
        SetAlign(label, TAlign::Top, TextMargins);
        return label;
    };
    auto line = [this](const char* name) {
        auto* l = new TLine(Content, QLatin1String(name));
        l->resize(640, LineHeight);
        SetAlign(l, TAlign::Top);
        return l;
    };

    // Every closing paragraph but the last, one per line; an empty list stays empty.
    const QString closing = help.Closing.mid(0, help.Closing.size() - 1).join(QLatin1Char('\n'));
    // The strips are made in page order: heading, text and rule for the intro and each of seven
    // sections, then the closing, the version and a last rule.
    Label3 = heading("Label3", help.Intro.Title);
    Label4 = text("Label4", Joined(help.Intro), 87, TextFontSize);
    Line1 = line("Line1");
    Label5 = heading("Label5", section(0).Title);
    Label6 = text("Label6", Joined(section(0)), 46, TextFontSize);
    Line2 = line("Line2");
    Label7 = heading("Label7", section(1).Title);
    Label8 = text("Label8", Joined(section(1)), 72, TextFontSize);
    // Label8 alone is aligned to the top of its strip; the other texts are vertically centred.
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Line4 = line("Line4");
    Label9 = heading("Label9", section(2).Title);
    Label10 = text("Label10", Joined(section(2)), 55, TextFontSize);
    Line5 = line("Line5");
    Label11 = heading("Label11", section(3).Title);
    Label12 = text("Label12", Joined(section(3), QStringLiteral("\n\n")), 123, TextFontSize);
    Line6 = line("Line6");
    Label13 = heading("Label13", section(4).Title);
    Label14 = text("Label14", Joined(section(4)), 66, TextFontSize);
    Line7 = line("Line7");
    Label15 = heading("Label15", section(5).Title);
    Label16 = text("Label16", Joined(section(5)), 32, TextFontSize);
    Line8 = line("Line8");
    Label17 = heading("Label17", section(6).Title);
    Label18 = text("Label18", Joined(section(6)), 54, TextFontSize);
    Line9 = line("Line9");
    Label19 = text("Label19", closing, 46);
    // Placeholder until FormCreate writes the version line.
    Label20 = text("Label20", QStringLiteral("Version"), 24);
    Line3 = line("Line3");
    // Run once all strips exist, so the minimum height sums every one.
    UpdateContentHeight();

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    Rectangle1->OnClick = [this] { Button1Click(Rectangle1); };
    Rectangle1->OnMouseEnter = [this] { Rectangle1MouseEnter(Rectangle1); };
    Rectangle1->OnMouseLeave = [this] { Rectangle1MouseLeave(Rectangle1); };
    OnCreate = [this] { FormCreate(this); };
    OnResize = [this] { FormResize(this); };
}

// The word-wrapped strips, whose heights follow the width; headings and rules keep theirs.
std::vector<TLabel*> THelpLinux::TextLabels() const {
    return {Label4, Label6, Label8, Label10, Label12, Label14, Label16, Label18, Label19, Label20};
}

void THelpLinux::FormCreate(QObject*) {
    const QString code = QLatin1String(HelpBuildCode).mid(1);
    // The same parts as the HTML page's version line, with the date not in parentheses.
    Label20->setText(
        QStringLiteral("Version: %1  (%2) %3")
            .arg(QLatin1String(HelpVersionNumber), code, QLatin1String(HelpBuildDate)));
}

void THelpLinux::FormResize(QObject*) {
    arrainge_text();
}

void THelpLinux::arrainge_text() {
    // Only the left margin is taken off: the texts wrap a little wider than
    // their labels, and the extra line of room absorbs the difference.
    const float width = float(ClientWidth() - TextMargins.left());
    for (TLabel* label : TextLabels())
        ArrangeText(label, 0, width, Measure);
    UpdateContentHeight();
}

// The stacked strips decide how far the box scrolls.
void THelpLinux::UpdateContentHeight() {
    // Sums the heights of all direct child widgets: a heading, the 87-high intro and a rule alone
    // add 38 + 87 + 15 = 140. The sum becomes the minimum height before the children are arranged
    // again.
    int total = 0;
    for (QObject* o : Content->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            total += w->height();
    Content->setMinimumHeight(total);
    ArrangeChildren(Content);
}

// The back button and the back area both close the window.
void THelpLinux::Button1Click(QObject*) {
    Close();
}

// The back area takes the hover fill while the pointer is over it and its normal fill again on
// leaving.
void THelpLinux::Rectangle1MouseEnter(QObject*) {
    Rectangle1->SetFillColor(BackAreaHoverColor());
}

void THelpLinux::Rectangle1MouseLeave(QObject*) {
    Rectangle1->SetFillColor(BackAreaColor());
}
