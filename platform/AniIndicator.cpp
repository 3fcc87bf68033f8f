/*
 * Draws twelve spokes around the centre, fading with distance behind a head that a timer moves one
 * spoke every 80 ms before repainting. Show, hide and enabled-change events each call UpdateTimer,
 * so the timer runs only while the widget is enabled and visible.
 */
#include "platform/AniIndicator.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr int Spokes = 12;
}

TAniIndicator::TAniIndicator(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    // Clicks pass through to the widgets underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FTimer.setInterval(80);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        FStep = (FStep + 1) % Spokes;
        update();
    });
}

void TAniIndicator::UpdateTimer() {
    if (isEnabled() && isVisible())
        FTimer.start();
    else
        FTimer.stop();
}

void TAniIndicator::showEvent(QShowEvent*) { UpdateTimer(); }
void TAniIndicator::hideEvent(QHideEvent*) { UpdateTimer(); }

void TAniIndicator::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange)
        UpdateTimer();
    QWidget::changeEvent(e);
}

void TAniIndicator::paintEvent(QPaintEvent*) {
    if (!isEnabled())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = std::min(width(), height()) * 0.4;
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < Spokes; ++i) {
        // Spokes behind the head grow fainter: with FStep 3, spoke 3 has age 0 and full alpha,
        // spoke 2 age 1 and 11/12 alpha.
        const int age = (FStep - i + Spokes) % Spokes;
        QColor c = Qt::white;
        c.setAlphaF(1.0 - age / double(Spokes));
        p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
        const double a = 2 * 3.14159265358979 * i / Spokes;
        p.drawLine(QPointF(std::cos(a) * r * 0.45, std::sin(a) * r * 0.45),
                   QPointF(std::cos(a) * r, std::sin(a) * r));
    }
}
