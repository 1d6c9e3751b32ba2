// What an analyser makes of a capture: one channel's words at the word length, read back
// from the serial format they were sent in; the spectrum of N of them (a plain radix-2 FFT);
// and a tone's frequency from the slope of its phase, measured block by block against the
// frequency it should have, which resolves far finer than counting zero crossings.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "sim/stream_decoder.h"

namespace velmor8::testing {

// The word of `bits` bits that a sample carries in the serial format of that name.
inline std::int64_t WordOf(std::int32_t sample, const std::string& align, int bits) {
    auto raw = static_cast<std::uint32_t>(sample);
    if (align == "I2S")
        raw <<= 1;  // one bit period late
    else if (align == "RJ")
        raw <<= 32 - bits;  // the word's last bit in the half frame's last period
    return static_cast<std::int32_t>(raw) >> (32 - bits);
}

inline std::vector<double> ChannelWords(const std::vector<sim::Frame>& frames, int channel,
                                        const std::string& align, int bits, std::size_t first = 0,
                                        std::size_t count = SIZE_MAX) {
    std::vector<double> words;
    for (std::size_t f = first; f < frames.size() && words.size() < count; ++f)
        words.push_back(
            static_cast<double>(WordOf(frames[f][static_cast<std::size_t>(channel)], align, bits)));
    return words;
}

// The power in each bin 0 to N/2 of a real signal whose length N is a power of two, bins 1
// to N/2 - 1 folded with their mirror, so a cosine of amplitude A in one bin shows A^2 / 2
// there, as its mean power.
inline std::vector<double> PowerSpectrum(const std::vector<double>& signal) {
    const std::size_t n = signal.size();
    std::vector<std::complex<double>> x(signal.begin(), signal.end());
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        for (std::size_t start = 0; start < n; start += length) {
            for (std::size_t k = 0; k < length / 2; ++k) {
                // Each twiddle from its own angle, not by repeated products: the leakage
                // checks look 140 dB down.
                const double angle =
                    -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(length);
                const std::complex<double> twiddle(std::cos(angle), std::sin(angle));
                const std::complex<double> odd = twiddle * x[start + k + length / 2];
                x[start + k + length / 2] = x[start + k] - odd;
                x[start + k] += odd;
            }
        }
    }
    std::vector<double> power(n / 2 + 1);
    const double scale = 1.0 / (static_cast<double>(n) * static_cast<double>(n));
    for (std::size_t k = 0; k <= n / 2; ++k)
        power[k] = std::norm(x[k]) * scale * (k == 0 || k == n / 2 ? 1.0 : 2.0);
    return power;
}

// The tone's frequency in Hz, from its phase against the frequency expected (a fraction of
// the rate, `cycles` in `frames`, computed exactly): in each block a least-squares fit of
// a cosine and a sine at the expected frequency gives the tone's phase there, and the
// least-squares slope of those phases over time is how far the tone is from the expected.
inline double FittedFrequency(const std::vector<double>& signal, int rate, std::int64_t cycles,
                              std::int64_t frames, std::size_t block) {
    std::vector<double> times, phases;
    std::int64_t phase = 0;  // cycles x n modulo frames
    double unwrapped = 0.0, previous = 0.0;
    for (std::size_t start = 0; start + block <= signal.size(); start += block) {
        double cc = 0.0, ss = 0.0, cs = 0.0, xc = 0.0, xs = 0.0;
        for (std::size_t n = start; n < start + block; ++n) {
            const double angle =
                2.0 * std::numbers::pi * static_cast<double>(phase) / static_cast<double>(frames);
            const double c = std::cos(angle), s = std::sin(angle);
            cc += c * c;
            ss += s * s;
            cs += c * s;
            xc += signal[n] * c;
            xs += signal[n] * s;
            phase = (phase + cycles) % frames;
        }
        // signal = a cos + b sin = A cos(angle + measured), a = A cos(measured), b = -A sin.
        const double determinant = cc * ss - cs * cs;
        const double a = (xc * ss - xs * cs) / determinant;
        const double b = (xs * cc - xc * cs) / determinant;
        const double measured = std::atan2(-b, a);
        double step = measured - previous;
        step -= 2.0 * std::numbers::pi * std::round(step / (2.0 * std::numbers::pi));
        unwrapped = phases.empty() ? measured : unwrapped + step;
        previous = measured;
        phases.push_back(unwrapped);
        times.push_back((static_cast<double>(start) + static_cast<double>(block) / 2.0) / rate);
    }
    double meanTime = 0.0, meanPhase = 0.0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        meanTime += times[i] / static_cast<double>(times.size());
        meanPhase += phases[i] / static_cast<double>(times.size());
    }
    double covariance = 0.0, variance = 0.0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        covariance += (times[i] - meanTime) * (phases[i] - meanPhase);
        variance += (times[i] - meanTime) * (times[i] - meanTime);
    }
    const double expected =
        static_cast<double>(rate) * static_cast<double>(cycles) / static_cast<double>(frames);
    return expected + covariance / variance / (2.0 * std::numbers::pi);
}

}  // namespace velmor8::testing
