/*
 * Measures the height of word-wrapped text with Qt's font metrics and resizes a label to it, using
 * the window's font at the label's size plus room for extra lines; the measuring function can be
 * swapped.
 */
#include "windows/ArrangeTextUnit.h"

#include <QFontMetricsF>
#include <cmath>

float MeasureText(const QFont& font, float width, const QString& text) {
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, width, 1000),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return float(box.height());
}

float ArrangeText(TLabel* label, int extra, float width, const TMeasureText& measure) {
    QWidget* window = label->window();
    if (window == label)
        return float(label->height());
    // The window's font with the label's own size: family and style stay the window's.
    QFont font = window->font();
    const float size = label->FontSize();
    // The size is scaled by 72/96, so a font size of 14 becomes 10.5 points.
    font.setPointSizeF(double(size) * 72.0 / 96.0);
    const float h = measure(font, width, label->text());
    float H;
    if (extra == 0)
        H = h + size;
    else if (extra > 0)
        H = h + float(extra) * (size / 2);
    else
        H = h;
    // The label gets the height rounded up, 46.2 to 47, while the unrounded value is returned.
    label->resize(label->width(), int(std::ceil(H)));
    return H;
}
