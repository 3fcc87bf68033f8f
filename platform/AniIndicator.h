#pragma once
// A turning activity indicator; it animates only while enabled and visible.
#include <QTimer>
#include <QWidget>

class TAniIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TAniIndicator(QWidget* parent = nullptr, const QString& name = QString());
    bool IsAnimating() const { return FTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void UpdateTimer();
    QTimer FTimer;
    int FStep = 0;
};
