// The two help windows: the HTML page with its run-time texts, the view that
// renders it, and the plain-label variant whose labels follow the width.
#include "tests/AppFixture.h"
#include "tests/WindowTesting.h"

#include "windows/ArrangeTextUnit.h"
#include "windows/HelpUnit.h"
#include "windows/HelpUnitLinux.h"

#include <QDir>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The exact text the page's version span must hold once the forms are created, two blanks
// included. The tests below compare against it character for character.
const QString VersionLine = QStringLiteral("Version: 1.0.2.0  (9001B90F) (11/2/2019)");

// Returns the text of the first element with this id in the panel's parsed page. Doc() is
// dereferenced directly, so callers must first know that the page parsed.
QString ElementText(THtPanel* panel, const char* id) {
    return panel->Doc()->GetElementbyId(QLatin1String(id)).text();
}

// Fixture for the HTML help window. Each test that touches HelpForm or MainForm calls Start()
// first, so those forms exist before use.
class HelpWindow : public AppFixture {
protected:
    // Creates all forms, then calls SkipLayerRestore before any test code runs.
    void Start() {
        CreateForms();
        SkipLayerRestore();
    }
};

// Checks the filled-in texts twice: in the parsed DOM and in the rendered QTextDocument. A value
// that reached the DOM without a fresh layout would fail the find() below.
TEST_F(HelpWindow, CreationWritesVersionAndYear) {
    Start();
    THtPanel* panel = HelpForm->HtPanel1;
    // A null document means the page did not parse, and the parse error is printed as the reason.
    ASSERT_NE(panel->Doc(), nullptr) << panel->ParseError().toStdString();
    EXPECT_EQ(ElementText(panel, "version"), VersionLine);
    EXPECT_EQ(ElementText(panel, "year"), QStringLiteral("2019"));
    // Rendered as written, both blanks kept, in yellow.
    QTextDocument* doc = panel->document();
    // find() matches the whole version line, so a rendering that collapsed the double blank would
    // return a null cursor.
    const QTextCursor found = doc->find(VersionLine);
    ASSERT_FALSE(found.isNull());
    // The yellow comes from the color attribute on the span's parent element, which the next test
    // checks in the source.
    EXPECT_EQ(found.charFormat().foreground().color(), QColor(Qt::yellow));
    EXPECT_TRUE(panel->toPlainText().contains(QStringLiteral("Copyright \u00a9 2019 Orbiview")));
}

// The page as the help window is designed: its title, styles, sections and the
// two marked spans inside the closing block.
TEST_F(HelpWindow, PageHasTheDesignedStructure) {
    // Parses the raw page source without calling Start(), so the structure is checked as written
    // rather than as rendered.
    QDomDocument dom;
    QString error;
    ASSERT_TRUE(dom.setContent(HelpPageSource(), &error)) << error.toStdString();
    const QDomElement html = dom.documentElement();
    EXPECT_EQ(dom.doctype().publicId(), QStringLiteral("-//W3C//DTD XHTML 1.0 Transitional//EN"));
    const QDomElement head = html.firstChildElement(QStringLiteral("head"));
    EXPECT_EQ(head.firstChildElement(QStringLiteral("title")).text(),
              QStringLiteral("Orbiview Help"));
    EXPECT_TRUE(head.firstChildElement(QStringLiteral("meta"))
                    .attribute(QStringLiteral("content"))
                    .contains(QStringLiteral("charset=iso-8859-1")));
    const QString css = head.firstChildElement(QStringLiteral("style")).text();
    // Each rule must appear as an exact substring, so reformatting the stylesheet's spacing would
    // fail this check.
    for (const char* rule : {"h1 { color: #FF0000; }", "#whitetext { color: #FFFFFF;"}) {
        SCOPED_TRACE(rule);
        EXPECT_TRUE(css.contains(QLatin1String(rule)));
    }
    const QDomElement body = html.firstChildElement(QStringLiteral("body"));
    EXPECT_TRUE(body.attribute(QStringLiteral("style")).contains(QStringLiteral("#000000")));
    const QDomElement table = body.firstChildElement(QStringLiteral("table"));
    EXPECT_EQ(table.attribute(QStringLiteral("width")), QStringLiteral("96%"));
    // elementsByTagName counts rows at any depth below the table, not only its direct rows.
    EXPECT_EQ(table.elementsByTagName(QStringLiteral("tr")).size(), 2);

    // ExtractHelpText splits the page into an intro (title plus three paragraphs) and the section
    // list. The plain-label window repeats those same headings.
    const THelpText text = ExtractHelpText(HelpPageSource());
    EXPECT_EQ(text.Intro.Title, QStringLiteral("Orbiview Help"));
    EXPECT_EQ(text.Intro.Paragraphs.size(), 3);
    const char* headings[] = {
        "Temperature", "Rain / Snow", "Wind / Pressure", "Climate Change", "Day / Night",
        "Settings",    "Data"};
    // This is an ASSERT rather than an EXPECT so the loop below never reads past the seven
    // headings.
    ASSERT_EQ(text.Sections.size(), std::size(headings));
    for (size_t i = 0; i < text.Sections.size(); ++i) {
        SCOPED_TRACE(headings[i]);
        EXPECT_EQ(text.Sections[i].Title, QLatin1String(headings[i]));
        EXPECT_FALSE(text.Sections[i].Paragraphs.isEmpty());
    }
    // Each section opens with a rule, and one more closes the last.
    EXPECT_EQ(dom.elementsByTagName(QStringLiteral("hr")).size(), 8);
    // The data section is the last one, so the credits text is searched in the joined paragraphs
    // of Sections.back().
    EXPECT_TRUE(text.Sections.back()
                    .Paragraphs.join(QLatin1Char(' '))
                    .contains(QStringLiteral("NASA Visible Earth")));

    // Wraps the freshly parsed DOM with a null first argument so GetElementbyId can read the
    // untouched page. There the version span still holds its placeholder word "Version".
    THtDocument page(nullptr, dom);
    const QDomElement version = page.GetElementbyId(QStringLiteral("version"));
    EXPECT_EQ(version.text(), QStringLiteral("Version"));
    EXPECT_EQ(version.parentNode().toElement().attribute(QStringLiteral("color")),
              QStringLiteral("yellow"));
    EXPECT_EQ(page.GetElementbyId(QStringLiteral("year")).text(), QStringLiteral("2019"));
    // Three levels above the span sits the element with id whitetext, which the #whitetext
    // stylesheet rule targets. The span's direct parent is the element carrying color="yellow".
    EXPECT_EQ(
        version.parentNode().parentNode().parentNode().toElement().attribute(QStringLiteral("id")),
        QStringLiteral("whitetext"));
}

// Table-driven rules for set_html_text. Only the first element with the id is touched, and only
// its first child changes. A text child is replaced, and an element child gets its text replaced.
// A missing id or a childless element leaves the DOM and the view alone.
TEST_F(HelpWindow, SetHtmlTextChangesOnlyTheFirstChildOfTheFirstElement) {
    Start();
    const QString page = QStringLiteral(
        "<html><body><p id=\"empty\"></p><p id=\"twice\">first</p><p id=\"twice\">second</p>"
        "<p id=\"mixed\">lead<b>bold</b>tail</p><p id=\"nested\"><i>old</i> "
        "rest</p></body></html>");
    // Each row holds a case name, the id passed to set_html_text, and the whole body expected
    // afterwards.
    struct Row {
        const char* name;
        const char* id;
        const char* expected; // the body afterwards; null: unchanged
    };
    // Expected bodies use QDom's serialization, in which the empty paragraph becomes the
    // self-closing <p id="empty"/>.
    const Row rows[] = {
        {"missing id", "nothere", nullptr},
        {"element without children", "empty", nullptr},
        {"two elements with one id", "twice",
         "<p id=\"empty\"/><p id=\"twice\">new</p><p id=\"twice\">second</p>"
         "<p id=\"mixed\">lead<b>bold</b>tail</p><p id=\"nested\"><i>old</i> rest</p>"},
        {"text node and more children", "mixed",
         "<p id=\"empty\"/><p id=\"twice\">first</p><p id=\"twice\">second</p>"
         "<p id=\"mixed\">new<b>bold</b>tail</p><p id=\"nested\"><i>old</i> rest</p>"},
        {"element as first child", "nested",
         "<p id=\"empty\"/><p id=\"twice\">first</p><p id=\"twice\">second</p>"
         "<p id=\"mixed\">lead<b>bold</b>tail</p><p id=\"nested\"><i>new</i> rest</p>"},
    };
    THtPanel* panel = HelpForm->HtPanel1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Reloading the page at the start of each row undoes whatever the previous row changed.
        panel->SetHTML(page);
        ASSERT_NE(panel->Doc(), nullptr);
        // toString(-1) serializes without indentation, so the result compares exactly with the
        // one-line expected bodies.
        const QString before = panel->Doc()->Dom().toString(-1);
        int renders = 0;
        // Counts textChanged only during the set_html_text call. The connection is dropped right
        // after, so the next row's SetHTML is not counted.
        const auto counter = QObject::connect(panel, &QTextEdit::textChanged, [&] { ++renders; });
        HelpForm->set_html_text(QLatin1String(r.id), QStringLiteral("new"));
        QObject::disconnect(counter);
        const QString after = panel->Doc()->Dom().toString(-1);
        // Unchanged cases must also not lay the view out again, so the counter has to stay at
        // zero.
        if (!r.expected) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(renders, 0);
            continue;
        }
        EXPECT_EQ(after,
                  QStringLiteral("<html><body>%1</body></html>").arg(QLatin1String(r.expected)));
        // Laid out again: the view shows the new text.
        EXPECT_GT(renders, 0);
        EXPECT_TRUE(panel->toPlainText().contains(QStringLiteral("new")));
    }
}

// An unclosed <p> fails strict parsing, which leaves Doc() null with an error message.
// set_html_text must then do nothing, and the view stays empty.
TEST_F(HelpWindow, PageThatDoesNotParseLeavesNoDocument) {
    Start();
    THtPanel* panel = HelpForm->HtPanel1;
    panel->SetHTML(QStringLiteral("<html><body><p>unclosed</body></html>"));
    EXPECT_EQ(panel->Doc(), nullptr);
    EXPECT_FALSE(panel->ParseError().isEmpty());
    HelpForm->set_html_text(QStringLiteral("version"), QStringLiteral("x"));
    EXPECT_TRUE(panel->toPlainText().isEmpty());
}

// Only images built into the program are loaded; local files and the network are not.
TEST_F(HelpWindow, ViewLoadsOnlyBuiltInResources) {
    Start();
    // Saves a real image into the fixture's home directory, so the local-file and relative-path
    // cases point at something loadable.
    const QString png = Home() + QStringLiteral("picture.png");
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    struct Row {
        const char* name;
        QString url;
        bool loaded;
    };
    const Row rows[] = {
        {"built in", QStringLiteral("qrc:/legend/temps.png"), true},
        {"local file", QUrl::fromLocalFile(png).toString(), false},
        {"relative path", QStringLiteral("picture.png"), false},
        {"network", QStringLiteral("http://127.0.0.1:9/picture.png"), false},
    };
    THtPanel* panel = HelpForm->HtPanel1;
    // Home is on the search paths, so "picture.png" would resolve if relative loading were
    // allowed.
    panel->setSearchPaths({Home()});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        panel->SetHTML(QStringLiteral("<html><body><img src=\"%1\"/></body></html>").arg(r.url));
        // Calls loadResource directly with each URL. A result counts as loaded only when it is
        // both valid and non-null.
        const QVariant res = panel->loadResource(QTextDocument::ImageResource, QUrl(r.url));
        EXPECT_EQ(res.isValid() && !res.isNull(), r.loaded);
    }
}

// Opens and closes the window twice through the main form's help button. The version must be
// written once rather than appended on each show, so "Version:" appears exactly once both times.
TEST_F(HelpWindow, ShowingTwiceKeepsTheTexts) {
    Start();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        MainForm->HelpButtonClick(MainForm->HelpButton);
        Pump(20);
        EXPECT_EQ(ElementText(HelpForm->HtPanel1, "version"), VersionLine);
        EXPECT_EQ(ElementText(HelpForm->HtPanel1, "year"), QStringLiteral("2019"));
        EXPECT_EQ(HelpForm->HtPanel1->toPlainText().count(QStringLiteral("Version:")), 1);
        HelpForm->CloseHelpButtonClick(HelpForm->Button1);
        EXPECT_FALSE(HelpForm->isVisible());
    }
}

// Pins the designed layout. A 44-pixel toolbar spans the 628-wide client, with the square Back
// button at its left and the 59-wide Rectangle1 after it. The page fills the rest below.
TEST_F(HelpWindow, DesignMatchesTheLayout) {
    Start();
    HelpForm->show();
    Pump(20);
    EXPECT_EQ(HelpForm->windowTitle(), QStringLiteral("Help"));
    EXPECT_EQ(HelpForm->ClientWidth(), 628);
    EXPECT_FALSE(HelpForm->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(HelpForm->ToolBar1->geometry(), QRect(0, 0, 628, 44));
    EXPECT_EQ(HelpForm->Button1->geometry(), QRect(0, 0, 44, 44));
    EXPECT_EQ(HelpForm->Rectangle1->geometry(), QRect(44, 0, 59, 44));
    // The toolbar's 44 plus the panel's 436 gives 480, the height the screenshot test asserts.
    EXPECT_EQ(HelpForm->HtPanel1->geometry(), QRect(0, 44, 628, 436));
    EXPECT_EQ(HelpForm->Label1->text(), QStringLiteral("Help"));
    EXPECT_FLOAT_EQ(HelpForm->Label1->FontSize(), 20);
    EXPECT_EQ(HelpForm->Label2->text(), QStringLiteral("Back"));
    EXPECT_FALSE(HelpForm->HtPanel1->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The Back controls of both help windows.
TEST_F(HelpWindow, BackAreaHoversAndBackControlsClose) {
    Start();
    // A second plain-label window, made on the stack. DoCreate builds its controls before the rows
    // read them.
    THelpLinux plain;
    plain.DoCreate();
    struct Row {
        const char* name;
        TForm* window;
        TRectangle* area;
        QPushButton* button;
    };
    const Row rows[] = {
        {"HTML help", HelpForm, HelpForm->Rectangle1, HelpForm->Button1},
        {"plain-label help", &plain, plain.Rectangle1, plain.Button1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The resting fill; after the pointer leaves it must return to exactly this value.
        EXPECT_EQ(r.area->FillColor().rgba(), 0xFF172230u);
        PointerEnter(r.area);
        EXPECT_EQ(r.area->FillColor().rgba(), 0xFF2B5697u);
        PointerLeave(r.area);
        EXPECT_EQ(r.area->FillColor().rgba(), 0xFF172230u);
        // The window is shown again before each control is clicked, since the previous click hid
        // it.
        for (QWidget* control : {static_cast<QWidget*>(r.area), static_cast<QWidget*>(r.button)}) {
            r.window->show();
            Pump(10);
            ASSERT_TRUE(r.window->isVisible());
            PointerClick(control);
            EXPECT_FALSE(r.window->isVisible()) << control->objectName().toStdString();
        }
    }
}

// Checks colours by counting matching pixels rather than comparing whole images, and saves both
// shots for inspection.
TEST_F(HelpWindow, Screenshot) {
    Start();
    HelpForm->show();
    Pump(50);
    QImage shot = HelpForm->grab().toImage();
    shot.save(ShotPath(QStringLiteral("orbiview-help-window.png")));
    ASSERT_EQ(shot.size(), QSize(628, 480));
    // Black page under the toolbar, a red heading near its top.
    EXPECT_EQ(shot.pixel(3, 60) & 0xFFFFFF, 0u);
    int red = 0;
    // Scans rows 44 to 139 across the full width. A pixel counts as red when red exceeds 200 while
    // green and blue stay under 60.
    for (int y = 44; y < 140; ++y)
        for (int x = 0; x < 628; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
        }
    EXPECT_GT(red, 100);
    // The version line in yellow at the end of the page.
    QScrollBar* bar = HelpForm->HtPanel1->verticalScrollBar();
    // Scrolls the panel to its end so the version line at the bottom of the page is in view.
    bar->setValue(bar->maximum());
    Pump(30);
    shot = HelpForm->grab().toImage();
    shot.save(ShotPath(QStringLiteral("orbiview-help-window-end.png")));
    int yellow = 0;
    for (int y = 44; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Yellow here means strong red and green with little blue.
            if (c.red() > 200 && c.green() > 200 && c.blue() < 60)
                ++yellow;
        }
    EXPECT_GT(yellow, 50);
}

// ---- The plain-label help window and ArrangeText ----------------------------

TEST(ArrangeText, AddsRoomByExtraLines) {
    QWidget window;
    TLabel label(&window);
    label.SetFontSize(14);
    label.setText(QStringLiteral("some text"));
    float measuredWidth = 0;
    QFont measuredFont;
    // Records the font and width it is given and always reports 40, so each expected height
    // follows from the label's size-14 font alone.
    const TMeasureText forty = [&](const QFont& font, float width, const QString&) {
        measuredFont = font;
        measuredWidth = width;
        return 40.0f;
    };
    struct Row {
        const char* name;
        int extra;
        float height;
    };
    // With the measure fixed at 40 and font size 14, the extra-line counts give these heights: 0
    // gives 40 + 14 = 54, 1 gives 40 + 7 = 47, 2 gives 40 + 14 = 54, and a negative count adds
    // nothing, leaving 40.
    const Row rows[] = {
        {"none: one font size", 0, 54},
        {"one: half a size", 1, 47},
        {"two: a full size", 2, 54},
        {"negative: nothing", -1, 40},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FLOAT_EQ(ArrangeText(&label, r.extra, 123.5f, forty), r.height);
        // The label's height is the returned float truncated to int.
        EXPECT_EQ(label.height(), int(r.height));
        EXPECT_FLOAT_EQ(measuredWidth, 123.5f);
        // The measure receives a font with the label's size and the parent window's family.
        EXPECT_FLOAT_EQ(FontSizeOf(measuredFont), 14);
        EXPECT_EQ(measuredFont.family(), window.font().family());
    }
}

// A label with no parent window keeps its current 33-pixel height, and the measure is never
// called.
TEST(ArrangeText, LabelWithoutWindowKeepsItsHeight) {
    TLabel label;
    label.resize(100, 33);
    label.setText(QStringLiteral("a text that would need several lines at this width"));
    bool measured = false;
    const TMeasureText measure = [&](const QFont&, float, const QString&) {
        measured = true;
        return 400.0f;
    };
    EXPECT_FLOAT_EQ(ArrangeText(&label, 0, 50, measure), 33);
    EXPECT_EQ(label.height(), 33);
    EXPECT_FALSE(measured);
}

TEST(ArrangeText, MeasurementWrapsAtTheWidth) {
    QFont font;
    // 14 * 72 / 96 = 10.5 points, the same pixel-to-point conversion the narrower-window test
    // uses.
    font.setPointSizeF(14 * 72.0 / 96.0);
    const QString text = QStringLiteral("one two three four five six seven eight nine ten");
    // At width 5000 the ten words fit on one line, as tall as "one". At 100 they wrap to over
    // three lines, and an explicit newline gives two lines, within a pixel.
    const float oneLine = MeasureText(font, 5000, QStringLiteral("one"));
    EXPECT_FLOAT_EQ(MeasureText(font, 5000, text), oneLine);
    EXPECT_GT(MeasureText(font, 100, text), 3 * oneLine);
    EXPECT_NEAR(MeasureText(font, 5000, QStringLiteral("one\ntwo")), 2 * oneLine, 1.0);
}

// Owns a standalone plain-label window that is built in SetUp and destroyed before the base
// TearDown runs.
class HelpLinuxWindow : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        Form = std::make_unique<THelpLinux>();
        Form->DoCreate();
    }
    void TearDown() override {
        Form.reset();
        AppFixture::TearDown();
    }
    // The eight heading labels in page order: the intro title first, then the seven section
    // titles.
    std::vector<TLabel*> Headings() const {
        return {Form->Label3,  Form->Label5,  Form->Label7,  Form->Label9,
                Form->Label11, Form->Label13, Form->Label15, Form->Label17};
    }
    std::unique_ptr<THelpLinux> Form;
};

TEST_F(HelpLinuxWindow, CreationWritesTheVersionAndKeepsDesignHeights) {
    EXPECT_EQ(Form->objectName(), QStringLiteral("HelpLinux"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Orbiview Help"));
    EXPECT_EQ(Form->Label20->text(), QStringLiteral("Version: 1.0.2.0  (9001B90F) 11/2/2019"));
    // Design heights of the text labels, listed in the order TextLabels() returns them. Creating
    // the window alone must not change them.
    const int design[] = {87, 46, 72, 55, 123, 66, 32, 54, 46, 24};
    const auto labels = Form->TextLabels();
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]->objectName().toStdString());
        EXPECT_EQ(labels[i]->height(), design[i]);
        EXPECT_TRUE(labels[i]->wordWrap());
        EXPECT_EQ(labels[i]->x(), 8);
    }
    const char* titles[] = {"Orbiview Help",  "Temperature", "Rain / Snow", "Wind / Pressure",
                            "Climate Change", "Day / Night", "Settings",    "Data"};
    const auto headings = Headings();
    for (size_t i = 0; i < headings.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(headings[i]->text(), QLatin1String(titles[i]));
        EXPECT_EQ(headings[i]->height(), 38);
        EXPECT_FLOAT_EQ(headings[i]->FontSize(), 24);
        EXPECT_TRUE(headings[i]->font().bold());
    }
    // The same text as the HTML page.
    EXPECT_TRUE(Form->Label18->text().contains(QStringLiteral("NASA Visible Earth")));
    // A paragraph break inside a label is written as a blank line, two newlines.
    EXPECT_TRUE(Form->Label12->text().contains(QStringLiteral("\n\n")));
    EXPECT_EQ(Form->Label4->text().count(QLatin1Char('\n')), 2);
    EXPECT_EQ(Form->Label19->text().count(QLatin1Char('\n')), 1);
}

TEST_F(HelpLinuxWindow, TextsAreMeasuredAtTheClientWidthLessEight) {
    std::vector<float> widths;
    std::vector<QString> texts;
    // Records each call and still returns the real measurement, so the layout stays the same as
    // without the hook.
    Form->Measure = [&](const QFont& font, float width, const QString& text) {
        widths.push_back(width);
        texts.push_back(text);
        return MeasureText(font, width, text);
    };
    Form->resize(640, 480);
    Form->show();
    Pump(20);
    // Discards calls made while showing, leaving only those from the explicit arrainge_text call,
    // one per text label. With a 640-wide window each width is 640 - 8 = 632.
    widths.clear();
    texts.clear();
    Form->arrainge_text();
    const auto labels = Form->TextLabels();
    ASSERT_EQ(widths.size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]->objectName().toStdString());
        EXPECT_FLOAT_EQ(widths[i], 632);
        EXPECT_EQ(texts[i], labels[i]->text());
        // The labels themselves are narrower than the width they are measured at.
        EXPECT_LT(labels[i]->width(), 632);
    }
}

// Resizing to 320 arranges the labels again at 320 - 8 = 312. Each text label's height must equal
// ceil(measure + font size).
TEST_F(HelpLinuxWindow, NarrowerWindowGivesTallerTextLabels) {
    Form->resize(640, 480);
    Form->show();
    Pump(20);
    const auto labels = Form->TextLabels();
    std::vector<int> wide;
    for (TLabel* l : labels)
        wide.push_back(l->height());
    Form->resize(320, 480);
    Pump(20);
    int taller = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]->objectName().toStdString());
        // No text label may shrink, and at least six must grow.
        EXPECT_GE(labels[i]->height(), wide[i]);
        if (labels[i]->height() > wide[i])
            ++taller;
        // Each height is its text's measure plus one font size.
        QFont font = Form->font();
        // Converts the label's pixel font size to points, as the measurement test does, so this
        // matches the height the window computed.
        font.setPointSizeF(labels[i]->FontSize() * 72.0 / 96.0);
        EXPECT_EQ(labels[i]->height(), int(std::ceil(MeasureText(font, 312, labels[i]->text()) +
                                                     labels[i]->FontSize())));
    }
    EXPECT_GE(taller, 6);
    // Headings keep their fixed 38-pixel height at any width.
    for (TLabel* h : Headings())
        EXPECT_EQ(h->height(), 38);
    // The strips stack without gaps, so the box scrolls over all of them.
    EXPECT_EQ(Form->Line3->geometry().bottom() + 1, Form->Content->minimumHeight());
    EXPECT_EQ(Form->Label5->y(), Form->Line1->geometry().bottom() + 1);
}

TEST_F(HelpLinuxWindow, Screenshot) {
    Form->resize(640, 480);
    Form->show();
    Pump(50);
    const QImage shot = Form->grab().toImage();
    shot.save(ShotPath(QStringLiteral("orbiview-help-linux-window.png")));
    ASSERT_EQ(shot.size(), QSize(640, 480));
    // The first heading in red, centred.
    const QRect heading =
        Form->Label3->geometry().translated(Form->Content->mapTo(Form.get(), QPoint(0, 0)));
    int red = 0;
    for (int y = heading.top(); y <= heading.bottom(); ++y)
        for (int x = heading.left(); x <= heading.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
        }
    // The red pixels are counted only inside that rectangle, so red elsewhere on the page cannot
    // satisfy the check.
    EXPECT_GT(red, 100);
}

} // namespace
