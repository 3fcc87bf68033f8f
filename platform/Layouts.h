#pragma once
// Docking as the original framework laid forms out: each child has an Align
// (top, bottom, left, right, client, centre or none) and margins, and a
// container places its children in creation order whenever it is resized.
#include <QColor>
#include <QLabel>
#include <QMargins>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

class QPainter;

enum class TAlign { None, Top, Bottom, Left, Right, Client, Center };

void SetAlign(QWidget* w, TAlign align, const QMargins& margins = QMargins());
TAlign GetAlign(const QWidget* w);
// Keeps a child with TAlign::None at a fixed distance from its parent's right edge.
void AnchorRight(QWidget* w, int gap);
// Keeps a child with TAlign::None clear of a sibling drawn over it: while the sibling
// is shown, the child's left edge stands gap right of the sibling, and it goes back to
// where it was placed when the sibling hides. The child's right edge stays.
void KeepRightOf(QWidget* w, QWidget* sibling, int gap);
// Places the children of parent by their Align; called from resize events.
void ArrangeChildren(QWidget* parent);

// Font sizes are in the framework's units: logical pixels (96 per inch).
void SetFontSize(QWidget* w, float size);
float FontSizeOf(const QFont& f);

// A plain container that arranges its children.
class TLayout : public QWidget {
    Q_OBJECT
public:
    explicit TLayout(QWidget* parent = nullptr, const QString& name = QString());

protected:
    void resizeEvent(QResizeEvent* e) override;
    void childEvent(QChildEvent* e) override;
};

// A filled rectangle; it arranges its children like a layout.
class TRectangle : public TLayout {
    Q_OBJECT
public:
    explicit TRectangle(QWidget* parent = nullptr, const QString& name = QString());
    QColor FillColor() const { return FFill; }
    void SetFillColor(const QColor& c);
    // The original framework does not clip children: a label may reach past
    // its layout. Qt does, so with this on the rectangle draws those parts of
    // the labels inside it that lie outside their layouts.
    void SetPaintsLabelOverflow(bool on);

    std::function<void()> OnClick, OnMouseEnter, OnMouseLeave;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void PaintLabelOverflow(QPainter& p);
    QColor FFill = Qt::transparent;
    bool FPaintsLabelOverflow = false;
};

// An image stretched to fill its box.
class TImage : public TLayout {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr, const QString& name = QString());
    void SetBitmap(const QPixmap& p);
    const QPixmap& Bitmap() const { return FPixmap; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap FPixmap;
};

// A label whose size follows its text and font at once when AutoSize is on.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr, const QString& name = QString());
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool on);
    void SetText(const QString& text);
    // Hides QLabel::setText, so that a new text is broken into lines at once.
    void setText(const QString& text);

    // With a limit, a plain text wider than the label is drawn on up to that many lines,
    // broken at word boundaries (a word wider than a line anywhere). Each line break of the
    // text starts a line of its own: a paragraph wraps only onto lines that no later one
    // needs, and ends in "…" where it does not fit in them. The tooltip then holds the whole
    // text, and text() stays the whole text. A text that fits is drawn as QLabel draws it.
    // 0: no limit, QLabel's drawing.
    void SetLineLimit(int lines);
    // The text as drawn: its lines joined by line breaks, or text() when it fits.
    QString ShownText() const;
    float FontSize() const;
    void SetFontSize(float size);
    void SetFontColor(const QColor& c);
    // Applies the auto size now; width and height follow the text.
    void FitToText();

    // Position and size in the framework's single-precision units. The widget
    // itself sits on whole pixels (left edge floored, size rounded up); these
    // keep the exact values as long as nothing else has moved or resized it.
    float X() const;
    float Y() const;
    void SetX(float x);
    void SetY(float y);
    float Width() const;
    float Height() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QRect TextRect() const;
    void BreakIntoLines();
    bool FAutoSize = false;
    float FX = 0, FY = 0, FWidth = 0, FHeight = 0;
    int FLineLimit = 0;
    // The text the lines were made for, and the lines; none when it is drawn as it stands.
    QString FBrokenText;
    QStringList FLines;
};

// A push button that carries an integer Tag, as the layer buttons do. Enter
// presses it as Space does; a Cancel button is pressed by Escape in its window.
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr, const QString& name = QString());
    int Tag = 0;
    bool Cancel = false;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};
