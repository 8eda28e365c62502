#include "console/interrupted_writes.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace korva {

namespace {

constexpr int kPlaces = 16;
constexpr std::size_t kNameRoom = PATH_MAX;

// One write kept for the handler. state: 0 free, 1 being filled, 2 kept.
struct Place {
    std::atomic<int> state{0};
    PendingWrite write;
    char temporary[kNameRoom];
    char backup[kNameRoom];
};

Place gPlaces[kPlaces];

// Copies a name into the place's room; false when it does not fit.
bool CopyName(const char* name, char (&room)[kNameRoom], const char*& kept) {
    kept = nullptr;
    if (name == nullptr) return true;
    const std::size_t length = std::strlen(name);
    if (length >= kNameRoom) return false;
    std::memcpy(room, name, length + 1);
    kept = room;
    return true;
}

// Every byte of the copy, from its start, written to the file from its start.
bool WriteBack(int backupFd, int restoreFd) {
    char buffer[8192];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(backupFd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w =
                ::pwrite(restoreFd, buffer + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
        at += n;
    }
}

void OnInterrupt(int signal) {
    const int savedErrno = errno;
    for (Place& place : gPlaces) {
        if (place.state.load() == 2) UndoPendingWrite(place.write);
    }
    errno = savedErrno;
    // The default action, raised again: it takes effect once this handler returns, as the
    // signal is blocked while its handler runs.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

}  // namespace

void InstallSignalHandling() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction interrupt {};
    interrupt.sa_handler = OnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupt.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        // A signal ignored when the program started (nohup, a background job) stays ignored.
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &interrupt, nullptr);
    }
}

InterruptsHeld::InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int KeepPendingWrite(const PendingWrite& write) {
    for (int i = 0; i < kPlaces; ++i) {
        Place& place = gPlaces[i];
        int expected = 0;
        if (!place.state.compare_exchange_strong(expected, 1)) continue;
        place.write = write;
        if (!CopyName(write.temporary, place.temporary, place.write.temporary) ||
            !CopyName(write.backup, place.backup, place.write.backup)) {
            place.state.store(0);
            return -1;
        }
        place.state.store(2);
        return i;
    }
    return -1;
}

void ForgetPendingWrite(int handle) {
    if (handle >= 0 && handle < kPlaces) gPlaces[handle].state.store(0);
}

bool UndoPendingWrite(const PendingWrite& write) {
    bool undone = true;
    if (write.temporary != nullptr) ::unlink(write.temporary);
    if (write.restoreFd >= 0) {
        const off_t length = write.backupFd >= 0 ? 0 : write.restoreLength;
        undone = ::ftruncate(write.restoreFd, length) == 0;
        if (write.backupFd >= 0) {
            undone = undone && WriteBack(write.backupFd, write.restoreFd);
            if (undone && write.backup != nullptr) ::unlink(write.backup);
        }
    }
    return undone;
}

}  // namespace korva
