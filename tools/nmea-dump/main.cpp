// nmea-dump FILE|-
//
// Feeds the bytes of an NMEA log (a file, or standard input for "-") to the receiver's sentence
// layer in the chunks they arrive in, and prints one CSV line per fix it hands over:
//
//   time,lat,lon,alt,speed,course,hdop,sats
//   2008-05-29T12:34:34.000Z,53.936906667,27.580991000,251.900,0.0000,252.7000,7.20,4
//
// time in UTC, latitude and longitude in degrees, altitude in metres, speed in m/s, course in
// degrees. It is how the parser is checked against another reader of the same log.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gps/geo/geodesy.h"
#include "gps/nmea/driver_nmea.h"

namespace {

constexpr const char* header = "time,lat,lon,alt,speed,course,hdop,sats\n";

class CsvPrinter : public gps::Driver::Listener {
public:
    void on_gps_point(gps::Driver&, const gps::Point& point, const DateTime&) override
    {
        const DateTime& t = point.time;
        std::printf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ,%.9f,%.9f,%.3f,%.4f,%.4f,%.2f,%d\n",
                    t.year(), t.month(), t.day(), t.hour(), t.minute(), t.calendar().second,
                    t.milliseconds(), point.latitude, point.longitude, point.altitude, point.speed,
                    point.course / gps::radians_per_degree, point.hdop,
                    static_cast<int>(point.satellites));
    }

    void on_gps_change(gps::Driver&, GpsState) override {}
};

// Reads the descriptor to its end, handing every chunk to the driver as it comes.
bool dump(int fd)
{
    CsvPrinter printer;
    gps::DriverNMEA driver(&printer);
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        driver.process_bytes(buffer, static_cast<std::size_t>(count));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nmea-dump FILE|-\n");
        return 2;
    }
    const bool from_stdin = std::strcmp(argv[1], "-") == 0;
    std::FILE* file = from_stdin ? stdin : std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "nmea-dump: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::fputs(header, stdout);
    const bool read_ok = dump(fileno(file));
    const int read_error = errno;
    if (!from_stdin)
        std::fclose(file);
    if (!read_ok) {
        std::fprintf(stderr, "nmea-dump: cannot read %s: %s\n", argv[1], std::strerror(read_error));
        return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "nmea-dump: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
