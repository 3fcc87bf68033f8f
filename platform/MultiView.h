#pragma once
// The layer menu container: a side panel docked at the left of its target,
// or a drawer hidden off the left edge that slides in over the target.
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

enum class TMultiViewMode { Panel, Drawer };

class TMultiView : public QWidget {
    Q_OBJECT
public:
    // The menu and target share a parent; the menu lays both out in it.
    TMultiView(QWidget* parent, QWidget* target, int width, const QString& name);

    TMultiViewMode Mode() const { return FMode; }
    void SetMode(TMultiViewMode mode);
    // Opens the drawer; in panel mode the menu is always on view.
    void ShowMaster();
    void HideMaster();
    bool IsShowed() const;

    int TouchAreaSize = 40;

    void Relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PlaceDrawer(bool animate);
    // Pointer and touch input on the target; true for a touch the drawer takes.
    bool TargetInput(QEvent* e);

    QWidget* FTarget;
    QWidget* FWindow;
    QWidget* FShade;
    QPropertyAnimation* FSlide;
    int FMenuWidth;
    TMultiViewMode FMode = TMultiViewMode::Panel;
    bool FDrawerOpen = false;
    bool FEdgePressed = false;
    bool FEdgeTouch = false;
    int FEdgeStartX = 0;
};
