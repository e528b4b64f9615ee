/*
 * Turns a label's string into styled runs that the drawing code can measure and place one by one.
 * SetText only marks the runs stale; Runs parses them on the next request through ParseRichText,
 * which keeps a stack per style and uses ParseColor for colour tags. AlignmentFractions is
 * separate and turns the enum into factors for sharing out free space.
 */
#include "host/ui/text_label.h"

#include <cctype>
#include <map>

#include "host/component_registry.h"

namespace crumble::host::ui {

namespace {

const bool alignmentRegistered = RegisterEnum<TextAlignment>({
    {"UpperLeft", TextAlignment::UpperLeft},
    {"UpperCenter", TextAlignment::UpperCenter},
    {"UpperRight", TextAlignment::UpperRight},
    {"MiddleLeft", TextAlignment::MiddleLeft},
    {"MiddleCenter", TextAlignment::MiddleCenter},
    {"MiddleRight", TextAlignment::MiddleRight},
    {"LowerLeft", TextAlignment::LowerLeft},
    {"LowerCenter", TextAlignment::LowerCenter},
    {"LowerRight", TextAlignment::LowerRight},
});

// Text goes through SetText rather than a plain field, because a direct write would leave the
// cached runs stale.
const bool registered = RegisterComponent<TextLabel>("TextLabel", [](auto& type) {
  type.Field("Color", &TextLabel::Color)
      .Setter("Text", &TextLabel::SetText)
      .Field("FontSize", &TextLabel::FontSize, 1.0f, TextLabel::MaxFontSize)
      .Field("Bold", &TextLabel::Bold)
      .Field("Alignment", &TextLabel::Alignment)
      .Field("RichText", &TextLabel::RichText);
});

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // The cast matters: std::tolower is undefined for negative char values other than EOF, which
  // non-ASCII bytes can be.
  c = char(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// "#rrggbb", "#rrggbbaa" or a colour name.
bool ParseColor(const std::string& value, Rgba& out) {
  // Names match in lower case only, while hex digits may be in either case.
  static const std::map<std::string, Rgba> named = {
      {"white", {1, 1, 1, 1}},      {"black", {0, 0, 0, 1}},         {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
  };
  if (auto it = named.find(value); it != named.end()) {
    out = it->second;
    return true;
  }
  if (value.size() != 7 && value.size() != 9) return false;
  if (value[0] != '#') return false;
  float channels[4] = {0, 0, 0, 1};
  // Seven characters give three passes and nine give four, so alpha stays 1 unless it is written.
  // "#ff8800" gives 1, 136 / 255 = 0.533 and 0.
  for (size_t i = 0; i * 2 + 1 < value.size(); ++i) {
    int hi = HexDigit(value[1 + i * 2]), lo = HexDigit(value[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    channels[i] = float(hi * 16 + lo) / 255.0f;
  }
  out = Rgba(channels[0], channels[1], channels[2], channels[3]);
  return true;
}

}  // namespace

Vec2 AlignmentFractions(TextAlignment a) {
  int index = int(a);
  // A value outside the enum is treated as MiddleCenter.
  if (index < 0 || index > 8) index = 4;
  // This relies on the enum listing three columns per row from the top: MiddleRight is 5, so
  // column 2 and row 1 give (1, 0.5).
  int column = index % 3, row = index / 3;
  return Vec2(float(column) * 0.5f, 1.0f - float(row) * 0.5f);
}

std::vector<TextRun> ParseRichText(const std::string& text, bool rich) {
  std::vector<TextRun> runs;
  std::vector<bool> boldStack;
  std::vector<Rgba> colorStack;
  TextRun current;
  auto flush = [&](bool lineBreak) {
    // An empty run is kept only when it ends a line, which preserves blank lines. "a<b>b</b>\nc"
    // gives "a", bold "b", an empty run with the break, and "c".
    if (current.text.empty() && !lineBreak) return;
    current.lineBreak = lineBreak;
    runs.push_back(current);
    current.text.clear();
    current.lineBreak = false;
  };
  auto restyle = [&] {
    // Depth counts: in "<b><b>x</b>y" the y is still bold. Line breaks leave the stacks alone, so
    // a style carries on to the next line.
    current.bold = !boldStack.empty();
    current.hasColor = !colorStack.empty();
    current.color = colorStack.empty() ? Rgba(1.0f) : colorStack.back();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      flush(true);
      continue;
    }
    if (rich && c == '<') {
      size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string tag = text.substr(i + 1, close - i - 1);
        Rgba color;
        bool known = true;
        if (tag == "b") {
          // Flushing comes before the stack changes, so the text gathered so far keeps its old
          // style.
          flush(false);
          boldStack.push_back(true);
        } else if (tag == "/b" && !boldStack.empty()) {
          flush(false);
          boldStack.pop_back();
        } else if (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), color)) {
          flush(false);
          colorStack.push_back(color);
        } else if (tag == "/color" && !colorStack.empty()) {
          flush(false);
          colorStack.pop_back();
        } else {
          known = false;
        }
        if (known) {
          restyle();
          i = close;
          continue;
        }
      }
    }
    // For an unknown tag only the "<" is added here and scanning resumes right after it, so
    // "<x<b>" shows "<x" and still turns bold on.
    current.text += c;
  }
  flush(false);
  return runs;
}

void TextLabel::SetText(std::string value) {
  if (value == text) return;
  text = std::move(value);
  runsValid = false;
}

const std::vector<TextRun>& TextLabel::Runs() const {
  // RichText is a public field with no setter, so a change to it is noticed by comparing it with
  // the value last parsed. A new parse replaces the contents behind references returned earlier.
  if (!runsValid || parsedRich != RichText) {
    runs = ParseRichText(text, RichText);
    runsValid = true;
    parsedRich = RichText;
  }
  return runs;
}

}  // namespace crumble::host::ui
