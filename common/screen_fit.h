#pragma once
// Windows fit the screen they open on. A window larger than the screen's available area
// (a 1024 x 600 netbook, a large interface factor) is made as small as the area; where
// its controls cannot shrink that far, they go into a scroll area first, so every
// button and the close button stay within reach.
class QWidget;

namespace screenfit {

// How the window is placed once it fits.
enum class Place {
  Centre,  // centred on the area, as a window of the print library opens
  Keep,    // where it was put (centred over the main window), moved only as far as needed
};

// Dynamic property (true) on a content whose layout lets it take any size its layout
// allows, its controls flowing with it (a grid that takes the room left). Any other
// content keeps the size it was drawn at and scrolls.
inline constexpr const char* kReflows = "screenFitReflows";

// Fits window now. content is the part that scrolls when the window cannot shrink
// (a child placed in a layout of its parent); null: everything the window holds, which
// then shrinks as far as its layout allows. A window that fits is left as it is under
// Place::Keep.
void FitOnScreen(QWidget& window, QWidget* content, Place place);

// Fits window each time it is shown (before it reaches the screen).
void FitWhenShown(QWidget& window, QWidget* content, Place place);

}  // namespace screenfit
