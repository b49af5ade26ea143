// Sentences per second through the sentence layer: a real receiver log (fixes, satellites
// and the sentences the parsers skip) fed in the port driver's 512-byte reads to a driver
// with a listener. The target is at least 2 million sentences per second on one core, and
// 2.5 million accepted sentences per second over the corpus of every real log, fixes handed
// over.
//
// Each handed-over fix also costs a log line (whose on/off switch is read from the registry
// every time) and a read of the local clock. The "void" runs send the same log with every RMC
// turned void, so that no fix is handed over: they measure the framing and the parsers alone.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gps/nmea/driver_nmea.h"

namespace {

class CountingListener : public gps::Driver::Listener {
public:
    void on_gps_point(gps::Driver&, const gps::Point& point, const DateTime&) override
    {
        benchmark::DoNotOptimize(point.latitude);
        ++points;
    }
    void on_gps_change(gps::Driver&, GpsState) override { ++changes; }
    void on_nmea_sentence(gps::Driver&, const std::u16string& text) override
    {
        benchmark::DoNotOptimize(text.size());
        ++sentences;
    }
    std::size_t points = 0;
    std::size_t sentences = 0;
    std::size_t changes = 0;
};

// The logs of the tests, found from this file's place in the source tree.
std::string read_log(const char* name)
{
    const std::filesystem::path logs =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "data" / "nmea";
    std::ifstream in(logs / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log's sentences (comment lines left out), each ended by CR LF as a serial port sends it.
std::string sentences_of(const std::string& log, std::size_t& count)
{
    std::istringstream in(log);
    std::string line;
    std::string out;
    count = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] != '$')
            continue;
        out += line + "\r\n";
        ++count;
    }
    return out;
}

// The same sentences with every RMC's status made "V" (and its checksum redone).
std::string voided(const std::string& stream)
{
    std::istringstream in(stream);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t star = line.rfind('*');
        if (line.compare(3, 4, "RMC,") == 0 && star != std::string::npos) {
            const std::size_t status = line.find(',', 7) + 1;
            if (line[status] == 'A')
                line[status] = 'V';
            unsigned sum = 0;
            for (std::size_t i = 1; i < star; ++i)
                sum ^= static_cast<unsigned char>(line[i]);
            static const char digits[] = "0123456789ABCDEF";
            line[star + 1] = digits[sum >> 4];
            line[star + 2] = digits[sum & 15];
        }
        out += line + "\r\n";
    }
    return out;
}

// The driver's log lines read the registry: a folder of the benchmark's own keeps it away from
// the user's, and goes when the program ends.
char registry_folder[] = "/tmp/marvento-nmea-bench-XXXXXX";

void remove_registry_folder()
{
    std::filesystem::remove_all(registry_folder);
}

void isolate_registry()
{
    static const bool isolated = [] {
        if (mkdtemp(registry_folder) == nullptr)
            return false;
        std::atexit(remove_registry_folder);
        return setenv("MARVENTO_REGISTRY", (std::string(registry_folder) + "/registry").c_str(),
                      1) == 0;
    }();
    benchmark::DoNotOptimize(isolated);
}

void BM_DriverNMEA(benchmark::State& state, const char* name, bool void_fixes)
{
    isolate_registry();
    std::size_t count = 0;
    const std::string sentences = sentences_of(read_log(name), count);
    const std::string stream = void_fixes ? voided(sentences) : sentences;
    constexpr std::size_t chunk = 512;
    CountingListener listener;
    gps::DriverNMEA driver(&listener);
    for (auto _ : state) {
        for (std::size_t from = 0; from < stream.size(); from += chunk) {
            driver.process_bytes(stream.data() + from, std::min(chunk, stream.size() - from));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["points"] = static_cast<double>(listener.points);
}

// Every real log of the tests, one after the other; counted are the sentences that pass their
// checksum.
void BM_DriverNMEACorpus(benchmark::State& state, bool void_fixes)
{
    isolate_registry();
    static const char* const names[] = {
        "april6_2019.log",      "beidou-bd.log",   "bu353-glonass.log", "ch-4701.log",
        "garmin-geko201.log",   "haicom-305N.log", "holux-gm-210.log",  "mtk-3301.log",
        "nmea-fuzzy-cases.log", "triton400.log"};
    std::string sentences;
    for (const char* name : names) {
        std::size_t count = 0;
        sentences += sentences_of(read_log(name), count);
    }
    const std::string stream = void_fixes ? voided(sentences) : sentences;
    constexpr std::size_t chunk = 512;
    CountingListener listener;
    gps::DriverNMEA driver(&listener);
    for (auto _ : state) {
        for (std::size_t from = 0; from < stream.size(); from += chunk) {
            driver.process_bytes(stream.data() + from, std::min(chunk, stream.size() - from));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(listener.sentences));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["points"] = static_cast<double>(listener.points);
}

BENCHMARK_CAPTURE(BM_DriverNMEACorpus, corpus, false);
BENCHMARK_CAPTURE(BM_DriverNMEACorpus, corpus_void, true);
BENCHMARK_CAPTURE(BM_DriverNMEA, haicom_305N, "haicom-305N.log", false);
BENCHMARK_CAPTURE(BM_DriverNMEA, nmea_fuzzy_cases, "nmea-fuzzy-cases.log", false);
BENCHMARK_CAPTURE(BM_DriverNMEA, haicom_305N_void, "haicom-305N.log", true);
BENCHMARK_CAPTURE(BM_DriverNMEA, nmea_fuzzy_cases_void, "nmea-fuzzy-cases.log", true);

} // namespace
