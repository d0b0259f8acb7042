// What the desktop offers that Qt has no call for: the console the program writes to and the
// colour of the window's title bar. One file per system implements it.
#pragma once

class QWidget;

namespace cw {

// Connects the standard output and error streams to the console the program was started from
// (or, under a debugger without one, to a new console). Runs before the QApplication exists.
void attachConsole();

// Keeps the title bar of the window in the desktop's light or dark colour scheme, now and
// whenever the desktop switches. The window must not be shown yet.
void followColourScheme(QWidget& window);

}  // namespace cw
