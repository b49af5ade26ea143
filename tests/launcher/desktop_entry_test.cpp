// The desktop entry of the stage folder, as a desktop reads it: a valid entry that starts the
// launcher beside it and offers nothing the programs do not do, so it claims no file type and
// hands no file over.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/peer_command.h"

namespace {

namespace fs = std::filesystem;

const fs::path entry_path = fs::path(MARVENTO_STAGE_DIR) / "marvento.desktop";

// The keys of the entry's "[Desktop Entry]" group with their values.
std::map<std::string, std::string> desktop_entry_keys()
{
    std::map<std::string, std::string> keys;
    std::ifstream in(entry_path);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('['))
            inside = line == "[Desktop Entry]";
        const std::size_t equals = line.find('=');
        if (inside && equals != std::string::npos && !line.starts_with('#'))
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

TEST(DesktopEntry, IsValidAndStartsTheLauncherWithNoFileAndClaimsNoFileType)
{
    ASSERT_TRUE(peer::have("desktop-file-validate"))
        << "tools/setup.sh installs desktop-file-utils";
    int status = -1;
    const std::string said =
        peer::output_of("desktop-file-validate " + entry_path.string() + " 2>&1", status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.find("error:"), std::string::npos) << said;

    const std::map<std::string, std::string> keys = desktop_entry_keys();
    ASSERT_EQ(keys.count("Exec"), 1u) << entry_path;
    const fs::path launcher = fs::path(MARVENTO_STAGE_DIR) / "MarventoCommands";
    EXPECT_EQ(keys.at("Exec"), "\"" + launcher.string() + "\"");
    EXPECT_EQ(access(launcher.c_str(), X_OK), 0) << launcher;
    EXPECT_EQ(keys.count("MimeType"), 0u);
}

} // namespace
