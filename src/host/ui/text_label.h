// A line (or lines) of text in the UI's TrueType font, placed inside its rectangle by an alignment.
// With RichText, a small set of tags styles parts of it:
//   <b>bold</b>   <color=#ff8800>orange</color>   <color=#ff880080>see-through</color>   <color=red>
// Tags nest; an unknown or malformed tag is shown as written. Text is not wrapped: "\n" breaks a line.
#pragma once

#include <string>
#include <vector>

#include "host/ui/graphic.h"

namespace crumble::host::ui {

enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};
/// The alignment's horizontal (0 left, 0.5 centre, 1 right) and vertical (0 bottom, 1 top) fractions.
Vec2 AlignmentFractions(TextAlignment alignment);

/// A stretch of text with one style.
struct TextRun {
  std::string text;
  bool bold = false;
  /// Set by a colour tag; otherwise the label's colour.
  bool hasColor = false;
  Rgba color{1.0f};
  /// True for a run that ends its line.
  bool lineBreak = false;
};

/// The runs of a text: one run when `rich` is false (split at line breaks).
std::vector<TextRun> ParseRichText(const std::string& text, bool rich);

class TextLabel : public Graphic {
 public:
  /// Largest font size accepted. [Units: canvas units]
  static constexpr float MaxFontSize = 1000.0f;

  /// [Units: canvas units] [Limit: 1..MaxFontSize]
  float FontSize = 48.0f;
  bool Bold = false;
  TextAlignment Alignment = TextAlignment::MiddleCenter;
  bool RichText = true;

  const std::string& Text() const { return text; }
  /// Sets the text; the runs are parsed again only when it changed.
  void SetText(std::string value);
  /// The parsed runs of the current text.
  const std::vector<TextRun>& Runs() const;

 private:
  std::string text;
  mutable std::vector<TextRun> runs;
  mutable bool runsValid = false;
  mutable bool parsedRich = true;
};

}  // namespace crumble::host::ui
