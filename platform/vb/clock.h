#pragma once
// Holding the clock of the VB runtime.

namespace vb {

// Holds the clock that Date, Now and Time read at this moment (true), or
// lets it run again (false). Each test holds it for its whole run, so that
// what a form takes for today and what the test takes are one day, also on a
// run that passes midnight. Timer always runs.
void HoldClock(bool hold);

}  // namespace vb
