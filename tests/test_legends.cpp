// Legend tick labels: texts in both unit systems, placement, font size,
// blanking of a crowded label, and what the legends look like on screen.
#include "tests/AppFixture.h"

#include "globe/GlobeOps.h"
#include "platform/Layouts.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>

namespace {

// The texts of a label list in order, so whole legends compare in one expectation.
QStringList Texts(const std::vector<TLabel*>& labels) {
    QStringList out;
    for (const TLabel* l : labels)
        out << l->text();
    return out;
}

// What a label looks like after a pass, for comparing passes.
struct TLabelState {
    QString Text;
    float X, Y, Width, Size;
    bool operator==(const TLabelState& o) const {
        return Text == o.Text && X == o.X && Y == o.Y && Width == o.Width && Size == o.Size;
    }
};

// Every label of all six lists in a fixed order, so two snapshots compare label for label.
std::vector<TLabelState> AllLabels() {
    std::vector<TLabelState> out;
    for (auto* list :
         {&TempsLabels, &RainLabels, &SnowLabels, &WindLabels, &PressureLabels, &AnomolyLabels})
        for (const TLabel* l : *list)
            out.push_back({l->text(), l->X(), l->Y(), l->Width(), l->FontSize()});
    return out;
}

// A legend with a single strip of labels; its font size is the strip width over b, capped at
// DefaultLegendFontSize.
struct TPanelKind {
    const char* Name;
    int Kind;
    std::vector<TLabel*>* Labels;
    int b; // font size divisor
};

// Rain is left out: its labels sit in two halves under their own rule. Temperature is at index 0
// and kinds 2 to 4 at index kind - 1, the mapping the screenshot test relies on.
const TPanelKind ScaleKinds[] = {{"temperature", 0, &TempsLabels, 30},
                                 {"wind", 2, &WindLabels, 25},
                                 {"pressure", 3, &PressureLabels, 25},
                                 {"anomaly", 4, &AnomolyLabels, 20}};

class Legends : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // No layer is restored at activation, so no download starts.
        FirstActivate = false;
        CreateForms();
    }

    // The legend panels take the viewport's width.
    void LayoutAt(int Kind, int width) {
        MainForm->Viewport3D1->resize(width, 400);
        LayoutLegend(Kind);
    }

    // In kind order 0 to 4, so the entry at index kind of PanelsShown() is that kind's panel.
    std::vector<TRectangle*> Panels() const {
        return {MainForm->RectangleTemps, MainForm->RectangleRain, MainForm->RectangleWind,
                MainForm->RectanglePressure, MainForm->RectangleChange};
    }

    std::vector<bool> PanelsShown() const {
        std::vector<bool> out;
        for (TRectangle* p : Panels())
            out.push_back(!p->isHidden());
        return out;
    }

    // The strip holding a single-strip legend's labels; rain, with two halves, and every other
    // kind get nullptr.
    TLayout* Strip(int Kind) const {
        switch (Kind) {
        case 0:
            return MainForm->LegLayout;
        case 2:
            return MainForm->Layout5;
        case 3:
            return MainForm->Layout10;
        case 4:
            return MainForm->Layout7;
        default:
            return nullptr;
        }
    }
};

TEST_F(Legends, CreationBuildsSixListsOfWhiteAutoSizedLabels) {
    struct Row {
        const char* name;
        std::vector<TLabel*>* list;
        size_t count;
        QWidget* parent;
    };
    const Row rows[] = {
        {"temperature", &TempsLabels, 12, MainForm->LegLayout},
        {"rain", &RainLabels, 6, MainForm->Layout2},
        {"snow", &SnowLabels, 6, MainForm->Layout3},
        {"wind", &WindLabels, 10, MainForm->Layout5},
        {"pressure", &PressureLabels, 8, MainForm->Layout10},
        {"anomaly", &AnomolyLabels, 7, MainForm->Layout7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(r.list->size(), r.count);
        for (const TLabel* l : *r.list) {
            EXPECT_EQ(l->parentWidget(), r.parent);
            EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::white));
            EXPECT_FALSE(l->wordWrap());
            EXPECT_TRUE(l->AutoSize());
            EXPECT_FALSE(l->isHidden());
        }
    }
    // The framework's default text size of a label, kept whatever the label later gets.
    const float fresh = FontSizeOf(QApplication::font(TempsLabels[0]));
    EXPECT_GT(fresh, 0);
    EXPECT_EQ(DefaultLegendFontSize, fresh);
    LayoutAt(0, 120);
    EXPECT_LT(TempsLabels[0]->FontSize(), fresh);
    EXPECT_EQ(DefaultLegendFontSize, fresh);
    // Never rebuilt.
    const std::vector<TLabel*> first = WindLabels;
    // A second creation keeps the very label objects already in the lists.
    CreateLegendLabels();
    EXPECT_EQ(WindLabels, first);
    EXPECT_EQ(DefaultLegendFontSize, fresh);
}

// Knots times about 1.1508, cut toward zero: 45 kt is 51.78, so 51, and -15 kt is -17.26, so -17,
// which is up. Results past the int range stay at INT_MAX and INT_MIN instead of overflowing.
TEST(KnotsToMph, TruncatesTowardZero) {
    struct Row {
        const char* name;
        int knots, mph;
    };
    const Row rows[] = {
        {"zero", 0, 0},
        {"one", 1, 1},
        {"45 kt is 51.78", 45, 51},
        {"105 kt is 120.82", 105, 120},
        {"135 kt", 135, 155},
        {"negative truncates up", -15, -17},
        {"too large clamps", INT_MAX, INT_MAX},
        {"too small clamps", INT_MIN, INT_MIN},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(KnotsToMph(r.knots), r.mph);
    }
}

// Pressure ignores every unit flag and rain and snow follow only IPH. Temperature and anomaly
// follow Farenheit, but an anomaly is a difference, so it only scales by 1.8 (10 gives 18, 0 stays
// 0). Wind follows MPH through KnotsToMph, so 60 kt reads 69.
TEST_F(Legends, TextsFollowTheUnitsAtEachLayout) {
    struct Row {
        const char* name;
        int kind;
        bool farenheit, mph, iph;
        std::vector<TLabel*>* list;
        QStringList texts;
    };
    const Row rows[] = {
        {"temperature, Celsius",
         0,
         false,
         false,
         false,
         &TempsLabels,
         {"-60", "-50", "-40", "-30", "-20", "-10", "0\u00B0C", "10", "20", "30", "40", "50"}},
        {"temperature, Fahrenheit",
         0,
         true,
         false,
         false,
         &TempsLabels,
         {"-76", "-58", "-40", "-22", "-4", "14", "32\u00B0F", "50", "68", "86", "104", "122"}},
        {"wind, knots",
         2,
         false,
         false,
         false,
         &WindLabels,
         {"0(kt)", "15", "30", "45", "60", "75", "90", "105", "120", "135"}},
        {"wind, mph",
         2,
         false,
         true,
         false,
         &WindLabels,
         {"0(mph)", "17", "34", "51", "69", "86", "103", "120", "138", "155"}},
        {"pressure",
         3,
         true,
         true,
         true,
         &PressureLabels,
         {"970(hPa)", "980", "990", "1000", "1010", "1020", "1030", "1040"}},
        {"anomaly, Celsius",
         4,
         false,
         false,
         false,
         &AnomolyLabels,
         {"-30", "-20", "-10", "0\u00B0C", "10", "20", "30"}},
        {"anomaly, Fahrenheit",
         4,
         true,
         false,
         false,
         &AnomolyLabels,
         {"-54", "-36", "-18", "0\u00B0F", "18", "36", "54"}},
        {"rain, mm/h",
         1,
         true,
         true,
         false,
         &RainLabels,
         {"0.1", "0.5", "2", "5", "15", "25 (mm/h)"}},
        {"snow, mm/h",
         1,
         false,
         false,
         false,
         &SnowLabels,
         {"0.1", "0.5", "2", "5", "10", "15(mm/h)"}},
        {"rain, in/h",
         1,
         false,
         false,
         true,
         &RainLabels,
         {" ", ".02", ".07", ".2", ".6", "1 (in/h)"}},
        {"snow, in/h",
         1,
         false,
         false,
         true,
         &SnowLabels,
         {" ", ".02", ".07", ".2", ".4", ".6 (in/h)"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The opposite units first: the switch shows only at the next layout.
        UnitSettings.Farenheit = !r.farenheit;
        UnitSettings.MPH = !r.mph;
        UnitSettings.IPH = !r.iph;
        LayoutAt(r.kind, 1280);
        const QStringList before = Texts(*r.list);
        UnitSettings.Farenheit = r.farenheit;
        UnitSettings.MPH = r.mph;
        UnitSettings.IPH = r.iph;
        EXPECT_EQ(Texts(*r.list), before);
        LayoutLegend(r.kind);
        EXPECT_EQ(Texts(*r.list), r.texts);
    }
}

// Label i of n sits at i × W / (n - 1) and the last is pulled left so its right edge meets W:
// temperature at 640 has 12 labels, a step of 640 / 11 ≈ 58.18. At the odd width 501 the steps are
// not whole, yet X must equal that same float product exactly.
TEST_F(Legends, LabelsSpreadFromLeftEdgeToRightEdge) {
    for (int width : {640, 1280, 501}) {
        for (const TPanelKind& k : ScaleKinds) {
            SCOPED_TRACE(std::string(k.Name) + " at " + std::to_string(width));
            LayoutAt(k.Kind, width);
            const std::vector<TLabel*>& labels = *k.Labels;
            const float W = float(Strip(k.Kind)->width());
            ASSERT_EQ(W, float(width));
            const float step = W / float(labels.size() - 1);
            for (size_t i = 0; i < labels.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(labels[i]->Y(), 2);
                if (i + 1 < labels.size()) {
                    EXPECT_EQ(labels[i]->X(), float(i) * step);
                }
            }
            EXPECT_EQ(labels.front()->X(), 0);
            EXPECT_GT(labels.back()->Width(), 0);
            EXPECT_EQ(labels.back()->X() + labels.back()->Width(), W);
        }
    }
}

// At 640 each half is 19/40 × 640 = 304 wide, the right half flush right, leaving a 32-pixel gap.
// Both halves share one size, the half width over 20 capped at the default (15.2 at 640 when the
// default is larger). Six labels step by W / 6, not W / 5: rain's last starts at 5W/6 and may run
// past its half, while snow's last is pulled in to end at its strip's edge.
TEST_F(Legends, RainAndSnowShareHalvesAndOneFontSize) {
    for (int width : {640, 1280, 501}) {
        SCOPED_TRACE(width);
        LayoutAt(1, width);
        const float RW = float(MainForm->RectangleRain->width());
        ASSERT_EQ(RW, float(width));
        // 19/40 of the panel each, on whole pixels; the rest is the gap.
        EXPECT_NEAR(MainForm->LeftLayout->width(), RW * 19 / 40, 0.5);
        EXPECT_EQ(MainForm->RightLayout->width(), MainForm->LeftLayout->width());
        EXPECT_EQ(MainForm->RightLayout->x() + MainForm->RightLayout->width(), width);
        const float size =
            std::min(float(MainForm->LeftLayout->width()) / 20, DefaultLegendFontSize);
        struct Half {
            const char* name;
            std::vector<TLabel*>* labels;
            TLayout* strip;
        };
        for (const Half& h : {Half{"rain", &RainLabels, MainForm->Layout2},
                              Half{"snow", &SnowLabels, MainForm->Layout3}}) {
            SCOPED_TRACE(h.name);
            const float W = float(h.strip->width());
            EXPECT_EQ(W, float(MainForm->LeftLayout->width()));
            for (int i = 0; i < 6; ++i) {
                SCOPED_TRACE(i);
                EXPECT_FLOAT_EQ((*h.labels)[i]->FontSize(), size);
                EXPECT_EQ((*h.labels)[i]->Y(), 2);
                if (i < 5) {
                    EXPECT_EQ((*h.labels)[i]->X(), float(i) * (W / 6));
                }
            }
        }
        EXPECT_EQ(RainLabels[5]->X(), 5 * (float(MainForm->Layout2->width()) / 6));
        EXPECT_EQ(SnowLabels[5]->X() + SnowLabels[5]->Width(), float(MainForm->Layout3->width()));
    }
}

TEST_F(Legends, FontSizeScalesWithWidthUpToTheDefault) {
    ASSERT_GE(DefaultLegendFontSize, 8);
    // Temperature at 240 wide gets 240 / 30 = 8, which is why the default must be at least 8.
    LayoutAt(0, 240);
    for (const TLabel* l : TempsLabels)
        EXPECT_EQ(l->FontSize(), 8);
    for (const TPanelKind& k : ScaleKinds) {
        SCOPED_TRACE(k.Name);
        // Below this width the size is width over b; from it on the size is the default.
        const int capWidth = int(float(k.b) * DefaultLegendFontSize);
        struct Row {
            const char* name;
            int width;
            float size;
        };
        const Row rows[] = {
            {"half the cap width", capWidth / 2, float(capWidth / 2) / float(k.b)},
            {"just below the cap", capWidth - 1, float(capWidth - 1) / float(k.b)},
            {"at the cap", capWidth, DefaultLegendFontSize},
            {"twice the cap width", capWidth * 2, DefaultLegendFontSize},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            LayoutAt(k.Kind, r.width);
            for (const TLabel* l : *k.Labels)
                EXPECT_FLOAT_EQ(l->FontSize(), r.size);
            EXPECT_LE((*k.Labels)[0]->FontSize(), DefaultLegendFontSize);
        }
    }
}

// The next-to-last label goes blank exactly when X + w > W - w, w its own width
// in the text and size it has been given; the other labels never blank.
TEST_F(Legends, CrowdedNextToLastLabelIsBlanked) {
    struct Row {
        const char* name;
        int kind;
        std::vector<TLabel*>* labels;
        bool farenheit;
        QString text; // what label n - 2 reads when it has room
    };
    const Row rows[] = {
        {"temperature, Fahrenheit", 0, &TempsLabels, true, "104"},
        {"wind", 2, &WindLabels, false, "120"},
        {"pressure", 3, &PressureLabels, false, "1030"},
        {"anomaly never blanks", 4, &AnomolyLabels, false, "20"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UnitSettings.Farenheit = r.farenheit;
        const size_t n = r.labels->size();
        int blanked = 0, kept = 0;
        // Every second width from 150 to 700, tallying blanked and kept cases.
        for (int width = 150; width <= 700; width += 2) {
            SCOPED_TRACE(width);
            LayoutAt(r.kind, width);
            const TLabel* l = (*r.labels)[n - 2];
            const float W = float(width);
            const float X = float(n - 2) * (W / float(n - 1));
            // Measured in the label's font after layout, for the text the label would carry, so a
            // blanked label is judged by the width it gave up.
            const float w = float(QFontMetricsF(l->font()).horizontalAdvance(r.text));
            const bool crowded = r.kind != 4 && X + w > W - w;
            EXPECT_EQ(l->text(), crowded ? QString() : r.text);
            EXPECT_EQ(l->X(), X);
            (crowded ? blanked : kept)++;
            // Labels before n - 2, and the last one, keep their text at every width.
            for (size_t i = 0; i + 2 < n; ++i)
                EXPECT_FALSE((*r.labels)[i]->text().isEmpty());
            EXPECT_FALSE(r.labels->back()->text().isEmpty());
        }
        if (r.kind == 4) {
            EXPECT_EQ(blanked, 0);
        } else {
            // Both sides of the edge were met.
            EXPECT_GT(blanked, 0);
            EXPECT_GT(kept, 0);
        }
    }
}

// Each colour bar is stretched over its 27-high box.
TEST_F(Legends, ColourBarsFillTheirBoxes) {
    // Each image keeps its own pixel size but is stretched over a box 27 high, inset by the margin
    // on both sides, with no inset for the two rain halves.
    ShowMainForm(1280, 480);
    struct Row {
        const char* name;
        int kind;
        TImage* image;
        QSize pixels;
        int margin;
    };
    const Row rows[] = {
        {"temperature", 0, MainForm->Image1, {1037, 17}, 2},
        {"rain", 1, MainForm->Image2, {439, 34}, 0},
        {"snow", 1, MainForm->Image3, {663, 51}, 0},
        {"wind", 2, MainForm->Image4, {1036, 31}, 2},
        {"pressure", 3, MainForm->Image6, {1035, 15}, 2},
        {"anomaly", 4, MainForm->Image5, {1036, 34}, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ShowSphere(r.kind);
        EXPECT_EQ(r.image->Bitmap().size(), r.pixels);
        EXPECT_EQ(r.image->geometry(),
                  QRect(r.margin, 0, r.image->parentWidget()->width() - 2 * r.margin, 27));
        const QImage shot = Grab();
        const QPoint o = r.image->mapTo(MainForm, QPoint(0, 0));
        // Opaque colour in every corner of the box: the bar fills it.
        for (const QPoint& p : {QPoint(1, 1), QPoint(r.image->width() - 2, 1), QPoint(1, 25),
                                QPoint(r.image->width() - 2, 25)})
            EXPECT_GT(qGray(shot.pixel(o + p)) + qRed(shot.pixel(o + p)), 20);
    }
}

// For kinds 0 to 4, only the panel at index kind is shown.
TEST_F(Legends, ShowsOnlyTheLayersPanel) {
    for (int kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        LayoutAt(kind, 640);
        std::vector<bool> expected(5, false);
        expected[kind] = true;
        EXPECT_EQ(PanelsShown(), expected);
    }
}

// Day/night hides every panel and, even at a new width, leaves every label's text, place, width
// and size alone.
TEST_F(Legends, DayNightHidesEveryPanelAndKeepsTheLabels) {
    LayoutAt(2, 640);
    const auto before = AllLabels();
    LayoutAt(5, 900);
    EXPECT_EQ(PanelsShown(), std::vector<bool>(5, false));
    EXPECT_TRUE(AllLabels() == before);
}

TEST_F(Legends, KindOutsideTheLayersOrBeforeTheLabelsChangesNothing) {
    LayoutAt(3, 640);
    const auto labels = AllLabels();
    const auto shown = PanelsShown();
    // Kinds outside 0..5, down to INT_MIN, change neither panels nor labels.
    for (int kind : {-1, 6, 42, INT_MIN}) {
        SCOPED_TRACE(kind);
        LayoutAt(kind, 900);
        EXPECT_EQ(PanelsShown(), shown);
        EXPECT_TRUE(AllLabels() == labels);
    }
    // Lists not yet filled: a resize during creation.
    std::vector<TLabel*> saved;
    // With only TempsLabels emptied, layouts for rain and day/night change nothing either, panels
    // included. The list goes back before the comparison, since AllLabels reads it.
    saved.swap(TempsLabels);
    LayoutAt(1, 900);
    LayoutAt(5, 900);
    saved.swap(TempsLabels);
    EXPECT_EQ(PanelsShown(), shown);
    EXPECT_TRUE(AllLabels() == labels);
}

TEST(LegendsWithoutWindow, LayoutIsHarmless) {
    // No main window exists here; every kind from -1 to 6 must return without touching one.
    ASSERT_EQ(MainForm, nullptr);
    for (int kind = -1; kind <= 6; ++kind)
        LayoutLegend(kind);
}

// A second layout at the same width gives exactly the same labels, blanked ones included.
TEST_F(Legends, SecondCallGivesTheSameResult) {
    UnitSettings.Farenheit = true;
    for (int kind = 0; kind <= 4; ++kind) {
        for (int width : {300, 640, 1280}) {
            SCOPED_TRACE(std::to_string(kind) + " at " + std::to_string(width));
            LayoutAt(kind, width);
            const auto first = AllLabels();
            LayoutLegend(kind);
            EXPECT_TRUE(AllLabels() == first);
        }
    }
}

// A change of units shows when a layer is shown or the window is resized.
TEST_F(Legends, ShowSphereAndResizeLayTheLegendOut) {
    // ShowSphere lays out the legend it shows and FormResize lays it out again, so units switched
    // back between the two show after the resize, the last label still ending at the strip edge.
    ShowMainForm(900, 480);
    UnitSettings.MPH = true;
    ShowSphere(2);
    EXPECT_FALSE(MainForm->RectangleWind->isHidden());
    EXPECT_EQ(WindLabels[0]->text(), QStringLiteral("0(mph)"));
    UnitSettings.MPH = false;
    MainForm->resize(1000, 480);
    MainForm->FormResize(MainForm);
    EXPECT_EQ(WindLabels[0]->text(), QStringLiteral("0(kt)"));
    EXPECT_EQ(WindLabels.back()->X() + WindLabels.back()->Width(),
              float(MainForm->Layout5->width()));
}

// Every legend at two window widths, saved for a look: labels inside the
// strip, on the bar's dark background, and none overlapping another.
TEST_F(Legends, ScreenshotsOfEveryLegend) {
    UnitSettings.Farenheit = true;
    UnitSettings.MPH = true;
    for (int width : {640, 1280}) {
        ShowMainForm(width, 480);
        for (int kind = 0; kind <= 4; ++kind) {
            SCOPED_TRACE(std::to_string(kind) + " at " + std::to_string(width));
            ShowSphere(kind);
            const QImage shot = Grab();
            shot.save(ShotPath(
                QStringLiteral("orbiview-legend-%1-%2.png").arg(kind).arg(width)));
            // Only rain at 640 is checked for spill: its last label's right end passes the left
            // half, and more than three pixels brighter than mid gray in that gap show it is drawn
            // there, not clipped.
            if (kind == 1 && width == 640) {
                // The last rain label reaches into the gap between the halves, drawn there.
                const TLabel* last = RainLabels.back();
                const QPoint at = last->mapTo(MainForm, QPoint(0, 0));
                const int gapLeft = MainForm->LeftLayout->mapTo(MainForm, QPoint(0, 0)).x() +
                                    MainForm->LeftLayout->width();
                ASSERT_GT(at.x() + last->width(), gapLeft);
                int bright = 0;
                for (int y = at.y(); y < at.y() + last->height(); ++y)
                    for (int x = gapLeft; x < at.x() + last->width(); ++x)
                        if (qGray(shot.pixel(x, y)) > 128)
                            ++bright;
                EXPECT_GT(bright, 3);
            }
            std::vector<std::vector<TLabel*>*> lists;
            if (kind == 1)
                lists = {&RainLabels, &SnowLabels};
            else
                lists = {ScaleKinds[kind == 0 ? 0 : kind - 1].Labels};
            for (auto* list : lists) {
                float rightOfPrevious = -1;
                for (const TLabel* l : *list) {
                    // Blank labels, such as the in/h space or a crowded label, are skipped.
                    if (l->text().trimmed().isEmpty())
                        continue;
                    EXPECT_GE(l->X(), 0);
                    // The last rain label may reach into the gap between the halves.
                    const float end = l == RainLabels.back() ? float(MainForm->RightLayout->x())
                                                             : float(l->parentWidget()->width());
                    EXPECT_LE(l->X() + l->Width(), end);
                    // Each shown label starts right of where the one shown before it ended, so
                    // none overlap.
                    EXPECT_GT(l->X(), rightOfPrevious) << l->text().toStdString();
                    rightOfPrevious = l->X() + l->Width();
                    // Some text pixels are bright on the black bar.
                    const QRect r(l->mapTo(MainForm, QPoint(0, 0)), l->size());
                    int bright = 0;
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        for (int x = r.left(); x <= r.right(); ++x)
                            if (qGray(shot.pixel(x, y)) > 128)
                                ++bright;
                    EXPECT_GT(bright, 3) << l->text().toStdString();
                }
            }
        }
    }
}

} // namespace
