// Ending on SIGINT, SIGTERM and SIGHUP within about a second, whatever the
// program is doing: long loops look at QuitAsked between their steps, and a
// watchdog ends the process when they do not get there in time.
#pragma once

// Whether one of the signals came since QuitOnSignals; the first of them,
// or 0.
bool QuitAsked();
int QuitSignal();

// Chains a handler after the one each signal has (SDL's, which queues its
// quit event; the default one is left out, so the program ends its own
// way) that sets QuitAsked and wakes a watchdog. A second after the first
// signal, unless the process ended by then, the watchdog calls LastWords
// (when given) from its own thread, flushes the standard output and ends
// the process at once with status 128 + the signal.
void QuitOnSignals(void (*LastWords)() = nullptr);
