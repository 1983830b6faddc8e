#include "serial/device_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace harvold {
namespace {

namespace fs = std::filesystem;

// Whether the watch's descriptor is readable now, or within `ms`.
bool Readable(const DeviceWatch& watch, int ms = 0) {
    pollfd fd{watch.Descriptor(), POLLIN, 0};
    return ::poll(&fd, 1, ms) == 1;
}

class DeviceWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "harvold-watch-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dir_;
    DeviceWatch watch_;
};

TEST_F(DeviceWatchTest, ANameAppearingInItsFolderWakesAtOnce) {
    ASSERT_GE(watch_.Descriptor(), 0);
    ASSERT_EQ(watch_.Start(dir_ + "/adapter"), 0);
    EXPECT_EQ(watch_.WatchedFolder(), dir_);
    // Another name in the folder wakes the watch too; the engine's open
    // attempt sorts it out. Nothing has happened yet.
    EXPECT_FALSE(Readable(watch_));
    ASSERT_EQ(::symlink("/dev/null", (dir_ + "/adapter").c_str()), 0);
    EXPECT_TRUE(Readable(watch_));
    EXPECT_TRUE(watch_.TakeEvents());
    EXPECT_FALSE(Readable(watch_));
}

TEST_F(DeviceWatchTest, FollowsTheNameDownAsFoldersComeAndGo) {
    const std::string byId = dir_ + "/serial/by-id";
    ASSERT_EQ(watch_.Start(byId + "/usb-adapter"), 0);
    EXPECT_EQ(watch_.WatchedFolder(), dir_);

    fs::create_directory(dir_ + "/serial");
    EXPECT_TRUE(watch_.TakeEvents());
    EXPECT_EQ(watch_.WatchedFolder(), dir_ + "/serial");
    fs::create_directory(byId);
    EXPECT_TRUE(watch_.TakeEvents());
    EXPECT_EQ(watch_.WatchedFolder(), byId);

    // udev removes the folder with its last adapter.
    fs::remove(byId);
    EXPECT_TRUE(watch_.TakeEvents());
    EXPECT_EQ(watch_.WatchedFolder(), dir_ + "/serial");
    // Moving the watch leaves one stale event at most, never a stream of them.
    watch_.TakeEvents();
    EXPECT_FALSE(Readable(watch_));
}

TEST_F(DeviceWatchTest, TheTimerWakesEverySecondUntilStopped) {
    ASSERT_EQ(watch_.Start(dir_ + "/adapter"), 0);
    // What a folder watch cannot see (a node whose permissions change
    // elsewhere) is tried again at least once a second.
    EXPECT_TRUE(Readable(watch_, 5000));
    EXPECT_TRUE(watch_.TakeEvents());

    watch_.Stop();
    EXPECT_FALSE(watch_.Watching());
    std::ofstream(dir_ + "/adapter").put('\n');
    EXPECT_FALSE(Readable(watch_, 1500));
    EXPECT_FALSE(watch_.TakeEvents());
}

}  // namespace
}  // namespace harvold
