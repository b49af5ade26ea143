#pragma once

// The run colours of the main form's track preview. The marks that open a run (Disconnect,
// Pass, Pushpin, Track_begin) split the drawn points into runs: points after a checked mark
// take the number of their run as colour, and the current run, from the last run-opening mark
// on, is drawn wide and over the rest. Each mark's kind is put on the first point at or after
// it. Where the lines break is the track's to say (cut_line_breaks), not the marks'.
//
//   style_preview_runs(track.marks, preview.points);   // marks sorted by index

#include "app/track/mark.h"
#include "app/track_view/screen_point.h"

// Points in drawing order (ascending index), marks sorted by index.
void style_preview_runs(const MarkList& marks, ScreenPointList& points);
