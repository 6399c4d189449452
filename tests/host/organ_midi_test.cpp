// The host's account of the organ's routing and controllers, held against
// the organ's own code: the tool cannot link it, so these must not drift.
#include "host/organ_midi.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config_reader.h"
#include "engine/controller_map.h"
#include "midi/keyboard_routing.h"

namespace {

// Puts the same questions to the host's tables and to the organ's code and fails where the answers
// differ. The first test covers every division with all 128 controller numbers. The second feeds
// one configuration text to both sides and compares where channels 1 to 16 end up.
TEST(OrganMidi, TakesTheControllersTheOrganActsOn) {
    for (int division = 0; division < host::organ::kDivisions; ++division)
        for (int c = 0; c < 128; ++c)
            EXPECT_EQ(host::organ::takesController(division, c),
                      midi::controllerRole(division, c).action != midi::ControllerAction::none)
                << host::organ::divisionName(division) << " controller " << c;
}

TEST(OrganMidi, RoutesTheChannelsAsTheOrganSettlesItsConfiguration) {
    const std::string longLine = "# " + std::string(189, 'x') + "PdlChnl 9\n";
    // The explicit length of 30 carries the last text past its zero byte and stops after the final
    // 7, leaving its last line without a newline.
    const std::string texts[] = {
        "",
        "UprChnl 5\nLwrChnl 5\nPdlChnl 5\n",
        "uprchnl 16\nLWRCHNL 16\n",
        "UprChnl 16\nLwrChnl 15\nPdlChnl 15\n",
        "LwrChnl 1\nUprChnl 2\nPdlChnl 1\n",
        "   # UprChnl 4\n#UprChnl 4\nUprChnl=7\nLwrChnl\n",
        "UprChnl 3.9\nLwrChnl 20\nPdlChnl 0\n",
        "UprChnl -2e1\nLwrChnl +1.2e1\nPdlChnl .9e1",
        "PdlChnl 1e999\nLwrChnl 1e-999\nUprChnl 0x7\n",
        "UprChnl\t\v 4 and more\r\nLwrChnl 8\r\n",
        longLine,
        std::string("UprChnl 4\0 LwrChnl 9\nPdlChnl 7\n", 30),
    };
    for (const std::string& text : texts) {
        // A fresh block for each text, so a key the text leaves out has its default and not the
        // previous text's value.
        ConfigBlock block = defaultConfigBlock();
        readConfigText(block, text.data(), text.size());
        KeyboardRouting routing;
        routing.build({block[ConfigKey::UprChnl], block[ConfigKey::LwrChnl], block[ConfigKey::PdlChnl],
                       block[ConfigKey::KbrdSplit], block[ConfigKey::KbrdLink]});
        const host::organ::Routing host = host::organ::routingFromConfig(text);
        for (int channel = 1; channel <= 16; ++channel) {
            // Turns the organ's event base into the host's division number: negative is -1, 0 is
            // 0, 22 is 1, other bases are 2.
            const int base = routing.eventBaseOf(channel);
            const int division = base < 0 ? -1 : base == 0 ? 0 : base == 22 ? 1 : 2;
            // The organ numbers channels from 1 and the host from 0.
            EXPECT_EQ(host.divisionOf(channel - 1), division) << "channel " << channel << " of " << text;
        }
    }
}

}  // namespace
