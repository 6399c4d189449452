// Measurements on rendered channels.
#pragma once

#include <vector>

double rms(const std::vector<float>& x, int from = 0);
double peak(const std::vector<float>& x, int from = 0);
// The largest magnitude in x[from, to) (to < 0: the end).
double peakOf(const std::vector<float>& x, int from = 0, int to = -1);
// Frequency of the strongest partial near `guess` (Hz), refined by
// interpolating the spectrum peak.
double dominantFrequency(const std::vector<float>& x, double sampleRate, double guess, int from = 0);
// Amplitude of the sine at `hz` in x[from, from + n), from a Hann-windowed
// correlation; tones an octave apart do not disturb each other over 50 ms.
double toneAmplitude(const std::vector<float>& x, int from, int n, double hz, double sampleRate = 44100.0);
// Frequency of MIDI note n in equal temperament.
double noteHz(int note);
