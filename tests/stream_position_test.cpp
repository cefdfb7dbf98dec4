/*
 * Feeds StreamPosition made-up accounts of how long a sound server has played and how many frames
 * were written, and checks the frame it reports as heard. Each test is one sequence on one object:
 * the answer depends on the accounts before it, so their order matters.
 */
#include "platform/sound_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr std::uint64_t kSecond = 1000000;

// One step: the three arguments of heard(), the answer expected and a text for the failure
// message.
struct Account {
    bool known;
    std::uint64_t playedMicroseconds;
    std::int64_t writtenFrames;
    std::int64_t heard;
    const char* what;
};

void follow(int mixRate, const std::vector<Account>& accounts)
{
    StreamPosition position(mixRate);
    for (const Account& account : accounts)
        EXPECT_EQ(position.heard(account.known, account.playedMicroseconds, account.writtenFrames), account.heard)
            << account.what;
}

}  // namespace

TEST(StreamPosition, TurnsTheServersTimeIntoFrames)
{
    // Time becomes frames rounded down: 1000 microseconds at 44100 Hz are 44.1, so 44. The step
    // back to 99500 microseconds would give 4387, but the answer never falls below the 4410
    // already reported.
    follow(kRate, {
                      {false, 0, 0, 0, "nothing told yet"},
                      {false, 0, 13230, 0, "the queue filled, still nothing told"},
                      {true, 0, 13230, 0, "told, not playing yet"},
                      {true, 1000, 13230, 44, "a frame counts once all of it has played"},
                      {true, kSecond / 10, 13230, 4410, "a tenth of a second"},
                      {false, 0, 13230, 4410, "a moment without an account holds"},
                      {true, kSecond / 10 - 500, 13230, 4410, "an account that steps back holds"},
                  });
    // Ten days at the highest rate, well past where microseconds times the
    // rate would overflow.
    const std::uint64_t tenDays = 10ull * 24 * 3600 * kSecond;
    // 864000 seconds at 192000 Hz make 165888000000 frames, which needs 64 bits. One frame more is
    // written, so the limit of what was written does not shape the answer.
    const std::int64_t tenDaysOfFrames = 10ll * 24 * 3600 * 192000;
    follow(192000, {{true, tenDays, tenDaysOfFrames + 1, tenDaysOfFrames, "a long show"}});
}

TEST(StreamPosition, HoldsWhileTheServerIsAheadOfTheWriting)
{
    // At 0.2 seconds the server stands at frame 8820 with 7497 written, so 7497 is the answer. At
    // one second it stands at 44100: 30000 written is still behind and changes nothing, 50000 is
    // ahead and lets the position jump to 44100.
    follow(kRate, {
                      {true, kSecond / 10, 7497, 4410, "playing what was written"},
                      {true, kSecond / 5, 7497, 7497, "ran dry: all that was written has played"},
                      {true, kSecond, 7497, 7497, "the server runs on over silence: held"},
                      {true, kSecond, 30000, 7497, "written since is behind the server and dropped: held"},
                      {true, kSecond, 50000, 44100, "caught up: heard from where the server is"},
                      {true, kSecond + kSecond / 10, 60000, 48510, "and on"},
                  });
}
