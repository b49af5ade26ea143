#pragma once

// What a Document stands in during a test: the scratch folders of a DocumentSandbox, a fake
// clock that only the test moves, the application the Document belongs to, and a receiver
// whose state the test sets. The Document itself is the test's, made once what it must find
// is in place.

#include <cstdint>

#include "app/document/document.h"
#include "base/os/application.h"
#include "gps/geo/point.h"
#include "platform/device/clock.h"
#include "tests/app/support/document_sandbox.h"
#include "tests/app/support/fake_driver.h"

namespace app_test {

class DocumentRig {
public:
    // The fix goes to the Document as the receiver hands it over; the fake clock moves by
    // `step_ms` first, as real time would between two fixes.
    void deliver(Document& document, const gps::Point& fix, std::uint64_t step_ms = 1000)
    {
        clock.advance(step_ms);
        document.on_gps_point(driver, fix, DateTime());
    }

    DocumentSandbox sandbox;
    platform::FakeClock clock{100000};
    os::Application application{0};
    FakeDriver driver;
};

} // namespace app_test
