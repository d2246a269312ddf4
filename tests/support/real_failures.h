#pragma once

// Real failures of the file system, made for a test and undone after it:
// they hold as root too, where permission bits do not.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// A full disk: while it lives, no file of this process grows beyond `bytes`.
// A write past the limit fails with EFBIG where the process takes the limit
// as a write error, as the program's start makes it (and the test programs'
// own start); elsewhere the limit's signal ends the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &earlier_), 0);
        rlimit limit = earlier_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &earlier_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit earlier_ {};
};

// The immutable attribute (chattr +i): a folder takes no new file, a file no
// change, even from root.
class Immutable {
public:
    explicit Immutable(const QString& path) : path_(QFile::encodeName(path)) { EXPECT_TRUE(set(true)) << path_.data(); }
    ~Immutable() { set(false); }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

private:
    bool set(bool on) const
    {
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    QByteArray path_;
};

// Root's rights set aside: while it lives, files are opened with the rights
// of an ordinary user (nobody), as for a program not run as root.
class OrdinaryUser {
public:
    OrdinaryUser() : wasRoot_(geteuid() == 0)
    {
        if (wasRoot_) {
            EXPECT_EQ(setegid(NobodyId), 0);
            EXPECT_EQ(seteuid(NobodyId), 0);
        }
    }
    ~OrdinaryUser()
    {
        if (wasRoot_) {
            (void)!seteuid(0);
            (void)!setegid(0);
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

private:
    static constexpr uid_t NobodyId = 65534;
    bool wasRoot_;
};

// A FIFO whose writer hands `content` to the first reader that opens it, then
// ends it. `wasRead()` tells whether a reader opened it: a reader that refuses
// what is not a regular file never does.
class FeedingFifo {
public:
    FeedingFifo(const QString& path, QByteArray content)
        : path_(QFile::encodeName(path)), content_(std::move(content))
    {
        EXPECT_EQ(mkfifo(path_.constData(), 0600), 0) << path_.data();
        writer_ = std::thread([this] { feed(); });
    }
    ~FeedingFifo()
    {
        stop_ = true;
        writer_.join();
    }
    FeedingFifo(const FeedingFifo&) = delete;
    FeedingFifo& operator=(const FeedingFifo&) = delete;

    bool wasRead() const { return read_; }

private:
    void feed()
    {
        while (!stop_) {
            // Without a reader this open fails at once instead of waiting.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) {
                std::this_thread::yield();
                continue;
            }
            read_ = true;
            (void)!::write(fd, content_.constData(), size_t(content_.size()));
            ::close(fd);
            return;
        }
    }

    QByteArray path_;
    QByteArray content_;
    std::atomic<bool> stop_ {false};
    std::atomic<bool> read_ {false};
    std::thread writer_;
};
