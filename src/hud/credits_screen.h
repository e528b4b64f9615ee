// The credits screen of the menu: the menu's CREDITS button opens it over the menu, its BACK button
// (or Escape, a phone's back button: the UI controller asks it first) closes it. It shows the
// credits content (ui/credits.json) a page at a time, as many lines as the body's rectangle holds
// on this screen (at most LinesPerPage), with PREVIOUS and NEXT buttons while there is more than
// one page. A change of the screen's shape while it is open pages again.
//
// The component sits on an object that is always active (the game's UI root); `screen` is the
// credits panel, closed from creation on.
#pragma once

#include <memory>

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host::ui {
class Button;
class TextLabel;
}  // namespace crumble::host::ui

namespace crumble {

struct Credits;
class Screen;

class CreditsScreen : public host::Component {
 public:
  std::shared_ptr<Credits> Content;
  host::Ref<Screen> screen;
  host::Ref<host::ui::Button> OpenButton;
  host::Ref<host::ui::Button> BackButton;
  /// Optional: hidden while there is one page.
  host::Ref<host::ui::Button> PreviousButton;
  host::Ref<host::ui::Button> NextButton;
  /// Optional: takes the content's heading.
  host::Ref<host::ui::TextLabel> Heading;
  /// The page's lines.
  host::Ref<host::ui::TextLabel> Body;
  /// Optional: "1 / 2".
  host::Ref<host::ui::TextLabel> PageLabel;
  /// The most lines a page shows. [Limit: 1..200]
  int LinesPerPage = 40;

  bool IsOpen() const;
  /// Shows the first page.
  void Open();
  void Close();
  int Page() const { return page; }
  int PageCount() const;
  /// Lines on a page now: those the body's rectangle holds, 1 to LinesPerPage.
  int LinesShown() const;
  /// Shows page `index`, clamped to the pages there are.
  void ShowPage(int index);

  void Awake() override;
  void Update() override;

 private:
  int page = 0;
  int shownPerPage = 0;
};

}  // namespace crumble
