// What the tool knows of the organ's MIDI intake, to tell what a file loses
// in it: which channel plays which division (the configuration file's three
// channel keys, made distinct as the organ makes them) and which controllers
// a division's channel takes. The configuration file is read with the
// organ's own parser; the host sees the organ itself only through the
// plug-in interface and links none of its code, so the settling of the
// channels and the controllers are stated here again, and the host tests
// hold them against the organ's own.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace host::organ {

enum Division : int { kUpper, kLower, kPedal, kDivisions };

// "upper", "lower", "pedal".
const char* divisionName(int division);

struct Routing {
    // 1-based channel of each division as the organ settles them; 0 for a
    // division pushed past channel 16, which then has none.
    std::array<int, kDivisions> channel = {1, 2, 3};

    // The division that plays a 0-based channel, or -1: where two divisions
    // share a channel, the later one owns it.
    int divisionOf(int channel0) const;
};

// The organ's settling of three configured channels (each 1..16): the lower
// and pedal channels move up past the ones before them.
Routing settleChannels(int upper, int lower, int pedal);

// The routing of a configuration file's text: UprChnl, LwrChnl and PdlChnl
// read line by line as the organ reads them (other keys do not matter here),
// the defaults 1, 2, 3 for keys not given.
Routing routingFromConfig(std::string_view text);

// The routing of the configuration file at path; the defaults when there is
// no such file or it cannot be read, as in the organ.
Routing routingFromFile(const std::string& path);

// Whether controller number (0..127) does anything on a channel of the
// division.
bool takesController(int division, int controller);

}  // namespace host::organ
