// The switch of the reading view: where a person reads, what the server sent
// is rendered as its author wrote it (view/); elsewhere every byte is as
// received. Decided once, at start-up.
#pragma once

#include <string_view>

// What the command line asks for: on, off, or nothing.
enum class ViewChoice { kUnset, kOn, kOff };

// The option that turns the view on ("--view") or off ("--no-view"), or
// kUnset for any other argument.
ViewChoice ViewOption(std::string_view argument);

// Decides whether the view is on: the command line's choice first, then the
// variable TESSAVAR_VIEW ("on" or "1", "off" or "0"), then whether standard
// output is a terminal or a console.
void DecideReadingView(ViewChoice commandLine);

// Whether the view is on.
bool ReadingViewOn();
