#pragma once

// SIGTERM, SIGHUP and SIGINT end the run the way the window's close button does: the
// handler only records the request, and the message pump turns it into a WM_CLOSE for
// every window of ours, so the normal teardown saves and closes everything. A second
// signal while that request is pending or being served ends the process at once, and so does
// any signal once the run is being torn down. A signal that was ignored when the handlers
// were installed (a background job) stays ignored.
//
// A run busy for long (its main thread never back at the pump) would never serve the
// request: when the pump has not taken it within kEndLoopGraceSeconds, or the teardown that
// follows has not ended within kEndTeardownGraceSeconds of that, the process ends as on a
// second signal, with a line on stderr. What the run keeps on disk must therefore be
// replaced whole by each save (as the profiles store does): it is then as last saved.
namespace win32 {

constexpr int kEndLoopGraceSeconds = 3;
constexpr int kEndTeardownGraceSeconds = 5;

// Installs the handlers once; later calls do nothing.
void InstallEndSignals();
// Whether a signal asked for the end and the request has not been handed out yet.
bool EndRequestPending();
// Whether any end signal arrived, handed out or not.
bool EndRequested();
// Marks the pending request as handed out (the close messages were posted). A later signal
// still counts as the second one.
void TakeEndRequest();
// From now on a signal ends the process at once: nothing is left to serve a request (the
// run is being torn down, or its window system went away).
void EndAtOnceOnSignal();
// Whether that moment has come.
bool EndingAtOnce();
// A process group that every end signal kills first: a message box shown by a process of
// its own, which would otherwise wait on for its click once the run ends. 0 forgets it.
void EndWithProcessGroup(int group);
// Forgets every request and restores the handlers found at installation (tests).
void ResetEndSignals();

}  // namespace win32
