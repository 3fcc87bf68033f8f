/*
 * Places child widgets by a per-widget docking alignment stored in dynamic properties, and
 * supplies widget classes built on that scheme. ArrangeChildren walks a parent's children and
 * docks each aligned one against the free rectangle that earlier ones left. TLayout reruns it on
 * resize and on child removal, and SetAlign reruns it on the widget's parent. TKeepRightOf keeps a
 * widget's left edge clear of a sibling as the sibling moves, shows or hides. TLabel breaks and
 * elides its text to a line limit, draws those lines itself, and keeps fractional position and
 * size next to the integer geometry; TRectangle can paint the parts of descendant labels that
 * their ancestors cut off. SetFontSize and FontSizeOf give font sizes in pixels at 96 per inch.
 */
#include "platform/Layouts.h"

#include <QChildEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace {
// Because alignment, margins and the right-anchor gap are dynamic properties, any QWidget can be
// arranged without subclassing.
const char* AlignProp = "orbiviewAlign";
const char* MarginsProp = "orbiviewMargins";
const char* AnchorProp = "orbiviewAnchorRight";
} // namespace

void SetAlign(QWidget* w, TAlign align, const QMargins& margins) {
    w->setProperty(AlignProp, int(align));
    // The four margins are packed into the QRect's x, y, width and height; MarginsOf unpacks them
    // the same way.
    w->setProperty(MarginsProp, QVariant::fromValue(QRect(margins.left(), margins.top(),
                                                          margins.right(), margins.bottom())));
    if (w->parentWidget())
        ArrangeChildren(w->parentWidget());
}

TAlign GetAlign(const QWidget* w) {
    const QVariant v = w->property(AlignProp);
    return v.isValid() ? TAlign(v.toInt()) : TAlign::None;
}

// Takes effect on the next ArrangeChildren: for a parent 500 wide, x 100 and gap 10, the width
// becomes 390.
void AnchorRight(QWidget* w, int gap) {
    w->setProperty(AnchorProp, gap);
}

namespace {
// Watches the sibling's explicit show and hide (ShowToParent, HideToParent), which come
// whether or not the window is on screen, and its moves and resizes.
class TKeepRightOf : public QObject {
public:
    // FLeft, the starting x, is the edge to return to when the sibling is hidden or gone; parented
    // to w, the filter is deleted with the widget.
    TKeepRightOf(QWidget* w, QWidget* sibling, int gap)
        : QObject(w), FWidget(w), FSibling(sibling), FLeft(w->x()), FGap(gap) {
        sibling->installEventFilter(this);
        Apply();
    }

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Move:
        case QEvent::Resize:
            Apply();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Apply() {
        int left = FLeft;
        // The QPointer reads as null once the sibling is destroyed; isHidden, unlike isVisible,
        // follows an explicit hide even before the window is shown.
        if (FSibling && !FSibling->isHidden())
            left = std::max(left, FSibling->geometry().right() + 1 + FGap);
        const int right = FWidget->x() + FWidget->width();
        // The right edge stays where it was and the width absorbs the shift, never below 0.
        FWidget->setGeometry(left, FWidget->y(), std::max(0, right - left), FWidget->height());
    }

    QWidget* FWidget;
    QPointer<QWidget> FSibling;
    int FLeft, FGap;
};
} // namespace

void KeepRightOf(QWidget* w, QWidget* sibling, int gap) {
    new TKeepRightOf(w, sibling, gap);
}

// Margins are stored as a QRect holding (left, top, right, bottom).
static QMargins MarginsOf(const QWidget* w) {
    const QRect r = w->property(MarginsProp).toRect();
    return QMargins(r.x(), r.y(), r.width(), r.height());
}

// Children are taken in the order of parent->children(); each docked band is cut from free, so
// earlier widgets win the edges. Client and Center use what is left without shrinking it.
void ArrangeChildren(QWidget* parent) {
    QRect free = parent->rect();
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // A child that is a window of its own is not laid out inside this parent.
        if (!w || w->isWindow())
            continue;
        if (!w->property(AlignProp).isValid() && !w->property(AnchorProp).isValid())
            continue;
        const TAlign align = GetAlign(w);
        if (align == TAlign::None) {
            const QVariant gap = w->property(AnchorProp);
            if (gap.isValid())
                w->resize(std::max(0, parent->width() - w->x() - gap.toInt()), w->height());
            continue;
        }
        // Hidden docked widgets take no space; a hidden Center widget is still moved, so it is
        // centred when shown.
        if (w->isHidden() && align != TAlign::Center)
            continue;
        const QMargins m = MarginsOf(w);
        switch (align) {
        case TAlign::Top:
            // In free (0, 0, 200x100) with margins of 2 and a height of 20, the widget gets (2, 2,
            // 196, 20) and free's top becomes 24.
            w->setGeometry(free.left() + m.left(), free.top() + m.top(),
                           std::max(0, free.width() - m.left() - m.right()), w->height());
            free.setTop(free.top() + m.top() + w->height() + m.bottom());
            break;
        case TAlign::Bottom:
            // bottom() is top + height - 1, hence the + 1: with free's bottom 99, a bottom margin
            // of 2 and height 20, y is 78 and free's bottom becomes 75.
            w->setGeometry(free.left() + m.left(), free.bottom() + 1 - m.bottom() - w->height(),
                           std::max(0, free.width() - m.left() - m.right()), w->height());
            free.setBottom(free.bottom() - m.bottom() - w->height() - m.top());
            break;
        case TAlign::Left:
            w->setGeometry(free.left() + m.left(), free.top() + m.top(), w->width(),
                           std::max(0, free.height() - m.top() - m.bottom()));
            free.setLeft(free.left() + m.left() + w->width() + m.right());
            break;
        case TAlign::Right:
            w->setGeometry(free.right() + 1 - m.right() - w->width(), free.top() + m.top(),
                           w->width(), std::max(0, free.height() - m.top() - m.bottom()));
            free.setRight(free.right() - m.right() - w->width() - m.left());
            break;
        case TAlign::Client:
            // Client fills the remaining space inset by its margins; free is left as it is, so
            // widgets after it overlap it.
            w->setGeometry(free.adjusted(m.left(), m.top(), -m.right(), -m.bottom()));
            break;
        case TAlign::Center:
            w->move(free.left() + (free.width() - w->width()) / 2,
                    free.top() + (free.height() - w->height()) / 2);
            break;
        case TAlign::None:
            break;
        }
    }
}

void SetFontSize(QWidget* w, float size) {
    QFont f = w->font();
    // Pixels at 96 per inch become points: 16 gives 12 pt; zero or negative sizes become 1.
    f.setPointSizeF(double(size > 0 ? size : 1) * 72.0 / 96.0);
    w->setFont(f);
}

float FontSizeOf(const QFont& f) {
    // A font given in pixels reports no point size.
    if (f.pointSizeF() <= 0 && f.pixelSize() > 0)
        return float(f.pixelSize());
    return float(f.pointSizeF() * 96.0 / 72.0);
}

TLayout::TLayout(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
}

void TLayout::resizeEvent(QResizeEvent*) {
    ArrangeChildren(this);
}

void TLayout::childEvent(QChildEvent* e) {
    QWidget::childEvent(e);
    // A removed docked child gives its space back; added children are placed when SetAlign is
    // called on them.
    if (e->type() == QEvent::ChildRemoved)
        ArrangeChildren(this);
}

TRectangle::TRectangle(QWidget* parent, const QString& name) : TLayout(parent, name) {}

void TRectangle::SetFillColor(const QColor& c) {
    FFill = c;
    update();
}

void TRectangle::SetPaintsLabelOverflow(bool on) {
    FPaintsLabelOverflow = on;
    update();
}

void TRectangle::paintEvent(QPaintEvent*) {
    // With a transparent fill and no overflow to paint there is nothing to draw, so no painter is
    // made.
    if (FFill.alpha() == 0 && !FPaintsLabelOverflow)
        return;
    QPainter p(this);
    if (FFill.alpha() != 0)
        p.fillRect(rect(), FFill);
    if (FPaintsLabelOverflow)
        PaintLabelOverflow(p);
}

// Draws, on this rectangle, the parts of each descendant label that lie outside an ancestor
// between the two, so a label's text can spill out of a small container.
void TRectangle::PaintLabelOverflow(QPainter& p) {
    for (TLabel* l : findChildren<TLabel*>()) {
        if (!l->isVisibleTo(this) || l->text().isEmpty())
            continue;
        // The part the label draws itself: its box clipped by each ancestor.
        const QRect box(l->mapTo(this, QPoint(0, 0)), l->size());
        QRect shown = box;
        for (QWidget* a = l->parentWidget(); a && a != this; a = a->parentWidget())
            shown &= QRect(a->mapTo(this, QPoint(0, 0)), a->size());
        if (shown == box)
            continue;
        p.save();
        // The clip leaves only the cut-off part, so the text the label drew itself is not drawn
        // twice.
        p.setClipRegion(QRegion(box).subtracted(QRegion(shown)));
        p.setFont(l->font());
        p.setPen(l->palette().color(QPalette::WindowText));
        // As QLabel draws its text, so the two parts meet without a seam.
        p.drawText(l->contentsRect().translated(box.topLeft()), int(l->alignment()), l->text());
        p.restore();
    }
}

void TRectangle::mouseReleaseEvent(QMouseEvent* e) {
    // Only a left-button release inside the rectangle counts as a click, so dragging out before
    // releasing cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
        OnClick();
}

void TRectangle::enterEvent(QEnterEvent*) {
    if (OnMouseEnter)
        OnMouseEnter();
}

void TRectangle::leaveEvent(QEvent*) {
    if (OnMouseLeave)
        OnMouseLeave();
}

TImage::TImage(QWidget* parent, const QString& name) : TLayout(parent, name) {}

void TImage::SetBitmap(const QPixmap& p) {
    FPixmap = p;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (FPixmap.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), FPixmap);
}

TLabel::TLabel(QWidget* parent, const QString& name) : QLabel(parent) {
    setObjectName(name);
}

void TLabel::SetAutoSize(bool on) {
    FAutoSize = on;
    FitToText();
}

void TLabel::SetText(const QString& text) {
    setText(text);
    FitToText();
}

// QLabel::setText is not virtual; a call through a QLabel pointer skips this, and paintEvent
// catches that case by comparing FBrokenText.
void TLabel::setText(const QString& text) {
    QLabel::setText(text);
    BreakIntoLines();
}

void TLabel::SetLineLimit(int lines) {
    // Negative limits become 0, which turns line breaking off.
    FLineLimit = std::max(0, lines);
    BreakIntoLines();
    update();
}

QString TLabel::ShownText() const {
    return FLines.isEmpty() ? text() : FLines.join(QLatin1Char('\n'));
}

QRect TLabel::TextRect() const {
    const int m = margin();
    // The margin is removed on each side of the contents rectangle, matching the area QLabel lays
    // its text out in.
    return contentsRect().adjusted(m, m, -m, -m);
}

namespace {
// The lines text is drawn in within width, at most limit of them; none when it fits as it
// stands. LF breaks the line and a CR is a blank, as QPainter draws a plain text (CR LF comes
// as LF). A line break always starts a line of its own, so a paragraph wraps onto further
// lines only while each later one keeps a line; what does not fit in a paragraph's share
// ends in "…". The last line takes what is left, the paragraphs joined by single blanks.
QStringList LinesWithin(const QString& text, const QFont& font, const QPaintDevice* device,
                        qreal width, int limit) {
    QStringList paragraphs =
        QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).split(QLatin1Char('\n'));
    for (QString& p : paragraphs)
        while (!p.isEmpty() && p.back().isSpace())
            p.chop(1);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (int p = 0; p < paragraphs.size() && lines.size() < limit; ++p) {
        const QString& paragraph = paragraphs[p];
        const int later = int(paragraphs.size()) - 1 - p;
        // The lines this paragraph may use while leaving one for each later paragraph: with limit
        // 3 and two paragraphs, the first gets 2 and the second 1.
        const int share = std::max(1, limit - int(lines.size()) - later);
        // When its share reaches the limit, this paragraph's last line must also carry all later
        // paragraphs.
        const bool lastLine = int(lines.size()) + share >= limit;
        // Where its lines start, as far as one past its share.
        QList<int> starts;
        if (paragraph.isEmpty()) {
            starts << 0;
        } else {
            QTextLayout layout(paragraph, font, device);
            layout.setTextOption(option);
            layout.beginLayout();
            // Each line takes at least one character, so this ends within the paragraph.
            for (QTextLine line = layout.createLine(); line.isValid() && starts.size() <= share;
                 line = layout.createLine()) {
                line.setLineWidth(width);
                starts << line.textStart();
            }
            layout.endLayout();
        }
        // whole counts the lines taken as laid out; when the paragraph overflows, the last line of
        // its share is left for the elided remainder.
        const bool overflows = starts.size() > share || (lastLine && later > 0);
        const int whole = overflows ? share - 1 : int(starts.size());
        for (int l = 0; l < whole; ++l)
            lines << paragraph.mid(starts[l],
                                   l + 1 < starts.size() ? starts[l + 1] - starts[l] : -1);
        if (overflows) {
            QStringList rest{paragraph.mid(starts[whole])};
            if (lastLine)
                rest += paragraphs.mid(p + 1);
            lines << QFontMetricsF(font, device)
                         .elidedText(rest.join(QLatin1Char(' ')), Qt::ElideRight, width);
        }
    }
    for (QString& l : lines)
        while (!l.isEmpty() && l.back().isSpace())
            l.chop(1);
    // Lines equal to the paragraphs mean nothing was wrapped or cut, and an empty list leaves
    // drawing to QLabel.
    return lines == paragraphs ? QStringList() : lines;
}
} // namespace

void TLabel::BreakIntoLines() {
    // Records the text that was broken, so paintEvent can tell when the text changed through
    // QLabel::setText.
    FBrokenText = text();
    // CR LF is one line break, as QPainter draws it.
    const QString plain = QString(FBrokenText).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QRect r = TextRect();
    // Without a limit or a usable width there are no lines, and QLabel draws the text itself.
    FLines = FLineLimit > 0 && r.width() > 0
                 ? LinesWithin(plain, font(), this, r.width(), FLineLimit)
                 : QStringList();
    // The tooltip is managed only under a limit, and holds the full text only while it is cut; a
    // tooltip on an unlimited label is left alone.
    if (FLineLimit > 0)
        setToolTip(FLines.isEmpty() ? QString() : plain);
}

void TLabel::paintEvent(QPaintEvent* e) {
    // A text set through QLabel's own setText.
    if (FBrokenText != text())
        BreakIntoLines();
    if (FLines.isEmpty()) {
        QLabel::paintEvent(e);
        return;
    }
    // With QLabel's flags for a plain text, so broken lines look like lines that fit.
    QPainter p(this);
    drawFrame(&p);
    const Qt::LayoutDirection dir = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    style()->drawItemText(&p, TextRect(),
                          int(QStyle::visualAlignment(dir, alignment())) | Qt::TextExpandTabs,
                          palette(), isEnabled(), ShownText(), foregroundRole());
}

void TLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    // A new width or font changes where lines wrap, so the lines are broken again.
    BreakIntoLines();
}

void TLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        BreakIntoLines();
}

float TLabel::FontSize() const {
    return FontSizeOf(font());
}

void TLabel::SetFontSize(float size) {
    ::SetFontSize(this, size);
    FitToText();
}

void TLabel::SetFontColor(const QColor& c) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

// The unrounded text size is kept in FWidth and FHeight and the widget takes the rounded-up size;
// the height covers at least one line, even for empty text.
void TLabel::FitToText() {
    if (!FAutoSize)
        return;
    const QFontMetricsF fm(font());
    const QSizeF size = fm.size(Qt::TextExpandTabs, text());
    FWidth = float(size.width());
    FHeight = float(std::max(size.height(), fm.height()));
    resize(int(std::ceil(FWidth)), int(std::ceil(FHeight)));
}

// FX is returned only while the integer x still equals its floor: FX 10.6 at x 10 reads 10.6, but
// after ArrangeChildren moves the label to 20 it reads 20.
float TLabel::X() const {
    return int(std::floor(FX)) == x() ? FX : float(x());
}

float TLabel::Y() const {
    return int(std::floor(FY)) == y() ? FY : float(y());
}

void TLabel::SetX(float x) {
    FX = x;
    move(int(std::floor(x)), pos().y());
}

void TLabel::SetY(float y) {
    FY = y;
    move(pos().x(), int(std::floor(y)));
}

// The same holds with the ceiling: FWidth 40.3 at width 41 reads 40.3, and any other width reads
// as that width.
float TLabel::Width() const {
    return int(std::ceil(FWidth)) == width() ? FWidth : float(width());
}

float TLabel::Height() const {
    return int(std::ceil(FHeight)) == height() ? FHeight : float(height());
}

TButton::TButton(QWidget* parent, const QString& name) : QPushButton(parent) {
    setObjectName(name);
}

void TButton::keyPressEvent(QKeyEvent* e) {
    // A push button outside a dialog takes only Space.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && plain) {
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void TButton::paintEvent(QPaintEvent* e) {
    QPushButton::paintEvent(e);
    // The style's focus outline is the highlight colour, which hardly shows
    // on the dark buttons; a light frame does. Only once the keyboard has
    // moved the focus, as the style itself does.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5a, 0x9b, 0xe6), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by 1, so the 2-pixel pen stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}
