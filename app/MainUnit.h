#pragma once
// The main window: toolbar with status line, the 3D globe, the legend panels
// under it and the layer menu. Behaviour lives in the handlers below.
#include "platform/AniIndicator.h"
#include "platform/AppEvents.h"
#include "platform/Forms.h"
#include "platform/Layouts.h"
#include "platform/MultiView.h"
#include "platform/Viewport3D.h"

#include <QScrollArea>
#include <memory>

class TMainForm : public TForm {
    Q_OBJECT
public:
    TMainForm();
    ~TMainForm() override;

    // Toolbar.
    TRectangle* ToolBar1;
    TButton* DrawerButton;
    TLayout* Layout8;
    TRectangle *Line1, *Line2, *Line3;
    TAniIndicator* AniIndicator1;
    TLabel* StatusLabel;

    // Globe and menu share the area under the toolbar.
    TLayout* Body;
    TViewport3D* Viewport3D1;
    TMultiView* MultiView1;
    QScrollArea* VertScrollBox1;
    TLayout* Rectangle2;
    TButton *TempsButton, *RainButton, *WindButton, *PressureButton, *AnomolyButton;
    TButton *DayNightButton, *HelpButton, *SettingsButton;

    // Scene.
    TSphere *NightSphere, *EarthSphere, *ClimateSphere;
    TDummy *CameraY, *CameraX;
    TCamera* Camera1;
    TLight* Light1;
    TLightMaterialSource EarthMaterialSource;
    TLightMaterialSource NightLightSource;
    TTextureMaterialSource ClimateMaterial;

    // Legend panels.
    TRectangle* RectangleTemps;
    TLayout* Layout1;
    TImage* Image1;
    TLayout* LegLayout;
    TRectangle* RectangleRain;
    TLayout *LeftLayout, *RightLayout;
    TImage *Image2, *Image3;
    TLabel *Label1, *Label3;
    TLayout *Layout2, *Layout3;
    TRectangle* RectangleWind;
    TLayout* Layout4;
    TImage* Image4;
    TLayout* Layout5;
    TRectangle* RectanglePressure;
    TLayout* Layout9;
    TImage* Image6;
    TLayout* Layout10;
    TRectangle* RectangleChange;
    TLayout* Layout6;
    TImage* Image5;
    TLayout* Layout7;

    // Lifecycle and application events.
    void FormCreate(QObject* Sender);
    void FormActivate(QObject* Sender);
    bool HandleAppEvent(TApplicationEvent AAppEvent, QObject* AContext);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void FormDestroy(QObject* Sender);
    void FormResize(QObject* Sender);
    void NetHTTPClient1RequestError(QObject* Sender, const QString& AError);

    // Layer menu and window commands.
    void TempsButtonClick(TButton* Sender);
    void DayNightButtonClick(QObject* Sender);
    void DrawerButtonClick(QObject* Sender);
    void HelpButtonClick(QObject* Sender);
    void SettingsButtonClick(QObject* Sender);

    // Globe navigation.
    void Viewport3D1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, float X,
                              float Y);
    void Viewport3D1MouseMove(QObject* Sender, TShiftState Shift, float X, float Y);
    void Viewport3D1MouseWheel(QObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled);
    void Viewport3D1Gesture(QObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled);

    // The image-layer button of each image layer, for restoring a remembered layer.
    TButton* ImageLayerButton(int Kind) const;

private:
    void RestoreLayer(int Kind);
    // What the first activation does: the globe turned to the sun and the remembered layer
    // restored. Also run once the window is on screen without having been activated.
    void FirstShow();
    TRectangle* MakeLegendPanel(const QString& name);
    void MakeSingleLegend(TRectangle* panel, TLayout*& inner, TImage*& image, TLayout*& strip,
                          const QString& innerName, const QString& imageName,
                          const QString& stripName, const QString& resource);

    TPointF down;
    int FLastDistance = 0;

public:
    // Read access to the navigation state, for tests.
    TPointF Down() const { return down; }
    int LastDistance() const { return FLastDistance; }
};

void HelpModalResultProc(TModalResult ModalResult);
void SettingsModalResultProc(TModalResult ModalResult);

extern TMainForm* MainForm;
extern std::shared_ptr<IFMXApplicationEventService> AppEventService;
