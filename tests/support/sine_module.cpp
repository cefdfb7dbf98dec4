#include "tests/support/sine_module.h"

#include <cmath>
#include <cstdint>
#include <cstring>

std::vector<unsigned char> makeSineModule(int length, int cycles)
{
    const double kPi = std::acos(-1.0);
    std::vector<unsigned char> xm;
    auto u8 = [&](unsigned value) { xm.push_back(static_cast<unsigned char>(value)); };
    auto u16 = [&](unsigned value) {
        u8(value & 0xff);
        u8((value >> 8) & 0xff);
    };
    auto u32 = [&](unsigned value) {
        u16(value & 0xffff);
        u16(value >> 16);
    };
    auto text = [&](const char* value, std::size_t width) {
        const std::size_t length = std::strlen(value);
        for (std::size_t i = 0; i < width; ++i)
            u8(i < length ? static_cast<unsigned char>(value[i]) : 0);
    };
    auto zeros = [&](std::size_t count) { xm.insert(xm.end(), count, 0); };

    text("Extended Module: ", 17);
    text("tone", 20);
    u8(0x1a);
    text("", 20);
    u16(0x0104);
    u32(276);  // header size from here on, order table included
    u16(1);    // song length
    u16(0);    // restart position
    u16(2);    // channels
    u16(1);    // patterns
    u16(1);    // instruments
    u16(1);    // linear frequency table
    u16(6);    // speed
    u16(125);  // tempo
    zeros(256);

    const int rows = 64;
    std::vector<unsigned char> packed = {0x83, 49, 1, 0x80};  // C-4, instrument 1
    for (int row = 1; row < rows; ++row)
        packed.insert(packed.end(), {0x80, 0x80});
    u32(9);
    u8(0);
    u16(rows);
    u16(static_cast<unsigned>(packed.size()));
    xm.insert(xm.end(), packed.begin(), packed.end());

    const std::size_t instrumentStart = xm.size();
    u32(263);
    text("sine", 22);
    u8(0);
    u16(1);   // samples
    u32(40);  // sample header size
    zeros(96 + 48 + 48 + 14);  // note map, envelopes off, no vibrato
    u16(0);   // fade-out
    zeros(263 - (xm.size() - instrumentStart));

    u32(static_cast<unsigned>(length) * 2);  // bytes
    u32(0);                                   // loop start
    u32(static_cast<unsigned>(length) * 2);  // loop length
    u8(64);                                   // volume
    u8(0);                                    // fine tune
    u8(0x11);                                 // forward loop, 16-bit
    u8(128);                                  // centre pan
    u8(0);                                    // relative note
    u8(0);
    text("sine", 22);

    std::int16_t previous = 0;
    for (int i = 0; i < length; ++i) {
        const auto value = static_cast<std::int16_t>(std::lround(32000.0 * std::sin(2.0 * kPi * cycles * i / length)));
        u16(static_cast<std::uint16_t>(value - previous));
        previous = value;
    }
    return xm;
}
