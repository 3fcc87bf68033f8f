// Legend tick labels: created once with the main window, then placed, sized
// and written anew for the layer on view at every layout pass.
#include "app/MainUnit.h"
#include "globe/GlobeOps.h"
#include "platform/Layouts.h"

#include <QColor>
#include <climits>
#include <cmath>

namespace {

const QString DegC = QStringLiteral("\u00B0C");
const QString DegF = QStringLiteral("\u00B0F");

// Kind 1 has two halves; the others one strip each. Counts fixed by the design.
struct TLegendList {
    std::vector<TLabel*>* List;
    int Count;
};

const TLegendList LegendLists[] = {{&TempsLabels, 12}, {&RainLabels, 6},     {&SnowLabels, 6},
                                   {&WindLabels, 10},  {&PressureLabels, 8}, {&AnomolyLabels, 7}};

bool LabelsExist() {
    if (!MainForm)
        return false;
    for (const TLegendList& l : LegendLists)
        if (int(l.List->size()) != l.Count)
            return false;
    return true;
}

// State of one layout pass.
struct TLegendPass {
    float Step = 0;
    int Kind = 0;
    int Value = 0;
    QString UnitText;
};
TLegendPass Pass;

// A Celsius difference as a Fahrenheit difference (no offset).
int AnomalyToFahrenheit(int c) {
    switch (c) {
    case -30:
        return -54;
    case -20:
        return -36;
    case -10:
        return -18;
    case 0:
        return 0;
    case 10:
        return 18;
    case 20:
        return 36;
    case 30:
        return 54;
    default:
        return c;
    }
}

// The running value moves on by the legend's increment; the label shows it in
// the chosen units, with the unit on one label only.
void SetScaleLabelText(TLabel* Label) {
    int v = 0;
    bool carriesUnit = false;
    switch (Pass.Kind) {
    case 0:
        Pass.Value += 10;
        v = UnitSettings.Farenheit ? int(Pass.Value * 1.8 + 32) : Pass.Value;
        Pass.UnitText = UnitSettings.Farenheit ? DegF : DegC;
        carriesUnit = v == 0 || v == 32;
        break;
    case 2:
        Pass.Value += 15;
        v = UnitSettings.MPH ? KnotsToMph(Pass.Value) : Pass.Value;
        Pass.UnitText = UnitSettings.MPH ? QStringLiteral("(mph)") : QStringLiteral("(kt)");
        carriesUnit = v == 0;
        break;
    case 3:
        Pass.Value += 10;
        v = Pass.Value;
        Pass.UnitText = QStringLiteral("(hPa)");
        carriesUnit = v == 970;
        break;
    case 4:
        Pass.Value += 10;
        v = UnitSettings.Farenheit ? AnomalyToFahrenheit(Pass.Value) : Pass.Value;
        Pass.UnitText = UnitSettings.Farenheit ? DegF : DegC;
        carriesUnit = Pass.Value == 0;
        break;
    default:
        return;
    }
    QString text = QString::number(v);
    if (carriesUnit)
        text += Pass.UnitText;
    Label->SetText(text);
}

void PlaceLegendLabel(int Index, TLabel* Label) {
    Label->SetX(float(Index) * Pass.Step);
    Label->SetY(2);
    if (Pass.Kind != 1)
        SetScaleLabelText(Label);
}

// W / b, capped at the default size, computed through the scale factor.
float LegendFontSize(float W, int b) {
    const float bD = float(b) * DefaultLegendFontSize;
    const float scale = W / bD;
    const float size = scale * DefaultLegendFontSize;
    return size > DefaultLegendFontSize ? DefaultLegendFontSize : size;
}

// Docking is applied at once, whether or not the panel is on screen yet, so
// that the widths read below are current.
void ArrangeTree(QWidget* w) {
    ArrangeChildren(w);
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<TLayout*>(o))
            ArrangeTree(child);
}

struct TScaleLegend {
    std::vector<TLabel*>* Labels;
    TLayout* Strip;
    int a, b, Start;
    bool OverlapTest;
};

void LayoutScale(const TScaleLegend& s) {
    const float W = float(s.Strip->width());
    Pass.Step = W / float(s.a);
    const float size = LegendFontSize(W, s.b);
    Pass.Value = s.Start;
    const int n = int(s.Labels->size());
    for (int i = 0; i < n; ++i) {
        TLabel* label = (*s.Labels)[i];
        PlaceLegendLabel(i, label);
        label->SetFontSize(size);
        if (s.OverlapTest && i == n - 2) {
            const float w = label->Width();
            if (label->X() + w > W - w)
                label->SetText(QString());
        }
        if (i == n - 1)
            label->SetX(W - label->Width());
    }
}

void LayoutHalf(std::vector<TLabel*>& Labels, TLayout* Strip, const QStringList& Texts, float size,
                bool alignLast) {
    const float W = float(Strip->width());
    Pass.Step = W / 6;
    for (int i = 0; i < 6; ++i)
        Labels[i]->SetText(Texts[i]);
    for (int i = 0; i < 6; ++i) {
        PlaceLegendLabel(i, Labels[i]);
        Labels[i]->SetFontSize(size);
        if (alignLast && i == 5)
            Labels[i]->SetX(W - Labels[i]->Width());
    }
}

void LayoutRainSnow() {
    TMainForm* f = MainForm;
    const float RW = float(f->RectangleRain->width());
    const float half = RW / 2 + RW / -40.0f;
    // Layouts sit on whole pixels; the nearest one keeps the halves apart.
    const int halfWidth = int(std::lround(half));
    f->LeftLayout->resize(halfWidth, f->LeftLayout->height());
    f->RightLayout->resize(halfWidth, f->RightLayout->height());
    ArrangeTree(f->RectangleRain);
    const float size = LegendFontSize(float(f->LeftLayout->width()), 20);
    const bool iph = UnitSettings.IPH;
    const QStringList rain = iph ? QStringList{" ", ".02", ".07", ".2", ".6", "1 (in/h)"}
                                 : QStringList{"0.1", "0.5", "2", "5", "15", "25 (mm/h)"};
    const QStringList snow = iph ? QStringList{" ", ".02", ".07", ".2", ".4", ".6 (in/h)"}
                                 : QStringList{"0.1", "0.5", "2", "5", "10", "15(mm/h)"};
    LayoutHalf(RainLabels, f->Layout2, rain, size, false);
    LayoutHalf(SnowLabels, f->Layout3, snow, size, true);
}

} // namespace

void CreateLegendLabels() {
    // Filled once: a second call would only orphan the labels on view.
    if (!MainForm || LabelsExist())
        return;
    TMainForm* f = MainForm;
    // The last rain label reaches into the gap between the halves.
    f->RectangleRain->SetPaintsLabelOverflow(true);
    QWidget* parents[] = {f->LegLayout, f->Layout2,  f->Layout3,
                          f->Layout5,   f->Layout10, f->Layout7};
    // Qt ties lifetime to the parent; every strip dies with the window, as the
    // labels' owner LegLayout does.
    for (int l = 0; l < 6; ++l) {
        std::vector<TLabel*>& list = *LegendLists[l].List;
        for (int i = 0; i < LegendLists[l].Count; ++i) {
            list.resize(i + 1);
            auto* label = new TLabel(parents[l]);
            list[i] = label;
            label->SetFontColor(Qt::white);
            label->setWordWrap(false);
            label->SetAutoSize(true);
            label->show();
        }
        if (l == 0)
            DefaultLegendFontSize = TempsLabels[0]->FontSize();
    }
}

int KnotsToMph(int Knots) {
    const double mph = Knots * 1.1507;
    // Clamped so that no knot value makes the conversion undefined.
    if (mph >= double(INT_MAX))
        return INT_MAX;
    if (mph <= double(INT_MIN))
        return INT_MIN;
    return int(mph);
}

void LayoutLegend(int Kind) {
    if (!IsSphereKind(Kind) || !LabelsExist())
        return;
    TMainForm* f = MainForm;
    TRectangle* panels[] = {f->RectangleTemps, f->RectangleRain, f->RectangleWind,
                            f->RectanglePressure, f->RectangleChange};
    for (int k = 0; k < 5; ++k)
        if (k != Kind)
            panels[k]->hide();
    if (Kind == 5)
        return;
    panels[Kind]->show();
    ArrangeChildren(panels[Kind]->parentWidget());
    ArrangeTree(panels[Kind]);
    Pass.Kind = Kind;
    switch (Kind) {
    case 0:
        LayoutScale({&TempsLabels, f->LegLayout, 11, 30, -70, true});
        break;
    case 1:
        LayoutRainSnow();
        break;
    case 2:
        LayoutScale({&WindLabels, f->Layout5, 9, 25, -15, true});
        break;
    case 3:
        LayoutScale({&PressureLabels, f->Layout10, 7, 25, 960, true});
        break;
    case 4:
        LayoutScale({&AnomolyLabels, f->Layout7, 6, 20, -40, false});
        break;
    }
    // Parts of labels outside their strips are the panel's to draw.
    panels[Kind]->update();
}
