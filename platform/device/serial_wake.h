#pragma once

// The bell that ends a reader's wait on a serial port (`serial_wait`). Any thread may ring it;
// a ring that comes before the reader waits is kept until its next wait, and each wait that
// returns for the bell takes every ring made so far.

namespace platform {

class SerialWake {
public:
    SerialWake();
    ~SerialWake();
    SerialWake(const SerialWake&) = delete;
    SerialWake& operator=(const SerialWake&) = delete;

    // Ends the current or the next wait. Any thread.
    void ring();

    // The descriptor that becomes readable when rung; -1 when none could be made, in which
    // case waits do not end by the bell and time out as asked.
    int descriptor() const { return descriptor_; }
    // Takes the rings made so far. True when there was one.
    bool take_rings();

private:
    int descriptor_;
};

} // namespace platform
