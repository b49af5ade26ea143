// NMEA bytes from a receiver: the framing, the four sentence parsers and the epoch logic.
//
// The input is fed to a driver in two pieces (its first byte chooses where it is cut) and,
// whole, to each parser as one sentence. Whatever the bytes, nothing may crash, and the
// satellite tables stay within the satellite numbers a receiver can report.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_file.h"
#include "gps/nmea/cs_gga.h"
#include "gps/nmea/cs_gsa.h"
#include "gps/nmea/cs_gsv.h"
#include "gps/nmea/cs_rmc.h"
#include "gps/nmea/driver_nmea.h"
#include "gps/nmea/nmea_fields.h"

namespace {

class Checker : public gps::Driver::Listener {
public:
    void on_gps_point(gps::Driver& driver, const gps::Point& point, const DateTime&) override
    {
        if (point.time.year() == 1601)
            std::abort(); // only dated points are handed over
    }
    void on_gps_change(gps::Driver& driver, GpsState) override
    {
        if (driver.get_satellites().size() > gps::max_satellite_number + 1)
            std::abort();
    }
    void on_nmea_sentence(gps::Driver&, const std::u16string& text) override
    {
        if (text.empty() || text[0] != u'$')
            std::abort();
    }
};

} // namespace

// The driver's log lines read the registry: the fuzzer's own keeps them away from the user's.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_scratch_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    Checker checker;
    gps::DriverNMEA driver(&checker);
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    driver.process_bytes(bytes, cut);
    driver.process_bytes(bytes + cut, size - cut);
    driver.switch_off();

    gps::CSRMC rmc;
    gps::CSGGA gga;
    gps::CSGSV gsv;
    gps::CSGSA gsa;
    rmc.parse(bytes, size);
    gga.parse(bytes, size);
    gsv.parse(bytes, size);
    gsa.parse(bytes, size);
    if (gsv.satellites.size() > gps::max_satellite_number + 1)
        std::abort();
    return 0;
}
