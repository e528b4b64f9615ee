/*
 * Shows the credits' lines a page at a time in one label. The button handlers set up in Awake lead
 * to Open, Close and ShowPage, and ShowPage does all the paging: it rebuilds the lines, cuts out
 * one page and stores the page index and the line count it used. Update compares that stored count
 * with what the body holds now and pages again when they differ.
 */
#include "hud/credits_screen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/component_registry.h"
#include "host/scene_object.h"
#include "host/ui/button.h"
#include "host/ui/rect_transform.h"
#include "host/ui/text_label.h"
#include "hud/credits.h"
#include "hud/screen.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<CreditsScreen>("CreditsScreen", [](auto& type) {
  type.Field("Content", &CreditsScreen::Content)
      .Field("screen", &CreditsScreen::screen)
      .Field("OpenButton", &CreditsScreen::OpenButton)
      .Field("BackButton", &CreditsScreen::BackButton)
      .Field("PreviousButton", &CreditsScreen::PreviousButton)
      .Field("NextButton", &CreditsScreen::NextButton)
      .Field("Heading", &CreditsScreen::Heading)
      .Field("Body", &CreditsScreen::Body)
      .Field("PageLabel", &CreditsScreen::PageLabel)
      .Field("LinesPerPage", &CreditsScreen::LinesPerPage, 1, 200);
});

void ShowButton(host::ui::Button* button, bool shown, bool interactable) {
  if (!button) return;
  button->GameObject().SetActive(shown);
  button->SetInteractable(interactable);
}
}  // namespace

void CreditsScreen::Awake() {
  std::string who = "CreditsScreen \"" + GameObject().Name() + "\": ";
  // Checked before anything is subscribed or read, since the lines below use these five without
  // testing them.
  if (!Content || !screen || !OpenButton || !BackButton || !Body)
    throw std::invalid_argument(who + "Content, screen, OpenButton, BackButton and Body must be set");
  host::Lifetime alive = GetLifetime();
  OpenButton->OnClick.Subscribe(alive, [this] { Open(); });
  BackButton->OnClick.Subscribe(alive, [this] { Close(); });
  // The index may run to -1 here, or past the last page below; ShowPage clamps it.
  if (PreviousButton) PreviousButton->OnClick.Subscribe(alive, [this] { ShowPage(page - 1); });
  if (NextButton) NextButton->OnClick.Subscribe(alive, [this] { ShowPage(page + 1); });
  if (Heading) Heading->SetText(Content->Heading);
  screen->Disable();
}

bool CreditsScreen::IsOpen() const { return screen && screen->GameObject().ActiveSelf(); }

void CreditsScreen::Open() {
  if (!screen) return;
  // The first page is written before the panel appears, so a reopened screen does not show the
  // page it was left on.
  ShowPage(0);
  screen->Enable();
}

void CreditsScreen::Close() {
  if (screen) screen->Disable();
}

// A body 1000 high with a FontSize of 36 holds 27 lines; one 2000 high would hold 55 and is cut to
// LinesPerPage, say 40. The result is at least 1, which the divisions in PageCount and ShowPage
// depend on.
int CreditsScreen::LinesShown() const {
  int most = std::max(1, LinesPerPage);
  const host::ui::TextLabel* body = Body.Get();
  const auto* rect = body ? body->GetComponent<host::ui::RectTransform>() : nullptr;
  if (!rect || !(body->FontSize > 0.0f)) return most;
  // Labels set their lines FontSize apart.
  float fits = std::floor(rect->GetRect().size.y / body->FontSize);
  // The minimum is taken in float first, so that a huge quotient from a tiny font never reaches
  // the conversion to int.
  return std::clamp(int(std::min(fits, float(most))), 1, most);
}

int CreditsScreen::PageCount() const {
  if (!Content) return 1;
  int lines = int(Content->Lines().size());
  int perPage = LinesShown();
  // Rounds up: at 20 lines a page, 40 lines make 2 pages and 41 make 3. No lines at all still
  // count as one page.
  return std::max(1, (lines + perPage - 1) / perPage);
}

void CreditsScreen::Update() {
  // A rotated phone or a resized window holds a different number of lines.
  if (IsOpen() && LinesShown() != shownPerPage) ShowPage(page);
}

void CreditsScreen::ShowPage(int index) {
  if (!Content) return;
  std::vector<std::string> lines = Content->Lines();
  int perPage = LinesShown();
  int count = std::max(1, (int(lines.size()) + perPage - 1) / perPage);
  page = std::clamp(index, 0, count - 1);
  shownPerPage = perPage;
  size_t first = size_t(page) * size_t(perPage);
  size_t end = std::min(lines.size(), first + size_t(perPage));
  std::string text;
  for (size_t i = first; i < end; ++i) {
    if (i > first) text += '\n';
    text += lines[i];
  }
  if (host::ui::TextLabel* body = Body.Get()) body->SetText(text);
  if (host::ui::TextLabel* label = PageLabel.Get()) {
    label->GameObject().SetActive(count > 1);
    label->SetText(std::to_string(page + 1) + " / " + std::to_string(count));
  }
  ShowButton(PreviousButton.Get(), count > 1, page > 0);
  ShowButton(NextButton.Get(), count > 1, page + 1 < count);
}

}  // namespace crumble
