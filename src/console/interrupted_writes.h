#pragma once
// What an interrupt (SIGINT, SIGTERM, SIGHUP) must undo before the program ends by it: the
// files being written at that moment. Each OutputFile keeps its pending write here while it is
// open: a temporary file to remove, an appended file to cut back, a file written in place to
// fill again from the copy of its old content. The signal's handler undoes them, restores the
// signal's default action and raises it again, so that the program ends by that signal (a
// shell sees 128 + its number). SIGXFSZ is ignored: a file grown past the size limit is a
// failed write (EFBIG) like any other.

#include <signal.h>
#include <sys/types.h>

namespace korva {

// Installs the handlers; once, before any file is written.
void InstallSignalHandling();

// While it lives, the interrupts wait in the calling thread: a file made and not yet kept for
// the handler (or kept and not yet forgotten) is never left behind by one.
class InterruptsHeld {
  public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  private:
    sigset_t previous_;
};

// A file being written, as the handler needs it: only descriptors and names, nothing that
// needs memory.
struct PendingWrite {
    const char* temporary = nullptr;  // removed; may be null
    int restoreFd = -1;               // the file cut back to restoreLength (or filled again)
    off_t restoreLength = 0;
    int backupFd = -1;             // the old content, written back from its start to restoreFd
    const char* backup = nullptr;  // the copy's name, removed once written back
};

// Keeps the write for the handler: a handle for ForgetPendingWrite, or -1 when every place is
// taken (the write is then simply not undone by an interrupt). The names are copied.
int KeepPendingWrite(const PendingWrite& write);
// The write is complete, or already undone: the handler leaves it.
void ForgetPendingWrite(int handle);

// Undoes a write as the handler does, with only the system calls that are safe in a signal
// handler: the temporary file removed; the file cut back, or cut to nothing and its old
// content written back from the copy (which is then removed). True when every step
// succeeded; when writing back failed, the copy stays.
bool UndoPendingWrite(const PendingWrite& write);

}  // namespace korva
