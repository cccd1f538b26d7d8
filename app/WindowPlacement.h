#pragma once

// Where the windows open when nothing is remembered: the main window fits
// the screen, and the simulation window stands beside it so that the block
// being run stays in sight.

#include <QRect>
#include <QSize>

// The main window's first frame on a screen's free area: a little more than
// half its width (the chart gets the room), nearly its height, at its left
// edge; never below `minimum` where the screen has that much room.
QRect FirstMainWindowFrame(const QRect& available, const QSize& minimum);

// A frame for a window of `preferred` size (at least `minimum`) beside
// `mainFrame`: to its right where the screen has room, otherwise as far
// right as the screen goes, covering as little of the main window as it
// can; as high as the main window where the screen allows.
QRect FrameBeside(const QRect& available, const QRect& mainFrame, const QSize& preferred,
                  const QSize& minimum);
