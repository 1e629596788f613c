// What the terminal back end says and asks when the window is smaller than the 80 x 25 screen:
// the notice drawn instead of the game, and the request to the terminal to grow. Pure texts of
// the window's size, so that they can be checked without a terminal.
#pragma once

#include <string>
#include <vector>

namespace felt {

// The notice for a window of `columns` x `rows`, word-wrapped to lines of at most `columns`
// characters (a word longer than that is cut), with an empty line between its paragraphs.
std::vector<std::string> small_window_notice(int columns, int rows);

// The xterm window-size request (CSI 8 ; rows ; columns t) that grows a window of `columns` x
// `rows` to hold the screen, keeping whatever dimension is already large enough; empty when the
// window is large enough.
std::string resize_request(int columns, int rows);

}  // namespace felt
