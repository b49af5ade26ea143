#include "platform/device/serial_port.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/files/registry_store.h"
#include "platform/text/utf8.h"

namespace platform {

namespace {

const std::u16string ports_key = serial_ports_key;
const char16_t synthesised_value[] = u"Synthesised";

struct SpeedEntry {
    std::int32_t baud;
    speed_t speed;
};

const SpeedEntry speeds[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::optional<speed_t> speed_of(std::int32_t baud)
{
    for (const SpeedEntry& entry : speeds)
        if (entry.baud == baud)
            return entry.speed;
    return std::nullopt;
}

std::int32_t baud_of(speed_t speed)
{
    for (const SpeedEntry& entry : speeds)
        if (entry.speed == speed)
            return entry.baud;
    return 0;
}

std::u16string lower(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
    return text;
}

std::optional<std::u16string> string_value(const std::u16string& key, const char16_t* name)
{
    const auto value = RegistryStore::shared().read_value(key, name);
    if (!value || value->type != RegistryValue::Type::string)
        return std::nullopt;
    return value->text;
}

bool dword_set(const std::u16string& key, const char16_t* name)
{
    const auto value = RegistryStore::shared().read_value(key, name);
    return value && value->type == RegistryValue::Type::dword && value->dword != 0;
}

bool is_terminal(SerialPort port)
{
    return isatty(port) == 1;
}

} // namespace

std::optional<SerialDevice> serial_device_of(const std::u16string& name)
{
    if (!name.empty() && name[0] == u'/')
        return SerialDevice{utf16_to_utf8(name), false};
    const std::u16string wanted = lower(name);
    if (wanted.empty())
        return std::nullopt;
    for (const std::u16string& sub : RegistryStore::shared().subkeys(ports_key)) {
        const std::u16string key = ports_key + u"\\" + sub;
        const auto port_name = string_value(key, u"Name");
        if (!port_name || lower(*port_name) != wanted)
            continue;
        const auto device = string_value(key, u"Device");
        if (!device || device->empty())
            return std::nullopt;
        return SerialDevice{utf16_to_utf8(*device), dword_set(key, u"Virtual")};
    }
    return std::nullopt;
}

bool serial_port_exists(const std::u16string& name)
{
    const auto device = serial_device_of(name);
    struct stat status {};
    return device && stat(device->path.c_str(), &status) == 0;
}

SerialPort serial_open(const std::u16string& name)
{
    const auto device = serial_device_of(name);
    if (!device) {
        errno = ENOENT;
        return invalid_serial_port;
    }
    const int fd = open(device->path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return invalid_serial_port;
    if (!device->is_virtual && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return invalid_serial_port;
    }
    return fd;
}

bool serial_close(SerialPort port)
{
    if (port < 0)
        return false;
    return close(port) == 0;
}

bool serial_make_raw(SerialPort port)
{
    if (!is_terminal(port))
        return port >= 0;
    termios settings{};
    if (tcgetattr(port, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(port, TCSANOW, &settings) == 0;
}

bool serial_get_line(SerialPort port, SerialLine& line)
{
    termios settings{};
    if (!is_terminal(port) || tcgetattr(port, &settings) != 0)
        return false;
    line.baud_rate = baud_of(cfgetispeed(&settings));
    switch (settings.c_cflag & CSIZE) {
    case CS5:
        line.data_bits = 5;
        break;
    case CS6:
        line.data_bits = 6;
        break;
    case CS7:
        line.data_bits = 7;
        break;
    default:
        line.data_bits = 8;
        break;
    }
    line.stop_bits = (settings.c_cflag & CSTOPB) ? StopBits::two : StopBits::one;
    return true;
}

bool serial_set_line(SerialPort port, const SerialLine& line)
{
    const auto speed = speed_of(line.baud_rate);
    termios settings{};
    if (!speed || !is_terminal(port) || tcgetattr(port, &settings) != 0)
        return false;
    if (cfsetispeed(&settings, *speed) != 0 || cfsetospeed(&settings, *speed) != 0)
        return false;
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    switch (line.data_bits) {
    case 5:
        settings.c_cflag |= CS5;
        break;
    case 6:
        settings.c_cflag |= CS6;
        break;
    case 7:
        settings.c_cflag |= CS7;
        break;
    case 8:
        settings.c_cflag |= CS8;
        break;
    default:
        return false;
    }
    if (line.stop_bits != StopBits::one)
        settings.c_cflag |= CSTOPB;
    return tcsetattr(port, TCSANOW, &settings) == 0;
}

bool serial_purge(SerialPort port)
{
    if (!is_terminal(port))
        return port >= 0;
    return tcflush(port, TCIOFLUSH) == 0;
}

SerialRead serial_read(SerialPort port, void* buffer, std::size_t size)
{
    SerialRead result;
    if (port < 0)
        return result;
    const bool terminal = is_terminal(port);
    pollfd watch{port, POLLIN, 0};
    if (poll(&watch, 1, 0) < 0)
        return result;
    if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(watch.revents & POLLIN)) {
        result.lost = true;
        return result;
    }
    const ssize_t got = read(port, buffer, size);
    if (got > 0) {
        result.count = static_cast<std::size_t>(got);
    } else if (got == 0) {
        result.lost = !terminal;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        result.lost = true;
    }
    return result;
}

SerialWait serial_wait(SerialPort port, SerialWake& wake, int timeout_ms)
{
    pollfd watch[2] = {{wake.descriptor(), POLLIN, 0}, {port, POLLIN, 0}};
    int ready = 0;
    do
        ready = poll(watch, 2, timeout_ms);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return SerialWait::timed_out;
    if (watch[0].revents & POLLIN) {
        wake.take_rings();
        return SerialWait::woken;
    }
    return watch[1].revents != 0 ? SerialWait::ready : SerialWait::timed_out;
}

namespace {

std::vector<std::string> entries_of(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool starts_with(const std::string& text, const char* head)
{
    return text.rfind(head, 0) == 0;
}

std::string real_path_of(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result = resolved;
    free(resolved);
    return result;
}

// The stable name under serial/by-id of a device, or its own path.
std::string stable_path_of(const std::string& device_folder, const std::string& device)
{
    const std::string by_id = device_folder + "/serial/by-id";
    const std::string target = real_path_of(device);
    for (const std::string& name : entries_of(by_id)) {
        if (name == "." || name == "..")
            continue;
        if (real_path_of(by_id + "/" + name) == target)
            return by_id + "/" + name;
    }
    return device;
}

void remove_synthesised()
{
    RegistryStore& store = RegistryStore::shared();
    for (const std::u16string& sub : store.subkeys(ports_key)) {
        const std::u16string key = ports_key + u"\\" + sub;
        if (dword_set(key, synthesised_value))
            store.delete_key(key);
    }
}

bool publish(const std::string& sub, const std::u16string& name, const std::string& device)
{
    RegistryStore& store = RegistryStore::shared();
    const std::u16string key = ports_key + u"\\" + utf8_to_utf16("Serial_" + sub);
    return store.write_value(key, u"Name", RegistryValue::of_string(name)) &&
           store.write_value(key, u"Device", RegistryValue::of_string(utf8_to_utf16(device))) &&
           store.write_value(key, synthesised_value, RegistryValue::of_dword(1));
}

// The demo receiver's terminal that the launcher script named, while it is there.
std::optional<std::string> demo_receiver()
{
    const char* path = std::getenv("MARVENTO_DEMO_RECEIVER");
    struct stat info;
    if (path == nullptr || *path == '\0' || stat(path, &info) != 0)
        return std::nullopt;
    return std::string(path);
}

} // namespace

namespace {

std::mutex& device_folder_lock()
{
    static std::mutex lock;
    return lock;
}

std::string& test_device_folder()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string serial_device_folder()
{
    std::lock_guard<std::mutex> hold(device_folder_lock());
    return test_device_folder().empty() ? std::string("/dev") : test_device_folder();
}

void set_serial_device_folder_for_tests(const std::string& folder)
{
    std::lock_guard<std::mutex> hold(device_folder_lock());
    test_device_folder() = folder;
}

int publish_serial_devices()
{
    return publish_serial_devices(serial_device_folder());
}

int publish_serial_devices(const std::string& device_folder)
{
    remove_synthesised();
    int com = 0;
    int btc = 0;
    int published = 0;
    for (const std::string& name : entries_of(device_folder)) {
        std::u16string port;
        if (starts_with(name, "ttyUSB") || starts_with(name, "ttyACM"))
            port = u"COM" + utf8_to_utf16(std::to_string(++com)) + u":";
        else if (starts_with(name, "rfcomm"))
            port = u"BTC" + utf8_to_utf16(std::to_string(++btc)) + u":";
        else
            continue;
        const std::string device = stable_path_of(device_folder, device_folder + "/" + name);
        if (publish(name, port, device))
            ++published;
    }
    const std::optional<std::string> demo = demo_receiver();
    if (demo && publish("demo", u"COM" + utf8_to_utf16(std::to_string(++com)) + u":", *demo))
        ++published;
    return published;
}

} // namespace platform
