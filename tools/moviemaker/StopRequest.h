#pragma once

/// SIGHUP (the terminal closed), SIGINT (Ctrl-C), SIGQUIT (Ctrl-\) and SIGTERM heard as a
/// request to end the run: the handler notes the first signal and makes `notice()` readable,
/// so that a wait on ffmpeg (a pipe it does not drain, a step that does not end) wakes at once,
/// however long ffmpeg would take. A later signal changes nothing: the run is ending already.
class StopRequest {
public:
    /// Installs the handlers, once per process. A signal ignored from the start (a run in
    /// the background of a script, under nohup) stays ignored.
    static void install();
    /// The signal that asked the run to stop; 0 while none has.
    static int signal();
    /// A descriptor that becomes readable once a stop is asked (and stays so); -1 before
    /// `install`.
    static int notice();
    /// Whether `notice` (this one, or any descriptor alike) has become readable: a stop was
    /// asked. Never waits; false for -1.
    static bool heardOn(int notice);
};
