// The built-in demo: about twenty seconds of organ playing, so that the tool
// can be heard without a MIDI file.
#pragma once

#include "host/midi_file.h"

namespace host {

// Eight bars in F major at 96 beats per minute (20 s): the upper manual
// (channel 1) plays a melody and right-hand chords, the lower manual
// (channel 2) comps and, under a sustain passage, plays broken chords, the
// pedals (channel 3) walk a bass line. Bars 3-4 pull upper-manual drawbars
// out with their controllers, a swell (expression) crescendo leads into a
// program change at the half-way bar, and the final chord fades on the swell.
MidiSequence demoPerformance();

}  // namespace host
