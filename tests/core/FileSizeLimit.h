#pragma once

// Writes that fail part-way, as on a full disk: the write runs in a child process that may
// write only a few bytes into any file.

#include "core/files/Failure.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `write` in a child process limited to files of `bytes` bytes; returns the text of the
// failure it threw, or "written" when it threw none.
inline std::string failureUnderFileSizeLimit(rlim_t bytes, const std::function<void()>& write)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string text = "written";
        try {
            write();
        } catch (const zarvel::core::Failure& failure) {
            text = failure.what();
        }
        ::_exit(::write(channel[1], text.data(), text.size()) < 0 ? 2 : 0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; child > 0 && (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(channel[0]);
    int status = 0;
    EXPECT_GT(child, 0) << "no child process";
    if (child > 0)
        ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return text;
}
