#include "app/MainUnit.h"

#include "globe/GlobeOps.h"
#include "globe/MyAppData.h"
#include "platform/Exceptions.h"
#include "windows/HelpUnit.h"
#include "windows/SettingsUnit.h"

#include <QFont>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <optional>

TMainForm* MainForm = nullptr;
std::shared_ptr<IFMXApplicationEventService> AppEventService;

namespace {
constexpr int MenuWidth = 139;
constexpr float MenuModeThreshold = 1.25f;

// A settings file that cannot be read or written must not stop start-up or
// closing: the failed step is skipped and the handler goes on with the rest.
// The failure's text, empty when the step succeeded.
template <class F> QString SettingsStep(F&& step) {
    try {
        step();
        return QString();
    } catch (const EPlatformError& e) {
        return e.Message();
    }
}

const QString EarthTexturePath = QStringLiteral(":/textures/earth.png");

// The stored layer, or none when the settings file cannot be read.
std::optional<int> StoredSphere() {
    int kind = 0;
    if (!SettingsStep([&kind] { kind = LoadLastSphere(); }).isEmpty())
        return std::nullopt;
    return kind;
}

// The first activation restores the remembered layer: what it will show starts
// decoding now, while the window is still being shown. That is a fresh cached
// map, or else the Earth, which stands in for a map until one arrives and
// which the day/night layer shows. An unreadable settings file restores the
// default layer, as the activation does.
void PrefetchRestoredLayer(TBitmap& earth) {
    const int kind = StoredSphere().value_or(0);
    if (IsImageKind(kind) && IsImageFresh(kind))
        TBitmap::PrefetchFile(SphereImagePath(kind));
    else
        earth.DecodeAhead();
}

// Both saves are tried; the first failure's text, or an empty one. A unit change that
// could not be written stays pending for the next save. The status line tells a refusal
// from the save that meets it to the one that succeeds.
QString SaveSettings() {
    const QString units = SettingsStep(SaveUnitSettings);
    const int kind = LayerState.SphereToSave();
    const QString layer = SettingsStep([kind] { SaveLastSphere(kind); });
    if (LayerState.Saved(kind, layer.isEmpty(), units.isEmpty() && layer.isEmpty()))
        ShowStatusAgain();
    return units.isEmpty() ? layer : units;
}

TRectangle* MakeLine(QWidget* parent, const QString& name, int y) {
    auto* line = new TRectangle(parent, name);
    line->SetFillColor(Qt::white);
    line->setGeometry(0, y, 30, 2);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    return line;
}
} // namespace

TMainForm::TMainForm() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Orbiview"));
    resize(640, 480);

    // Toolbar with the drawer button, the activity indicator and the status line.
    ToolBar1 = new TRectangle(this, QStringLiteral("ToolBar1"));
    ToolBar1->SetFillColor(QColor(0x26, 0x2b, 0x36));
    ToolBar1->resize(640, 44);
    SetAlign(ToolBar1, TAlign::Top);

    DrawerButton = new TButton(ToolBar1, QStringLiteral("DrawerButton"));
    DrawerButton->setFlat(true);
    DrawerButton->setFocusPolicy(Qt::StrongFocus);
    DrawerButton->resize(85, 44);
    SetAlign(DrawerButton, TAlign::Left, QMargins(10, 0, 0, 0));
    Layout8 = new TLayout(DrawerButton, QStringLiteral("Layout8"));
    Layout8->setGeometry((85 - 30) / 2, (44 - 20) / 2, 30, 20);
    Layout8->setAttribute(Qt::WA_TransparentForMouseEvents);
    Line1 = MakeLine(Layout8, QStringLiteral("Line1"), 1);
    Line2 = MakeLine(Layout8, QStringLiteral("Line2"), 9);
    Line3 = MakeLine(Layout8, QStringLiteral("Line3"), 18);

    AniIndicator1 = new TAniIndicator(ToolBar1, QStringLiteral("AniIndicator1"));
    AniIndicator1->resize(35, 44);
    SetAlign(AniIndicator1, TAlign::Left);

    StatusLabel = new TLabel(ToolBar1, QStringLiteral("StatusLabel"));
    StatusLabel->setGeometry(100, 2, 527, 39);
    AnchorRight(StatusLabel, 13);
    // The indicator is drawn over the label's left end; while it turns, the text
    // starts right of it, close enough that "Cannot Save Settings" still fits whole
    // beside it in a window 320 wide.
    KeepRightOf(StatusLabel, AniIndicator1, 4);
    SetFontSize(StatusLabel, 16);
    StatusLabel->setWordWrap(false);
    // The two lines of title and time; a long failure text wraps onto the second.
    StatusLabel->SetLineLimit(2);
    // Failure texts come from outside (HTTP errors); they are shown as they stand.
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setText(QStringLiteral("---"));

    // The globe and the layer menu.
    Body = new TLayout(this, QStringLiteral("Body"));
    SetAlign(Body, TAlign::Client);
    Viewport3D1 = new TViewport3D(Body, QStringLiteral("Viewport3D1"));
    Viewport3D1->Color = Qt::black;

    TScene& scene = Viewport3D1->Scene;
    NightSphere = scene.Add<TSphere>(QStringLiteral("NightSphere"));
    NightSphere->SetSize(10.1f, 10.1f, 10.1f);
    NightSphere->SetOpacity(0.8f);
    EarthSphere = scene.Add<TSphere>(QStringLiteral("EarthSphere"));
    EarthSphere->SetSize(10, 10, 10);
    CameraY = scene.Add<TDummy>(QStringLiteral("CameraY"));
    CameraX = scene.Add<TDummy>(QStringLiteral("CameraX"), CameraY);
    Camera1 = scene.Add<TCamera>(QStringLiteral("Camera1"), CameraX);
    Camera1->AngleOfView = 45;
    Camera1->Position.SetPoint(QVector3D(0, 0, -15));
    Light1 = scene.Add<TLight>(QStringLiteral("Light1"));
    Light1->LightType = TLightType::Directional;
    Light1->Color = Qt::white;
    Light1->Position.SetPoint(QVector3D(0, 0, -10));
    ClimateSphere = scene.Add<TSphere>(QStringLiteral("ClimateSphere"));
    ClimateSphere->SetSize(10, 10, 10);
    for (TSphere* s : {NightSphere, EarthSphere, ClimateSphere}) {
        s->SubdivisionsAxes = 32;
        s->SubdivisionsHeight = 24;
        s->HitTest = false;
    }
    Viewport3D1->Camera = Camera1;

    EarthMaterialSource.Name = QStringLiteral("EarthMaterialSource");
    EarthMaterialSource.Diffuse = Qt::white;
    EarthMaterialSource.Ambient = QColor::fromRgba(0xFF2B2B2B);
    EarthMaterialSource.Emissive = QColor::fromRgba(0xFF151515);
    EarthMaterialSource.Specular = QColor::fromRgba(0xFF606060);
    EarthMaterialSource.Shininess = 30;
    // The night texture, uploaded from the first frame on, decodes on another
    // thread; its first use waits for it. The Earth is left for its first use:
    // PrefetchRestoredLayer starts it when it will be the first globe, and
    // otherwise it decodes ahead once the first layer is on screen.
    EarthMaterialSource.Texture.AssignPending(TBitmap::DecodeWhenUsed(EarthTexturePath));
    NightLightSource.Name = QStringLiteral("NightLightSource");
    NightLightSource.Diffuse = Qt::white;
    NightLightSource.Ambient = Qt::white;
    NightLightSource.Emissive = Qt::white;
    NightLightSource.Specular = QColor::fromRgba(0xFF606060);
    NightLightSource.Shininess = 30;
    NightLightSource.Texture.AssignPending(
        TBitmap::DecodeInBackground(QStringLiteral(":/textures/night.png")));
    ClimateMaterial.Name = QStringLiteral("ClimateMaterial");
    // Only the view reads the Earth and a climate map once they are on their
    // spheres; the day/night layer reads and writes the night texture.
    EarthMaterialSource.Texture.ViewMayHold = true;
    ClimateMaterial.Texture.ViewMayHold = true;
    EarthSphere->MaterialSource = &EarthMaterialSource;
    NightSphere->MaterialSource = &NightLightSource;
    ClimateSphere->MaterialSource = &ClimateMaterial;
    for (TMaterialSource* m :
         std::initializer_list<TMaterialSource*>{&EarthMaterialSource, &NightLightSource,
                                                 &ClimateMaterial})
        Viewport3D1->WatchTexture(m->Texture);
    // The window draws before its first activation has chosen the layer, which
    // comes when the window manager gives the focus: until then the globe's place
    // stays empty, rather than showing the design's spheres, whose climate sphere
    // has no map yet.
    Viewport3D1->SceneReady = [] { return !FirstActivate; };

    // Legend panels, docked at the bottom of the viewport in design order.
    RectangleTemps = MakeLegendPanel(QStringLiteral("RectangleTemps"));
    MakeSingleLegend(RectangleTemps, Layout1, Image1, LegLayout, QStringLiteral("Layout1"),
                     QStringLiteral("Image1"), QStringLiteral("LegLayout"),
                     QStringLiteral(":/legend/temps.png"));

    RectangleRain = MakeLegendPanel(QStringLiteral("RectangleRain"));
    auto makeHalf = [this](TLayout*& half, TImage*& image, TLabel*& caption, TLayout*& strip,
                           TAlign align, int width, const QString& halfName,
                           const QString& imageName, const QString& captionName,
                           const QString& text, QRgb colour, const QString& stripName,
                           const QString& resource) {
        half = new TLayout(RectangleRain, halfName);
        half->resize(width, 50);
        SetAlign(half, align);
        image = new TImage(half, imageName);
        image->resize(width, 27);
        image->SetBitmap(QPixmap(resource));
        SetAlign(image, TAlign::Top);
        caption = new TLabel(image, captionName);
        caption->SetFontColor(QColor::fromRgba(colour));
        caption->SetAutoSize(true);
        caption->SetFontSize(20);
        caption->SetText(text);
        SetAlign(caption, TAlign::Center);
        strip = new TLayout(half, stripName);
        strip->resize(width, 23);
        SetAlign(strip, TAlign::Bottom);
    };
    makeHalf(LeftLayout, Image2, Label1, Layout2, TAlign::Left, 283, QStringLiteral("LeftLayout"),
             QStringLiteral("Image2"), QStringLiteral("Label1"), QStringLiteral("Rain"),
             0xFF0000FF, QStringLiteral("Layout2"), QStringLiteral(":/legend/rain.png"));
    makeHalf(RightLayout, Image3, Label3, Layout3, TAlign::Right, 288,
             QStringLiteral("RightLayout"), QStringLiteral("Image3"), QStringLiteral("Label3"),
             QStringLiteral("Snow"), 0xFF48D1CC, QStringLiteral("Layout3"),
             QStringLiteral(":/legend/snow.png"));

    RectangleWind = MakeLegendPanel(QStringLiteral("RectangleWind"));
    MakeSingleLegend(RectangleWind, Layout4, Image4, Layout5, QStringLiteral("Layout4"),
                     QStringLiteral("Image4"), QStringLiteral("Layout5"),
                     QStringLiteral(":/legend/wind.png"));
    RectangleChange = MakeLegendPanel(QStringLiteral("RectangleChange"));
    MakeSingleLegend(RectangleChange, Layout6, Image5, Layout7, QStringLiteral("Layout6"),
                     QStringLiteral("Image5"), QStringLiteral("Layout7"),
                     QStringLiteral(":/legend/anomaly.png"));
    RectanglePressure = MakeLegendPanel(QStringLiteral("RectanglePressure"));
    MakeSingleLegend(RectanglePressure, Layout9, Image6, Layout10, QStringLiteral("Layout9"),
                     QStringLiteral("Image6"), QStringLiteral("Layout10"),
                     QStringLiteral(":/legend/pressure.png"));
    RectangleTemps->hide();
    RectangleWind->hide();
    RectanglePressure->hide();
    RectangleChange->hide();

    // The layer menu.
    MultiView1 = new TMultiView(Body, Viewport3D1, MenuWidth, QStringLiteral("MultiView1"));
    MultiView1->TouchAreaSize = 40;
    VertScrollBox1 = new QScrollArea(MultiView1);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->setFrameShape(QFrame::NoFrame);
    VertScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VertScrollBox1->setWidgetResizable(true);
    // Tab goes from the drawer button straight to the menu's buttons.
    VertScrollBox1->setFocusPolicy(Qt::NoFocus);
    auto* menuLayout = new QVBoxLayout(MultiView1);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->addWidget(VertScrollBox1);
    Rectangle2 = new TLayout(nullptr, QStringLiteral("Rectangle2"));
    Rectangle2->setMinimumHeight(436);
    VertScrollBox1->setWidget(Rectangle2);
    auto makeButton = [this](const QString& name, const QString& caption) {
        auto* b = new TButton(Rectangle2, name);
        b->setText(caption);
        b->resize(MenuWidth, 41);
        SetFontSize(b, 16);
        SetAlign(b, TAlign::Top, QMargins(0, 8, 0, 0));
        return b;
    };
    TempsButton = makeButton(QStringLiteral("TempsButton"), QStringLiteral("Temperature"));
    RainButton = makeButton(QStringLiteral("RainButton"), QStringLiteral("Rain/Snow"));
    WindButton = makeButton(QStringLiteral("WindButton"), QStringLiteral("Wind"));
    PressureButton = makeButton(QStringLiteral("PressureButton"), QStringLiteral("Pressure"));
    AnomolyButton = makeButton(QStringLiteral("AnomolyButton"), QStringLiteral("Climate Change"));
    DayNightButton = makeButton(QStringLiteral("DayNightButton"), QStringLiteral("Day/Night"));
    HelpButton = makeButton(QStringLiteral("HelpButton"), QStringLiteral("Help"));
    SettingsButton = makeButton(QStringLiteral("SettingsButton"), QStringLiteral("Settings"));

    // Events, as the design names them.
    OnCreate = [this] { FormCreate(this); };
    OnActivate = [this] { FormActivate(this); };
    OnClose = [this](TCloseAction& action) { FormClose(this, action); };
    OnDestroy = [this] { FormDestroy(this); };
    OnResize = [this] { FormResize(this); };
    for (TButton* b : {TempsButton, RainButton, WindButton, PressureButton, AnomolyButton})
        connect(b, &QPushButton::clicked, this, [this, b] { TempsButtonClick(b); });
    connect(DayNightButton, &QPushButton::clicked, this,
            [this] { DayNightButtonClick(DayNightButton); });
    connect(DrawerButton, &QPushButton::clicked, this,
            [this] { DrawerButtonClick(DrawerButton); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpButtonClick(HelpButton); });
    connect(SettingsButton, &QPushButton::clicked, this,
            [this] { SettingsButtonClick(SettingsButton); });
    Viewport3D1->OnMouseDown = [this](TMouseButton b, TShiftState s, float x, float y) {
        Viewport3D1MouseDown(Viewport3D1, b, s, x, y);
    };
    Viewport3D1->OnMouseMove = [this](TShiftState s, float x, float y) {
        Viewport3D1MouseMove(Viewport3D1, s, x, y);
    };
    Viewport3D1->OnMouseWheel = [this](TShiftState s, int delta, bool& handled) {
        Viewport3D1MouseWheel(Viewport3D1, s, delta, handled);
    };
    Viewport3D1->OnGesture = [this](const TGestureEventInfo& info, bool& handled) {
        Viewport3D1Gesture(Viewport3D1, info, handled);
    };
    // A window manager that keeps the focus where the user is shows the window without
    // activating it: once its first frame is on screen (one that uploaded the night lights,
    // which no layer draws before Day/Night), the window does what the first activation would.
    // Queued, so the restore runs outside the frame's delivery and after an activation that
    // has come meanwhile; showing the layer clears FirstActivate.
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = connect(Viewport3D1, &QOpenGLWidget::frameSwapped, this, [this, firstFrame] {
        disconnect(*firstFrame);
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FirstActivate)
                    FirstShow();
            },
            Qt::QueuedConnection);
    });
    // Once the first layer is on screen, the Earth, unless it is that globe,
    // decodes on a worker: switching to the day/night layer then only uploads
    // it, and a first globe from the cache never waits for it.
    auto firstLayerShown = std::make_shared<QMetaObject::Connection>();
    *firstLayerShown =
        connect(Viewport3D1, &QOpenGLWidget::frameSwapped, this, [this, firstLayerShown] {
            if (FirstActivate)
                return;
            EarthMaterialSource.Texture.DecodeAhead();
            disconnect(*firstLayerShown);
        });
}

TMainForm::~TMainForm() = default;

TRectangle* TMainForm::MakeLegendPanel(const QString& name) {
    auto* panel = new TRectangle(Viewport3D1, name);
    panel->SetFillColor(Qt::black);
    panel->resize(640, 50);
    SetAlign(panel, TAlign::Bottom);
    return panel;
}

void TMainForm::MakeSingleLegend(TRectangle* panel, TLayout*& inner, TImage*& image,
                                 TLayout*& strip, const QString& innerName,
                                 const QString& imageName, const QString& stripName,
                                 const QString& resource) {
    inner = new TLayout(panel, innerName);
    inner->resize(640, 50);
    SetAlign(inner, TAlign::Top);
    image = new TImage(inner, imageName);
    image->resize(636, 27);
    image->SetBitmap(QPixmap(resource));
    SetAlign(image, TAlign::Top, QMargins(2, 0, 2, 0));
    strip = new TLayout(inner, stripName);
    strip->resize(640, 23);
    SetAlign(strip, TAlign::Bottom);
}

TButton* TMainForm::ImageLayerButton(int Kind) const {
    switch (Kind) {
    case 0:
        return TempsButton;
    case 1:
        return RainButton;
    case 2:
        return WindButton;
    case 3:
        return PressureButton;
    case 4:
        return AnomolyButton;
    default:
        return nullptr;
    }
}

// ---- Lifecycle -------------------------------------------------------------

void TMainForm::FormCreate(QObject*) {
    CreateHttpClient();
    AppDataPath = GetAppDataPath();
    SettingsStep(LoadUnitSettings); // unreadable: the default units
    PrefetchRestoredLayer(EarthMaterialSource.Texture);
    Camera1->Position.SetZ(float(double(ClimateSphere->Width()) * -2.25));
    AssignSphereTags();
    CreateLegendLabels();
    NightBitmap = std::make_unique<TBitmap>();
    NightBitmap->AssignCopy(NightLightSource.Texture);
    AniIndicator1->setEnabled(false);
    AniIndicator1->setVisible(false);
    ShowStatusNow();
    if (SupportsApplicationEventService(AppEventService))
        AppEventService->SetApplicationEventHandler(
            [this](TApplicationEvent e, QObject* c) { return HandleAppEvent(e, c); });
}

// As if the layer's button were pressed; a value of no layer presses none.
void TMainForm::RestoreLayer(int Kind) {
    if (IsImageKind(Kind))
        TempsButtonClick(ImageLayerButton(Kind));
    else if (Kind == 5)
        DayNightButtonClick(DayNightButton);
}

void TMainForm::FirstShow() {
    UpdateDayNight();
    ClimateSphere->RotationAngle.SetY(EarthSphere->RotationAngle.Y());
    RestoreLayer(LayerState.FirstActivation(StoredSphere()));
    ShowSphere(GetCurrentSphere());
}

// Both ways end in ShowSphere, which clears FirstActivate.
void TMainForm::FormActivate(QObject*) {
    if (FirstActivate)
        FirstShow();
    else
        ShowSphere(GetCurrentSphere());
}

bool TMainForm::HandleAppEvent(TApplicationEvent AAppEvent, QObject*) {
    switch (AAppEvent) {
    case TApplicationEvent::BecameActive: {
        const TLayerState::TReturn answer = LayerState.Returned(StoredSphere());
        if (answer.Action == TLayerState::TReturn::Restore)
            RestoreLayer(answer.Kind);
        else if (answer.Action == TLayerState::TReturn::Refresh && !IsImageFresh(answer.Kind))
            load_from_internet(answer.Kind);
        break;
    }
    case TApplicationEvent::EnteredBackground:
        SaveSettings();
        break;
    default:
        break;
    }
    return true;
}

void TMainForm::FormClose(QObject*, TCloseAction&) {
    // The window goes away, so the error can only be told on standard error.
    const QString error = SaveSettings();
    if (!error.isEmpty())
        std::fprintf(stderr, "Orbiview: %s: %s\n", qPrintable(CannotSaveSettingsMessage),
                     qPrintable(error));
}

void TMainForm::FormDestroy(QObject*) {
    if (AppEventService)
        AppEventService->SetApplicationEventHandler(nullptr);
    NightBitmap.reset();
    FreeHttpClient();
}

void TMainForm::FormResize(QObject*) {
    const int W = ClientWidth();
    const int H = ClientHeight();
    if (double(W) / double(H) > MenuModeThreshold)
        MultiView1->SetMode(TMultiViewMode::Panel);
    else
        MultiView1->SetMode(TMultiViewMode::Drawer);
    LayoutLegend(GetCurrentSphere());
}

// A failed request's text, from its completion while its layer is chosen.
void TMainForm::NetHTTPClient1RequestError(QObject*, const QString& AError) {
    ShowLoadError(AError);
}

// ---- Layer menu and window commands ----------------------------------------

void TMainForm::TempsButtonClick(TButton* Sender) {
    // The layer goes on view once its map is on the globe: at once from a fresh cache file,
    // or when its download completes.
    const int kind = Sender->Tag;
    LayerState.Choose(kind);
    HelpForm->Close();
    SettingsForm->Close();
    if (!IsImageFresh(kind) || !LoadCachedSphere(kind))
        load_from_internet(kind);
    MultiView1->HideMaster();
}

void TMainForm::DayNightButtonClick(QObject*) {
    LayerState.Choose(5);
    ShowSphere(5);
    MultiView1->HideMaster();
}

void TMainForm::DrawerButtonClick(QObject*) { MultiView1->ShowMaster(); }

void TMainForm::HelpButtonClick(QObject*) {
    MultiView1->HideMaster();
    HelpForm->ShowModal(HelpModalResultProc);
}

void TMainForm::SettingsButtonClick(QObject*) {
    MultiView1->HideMaster();
    SettingsForm->ShowModal(SettingsModalResultProc);
}

void HelpModalResultProc(TModalResult) { HelpForm->Close(); }

void SettingsModalResultProc(TModalResult) { SettingsForm->Close(); }

// ---- Globe navigation ------------------------------------------------------
// Each named result is rounded to single precision when formed; the terms in
// between are computed in double.

void TMainForm::Viewport3D1MouseDown(QObject*, TMouseButton, TShiftState, float X, float Y) {
    down = TPointF{X, Y};
}

void TMainForm::Viewport3D1MouseMove(QObject*, TShiftState Shift, float X, float Y) {
    if (!(Shift & ssLeft))
        return;
    float pitch = float((double(Y) - double(down.Y)) * -0.3 + double(CameraX->RotationAngle.X()));
    if (pitch > 270 && pitch < 300)
        pitch = 300;
    if (pitch > 60 && pitch < 90)
        pitch = 60;
    CameraX->RotationAngle.SetX(pitch);
    CameraY->RotationAngle.SetY(
        float((double(X) - double(down.X)) * 0.3 + double(CameraY->RotationAngle.Y())));
    down = TPointF{X, Y};
}

void TMainForm::Viewport3D1MouseWheel(QObject*, TShiftState, int WheelDelta, bool&) {
    auto step = [this, WheelDelta] {
        const float z = float(double(Camera1->Position.Z()) + double(WheelDelta) / 100.0);
        Camera1->Position.SetPoint(QVector3D(0, 0, z));
    };
    if (Camera1->Position.Z() < -10 && WheelDelta > 0)
        step();
    if (Camera1->Position.Z() > -25 && WheelDelta < 0)
        step();
    if (Camera1->Position.Z() < -25)
        Camera1->Position.SetPoint(QVector3D(0, 0, -25.001f));
    if (Camera1->Position.Z() > -10)
        Camera1->Position.SetPoint(QVector3D(0, 0, -9.999f));
}

void TMainForm::Viewport3D1Gesture(QObject*, const TGestureEventInfo& EventInfo, bool&) {
    if (EventInfo.GestureID != igiZoom)
        return;
    if (!(EventInfo.Flags & gfBegin) && !(EventInfo.Flags & gfEnd)) {
        float z = float(double(EventInfo.Distance - FLastDistance) * 0.1 +
                        double(Camera1->Position.Z()));
        if (z < -30)
            z = -30;
        if (z > -10)
            z = -10;
        Camera1->Position.SetZ(z);
    }
    FLastDistance = EventInfo.Distance;
}
