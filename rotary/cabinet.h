// A rotating-speaker cabinet with a tube preamp: stereo in, summed to one
// amplifier, a treble horn and a bass drum turning in front of two
// microphones, stereo out. Plain C++; every build and every partition of the
// input into blocks render the same samples.
#pragma once

#include <cstdint>
#include <memory>

namespace rotary {

struct CabinetProbe;

class Cabinet {
public:
    Cabinet();  // defaults, 48000 Hz; all memory allocated here
    ~Cabinet();
    Cabinet(const Cabinet&) = delete;
    Cabinet& operator=(const Cabinet&) = delete;

    void setSampleRate(double rate);  // not real-time (may reallocate); 8000..384000, others clamped
    void reset();                     // rotors to rest at their start angle, delay lines cleared
    void setParameter(int index, float plain);  // real-time safe; clamps; takes effect from the next sample
    float parameter(int index) const;
    void receiveMidi(const std::uint8_t* bytes,
                     int size);  // real-time safe; takes effect from the next sample
    // Any frames >= 0; in may alias out.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames);
    int latency() const;  // frames (0 if none)

private:
    friend struct CabinetProbe;  // measurement hooks of the tests
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace rotary
