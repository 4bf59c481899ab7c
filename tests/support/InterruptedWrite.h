#pragma once

#include "core/files/SafeFile.h"

#include <csignal>
#include <string>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A child process stages `contents` into `paths` as one set and is killed just before its
// rename `killedBefore` (0-based), as a crash would stop it: the renames before it done, the
// journal left. True when the child was killed so.
inline bool interruptWrite(const std::vector<std::string>& paths, const std::vector<std::string>& contents,
                           std::size_t killedBefore)
{
    const pid_t child = ::fork();
    if (child == 0) {
        zarvel::core::StagedFiles files{zarvel::core::ProtectedFiles()};
        for (std::size_t i = 0; i < paths.size(); ++i)
            files.stage(paths[i], contents[i]);
        files.setRenameHook([killedBefore](std::size_t index, const std::string&) {
            if (index == killedBefore)
                ::raise(SIGKILL);
            return 0;
        });
        files.commit();
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
