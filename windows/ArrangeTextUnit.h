#pragma once
// Fits a word-wrapped label's height to its text.
#include "platform/Layouts.h"

#include <QFont>
#include <functional>

// The height of text word-wrapped at width, measured in a width x 1000
// rectangle from its top-left corner.
using TMeasureText = std::function<float(const QFont& font, float width, const QString& text)>;
float MeasureText(const QFont& font, float width, const QString& text);

// Sets label's height to its text wrapped at width plus room for extra lines
// (0: one font size; >0: half a font size per line; <0: none) and returns it.
// A label that no window shows has nothing to measure on and keeps its height.
float ArrangeText(TLabel* label, int extra, float width, const TMeasureText& measure = MeasureText);
